#include <iterator>

#include "screen/field_edit.h"
#include "screen/screen_state.h"

namespace screen {

namespace {

struct CodeRange {
    uint8_t first, last;
};

// One row a kind; ranges of codes, both ends included, unused ranges left {0, 0}. 'M' has no row:
// it takes CustomFieldChars. 'B' and 'I' share one set.
struct KindRecord {
    char kind;
    bool numeric;
    bool caseKeys;
    CodeRange ranges[5];
};

constexpr KindRecord KindTable[] = {
    // kind numeric caseKeys  characters accepted
    {'B',  true,   false,   {{' ', ' '}, {'+', '+'}, {'-', '-'}, {'0', '9'}}},
    {'I',  true,   false,   {{' ', ' '}, {'+', '+'}, {'-', '-'}, {'0', '9'}}},
    {'R',  true,   false,   {{' ', ' '}, {'+', '+'}, {'-', '.'}, {'0', '9'}, {'E', 'E'}}},  // '-' and '.' adjoin
    {'S',  false,  true,    {{32, 125}}},
    {'A',  false,  true,    {{' ', ' '}, {'A', 'Z'}, {'a', 'z'}}},
    {'U',  false,  false,   {{' ', ' '}, {'A', 'Z'}}},
    {'L',  false,  false,   {{' ', ' '}, {'a', 'z'}}},
    {'N',  false,  false,   {{'0', '9'}}},
    {'D',  false,  false,   {{'/', '9'}}},  // '/' comes just before '0'
    {'X',  false,  false,   {{32, 254}}},
};
static_assert(std::size(KindTable) == 10, "ten kinds with their own sets; 'M' borrows CustomFieldChars");

const KindRecord* FindKind(char kind) {
    for (const KindRecord& k : KindTable)
        if (k.kind == kind) return &k;
    return nullptr;
}

}  // namespace

bool FieldKindChars(char kind, CharSet& chars) {
    if (kind == 'M') {
        chars = CustomFieldChars;
        return true;
    }
    const KindRecord* k = FindKind(kind);
    if (k == nullptr) return false;
    chars = CharSet();
    for (const CodeRange& r : k->ranges)
        if (r.first != 0) chars.AddRange(r.first, r.last);
    return true;
}

bool IsNumericKind(char kind) {
    const KindRecord* k = FindKind(kind);
    return k != nullptr && k->numeric;
}

bool HasCaseKeys(char kind) {
    const KindRecord* k = FindKind(kind);
    return k != nullptr && k->caseKeys;
}

}  // namespace screen
