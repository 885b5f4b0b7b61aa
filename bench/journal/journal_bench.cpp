// The journal's cost for one swap: flushes, bytes written and time, against the same swap made
// without a journal (the writes, a flush per file, the renames, a flush of the folder), both run
// alternately in one folder in the same run. Then a whole Swap command in a folder of many other
// files: how often it reads the folder, and how long it takes. Prints what it measured.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/level_set_dir.h"
#include "levels/history.h"
#include "levels/set_change.h"
#include "platform/fake/fake_files.h"
#include "platform/fake/fake_platform.h"
#include "support/level_screen.h"
#include "platform/files.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Rounds = 41;

// The change a swap of levels 3 and 9 makes in a set of 99 levels with both move files.
levels::SetChange SwapChange() {
    levels::SetChange change;
    change.what = "swap of levels 3 and 9";
    const std::string rows(105, 'r'), entries(250, 'e'), best(198, 'b');
    for (const char* layout : {"KBSTART.DAT", "KBEND.DAT"})
        for (int level : {3, 9}) change.writes.push_back({layout, (level - 1) * 105L, rows});
    for (int block = 1; block <= 2; ++block)
        for (int level : {3, 9}) change.writes.push_back({"KBSCR.DAT", (level + 99L * (block - 1)) * 250 - 250, entries});
    change.writes.push_back({"KBBEST.DAT", 0, best});
    change.renames = {{"KBMOVE3.DAT", "MOVES.TMP"}, {"KBMOVE9.DAT", "KBMOVE3.DAT"}, {"MOVES.TMP", "KBMOVE9.DAT"}};
    return change;
}

// The same change with no journal: nothing would put it back after a kill.
void WithoutJournal(const levels::SetChange& change) {
    std::map<std::string, int> fds;
    for (const auto& w : change.writes) {
        if (fds.count(w.file) == 0) fds[w.file] = platform::OpenFile(w.file, platform::OpenMode::ReadWrite);
        platform::WriteAt(fds[w.file], w.bytes.data(), w.bytes.size(), w.offset);
    }
    for (const auto& f : fds) {
        platform::FlushFile(f.second);
        platform::CloseFile(f.second);
    }
    for (const auto& r : change.renames) platform::RenameEntry(r.from, r.to);
    platform::FlushFolder();
}

// The Swap command of levels 3 and 9 (no move files) among `others` empty files.
void SwapAmong(long others) {
    for (long i = 0; i < others; ++i) {
        FILE* f = std::fopen(("F" + std::to_string(i)).c_str(), "wb");
        if (f != nullptr) std::fclose(f);
    }
    support::StartLevelScreen();
    shell::CurrentCommand = 'S';
    fake::Push({fake::Enter, fake::Enter, fake::Enter, fake::Key(24), fake::Key('3'), fake::Enter, fake::Key(24),
                fake::Key('9'), fake::Enter});
    const Clock::time_point t0 = Clock::now();
    levels::SwapLevels();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::printf("a Swap among %ld other files: %ld reads of the folder, %.1f ms\n", others, fake::FolderReads, ms);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    setdir::TempSetDir dir;
    if (!dir.Ok()) return 1;
    setdir::WriteBytes("KBSTART.DAT", setdir::LayoutBytes(99, 1));
    setdir::WriteBytes("KBEND.DAT", setdir::LayoutBytes(99, 2));
    setdir::WriteBytes("KBSCR.DAT", setdir::ScoreboardBytes(1980));
    setdir::WriteBytes("KBBEST.DAT", setdir::BestScoresBytes());
    setdir::WriteBytes("KBMOVE3.DAT", std::string(2000, '3'));
    setdir::WriteBytes("KBMOVE9.DAT", std::string(3000, '9'));
    const levels::SetChange change = SwapChange();
    fake::Reset();
    // The journal alone: the history's own cost is kbm_history_bench's to measure.
    levels::KeepHistory = false;

    long flushes[2] = {}, bytes[2] = {}, operations[2] = {};
    std::vector<double> ms[2];
    for (int round = 0; round < Rounds; ++round)
        for (int journal = 0; journal < 2; ++journal) {
            fake::ResetFiles();
            const Clock::time_point t0 = Clock::now();
            if (journal) {
                if (levels::ApplyChange(change).error != 0) return 1;
            } else {
                WithoutJournal(change);
            }
            ms[journal].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            flushes[journal] = fake::Flushes;
            bytes[journal] = fake::BytesWritten;
            operations[journal] = fake::FileOperations;
        }
    std::printf("journal cost for one swap (%d rounds each, alternating, in %s):\n", Rounds, dir.Path().c_str());
    std::printf("  %-16s %8s %8s %10s %12s\n", "", "flushes", "changes", "bytes", "median ms");
    const char* const Names[2] = {"without journal", "with journal"};
    for (int j = 0; j < 2; ++j)
        std::printf("  %-16s %8ld %8ld %10ld %12.3f\n", Names[j], flushes[j], operations[j], bytes[j], Median(ms[j]));
    std::printf("  the journal adds %ld flushes and %ld bytes; time x%.2f\n", flushes[1] - flushes[0],
                bytes[1] - bytes[0], Median(ms[1]) / Median(ms[0]));
    std::remove("KBMOVE3.DAT");
    std::remove("KBMOVE9.DAT");
    SwapAmong(100000);
    return 0;
}
