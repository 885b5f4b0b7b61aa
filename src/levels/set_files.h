// The level set's companion files: the scoreboard, the best scores and the move files, as far as
// this program touches them. Their contents belong to the game and are carried unchanged.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "levels/record_file.h"

namespace levels {

constexpr int ScoreboardRecordSize = 25;
constexpr int BestScoresRecordSize = 198;
constexpr int ScoreboardEntries = 10;       // a level's entries in each block
constexpr int ScoreboardLevels = 99;        // levels in each block
constexpr long ScoreboardRecords = 1980;    // a complete file: two blocks
constexpr int BestScoresValues = 99;

extern const char BestScoresName[];  // "KBBEST.DAT"
extern const char MovesTempName[];   // "MOVES.TMP", one move file's name while two exchange theirs

struct ScoreboardRecord {
    uint8_t levelLength;  // 2
    char level[2];        // block 1: the level's number as two digits
    uint8_t data[22];     // the game's
};
static_assert(sizeof(ScoreboardRecord) == ScoreboardRecordSize);

// 99 values of 16 bits, least significant byte first; value n belongs to level n.
struct BestScoresRecord {
    uint8_t bytes[BestScoresRecordSize];
};
static_assert(sizeof(BestScoresRecord) == BestScoresRecordSize);

// Record number of level L's first entry in block b (1 or 2); block 2 is reached as level L + 99.
long ScoreboardLevelRecord(int level, int block);
// Byte offset of level n's value in the first best-scores record.
int BestScoreOffset(int level);
uint16_t BestScore(const BestScoresRecord& record, int level);
void SetBestScore(BestScoresRecord& record, int level, uint16_t value);

// The level field a record gets when it is moved to `level` in `block`: block 1 the number as two
// digits ("07"); block 2 the first two characters of level + 99 ("10" for levels 1-10), the form
// files made by the game and by earlier tools carry.
void SetLevelField(ScoreboardRecord& record, int level, int block);

// "KBMOVE" + the level as typed + ".DAT".
std::string MoveFileName(std::string_view levelText);
// True when an entry of that name (matched regardless of case) is there, whether or not it can be
// opened: a move file the game cannot read still belongs to its level.
bool MoveFileExists(const std::string& name);

// Opens the scoreboard (the name as typed, matched regardless of case) for reading and writing;
// when it cannot be opened the program ends with the "missing" message and status 0.
void OpenScoreboard(RecordFile& file, const std::string& name);
// Opens KBBEST.DAT for reading and writing, trying up to 11 times at once; then as above.
void OpenBestScores(RecordFile& file);

// The attempts it made and those still to be refused are in levels_state.h.

// Start values of this file's state, for start-up and test fixtures.
void ResetSetFilesState();

}  // namespace levels
