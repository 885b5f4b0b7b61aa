// The history's cost per change: flushes, file operations, bytes written and time of a swap and of a
// Modify with the history kept, against the same change with it switched off (levels::KeepHistory,
// which only this bench turns off), alternating in one folder in one run. Then the time of undoing
// a reorder of 99 levels against making it, alternating too. Prints what it measured.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "batch/commands.h"
#include "levels/history.h"
#include "levels/set_change.h"
#include "platform/fake/fake_files.h"
#include "platform/fake/fake_platform.h"
#include "support/arguments.h"
#include "support/level_set_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Rounds = 41;

// Takes its own copy to sort, so the caller's samples keep their order. The list must not be
// empty; with the odd number of Rounds the element at size / 2 is the true middle, index 20 of 41.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Returns the milliseconds one run took. run() stands before ok in the && so that it is still
// called and timed after an earlier failure, while ok, once false, stays false for the caller's
// whole series.
double Time(const std::function<bool()>& run, bool& ok) {
    const Clock::time_point t0 = Clock::now();
    ok = run() && ok;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Runs a command inside this process, so the times hold no process start. The first argument is
// the command's name, which arrives as argv[0].
int Kbm(std::vector<std::string> args) {
    return support::RunWithArguments([](int argc, char** argv) { return batch::RunCommand(argv[0], argc, argv); },
                                     std::move(args));
}

// A swap of levels 3 and 9 in a set of 99 levels, and a Modify of level 5, as their commands make them.
levels::SetChange SwapChange(int round) {
    levels::SetChange change;
    change.what = "swap of levels 3 and 9";
    // The letter steps with round through 'a' to 't' and starts again at 20, so two changes made
    // in succession write different row bytes.
    const std::string rows(105, static_cast<char>('a' + round % 20)), entries(250, 'e'), best(198, 'b');
    // A level has 105 bytes in each layout: level 3 starts at 210, level 9 at 840.
    for (const char* layout : {"KBSTART.DAT", "KBEND.DAT"})
        for (int level : {3, 9}) change.writes.push_back({layout, (level - 1) * 105L, rows});
    // The second block lies 99 records of 250 bytes after the first: level 3 is written at 500 and
    // at 25250, level 9 at 2000 and at 26750.
    for (int block = 1; block <= 2; ++block)
        for (int level : {3, 9}) change.writes.push_back({"KBSCR.DAT", (level + 99L * (block - 1)) * 250 - 250, entries});
    change.writes.push_back({"KBBEST.DAT", 0, best});
    // The order matters: level 3's file steps aside to MOVES.TMP before level 9's takes its name.
    // Both names exist again afterwards, so the next round can make the same renames.
    change.renames = {{"KBMOVE3.DAT", "MOVES.TMP"}, {"KBMOVE9.DAT", "KBMOVE3.DAT"}, {"MOVES.TMP", "KBMOVE9.DAT"}};
    return change;
}
levels::SetChange ModifyChange(int round) {
    levels::SetChange change;
    change.what = "Modify of level 5 in KBSTART.DAT";
    change.writes = {{"KBSTART.DAT", 4 * 105L, std::string(105, static_cast<char>('A' + round % 20))}};
    return change;
}

// Times are collected from all rounds and given as medians, but the counts are overwritten each
// time, so those printed belong to the last round.
void CostOf(const char* name, levels::SetChange (*make)(int)) {
    long flushes[2] = {}, bytes[2] = {}, operations[2] = {};
    std::vector<double> ms[2];
    bool ok = true;
    for (int round = 0; round < Rounds; ++round)
        for (int kept = 0; kept < 2; ++kept) {
            levels::KeepHistory = kept == 1;
            // Numbers the changes 0, 1, 2 and so on across both settings, so the two changes of
            // one round also differ in their bytes.
            const levels::SetChange change = make(round * 2 + kept);
            fake::ResetFiles();
            ms[kept].push_back(Time([&] { return levels::ApplyChange(change).error == 0; }, ok));
            flushes[kept] = fake::Flushes;
            bytes[kept] = fake::BytesWritten;
            operations[kept] = fake::FileOperations;
        }
    // The reorder and undo in main come later and need the history on.
    levels::KeepHistory = true;
    // The entry whose name sorts last stands for the size of one entry; with no entries the size
    // is 0.
    std::vector<std::string> entries = setdir::EntryNames(levels::HistoryFolder);
    std::sort(entries.begin(), entries.end());
    const long entryBytes = entries.empty() ? 0 : static_cast<long>(
        setdir::ReadBytes(std::string(levels::HistoryFolder) + "/" + entries.back()).size());
    std::printf("%s%s (%d rounds each, alternating):\n", name, ok ? "" : " (A CHANGE FAILED)", Rounds);
    std::printf("  %-16s %8s %11s %8s %12s\n", "", "flushes", "operations", "bytes", "median ms");
    const char* const Names[2] = {"history off", "history kept"};
    for (int k = 0; k < 2; ++k)
        std::printf("  %-16s %8ld %11ld %8ld %12.3f\n", Names[k], flushes[k], operations[k], bytes[k], Median(ms[k]));
    std::printf("  the history adds %ld flushes, %ld file operations, %ld bytes written; its entry is %ld bytes; time "
                "x%.2f\n",
                flushes[1] - flushes[0], operations[1] - operations[0], bytes[1] - bytes[0], entryBytes,
                Median(ms[1]) / Median(ms[0]));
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
    fake::Reset();
    std::printf("the history's cost, in %s:\n", dir.Path().c_str());
    CostOf("a swap of levels 3 and 9 in a set of 99 levels", SwapChange);
    CostOf("a Modify of one level", ModifyChange);

    // A whole reorder of 99 levels (each level moves) made, then undone, then made again.
    std::string order;
    // Builds "99,98,...,2,1", with no comma after the last level.
    for (int level = 99; level >= 1; --level) order += std::to_string(level) + (level > 1 ? "," : "");
    std::vector<double> make, undo;
    bool ok = true;
    // Sends the commands' messages to /dev/null for the rest of the process; the results go to
    // stdout. A failed redirection is counted as a failure after the loop.
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    for (int round = 0; round < Rounds; ++round) {
        fake::ResetFiles();
        make.push_back(Time([&] { return Kbm({"reorder", "-q", order}) == 0; }, ok));
        fake::ResetFiles();
        // Undoes the reorder made just before it, so the pair must stay in this order.
        undo.push_back(Time([&] { return Kbm({"undo", "-q"}) == 0; }, ok));
    }
    if (quiet == nullptr) ok = false;
    std::printf("a reorder of 99 levels%s (%d rounds each, alternating): made %.3f ms, undone %.3f ms (median); "
                "undo x%.2f\n",
                ok ? "" : " (A COMMAND FAILED)", Rounds, Median(make), Median(undo), Median(undo) / Median(make));
    return ok ? 0 : 1;
}
