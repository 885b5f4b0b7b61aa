// kbm_demo <dir>: writes a small level set of our own making into an existing folder, so that every
// command of kbm can be tried at once. Nothing in the folder is ever replaced.
//
//   KBSTART.DAT  six levels, seven rows each; KBEND.DAT  the same six levels turned half a turn
//   KBSCR.DAT    1980 records: both blocks complete, level fields set, readable demo entries
//   KBBEST.DAT   one record: level n's best score is 1000 + n for the six levels, 0 after them
//   KBMOVE1.DAT, KBMOVE2.DAT, KBMOVE4.DAT  move files of levels 1, 2 and 4 (3, 5 and 6 have none)
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "levels/layout_file.h"
#include "levels/set_files.h"

namespace {

constexpr int DemoLevels = 6;

// A row's shapes from left to right: 1 a square, 2 a rectangle; each line fills seven cells.
struct RowPattern {
    int count;
    int cells[7];
};
constexpr RowPattern Patterns[] = {
    // count  cells
    {7,      {1, 1, 1, 1, 1, 1, 1}},
    {6,      {2, 1, 1, 1, 1, 1}},
    {5,      {1, 2, 2, 1, 1}},
    {4,      {2, 2, 2, 1}},
    {5,      {1, 2, 1, 2, 1}},
    {4,      {2, 1, 2, 2}},
    {5,      {1, 1, 2, 1, 2}},
    {4,      {1, 2, 2, 2}},
};
constexpr int PatternCount = sizeof Patterns / sizeof Patterns[0];
static_assert(PatternCount == 8);

struct Shape {
    int cells;
    int colour;
};
using Row = std::vector<Shape>;

// Colours wander with level, row and place; a rectangle is never black.
Row StartRow(int level, int row) {
    const RowPattern& pattern = Patterns[(level * 3 + row) % PatternCount];
    Row shapes;
    for (int i = 0; i < pattern.count; ++i) {
        const int mix = level * 5 + row * 3 + i * 7;
        const int colour = pattern.cells[i] == 2 ? mix % 15 + 1 : mix % 16;
        shapes.push_back({pattern.cells[i], colour});
    }
    return shapes;
}

std::string RowText(const Row& shapes) {
    std::string text;
    char pair[4];
    for (const Shape& s : shapes) {
        std::snprintf(pair, sizeof pair, "%02d", s.cells == 2 ? s.colour + 20 : s.colour);
        text += pair;
    }
    return text;
}

levels::LayoutRow StoredRow(const Row& shapes) {
    const std::string text = RowText(shapes);
    levels::LayoutRow row;
    row.length = static_cast<uint8_t>(text.size());
    std::memset(row.text, ' ', sizeof row.text);
    std::memcpy(row.text, text.data(), text.size());
    return row;
}

bool Failed = false;

void Write(const std::string& dir, const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wbx");  // never over a file that is there
    if (out == nullptr) {
        std::fprintf(stderr, "kbm_demo: %s: %s\n", path.c_str(), std::strerror(errno));
        Failed = true;
        return;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "kbm_demo: %s: %s\n", path.c_str(), std::strerror(errno));
        Failed = true;
    }
}

template <typename Record>
void Append(std::vector<uint8_t>& bytes, const Record& record) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&record);
    bytes.insert(bytes.end(), p, p + sizeof record);
}

// The finishing layout is the starting one turned half a turn: last row first, each row reversed.
std::vector<uint8_t> LayoutFile(bool finishing) {
    std::vector<uint8_t> bytes;
    for (int level = 1; level <= DemoLevels; ++level)
        for (int row = 1; row <= levels::RowsPerLevel; ++row) {
            Row shapes = StartRow(level, finishing ? levels::RowsPerLevel + 1 - row : row);
            if (finishing) shapes = Row(shapes.rbegin(), shapes.rend());
            Append(bytes, StoredRow(shapes));
        }
    return bytes;
}

// Entry e of level L in block b reads "lvLL entryEE blkB" and carries a score, so that a look at
// the file shows where each level's entries went.
std::vector<uint8_t> ScoreboardFile() {
    std::vector<uint8_t> bytes;
    for (int block = 1; block <= 2; ++block)
        for (int level = 1; level <= levels::ScoreboardLevels; ++level)
            for (int entry = 1; entry <= levels::ScoreboardEntries; ++entry) {
                levels::ScoreboardRecord record;
                char field[8];
                std::snprintf(field, sizeof field, "%d", block == 1 ? level + 100 : level + 99);
                record.levelLength = 2;
                // block 1: the level's two digits; block 2: the first two characters of L + 99
                record.level[0] = block == 1 ? field[1] : field[0];
                record.level[1] = block == 1 ? field[2] : field[1];
                char data[32];
                std::snprintf(data, sizeof data, "lv%02d entry%02d blk%d", level, entry, block);
                std::memset(record.data, ' ', sizeof record.data);
                std::memcpy(record.data, data, std::strlen(data));
                const int score = level <= DemoLevels ? 100 * level + entry : 0;
                record.data[20] = static_cast<uint8_t>(score & 0xFF);
                record.data[21] = static_cast<uint8_t>(score >> 8);
                Append(bytes, record);
            }
    return bytes;
}

std::vector<uint8_t> BestScoresFile() {
    levels::BestScoresRecord record = {};
    for (int level = 1; level <= DemoLevels; ++level) {
        const int value = 1000 + level;
        record.bytes[2 * (level - 1)] = static_cast<uint8_t>(value & 0xFF);
        record.bytes[2 * (level - 1) + 1] = static_cast<uint8_t>(value >> 8);
    }
    std::vector<uint8_t> bytes;
    Append(bytes, record);
    return bytes;
}

std::vector<uint8_t> MoveFile(int level) {
    const std::string text = "Demo moves of level " + std::to_string(level) + "\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kbm_demo <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "kbm_demo: %s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    static_assert(sizeof(levels::ScoreboardRecord) == levels::ScoreboardRecordSize);
    Write(dir, "KBSTART.DAT", LayoutFile(false));
    Write(dir, "KBEND.DAT", LayoutFile(true));
    Write(dir, "KBSCR.DAT", ScoreboardFile());
    Write(dir, "KBBEST.DAT", BestScoresFile());
    for (int level : {1, 2, 4}) Write(dir, ("KBMOVE" + std::to_string(level) + ".DAT").c_str(), MoveFile(level));
    return Failed ? 1 : 0;
}
