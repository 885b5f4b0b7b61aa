#include "levels/set_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "levels/levels_state.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "screen/console.h"

namespace levels {

const char BestScoresName[] = "KBBEST.DAT";
const char MovesTempName[] = "MOVES.TMP";


namespace {

constexpr int BestScoresTries = 11;  // the first attempt and up to 10 more
constexpr uint8_t MissingColour = 140;  // light red, blinking
constexpr uint8_t MissingBackground = 1;  // blue

// The folder as the user would type it; a name the report could not show as it is stays unnamed.
std::string CurrentFolder() {
    const std::string path = platform::FolderPath();
    if (path.empty() || path.size() >= 200) return "the current folder";
    for (char c : path)
        if (c < 0x20 || c > 0x7E) return "the current folder";
    return path;
}

// The message stays on the screen as it is: no window is closed, the cursor shape is kept. Below
// its copy after the end, a line says where the file was looked for and what to do.
[[noreturn]] void Missing(const std::string& message, const std::string& name, int error, const char* what) {
    screen::SetTextColour(MissingColour);
    screen::SetBackground(MissingBackground);
    screen::WriteTextAt(1, 2, message);
    platform::ReportAfterEnd(message.c_str());
    const bool absent = error == ENOENT || error == ENOTDIR;
    const bool locked = error == EACCES || error == EPERM || error == EROFS;
    char advice[256];
    std::snprintf(advice, sizeof advice, "kbm: %s in %s: %s; %s%s, and run kbm again", name.c_str(),
                  CurrentFolder().c_str(), std::strerror(error), absent ? "put the level set's " : "",
                  absent ? what : locked ? "make the file readable and writable" : "check the file");
    platform::ReportAfterEnd(advice);
    platform::EndProgram(0);
}

// Opens the entry `name` stands for; 0 or the negated error.
int OpenFound(RecordFile& file, const std::string& name, int recordSize) {
    const EntryMatch entry = FindEntry(name);
    if (!entry.found) return -ENOENT;
    return OpenRecordFile(file, entry.name, recordSize);
}

}  // namespace

long ScoreboardLevelRecord(int level, int block) {
    return static_cast<long>(level + ScoreboardLevels * (block - 1)) * ScoreboardEntries - ScoreboardEntries;
}

int BestScoreOffset(int level) { return 2 * (level - 1); }

uint16_t BestScore(const BestScoresRecord& record, int level) {
    const int at = BestScoreOffset(level);
    return static_cast<uint16_t>(record.bytes[at] | (record.bytes[at + 1] << 8));
}

void SetBestScore(BestScoresRecord& record, int level, uint16_t value) {
    const int at = BestScoreOffset(level);
    record.bytes[at] = static_cast<uint8_t>(value & 0xFF);
    record.bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void SetLevelField(ScoreboardRecord& record, int level, int block) {
    char digits[16];
    if (block == 1)
        std::snprintf(digits, sizeof digits, "%02d", level);
    else
        std::snprintf(digits, sizeof digits, "%d", level + ScoreboardLevels);
    record.levelLength = 2;
    record.level[0] = digits[0];
    record.level[1] = digits[1];
}

std::string MoveFileName(std::string_view levelText) { return "KBMOVE" + std::string(levelText) + ".DAT"; }

bool MoveFileExists(const std::string& name) { return FindEntry(name).found; }

void OpenScoreboard(RecordFile& file, const std::string& name) {
    const int error = OpenFound(file, name, ScoreboardRecordSize);
    if (error != 0)
        Missing("Scoreboard file " + name + " missing. Program terminated.", name, -error, "scoreboard file there");
}

void OpenBestScores(RecordFile& file) {
    // The name is looked up once; the attempts are at opening the entry it found.
    const EntryMatch entry = FindEntry(BestScoresName);
    int error = 0;
    for (BestScoresAttempts = 1; BestScoresAttempts <= BestScoresTries; ++BestScoresAttempts) {
        if (BestScoresBusy > 0) {
            --BestScoresBusy;
            error = EBUSY;
            continue;
        }
        error = entry.found ? -OpenRecordFile(file, entry.name, BestScoresRecordSize) : ENOENT;
        if (error == 0) return;
    }
    BestScoresAttempts = BestScoresTries;
    Missing(std::string("Best scores file ") + BestScoresName + " missing. Program terminated.", BestScoresName, error,
            "best scores file there");
}

void ResetSetFilesState() {
    BestScoresAttempts = 0;
    BestScoresBusy = 0;
}

}  // namespace levels
