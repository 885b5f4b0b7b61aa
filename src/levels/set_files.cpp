#include "levels/set_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"
#include "screen/console.h"

namespace levels {

const char BestScoresName[] = "KBBEST.DAT";
const char MovesTempName[] = "MOVES.TMP";

int BestScoresAttempts = 0;
int BestScoresBusy = 0;

namespace {

constexpr int BestScoresTries = 11;  // the first attempt and up to 10 more
constexpr uint8_t MissingColour = 140;  // light red, blinking
constexpr uint8_t MissingBackground = 1;  // blue

// The message stays on the screen as it is: no window is closed, the cursor shape is kept.
[[noreturn]] void Missing(const std::string& message) {
    screen::SetTextColour(MissingColour);
    screen::SetBackground(MissingBackground);
    screen::MoveCursor(1, 2);
    screen::WriteText(message);
    platform::ReportAfterEnd(message.c_str());
    platform::EndProgram(0);
}

// Opens the entry `name` stands for; 0 or the system's error number.
int OpenFound(RecordFile& file, const std::string& name, int recordSize) {
    const EntryMatch entry = FindEntry(name);
    if (!entry.found) return ENOENT;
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

bool MoveFileExists(const std::string& name) {
    const EntryMatch entry = FindEntry(name);
    if (!entry.found || entry.directory) return false;
    const int fd = open(entry.name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

void OpenScoreboard(RecordFile& file, const std::string& name) {
    if (OpenFound(file, name, ScoreboardRecordSize) != 0)
        Missing("Scoreboard file " + name + " missing. Program terminated.");
}

void OpenBestScores(RecordFile& file) {
    for (BestScoresAttempts = 1; BestScoresAttempts <= BestScoresTries; ++BestScoresAttempts) {
        if (BestScoresBusy > 0) {
            --BestScoresBusy;
            continue;
        }
        if (OpenFound(file, BestScoresName, BestScoresRecordSize) == 0) return;
    }
    BestScoresAttempts = BestScoresTries;
    Missing(std::string("Best scores file ") + BestScoresName + " missing. Program terminated.");
}

void ResetSetFilesState() {
    BestScoresAttempts = 0;
    BestScoresBusy = 0;
}

}  // namespace levels
