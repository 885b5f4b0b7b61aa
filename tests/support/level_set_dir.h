// A level set in a fresh temporary folder for tests that touch real files: the folder becomes the
// current directory for the test and goes away after it. Also the set's files as bytes, and a way to
// run a piece of a test as an ordinary user when the tests run as root (root opens read-only files).
#pragma once
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/child.h"

namespace setdir {

class TempSetDir {
public:
    // PerTest: a new folder, removed at the end. WholeRun: one folder per tag for the whole process
    // (a fuzz target's runs), made by the first and kept, emptied by its user.
    enum Lifetime { PerTest, WholeRun };
    explicit TempSetDir(Lifetime lifetime = PerTest, const std::string& tag = "set") : keep_(lifetime == WholeRun) {
        static std::map<std::string, std::string> kept;
        char here[PATH_MAX];
        previous_ = getcwd(here, sizeof here) != nullptr ? here : "/";
        std::string& path = keep_ ? kept[tag] : path_;
        if (path.empty()) {
            std::string pattern = "/tmp/kbm-" + tag + "-XXXXXX";
            if (mkdtemp(pattern.data()) != nullptr) path = pattern;
        }
        path_ = path;
        ok_ = !path_.empty() && chdir(path_.c_str()) == 0;
    }
    ~TempSetDir() {
        // The way back matters for a caller's relative paths (libFuzzer's among them).
        if (chdir(previous_.c_str()) != 0) {
            if (keep_) std::abort();
            return;
        }
        if (!path_.empty() && !keep_)
            nftw(
                path_.c_str(),
                [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
                FTW_DEPTH | FTW_PHYS);
    }
    TempSetDir(const TempSetDir&) = delete;
    TempSetDir& operator=(const TempSetDir&) = delete;
    bool Ok() const { return ok_; }
    const std::string& Path() const { return path_; }

private:
    bool keep_;
    std::string previous_, path_;
    bool ok_ = false;
};

inline bool WriteBytes(const std::string& name, const std::string& bytes) {
    FILE* out = std::fopen(name.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

inline std::string ReadBytes(const std::string& name) {
    std::string bytes;
    FILE* in = std::fopen(name.c_str(), "rb");
    if (in == nullptr) return "(no file)";
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
    std::fclose(in);
    return bytes;
}

// The entries of a folder, sorted, without "." and "..".
inline std::vector<std::string> EntryNames(const std::string& dir = ".") {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every entry of a folder (the current directory unless told) with its content; a directory reads
// "(folder)", a FIFO or device "(special)" (reading one could wait for ever).
using Snapshot = std::map<std::string, std::string>;
// The set's own entries: kbm's history folder is looked at by the tests of the history.
inline std::vector<std::string> SetEntryNames(const std::string& dir = ".") {
    std::vector<std::string> names = EntryNames(dir);
    names.erase(std::remove(names.begin(), names.end(), std::string("KBMHIST")), names.end());
    return names;
}

inline Snapshot TakeSnapshot(const std::string& dir = ".") {
    Snapshot files;
    for (const auto& name : SetEntryNames(dir)) {
        const std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            files[name] = "(folder)";
        else if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            files[name] = "(special)";
        else
            files[name] = ReadBytes(path);
    }
    return files;
}

// kbm's history folder and its entries gone, as in a set that never had a change.
inline void RemoveHistory(const std::string& dir = ".") {
    const std::string folder = dir + "/KBMHIST";
    struct stat st;
    // A link or a file in its place goes itself: never what a link leads to.
    if (lstat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        unlink(folder.c_str());
        return;
    }
    for (const auto& name : EntryNames(folder)) std::remove((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}

// One layout record as stored: the length byte, the row text, blanks as filler to 15 bytes.
inline std::string RecordOf(const std::string& text) {
    std::string record(1, static_cast<char>(text.size()));
    record += text;
    record.resize(15, ' ');
    return record;
}

// A layout file of the given row texts, in order.
inline std::string LayoutOf(const std::vector<std::string>& texts) {
    std::string bytes;
    for (const auto& t : texts) bytes += RecordOf(t);
    return bytes;
}

// Layout file: level n's row r reads as the squares "0a 0b 0r 0t 00 00 00" (a, b the level's digits,
// t the file's tag), so every row of a set is distinct and still a valid row.
inline std::string LayoutRowText(int level, int row, int tag) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d000000", level / 10, level % 10, row, tag);
    return std::string(text, 14);
}
inline std::string LayoutRowBytes(int level, int row, int tag) { return RecordOf(LayoutRowText(level, row, tag)); }
inline std::string LayoutBytes(int levels, int tag) {
    std::string bytes;
    for (int level = 1; level <= levels; ++level)
        for (int row = 1; row <= 7; ++row) bytes += LayoutRowBytes(level, row, tag);
    return bytes;
}

// Scoreboard record: a level field of "??" (so that a rewritten one shows), then 22 bytes naming the
// record's place, ending in two bytes that differ from record to record.
inline std::string ScoreboardRecordBytes(long record) {
    char data[64];
    std::snprintf(data, sizeof data, "record %04ld of the set", record);
    std::string bytes = std::string(1, '\x02') + "??" + std::string(data, 20);
    bytes += static_cast<char>(record & 0xFF);
    bytes += static_cast<char>((record >> 8) | 0x80);
    return bytes;
}
inline std::string ScoreboardBytes(long records) {
    std::string bytes;
    for (long r = 0; r < records; ++r) bytes += ScoreboardRecordBytes(r);
    return bytes;
}

// Best scores: value n is 0x0100 * n + 0x30 + n % 10 at first, so both of its bytes tell its level.
inline std::string BestScoresBytes() {
    std::string bytes;
    for (int n = 1; n <= 99; ++n) {
        bytes += static_cast<char>(0x30 + n % 10);
        bytes += static_cast<char>(n);
    }
    return bytes;
}

// Runs `part` in a child process as the ordinary user when the tests run as root, so that file
// permissions count; otherwise in this process. The child's answer comes back as a string. The
// caller gives the folder and its files the modes the ordinary user needs.
inline std::string AsOrdinaryUser(const std::function<std::string()>& part) {
    if (geteuid() != 0) return part();
    return support::RunChild([&](std::string& answer) {
               answer = support::BecomeOrdinaryUser() ? part() : "(could not become an ordinary user)";
               return 0;
           })
        .report;
}

}  // namespace setdir
