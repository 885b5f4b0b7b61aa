// Stored layout rows as Modify reads them: any 15 bytes. The decoder alone (each record in a heap
// block of exactly 15 bytes, so a read past it is caught), then a level of seven such records in a
// real file: what the current-data board shows, and what a run of Enter at every field leaves.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "levels/create_modify.h"
#include "levels/row_codec.h"
#include "levels/level_commands.h"
#include "levels/levels_state.h"
#include "levels/row_entry.h"
#include "platform/fake/fake_platform.h"
#include "support/answer_field.h"
#include "support/level_screen.h"
#include "support/level_set_dir.h"
#include "screen/screen_state.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "shell/main_screen.h"

namespace {

constexpr int RowBytes = 15, Rows = 7;
const char FileName[] = "ROWS.DAT";

// The user's terms of a stored row, from the format: pairs from the left while they are shapes and the
// row is not yet full, never past the length byte or the record.
struct Expected {
    std::string codes, shapes;
    bool valid;  // a row this program could have written: the pairs fill exactly 7 cells
};
Expected Decode(const uint8_t* record) {
    static const char* const Codes[16] = {"BK", "BL", "GR", "CY", "RE", "MA", "BR", "LA",
                                          "DG", "LB", "LG", "LC", "LR", "LM", "YE", "WH"};
    Expected e{"", "", false};
    const int length = record[0];
    const int usable = length < 14 ? length : 14;
    int cells = 0, pairs = 0;
    for (int at = 0; at + 2 <= usable && cells < 7; at += 2, ++pairs) {
        const char a = static_cast<char>(record[1 + at]), b = static_cast<char>(record[2 + at]);
        if (a < '0' || a > '3' || b < '0' || b > '9') break;
        const bool rectangle = a >= '2';
        const int colour = (a - (rectangle ? '2' : '0')) * 10 + (b - '0');
        if (colour > 15 || (rectangle && colour == 0)) break;
        e.codes += Codes[colour];
        e.shapes += rectangle ? 'R' : 'S';
        cells += rectangle ? 2 : 1;
    }
    e.valid = cells == 7 && length % 2 == 0 && length >= 8 && length <= 14 && pairs * 2 == length;
    return e;
}

bool BlankFiller(const uint8_t* record) {
    for (int i = 1 + record[0]; i < RowBytes; ++i)
        if (record[i] != ' ') return false;
    return true;
}

std::string Hex(const uint8_t* bytes, int n) {
    std::string s;
    char b[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x ", bytes[i]);
        s += b;
    }
    return s;
}

void CheckDecoder(const uint8_t* record) {
    // Exactly one record's bytes on the heap: the sanitizer reports any read beyond them.
    std::unique_ptr<levels::LayoutRow> row(new levels::LayoutRow);
    std::memcpy(row.get(), record, RowBytes);
    const levels::OfferedRow decoded = levels::OfferedShapes(*row);
    const Expected e = Decode(record);
    const std::string what = "record " + Hex(record, RowBytes) + "decoded \"" + decoded.codes + "\" \"" +
                             decoded.shapes + "\"";
    FUZZ_CHECK(decoded.codes.size() <= 14, what);
    FUZZ_CHECK(decoded.codes.size() == 2 * decoded.shapes.size(), what);
    FUZZ_CHECK(decoded.codes == e.codes, what + ", expected \"" + e.codes + "\"");
    FUZZ_CHECK(decoded.shapes == e.shapes, what + ", expected \"" + e.shapes + "\"");
}

// A valid row in stored form: even length 8 to 14, shape pairs filling 7 cells, blanks after.
void CheckWritten(const uint8_t* record, const std::string& what) {
    const Expected e = Decode(record);
    FUZZ_CHECK(e.valid, what + ": an invalid row was written: " + Hex(record, RowBytes));
    FUZZ_CHECK(BlankFiller(record), what + ": filler is not blank: " + Hex(record, RowBytes));
}


void WriteFile(const uint8_t* bytes, std::size_t n) {
    FUZZ_CHECK(setdir::WriteBytes(FileName, std::string(reinterpret_cast<const char*>(bytes), n)),
               "cannot write the scratch file");
}

std::vector<uint8_t> ReadFile() {
    if (access(FileName, F_OK) != 0) return {};
    const std::string bytes = setdir::ReadBytes(FileName);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void StartMainScreen() {
    support::StartLevelScreen();
    shell::CurrentCommand = 'M';
}

std::vector<fake::Step> NameAndLevel() {
    std::vector<fake::Step> keys = support::AnswerField(FileName, 12);
    support::AnswerField(keys, "1", 2);
    return keys;
}

// Up to the first row's colour field: the level on the current-data board (row r on screen row
// r + 7 from column 32), each row's codes within its 14 cells.
void CheckBoard(const uint8_t* level) {
    StartMainScreen();
    std::vector<uint8_t> before(screen::ScreenBuffer, screen::ScreenBuffer + screen::ScreenBytes);
    fake::Push(NameAndLevel());
    bool waited = false;
    try {
        levels::ModifyLevel();
    } catch (const fake::ScriptExhausted&) {
        waited = true;
    }
    levels::ResetState();
    FUZZ_CHECK(waited, "Modify ended without asking for the first row");
    for (int r = 1; r <= Rows; ++r) {
        const Expected e = Decode(level + (r - 1) * RowBytes);
        const int rowStart = (r + 6) * 160;
        std::string shown;
        for (int column = 32; column < 32 + static_cast<int>(e.codes.size()); ++column)
            shown += static_cast<char>(screen::ScreenBuffer[rowStart + (column - 1) * 2]);
        FUZZ_CHECK(shown == e.codes, "board row " + std::to_string(r) + " shows \"" + shown + "\" for \"" + e.codes + "\"");
        for (int column = 46; column <= 80; ++column) {
            const int at = rowStart + (column - 1) * 2;
            FUZZ_CHECK(screen::ScreenBuffer[at] == before[at] && screen::ScreenBuffer[at + 1] == before[at + 1],
                       "board row " + std::to_string(r) + " changed column " + std::to_string(column));
        }
    }
}

// Enter on every field and a key at every prompt: once the seventh row is taken every row is written
// valid, a valid row with blank filler comes back byte for byte; a Modify left before it (the keys
// ran out) has written nothing, the level being written whole; the size never changes.
void CheckTakeOver(const uint8_t* level) {
    StartMainScreen();
    std::vector<fake::Step> keys = NameAndLevel();
    for (int r = 0; r < Rows; ++r) keys.insert(keys.end(), {fake::Enter, fake::Enter, fake::Key(' '), fake::Idle(1)});
    keys.pop_back();
    fake::Push(keys);
    bool finished = true;
    try {
        levels::ModifyLevel();
    } catch (const fake::ScriptExhausted&) {
        finished = false;
    } catch (const fake::ProgramEnded& end) {
        FUZZ_CHECK(false, "Modify ended the program with status " + std::to_string(end.status));
    }
    const int reached = finished ? Rows + 1 : levels::RowNumber;  // the row being asked for when keys ran out
    levels::ResetState();
    const std::vector<uint8_t> after = ReadFile();
    FUZZ_CHECK(after.size() == static_cast<std::size_t>(Rows * RowBytes), "the file's size changed");
    for (int r = 1; r <= Rows; ++r) {
        const uint8_t* was = level + (r - 1) * RowBytes;
        const uint8_t* now = after.data() + (r - 1) * RowBytes;
        const std::string what = "row " + std::to_string(r) + " (reached " + std::to_string(reached) + ")";
        if (!finished) {
            FUZZ_CHECK(std::memcmp(was, now, RowBytes) == 0, what + " changed before the level was taken");
            continue;
        }
        CheckWritten(now, what);
        if (Decode(was).valid && BlankFiller(was))
            FUZZ_CHECK(std::memcmp(was, now, RowBytes) == 0, what + " taken over unchanged came back different");
    }
    // A row offered with four or more shapes and taken with Enter is a valid row or asked again; a
    // row whose decoding fills all seven cells always goes through.
    if (reached <= Rows) {
        const Expected e = Decode(level + (reached - 1) * RowBytes);
        int cells = 0;
        for (char s : e.shapes) cells += s == 'R' ? 2 : 1;
        FUZZ_CHECK(!(e.shapes.size() >= 4 && cells == 7), "row " + std::to_string(reached) + " of 7 cells was refused");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    uint8_t level[Rows * RowBytes] = {};
    std::memcpy(level, data, size < sizeof level ? size : sizeof level);
    for (int r = 0; r < Rows; ++r) CheckDecoder(level + r * RowBytes);
    const setdir::TempSetDir scratch(setdir::TempSetDir::WholeRun, "fuzz-rows");
    if (!scratch.Ok()) return 0;
    WriteFile(level, sizeof level);
    CheckBoard(level);
    WriteFile(level, sizeof level);
    CheckTakeOver(level);
    return 0;
}
