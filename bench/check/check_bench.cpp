// kbm check on a full level set in a folder of 100 000 other files, side by side with cat of the
// set's files (the least any reader of them must do) and with ls -f of the folder (the least a
// reader that finds files under any spelling must add), all measured in this run. With strace
// there, also how often kbm check opened each file and read the folder. Then show, export and swap,
// which open the set's files by name and need no listing, each beside cat of the files it reads,
// and check beside cat + ls -f, in turn in one loop.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../../tests/batch/kbm_batch_run.h"
#include "support/level_set_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Levels = 99;
constexpr int OtherFiles = 100000;
constexpr int Runs = 21;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A sound set: the finish of each level is its start with each row's shapes in reverse order.
bool WriteFullSet() {
    std::string start, finish;
    for (int level = 1; level <= Levels; ++level)
        for (int row = 1; row <= 7; ++row) {
            const std::string s = setdir::LayoutRowBytes(level, row, 1);
            std::string f = s.substr(0, 1);
            for (int pair = 6; pair >= 0; --pair) f += s.substr(1 + 2 * pair, 2);
            start += s;
            finish += f;
        }
    std::string scores;
    for (long r = 0; r < 1980; ++r) {
        std::string record = setdir::ScoreboardRecordBytes(r);
        const int level = static_cast<int>(r % 990 / 10 + 1);
        const std::string field = std::to_string(r < 990 ? level + 100 : level + 99);
        record[1] = r < 990 ? field[1] : field[0];
        record[2] = r < 990 ? field[2] : field[1];
        scores += record;
    }
    bool ok = setdir::WriteBytes("KBSTART.DAT", start) && setdir::WriteBytes("KBEND.DAT", finish) &&
              setdir::WriteBytes("KBSCR.DAT", scores) && setdir::WriteBytes("KBBEST.DAT", setdir::BestScoresBytes());
    for (int level = 1; level <= Levels && ok; ++level)
        ok = setdir::WriteBytes("KBMOVE" + std::to_string(level) + ".DAT", std::string(512, static_cast<char>(level)));
    return ok;
}

bool WriteOtherFiles() {
    bool ok = true;
    for (int i = 0; i < OtherFiles && ok; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "other-%06d.txt", i);
        ok = setdir::WriteBytes(name, "x");
    }
    return ok;
}

struct Times {
    double kbm, cat, list;
};

// Side by side, one of each in turn, so that all meet the same state of the machine.
bool Measure(const std::vector<std::string>& setFiles, Times& times) {
    std::vector<double> kbm, cat, list;
    for (int run = 0; run < Runs; ++run) {
        Clock::time_point t0 = Clock::now();
        const batchrun::Result k = batchrun::Kbm({"check"});
        kbm.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        t0 = Clock::now();
        const batchrun::Result c = batchrun::RunProgram("cat", setFiles);
        cat.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        t0 = Clock::now();
        const batchrun::Result l = batchrun::RunProgram("ls", {"-f"});
        list.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (k.status != 0 || !k.out.empty() || c.status != 0 || l.status != 0) {
            std::fprintf(stderr, "check bench: a run failed (kbm %d, cat %d, ls %d)\n%s%s", k.status, c.status,
                         l.status, k.out.c_str(), k.err.c_str());
            return false;
        }
    }
    times = {Median(kbm), Median(cat), Median(list)};
    return true;
}

// One command of the crowded folder beside what it must at least do.
struct Row {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> files;  // what cat reads for it
    bool listing;                    // it must see every entry: measured against cat + ls -f
    double goal;                     // the ratio it should stay within
    std::vector<double> kbm, cat;
};

// Every row's kbm and cat, and one ls -f, in turn on each run, so that all meet the same state of
// the machine. False, said, when a run failed.
bool MeasureRows(std::vector<Row>& rows, double& list) {
    std::vector<double> lists;
    for (int run = 0; run < Runs; ++run) {
        for (Row& row : rows) {
            Clock::time_point t0 = Clock::now();
            const batchrun::Result k = batchrun::Kbm(row.args);
            row.kbm.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            t0 = Clock::now();
            const batchrun::Result c = batchrun::RunProgram("cat", row.files);
            row.cat.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (k.status != 0 || !k.err.empty() || c.status != 0) {
                std::fprintf(stderr, "bench: kbm %s ended with %d (cat %d)\n%s", row.name, k.status, c.status,
                             k.err.c_str());
                return false;
            }
        }
        const Clock::time_point t0 = Clock::now();
        if (batchrun::RunProgram("ls", {"-f"}).status != 0) return false;
        lists.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    list = Median(lists);
    return true;
}

void PrintRows(const std::vector<Row>& rows, double list) {
    std::printf("  show, export and swap beside cat of the files each reads, check beside cat + ls -f (%.2f ms), "
                "in turn on each of %d runs (medians):\n", list, Runs);
    for (const Row& row : rows) {
        const double kbm = Median(row.kbm), cat = Median(row.cat);
        const double ratio = kbm / (cat + (row.listing ? list : 0));
        std::printf("    kbm %-7s %8.2f ms   %-9s %8.2f ms   ratio %5.2f (goal <= %.1f: %s)\n", row.name, kbm,
                    row.listing ? "cat+ls -f" : "cat", cat + (row.listing ? list : 0), ratio, row.goal,
                    ratio <= row.goal ? "met" : "NOT met");
    }
}

void Print(const char* folder, const Times& t) {
    std::printf("  %s:\n", folder);
    std::printf("    kbm check %8.2f ms   cat %8.2f ms   ls -f %8.2f ms   kbm/cat %6.2f   kbm/(cat + ls -f) %5.2f\n",
                t.kbm, t.cat, t.list, t.kbm / t.cat, t.kbm / (t.cat + t.list));
}

}  // namespace

int main() {
    setdir::TempSetDir dir;
    if (!dir.Ok() || !WriteFullSet()) {
        std::fprintf(stderr, "check bench: cannot write the set in %s\n", dir.Path().c_str());
        return 1;
    }
    std::vector<std::string> setFiles = {"KBSTART.DAT", "KBEND.DAT", "KBSCR.DAT", "KBBEST.DAT"};
    for (int level = 1; level <= Levels; ++level) setFiles.push_back("KBMOVE" + std::to_string(level) + ".DAT");

    Times alone, crowded;
    if (!Measure(setFiles, alone)) return 1;
    if (!WriteOtherFiles()) {
        std::fprintf(stderr, "check bench: cannot write the other files in %s\n", dir.Path().c_str());
        return 1;
    }
    if (!Measure(setFiles, crowded)) return 1;
    std::printf("kbm check against cat of the same files (%zu: %d levels, full scoreboard, %d move files) and ls -f of "
                "the folder; medians of %d runs each, measured together\n",
                setFiles.size(), Levels, Levels, Runs);
    Print("the set alone in its folder", alone);
    Print("with 100000 other files in the folder", crowded);

    const std::vector<std::string> read = {"KBSTART.DAT", "KBEND.DAT", "KBSCR.DAT", "KBBEST.DAT"};
    std::vector<std::string> swapped = read;
    swapped.push_back("KBMOVE1.DAT");
    swapped.push_back("KBMOVE2.DAT");
    std::vector<Row> rows = {
        {"show", {"show"}, read, false, 2.0, {}, {}},
        {"export", {"export"}, read, false, 2.0, {}, {}},
        {"swap", {"swap", "-q", "1", "2"}, swapped, false, 2.0, {}, {}},
        // The same reads and plan without the writes and their flushes, which cat does not make.
        {"swap -n", {"swap", "--dry-run", "1", "2"}, swapped, false, 2.0, {}, {}},
        {"check", {"check"}, setFiles, true, 1.2, {}, {}},
    };
    double list = 0;
    if (!MeasureRows(rows, list)) return 1;
    PrintRows(rows, list);

    // How often each file was opened and the folder read, from the system calls themselves.
    if (batchrun::RunProgram("strace", {"-V"}).status == 0) {
        const batchrun::Result trace =
            batchrun::RunProgram("strace", {"-f", "-e", "trace=openat,open,getdents64", "-o", "trace.txt", KBM_BINARY, "check"});
        const std::string text = setdir::ReadBytes("trace.txt");
        std::map<std::string, int> opens;
        int listings = 0;
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = text.substr(at, end - at);
            if (line.find("getdents64(") != std::string::npos && line.find("= 0") == std::string::npos) ++listings;
            const std::size_t quote = line.find('"');
            if (line.find("open") == std::string::npos || quote == std::string::npos) continue;
            const std::string name = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
            if (name.find('/') == std::string::npos && name != ".") ++opens[name];
        }
        int most = 0;
        for (const auto& [name, count] : opens) most = std::max(most, count);
        std::printf("  files of the folder kbm check opened: %zu, each at most %d time(s); getdents64 calls that "
                    "returned entries: %d (one listing of %d entries)\n",
                    opens.size(), most, listings, OtherFiles + static_cast<int>(setFiles.size()));
        if (trace.status != 0) std::fprintf(stderr, "check bench: strace ended with %d\n", trace.status);
        unlink("trace.txt");
        // The others read no folder; a swap's flushes are the journal's, which a crash needs.
        for (const Row& row : rows) {
            if (row.listing) continue;
            std::vector<std::string> args = {"-f", "-e", "trace=getdents64,fsync,fdatasync", "-o", "trace.txt", KBM_BINARY};
            args.insert(args.end(), row.args.begin(), row.args.end());
            batchrun::RunProgram("strace", args);
            const std::string calls = setdir::ReadBytes("trace.txt");
            int reads = 0, flushes = 0;
            for (std::size_t at = 0, end; (end = calls.find('\n', at)) != std::string::npos; at = end + 1) {
                const std::string line = calls.substr(at, end - at);
                if (line.find("getdents64(") != std::string::npos) ++reads;
                if (line.find("fsync(") != std::string::npos || line.find("fdatasync(") != std::string::npos) ++flushes;
            }
            std::printf("  kbm %-7s getdents64 calls: %d, flushes: %d\n", row.name, reads, flushes);
            unlink("trace.txt");
        }
    } else {
        std::printf("  (strace is not installed: open and listing counts not measured)\n");
    }
    return 0;
}
