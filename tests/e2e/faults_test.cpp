// Faults through the real kbm: a full disk, files that are read-only or missing at every prompt, the
// terminal closed, SIGTERM during a Swap, a resize in the middle of a row. After each, every file of
// the set holds exactly what a correct run leaves (worked out here from the input files), and the
// terminal is given back.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "kbm_e2e.h"
#include "levels/journal.h"
#include "support/swap_model.h"
#include "support/unchangeable.h"

namespace e2e {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Screen positions (row, column from 1).
constexpr int NameRow = 9, NameCol = 12;          // Create/Modify file name
constexpr int LevelRow = 12, LevelCol = 18;       // its level
constexpr int BoardCol = 32;                      // both boards; new-data row r on screen row r + 17
constexpr int ShapeFieldRow = 10, ShapeFieldCol = 37;
constexpr int SwapNameCol = 64, SwapLevelCol = 67;  // names on rows 9-11, levels on rows 13 and 14

// ---- the bytes of a level set -------------------------------------------------------------------

// The layout files are the support's, tagged 1 (start), 2 (end) and 3 or 4 (a file of one test).
constexpr int SetLevels = 5;
Files LevelSet() {
    return {
        {"KBSTART.DAT", setdir::LayoutBytes(SetLevels, 1)},
        {"KBEND.DAT",   setdir::LayoutBytes(SetLevels, 2)},
        {"KBSCR.DAT",   setdir::ScoreboardBytes(1980)},
        {"KBBEST.DAT",  setdir::BestScoresBytes()},
        {"KBMOVE1.DAT", "moves of level 1"},
        {"KBMOVE2.DAT", "moves of level 2, longer"},
        {"KBMOVE4.DAT", "moves of level 4"},
    };
}

// What a swap of two levels (given as one digit each, their move files named so) leaves behind.
Files Swapped(const Files& set, int from, int to, const std::string& startName = "KBSTART.DAT",
              const std::string& endName = "KBEND.DAT", const std::string& scoreboardName = "KBSCR.DAT") {
    support::SwapNames names;
    names.start = startName, names.end = endName, names.scoreboard = scoreboardName;
    names.fromMoves = "KBMOVE" + std::to_string(from) + ".DAT", names.toMoves = "KBMOVE" + std::to_string(to) + ".DAT";
    const support::SetFiles after = support::Swapped(support::SetFiles(set.begin(), set.end()), from, to, names);
    return Files(after.begin(), after.end());
}

// ---- reading a folder back ----------------------------------------------------------------------

// Every file of the folder, and nothing else, byte for byte.
::testing::AssertionResult FolderHolds(const std::string& dir, const Files& expected) {
    std::vector<std::string> names;
    for (const auto& f : expected) names.push_back(f.first);
    std::sort(names.begin(), names.end());
    const std::vector<std::string> found = setdir::SetEntryNames(dir);
    if (found != names) {
        std::string list;
        for (const auto& n : found) list += " " + n;
        return ::testing::AssertionFailure() << "the folder holds" << list;
    }
    for (const auto& f : expected) {
        const std::string bytes = setdir::ReadBytes(dir + "/" + f.first);
        if (bytes == f.second) continue;
        std::size_t at = 0;
        while (at < bytes.size() && at < f.second.size() && bytes[at] == f.second[at]) ++at;
        return ::testing::AssertionFailure() << f.first << ": " << bytes.size() << " bytes where " << f.second.size()
                                             << " were expected, first difference at byte " << at;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TerminalGivenBack(const Session& s) {
    if (s.AltScreen()) return ::testing::AssertionFailure() << "the alternate screen is still on";
    if (!s.CursorVisible()) return ::testing::AssertionFailure() << "the cursor is hidden";
    return ::testing::AssertionSuccess();
}

// What the program wrote after the end (stderr shares the terminal): the report's lines, whole.
::testing::AssertionResult Reported(const Session& s, const std::string& line) {
    if (s.Output().find(line + "\r\n") != std::string::npos) return ::testing::AssertionSuccess();
    const std::size_t tail = s.Output().rfind("\x1b");
    return ::testing::AssertionFailure() << "no line \"" << line << "\"; after the last escape the program wrote:\n"
                                         << s.Output().substr(tail == std::string::npos ? 0 : tail);
}

using support::Immutable;
using support::MakeUnchangeable;
using support::Unlocker;

// ---- answering the prompts ----------------------------------------------------------------------

std::string NewRows(int count) {
    std::string bytes;
    for (int r = 0; r < count; ++r) bytes += Record(NewLevel[r].stored);
    return bytes;
}

::testing::AssertionResult EnterNewRow(Session& s, int r) {
    AnswerField(s, NewLevel[r].codes, 14, Field::Empty);
    return AnswerShapes(s, NewLevel[r].shapes);
}

// Create on the offered KB (or another name) up to the first row's colour field.
::testing::AssertionResult StartCreate(Session& s, const std::string& name, const std::string& level) {
    if (auto c = Command(s, "C"); !c) return c;
    if (!s.WaitForText(NameRow, NameCol, "KB", Patience)) return ::testing::AssertionFailure() << s.Dump();
    if (name == "KB") s.SendKey("Enter");
    else AnswerField(s, name, 12);
    if (!s.WaitForText(LevelRow, LevelCol, level, Patience))
        return ::testing::AssertionFailure() << "level " << level << " is not announced\n" << s.Dump();
    return ::testing::AssertionSuccess();
}

// The Swap prompts: each name is the offered one unless given; a name in `missing` is refused first.
struct SwapAnswers {
    std::string names[3];                 // empty: Enter on the offered name
    std::vector<int> refused;             // prompts (0-2) whose offered name is not in the folder
    std::string from = "2", to = "4";
    int prompts = 5;                      // how many prompts to answer before the program ends
    std::function<void()> atLevelPrompt = nullptr;  // once the three names are accepted
};

::testing::AssertionResult AnswerSwap(Session& s, const SwapAnswers& a) {
    const char* const Offered[] = {"KBSTART.DAT", "KBEND.DAT", "KBSCR.DAT"};
    for (int i = 0; i < 3 && i < a.prompts; ++i) {
        if (!s.WaitForText(9 + i, SwapNameCol, Offered[i], Patience))
            return ::testing::AssertionFailure() << Offered[i] << " is not offered\n" << s.Dump();
        if (std::find(a.refused.begin(), a.refused.end(), i) != a.refused.end()) {
            s.SendKey("Enter");
            if (!s.WaitForText(9 + i, SwapNameCol, "Wrong Name ?", Patience))
                return ::testing::AssertionFailure() << Offered[i] << " is not refused\n" << s.Dump();
        }
        if (a.names[i].empty()) s.SendKey("Enter");
        else AnswerField(s, a.names[i], 12);
    }
    const std::string levels[] = {a.from, a.to};
    for (int i = 0; i < 2 && 3 + i < a.prompts; ++i) {
        if (!s.WaitForText(13 + i, SwapLevelCol, "99", Patience))
            return ::testing::AssertionFailure() << "no level prompt on row " << 13 + i << "\n" << s.Dump();
        if (i == 0 && a.atLevelPrompt) a.atLevelPrompt();
        AnswerField(s, levels[i], 2);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult BackAtCommandPrompt(Session& s) {
    if (s.WaitFor([&] { return s.Text(CommandRow, CommandCol, 1) == "F" && s.Text(13, SwapLevelCol, 2) == "  " &&
                               s.Text(NameRow, NameCol, 2) == "  "; },
                  Patience))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the command prompt does not come back\n" << s.Dump();
}

::testing::AssertionResult Finish(Session& s) {
    s.SendKey("Enter");  // the offered F
    if (!s.WaitExit(Patience)) return ::testing::AssertionFailure() << "still running after F\n" << s.Dump();
    if (s.ExitStatus() != 0) return ::testing::AssertionFailure() << "exit status " << s.ExitStatus();
    return ::testing::AssertionSuccess();
}

std::string Reason(int number) { return std::strerror(number); }

// ---- a full disk ---------------------------------------------------------------------------------

// A tmpfs of two pages: the disk really is full, the write gets ENOSPC (or as much as fits).
struct SmallDisk {
    std::string dir;
    std::string error;
    SmallDisk() {
        char pattern[] = "/tmp/kbm-full-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            error = std::string("mkdtemp: ") + std::strerror(errno);
            return;
        }
        if (mount("tmpfs", pattern, "tmpfs", MS_NOSUID | MS_NODEV, "size=8k,mode=0755") != 0) {
            error = std::string("mount tmpfs: ") + std::strerror(errno);
            rmdir(pattern);
            return;
        }
        dir = pattern;
    }
    ~SmallDisk() {
        if (dir.empty()) return;
        umount2(dir.c_str(), MNT_DETACH);
        rmdir(dir.c_str());
    }
    bool Put(const std::string& name, const std::string& bytes) const {
        return setdir::WriteBytes(dir + "/" + name, bytes);
    }
};

// A change on a full disk, through the batch: refused before any file of the set is written (its
// journal, which becomes its history entry, is what does not fit), with the reason.
TEST(E2eFaults, AChangeOnAFullDiskOrWithAReadOnlyHistoryIsRefusedBeforeAnythingIsWritten) {
    SmallDisk disk;
    if (disk.dir.empty()) GTEST_SKIP() << "no small disk to fill: " << disk.error;
    ASSERT_TRUE(disk.Put("KBSTART.DAT", setdir::LayoutBytes(2, 1)));
    ASSERT_TRUE(disk.Put("KBEND.DAT", setdir::LayoutBytes(2, 2)));
    // The text of the set with a row changed, kept off the small disk.
    const std::string text = "/tmp/kbm-full-import.txt";
    const std::string exported = "cd '" + disk.dir + "' && '" KBM_BINARY "' export > " + text;
    ASSERT_EQ(std::system(exported.c_str()), 0);
    std::string bytes = setdir::ReadBytes(text);
    const std::size_t row = bytes.find("level 1\n") + 8;
    ASSERT_GT(row, 8u);
    bytes.replace(row, bytes.find('\n', row) - row, "BKBLGRCY SRRR");
    ASSERT_TRUE(setdir::WriteBytes(text, bytes));
    const setdir::Snapshot before = setdir::TakeSnapshot(disk.dir);
    const std::string import = "cd '" + disk.dir + "' && '" KBM_BINARY "' import " + text + " 2>&1";
    FILE* out = popen(import.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string said;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) said += buffer;
    const int status = pclose(out);
    std::remove(text.c_str());
    EXPECT_NE(WEXITSTATUS(status), 0) << said;
    EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
    EXPECT_EQ(setdir::TakeSnapshot(disk.dir), before) << said;
    EXPECT_TRUE(setdir::EntryNames(disk.dir + "/KBMHIST").empty()) << "no entry for a change not made";

    // The history folder read-only (bound over itself so): the history cannot be kept, and the change
    // is refused for it.
    ASSERT_TRUE(setdir::WriteBytes(text, bytes));
    const std::string history = disk.dir + "/KBMHIST";
    ASSERT_EQ(mount(history.c_str(), history.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, history.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    out = popen(import.c_str(), "r");
    ASSERT_NE(out, nullptr);
    said.clear();
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) said += buffer;
    const int refused = pclose(out);
    std::remove(text.c_str());
    EXPECT_EQ(WEXITSTATUS(refused), 1) << said;
    EXPECT_NE(said.find("kbm import: the history of changes cannot be kept: "), std::string::npos) << said;
    EXPECT_NE(said.find("KBMHIST cannot be written: Read-only file system"), std::string::npos) << said;
    EXPECT_EQ(setdir::TakeSnapshot(disk.dir), before) << said;
    umount2(history.c_str(), MNT_DETACH);
}

// A file-size limit is E2eCreateModify's; here the disk itself is full, once for an existing file
// and once for a new one. The seven rows are entered; then the change cannot be written, the report
// says so, and the files are as they were.
TEST(E2eFaults, AFullDiskDuringCreateEndsWithTheReportAndLeavesTheFilesAsTheyWere) {
    struct Case {
        const char* name;
        const char* file;
        long records;     // in the file before Create (273: 39 levels, 4095 bytes)
        long filler;      // bytes of another file on the disk
        const char* level;
    } const Cases[] = {
        // name                                   file   records filler level
        {"the level crosses the disk's end",       "KB",  273,    4096,  "40"},
        {"a new file on a full disk",              "NEW", -1,     8192,  " 1"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk;
        if (disk.dir.empty()) GTEST_SKIP() << "no small disk to fill: " << disk.error;
        std::string before;
        for (long r = 0; r < c.records; ++r) before += Record(setdir::LayoutRowText(static_cast<int>(r / 7), static_cast<int>(r % 7), 3));
        Files expected = {{"FILLER", std::string(static_cast<std::size_t>(c.filler), 'f')}};
        ASSERT_TRUE(disk.Put("FILLER", expected[0].second));
        if (c.records >= 0) {
            ASSERT_TRUE(disk.Put(c.file, before));
            expected.push_back({c.file, before});
        }
        Session s(InFolder(disk.dir));
        ASSERT_TRUE(StartAtMainScreen(s, "/bin/sh"));
        ASSERT_TRUE(StartCreate(s, c.file, c.level));
        for (int r = 0; r < 6; ++r) {
            SCOPED_TRACE(r + 1);
            ASSERT_TRUE(EnterNewRow(s, r));
        }
        // The seventh row: confirmed, then the level written.
        AnswerField(s, NewLevel[6].codes, 14, Field::Empty);
        ASSERT_TRUE(ShapeWindowOpen(s));
        AnswerField(s, NewLevel[6].shapes, 7, Field::Empty);
        ASSERT_TRUE(s.WaitForText(ShapeMessageRow, ShapeMessageCol, "Press any key to continue.", Patience));
        s.SendKey(" ");
        ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
        EXPECT_TRUE(s.ExitStatus() == ENOSPC || s.ExitStatus() == 101) << s.ExitStatus();
        EXPECT_TRUE(s.ScreenContains("Runtime error ")) << s.Dump();
        const std::size_t said = s.Output().find("the level set is as it was before the change");
        EXPECT_NE(said, std::string::npos) << s.Output();
        EXPECT_TRUE(TerminalGivenBack(s));
        EXPECT_TRUE(FolderHolds(disk.dir, expected));
    }
}

// ---- read-only and missing files ---------------------------------------------------------------

const std::string OneLevel = setdir::LayoutBytes(1, 4);

// A stored row of squares as Modify offers it: two letters a colour.
std::string Codes(const std::string& stored) {
    const char* const Colours[16] = {"BK", "BL", "GR", "CY", "RE", "MA", "BR", "LA",
                                     "DG", "LB", "LG", "LC", "LR", "LM", "YE", "WH"};
    std::string codes;
    for (std::size_t i = 0; i + 1 < stored.size(); i += 2) codes += Colours[(stored[i] - '0') * 10 + stored[i + 1] - '0'];
    return codes;
}

TEST(E2eFaults, AnUnchangeableFileOrFolderAtTheCreateOrModifyPromptEndsWithTheReport) {
    struct Case {
        const char* name;
        const char* command;
        const char* locked;     // made unchangeable once the main screen is up
        const char* typed;      // at the file-name prompt
        const char* operation;  // in the report
        const char* action;
    } const Cases[] = {
        // name                         command locked typed operation  action
        {"Create on a read-only file",  "C",    "KB",  "KB",  "open",   "make the file writable"},
        {"Create in a read-only folder", "C",   ".",   "NEW", "create", "make the folder writable"},
        {"Modify of a read-only file",  "M",    "KB",  "KB",  "open",   "make the file writable"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.files = {{"KB", OneLevel}, {"OTHER", "other bytes"}};
        Session s(options);
        Unlocker unlocker{s.Dir()};
        ASSERT_TRUE(StartAtMainScreen(s));
        const int error = MakeUnchangeable(s.Dir() + "/" + c.locked);
        if (error == 0) GTEST_SKIP() << "cannot make " << c.locked << " unchangeable here";
        ASSERT_TRUE(Command(s, c.command));
        ASSERT_TRUE(s.WaitForText(NameRow, NameCol, "KB", Patience)) << s.Dump();
        if (std::string(c.typed) == "KB") s.SendKey("Enter");
        else AnswerField(s, c.typed, 12);
        ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
        EXPECT_EQ(s.ExitStatus(), error);
        const std::string line =
            "Runtime error " + std::to_string(error) + " at " + c.operation + " of " + c.typed + ".";
        EXPECT_TRUE(s.ScreenContains(line)) << s.Dump();
        EXPECT_TRUE(Reported(s, line));
        EXPECT_TRUE(Reported(s, std::string("kbm: ") + c.typed + ": " + Reason(error) + "; " + c.action +
                                    ", and run kbm again"));
        EXPECT_TRUE(TerminalGivenBack(s));
        EXPECT_TRUE(FolderHolds(s.Dir(), options.files));
    }
}

// A name that is not there (or is a folder) is refused at the prompt; the right one then works.
TEST(E2eFaults, AMissingNameAtTheModifyPromptIsAskedAgainAndTheLevelStaysAsItWas) {
    Options options;
    options.files = {{"LEVELS", OneLevel}};
    Session s(options);
    ASSERT_TRUE(StartAtMainScreen(s));
    ASSERT_EQ(mkdir((s.Dir() + "/KB").c_str(), 0755), 0);
    ASSERT_TRUE(Command(s, "M"));
    ASSERT_TRUE(s.WaitForText(NameRow, NameCol, "KB", Patience)) << s.Dump();
    for (const char* typed : {"KB", "GONE"}) {
        SCOPED_TRACE(typed);
        const int bells = s.Bells();
        AnswerField(s, typed, 12);
        ASSERT_TRUE(s.WaitForText(NameRow, NameCol, "Wrong Name ?", Patience)) << s.Dump();
        EXPECT_TRUE(s.WaitFor([&] { return s.Bells() == bells + 1; }, Patience));
    }
    AnswerField(s, "levels", 12);
    ASSERT_TRUE(s.WaitForText(LevelRow, LevelCol, "99", Patience)) << s.Dump();
    AnswerField(s, "1", 2);
    for (int r = 1; r <= 7; ++r) {
        SCOPED_TRACE(r);
        ASSERT_TRUE(s.WaitForText(r + 17, BoardCol, Codes(setdir::LayoutRowText(1, r, 4)), Patience)) << "the row offered\n" << s.Dump();
        s.SendKey("Enter");
        ASSERT_TRUE(AnswerShapes(s, ""));
    }
    ASSERT_TRUE(BackAtCommandPrompt(s));
    ASSERT_TRUE(Finish(s));
    EXPECT_TRUE(TerminalGivenBack(s));
    ASSERT_EQ(rmdir((s.Dir() + "/KB").c_str()), 0);
    EXPECT_TRUE(FolderHolds(s.Dir(), options.files));
}

std::string Filled(std::string text, int error, const std::string& dir) {
    const std::pair<std::string, std::string> Places[] = {
        {"{n}", std::to_string(error)}, {"{reason}", Reason(error)}, {"{dir}", dir}};
    for (const auto& [mark, value] : Places)
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), value);
    return text;
}

// Every Swap prompt meets a file that is missing or cannot be changed. {n} and {reason} in the
// expected lines stand for the error the locked file gives, {dir} for the folder.
TEST(E2eFaults, ReadOnlyAndMissingFilesAtTheSwapPromptsLeaveTheSetWholeOrSwapped) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> renamed;  // before the start: name, new name
        const char* removed;                                       // before the start
        const char* locked;                                        // unchangeable after the start
        const char* gone;                                          // removed once the names are accepted
        SwapAnswers answers;
        bool swaps;          // else the program ends with these lines, the set as it was
        int status;          // -1: the locked file's error
        const char* screen;
        const char* advice;
    };
    const Case Cases[] = {
        {"the starting layout under another name", {{"KBSTART.DAT", "MYSTART.DAT"}}, nullptr, nullptr, nullptr,
         {{"MYSTART.DAT", "", ""}, {0}}, true, 0, nullptr, nullptr},
        {"the finishing layout under another name", {{"KBEND.DAT", "MyEnd.Dat"}}, nullptr, nullptr, nullptr,
         {{"", "myend.dat", ""}, {1}}, true, 0, nullptr, nullptr},
        {"the scoreboard under another name", {{"KBSCR.DAT", "MYSCR.DAT"}}, nullptr, nullptr, nullptr,
         {{"", "", "MYSCR.DAT"}, {2}}, true, 0, nullptr, nullptr},
        {"a read-only starting layout", {}, nullptr, "KBSTART.DAT", nullptr, {{}, {}, "2", "4", 4}, false, -1,
         "Runtime error {n} at open of KBSTART.DAT.",
         "kbm: KBSTART.DAT: {reason}; make the file writable, and run kbm again"},
        {"a read-only finishing layout", {}, nullptr, "KBEND.DAT", nullptr, {{}, {}, "2", "4", 4}, false, -1,
         "Runtime error {n} at open of KBEND.DAT.",
         "kbm: KBEND.DAT: {reason}; make the file writable, and run kbm again"},
        {"a read-only scoreboard", {}, nullptr, "KBSCR.DAT", nullptr, {}, false, 0,
         "Scoreboard file KBSCR.DAT missing. Program terminated.",
         "kbm: KBSCR.DAT in {dir}: {reason}; make the file readable and writable, and run kbm again"},
        {"no best scores file", {}, "KBBEST.DAT", nullptr, nullptr, {}, false, 0,
         "Best scores file KBBEST.DAT missing. Program terminated.",
         "kbm: KBBEST.DAT in {dir}: No such file or directory; put the level set's best scores file there, and "
         "run kbm again"},
        {"a read-only best scores file", {}, nullptr, "KBBEST.DAT", nullptr, {}, false, 0,
         "Best scores file KBBEST.DAT missing. Program terminated.",
         "kbm: KBBEST.DAT in {dir}: {reason}; make the file readable and writable, and run kbm again"},
        {"a read-only folder, move files to rename", {}, nullptr, ".", nullptr, {}, false, -1,
         "Runtime error {n} at rename of KBMOVE2.DAT.", nullptr},
        {"a move file that cannot be renamed", {}, nullptr, "KBMOVE4.DAT", nullptr, {}, false, -1,
         "Runtime error {n} at rename of KBMOVE4.DAT.", nullptr},
        {"the finishing layout gone once its name is accepted", {}, nullptr, nullptr, "KBEND.DAT",
         {{}, {}, "2", "4", 4}, false, ENOENT, "Runtime error 2 at open of KBEND.DAT.",
         "kbm: KBEND.DAT: {reason}; the file went away while kbm ran: put it back, and run kbm again"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        Files set = LevelSet();
        std::string names[3] = {"KBSTART.DAT", "KBEND.DAT", "KBSCR.DAT"};
        for (const auto& [from, to] : c.renamed)
            for (auto& f : set)
                if (f.first == from) f.first = to;
        for (auto& n : names)
            for (const auto& [from, to] : c.renamed)
                if (n == from) n = to;
        if (c.removed != nullptr)
            set.erase(std::remove_if(set.begin(), set.end(), [&](const auto& f) { return f.first == c.removed; }),
                      set.end());
        Options options;
        options.files = set;
        Session s(options);
        Unlocker unlocker{s.Dir()};
        ASSERT_TRUE(StartAtMainScreen(s));
        int error = 0;
        if (c.locked != nullptr) {
            error = MakeUnchangeable(s.Dir() + "/" + c.locked);
            const bool moveFile = std::string(c.locked).rfind("KBMOVE", 0) == 0;
            if (error == 0 || (moveFile && !Immutable(s.Dir() + "/" + c.locked))) {
                std::printf("[ skipped  ] %s: cannot make %s unchangeable here\n", c.name, c.locked);
                continue;
            }
        }
        SwapAnswers answers = c.answers;
        if (c.gone != nullptr) {
            answers.atLevelPrompt = [&] { EXPECT_EQ(unlink((s.Dir() + "/" + c.gone).c_str()), 0); };
            set.erase(std::remove_if(set.begin(), set.end(), [&](const auto& f) { return f.first == c.gone; }),
                      set.end());
            error = ENOENT;
        }
        ASSERT_TRUE(Command(s, "S"));
        ASSERT_TRUE(AnswerSwap(s, answers));
        if (c.swaps) {
            ASSERT_TRUE(BackAtCommandPrompt(s));
            ASSERT_TRUE(Finish(s));
            EXPECT_TRUE(TerminalGivenBack(s));
            EXPECT_TRUE(FolderHolds(s.Dir(), Swapped(set, 2, 4, names[0], names[1], names[2])));
            continue;
        }
        ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
        EXPECT_EQ(s.ExitStatus(), c.status == -1 ? error : c.status);
        const std::string screen = Filled(c.screen, error, s.Dir());
        EXPECT_TRUE(s.ScreenContains(screen)) << s.Dump();
        EXPECT_TRUE(Reported(s, screen));
        if (c.advice != nullptr) {
            EXPECT_TRUE(Reported(s, Filled(c.advice, error, s.Dir())));
        }
        EXPECT_TRUE(TerminalGivenBack(s));
        EXPECT_TRUE(FolderHolds(s.Dir(), set));
    }
}

// The alternate screen goes at the end; what the PC left standing is drawn again on the normal screen,
// in its colours, with the report's lines below it. A taller terminal keeps all of it in view.
TEST(E2eFaults, AnEndWithAMissingFileLeavesItsLastScreenStanding) {
    Options options;
    options.rows = 30;
    options.files = LevelSet();
    options.files.erase(std::remove_if(options.files.begin(), options.files.end(),
                                       [](const auto& f) { return f.first == "KBBEST.DAT"; }),
                        options.files.end());
    Session s(options);
    ASSERT_TRUE(StartAtMainScreen(s));
    ASSERT_TRUE(Command(s, "S"));
    ASSERT_TRUE(AnswerSwap(s, {}));
    ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
    EXPECT_EQ(s.ExitStatus(), 0);
    ASSERT_TRUE(TerminalGivenBack(s));
    const std::string message = "Best scores file KBBEST.DAT missing. Program terminated.";
    EXPECT_EQ(s.Text(3, 2, static_cast<int>(message.size())), message) << s.Dump();
    const Cell first = s.CellAt(3, 2);
    EXPECT_EQ(PcColourOfIndex(first.fg), 12);
    EXPECT_EQ(PcColourOfIndex(first.bg), 1);
    EXPECT_TRUE(first.blink);
    // The title, and the legend with its colour samples, as the main screen has them.
    for (int row : {2, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(s.Row(row), MainScreenText[row - 1]);
        EXPECT_EQ(s.FgRow(row), MainScreenFg[row - 1]);
        EXPECT_EQ(s.BgRow(row), MainScreenBg[row - 1]);
    }
    EXPECT_TRUE(Reported(s, message));
    EXPECT_EQ(s.Text(27, 1, 14), "kbm: KBBEST.DA") << "the report's advice right below the screen\n" << s.Dump();
}

// ---- the terminal closed ------------------------------------------------------------------------

::testing::AssertionResult RowsEntered(Session& s, int count) {
    for (int r = 0; r < count; ++r)
        if (auto entered = EnterNewRow(s, r); !entered) return entered << " (row " << r + 1 << ")";
    return ::testing::AssertionSuccess();
}

// Rows 1 and 2 of a new level, then row 3's codes: the shape window is open.
::testing::AssertionResult AtThirdShapeWindow(Session& s) {
    if (auto c = StartCreate(s, "KB", " 2"); !c) return c;
    if (auto r = RowsEntered(s, 2); !r) return r;
    AnswerField(s, NewLevel[2].codes, 14, Field::Empty);
    return ShapeWindowOpen(s);
}

// The user closes the terminal (or a hangup comes while it is still there) at a prompt or in the
// shape window: the program ends with status 1, and the file is as it was: a Create or a Modify is
// written as one change once its seventh row is entered.
TEST(E2eFaults, TheTerminalClosedAtAPromptOrInTheShapeWindowLeavesTheFileAsItWas) {
    struct Place {
        const char* name;
        std::function<::testing::AssertionResult(Session&)> reach;
        std::string kb;  // the layout file afterwards
    };
    const Place Places[] = {
        {"the Create file-name prompt",
         [](Session& s) {
             if (auto c = Command(s, "C"); !c) return c;
             return ::testing::AssertionResult(s.WaitForText(NameRow, NameCol, "KB", Patience)) << s.Dump();
         },
         OneLevel},
        {"the third row's colour field, half typed",
         [](Session& s) {
             if (auto c = StartCreate(s, "KB", " 2"); !c) return c;
             if (auto r = RowsEntered(s, 2); !r) return r;
             s.SendText("bkbl");
             return ::testing::AssertionResult(s.WaitForText(20, BoardCol, "bkbl", Patience)) << s.Dump();
         },
         OneLevel},
        {"the shape window, shapes half typed",
         [](Session& s) {
             if (auto w = AtThirdShapeWindow(s); !w) return w;
             s.SendText("rr");
             return ::testing::AssertionResult(s.WaitForText(ShapeFieldRow, ShapeFieldCol, "rr", Patience))
                    << s.Dump();
         },
         OneLevel},
        {"the shape window's confirmation, not yet answered",
         [](Session& s) {
             if (auto w = AtThirdShapeWindow(s); !w) return w;
             s.SendText(NewLevel[2].shapes);
             s.SendKey("Enter");
             return ::testing::AssertionResult(
                        s.WaitForText(ShapeMessageRow, ShapeMessageCol, "Press any key to continue.", Patience))
                    << s.Dump();
         },
         OneLevel},
        {"Modify's second shape window, the first row changed",
         [](Session& s) {
             if (auto c = Command(s, "M"); !c) return c;
             if (!s.WaitForText(NameRow, NameCol, "KB", Patience)) return ::testing::AssertionFailure() << s.Dump();
             s.SendKey("Enter");
             if (!s.WaitForText(LevelRow, LevelCol, "99", Patience)) return ::testing::AssertionFailure() << s.Dump();
             AnswerField(s, "1", 2);
             if (!s.WaitForText(18, BoardCol, Codes(setdir::LayoutRowText(1, 1, 4)), Patience))
                 return ::testing::AssertionFailure() << s.Dump();
             AnswerField(s, "YEYEYEYEYEYEYE", 14);
             if (auto shapes = AnswerShapes(s, ""); !shapes) return shapes;
             if (!s.WaitForText(19, BoardCol, Codes(setdir::LayoutRowText(1, 2, 4)), Patience))
                 return ::testing::AssertionFailure() << s.Dump();
             s.SendKey("Enter");
             return ShapeWindowOpen(s);
         },
         OneLevel},
        {"the Swap level prompt",
         [](Session& s) {
             if (auto c = Command(s, "S"); !c) return c;
             SwapAnswers answers;
             answers.prompts = 4;
             if (auto a = AnswerSwap(s, answers); !a) return a;
             return ::testing::AssertionResult(s.WaitForText(14, SwapLevelCol, "99", Patience)) << s.Dump();
         },
         OneLevel},
    };
    for (const auto& place : Places) {
        for (const bool closed : {true, false}) {
            SCOPED_TRACE(std::string(place.name) + (closed ? ", the terminal closed" : ", SIGHUP"));
            Options options;
            options.files = LevelSet();
            options.files.push_back({"KB", OneLevel});
            Session s(options);
            ASSERT_TRUE(StartAtMainScreen(s));
            ASSERT_TRUE(place.reach(s));
            if (closed) s.HangUp();
            else kill(s.Pid(), SIGHUP);
            ASSERT_TRUE(s.WaitExit(Patience)) << "still running";
            EXPECT_EQ(s.ExitStatus(), 1);
            if (!closed) {
                EXPECT_TRUE(TerminalGivenBack(s));
            }
            Files expected = LevelSet();
            expected.push_back({"KB", place.kb});
            EXPECT_TRUE(FolderHolds(s.Dir(), expected));
        }
    }
}

// ---- SIGTERM during a Swap -----------------------------------------------------------------------

// Answers every Swap prompt but the last Enter.
::testing::AssertionResult UpToTheLastEnter(Session& s) {
    if (auto c = Command(s, "S"); !c) return c;
    SwapAnswers answers;
    answers.prompts = 4;
    if (auto a = AnswerSwap(s, answers); !a) return a;
    if (!s.WaitForText(14, SwapLevelCol, "99", Patience)) return ::testing::AssertionFailure() << s.Dump();
    s.SendKey("Ctrl+x");
    s.SendText("4");
    return ::testing::AssertionResult(s.WaitForText(14, SwapLevelCol, "4", Patience)) << s.Dump();
}

// Sent before the changes begin, SIGTERM ends the program with the set as it was; once they have
// begun it waits for their end. Either way the set is whole, never half swapped.
TEST(E2eFaults, SigtermRightAfterTheLastAnswerLeavesTheSetAsItWasOrSwapped) {
    struct Case {
        const char* name;
        int delayUs;    // after the Enter
        bool repeated;  // then again and again until the program has ended
    } const Cases[] = {
        // name                       delay   repeated
        {"at once",                   0,      false},
        {"after 0.5 ms",              500,    false},
        {"after 2 ms",                2000,   false},
        {"after 5 ms",                5000,   false},
        {"after 20 ms",               20000,  false},
        {"at once and repeatedly",    0,      true},
        {"after 1 ms and repeatedly", 1000,   true},
    };
    const Files before = LevelSet(), after = Swapped(before, 2, 4);
    int swapped = 0;
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.files = before;
        Session s(options);
        ASSERT_TRUE(StartAtMainScreen(s));
        ASSERT_TRUE(UpToTheLastEnter(s));
        s.SendKey("Enter");
        if (c.delayUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(c.delayUs));
        kill(s.Pid(), SIGTERM);
        while (c.repeated && !s.WaitExit(0)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            kill(s.Pid(), SIGTERM);
        }
        ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
        EXPECT_EQ(s.ExitStatus(), 128 + SIGTERM);
        EXPECT_TRUE(TerminalGivenBack(s));
        const bool whole = FolderHolds(s.Dir(), before), done = FolderHolds(s.Dir(), after);
        EXPECT_TRUE(whole || done) << FolderHolds(s.Dir(), after).message();
        swapped += done;
        std::printf("[ measured ] SIGTERM %s: %s\n", c.name, done ? "swapped" : whole ? "as it was" : "half");
    }
    std::printf("[ measured ] %d of %zu runs had swapped when SIGTERM ended them\n", swapped, std::size(Cases));
}

// The changes are watched: the first rename or write brings SIGTERM, and every change after it
// another. The swap still finishes, and the program then ends by the signal.
TEST(E2eFaults, SigtermDuringTheChangesOfASwapWaitsUntilTheSwapIsDone) {
    for (const bool repeated : {false, true}) {
        SCOPED_TRACE(repeated ? "at every change" : "at the first change");
        Options options;
        options.files = LevelSet();
        Session s(options);
        ASSERT_TRUE(StartAtMainScreen(s));
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0) << std::strerror(errno);
        ASSERT_GE(inotify_add_watch(watch, s.Dir().c_str(), IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE), 0);
        ASSERT_TRUE(UpToTheLastEnter(s));
        s.SendKey("Enter");
        int sent = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience);
        while (!s.WaitExit(0) && std::chrono::steady_clock::now() < deadline) {
            pollfd p{watch, POLLIN, 0};
            if (poll(&p, 1, 1) <= 0) continue;
            char events[4096];
            while (read(watch, events, sizeof events) > 0) {
            }
            if (sent == 0 || repeated) {
                kill(s.Pid(), SIGTERM);
                ++sent;
            }
        }
        close(watch);
        std::printf("[ measured ] %d SIGTERM sent during the changes\n", sent);
        ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
        EXPECT_GE(sent, 1) << "no change was seen";
        EXPECT_EQ(s.ExitStatus(), 128 + SIGTERM);
        EXPECT_TRUE(TerminalGivenBack(s));
        EXPECT_TRUE(FolderHolds(s.Dir(), Swapped(LevelSet(), 2, 4)));
    }
}

// ---- a resize in the middle of a row -------------------------------------------------------------

// The window shrinks to 60 x 20 (kbm shows only its notice) and grows back while a row is half
// typed, in the colour field and in the shape field: the entry goes on where it was.
TEST(E2eFaults, ATerminalResizedTo60x20AndBackInTheMiddleOfARowKeepsTheEntry) {
    Options options;
    options.files = {{"KB", OneLevel}};
    Session s(options);
    ASSERT_TRUE(StartAtMainScreen(s));
    ASSERT_TRUE(StartCreate(s, "KB", " 2"));
    auto shrinkAndGrow = [&] {
        s.Resize(20, 60);
        EXPECT_TRUE(s.WaitFor([&] { return s.ScreenContains("kbm needs 80 x 25") && !s.ScreenContains("KALEIDOBLOCK"); },
                              Patience))
            << s.Dump();
        s.Resize(25, 80);
    };
    s.SendText("bkbl");
    ASSERT_TRUE(s.WaitForText(18, BoardCol, "bkbl__________", Patience)) << s.Dump();
    shrinkAndGrow();
    ASSERT_TRUE(s.WaitForText(18, BoardCol, "bkbl__________", Patience)) << "the entry is shown again\n" << s.Dump();
    ASSERT_TRUE(s.WaitForText(2, 24, "KALEIDOBLOCK - FILE MAINTENANCE", Patience)) << s.Dump();
    s.SendText("grcy");
    s.SendKey("Enter");
    ASSERT_TRUE(ShapeWindowOpen(s));
    s.SendText("sr");
    ASSERT_TRUE(s.WaitForText(ShapeFieldRow, ShapeFieldCol, "sr", Patience)) << s.Dump();
    shrinkAndGrow();
    ASSERT_TRUE(s.WaitForText(ShapeFieldRow, ShapeFieldCol, "sr", Patience)) << "the shapes are shown again\n" << s.Dump();
    ASSERT_TRUE(ShapeWindowOpen(s));
    ASSERT_TRUE(AnswerShapes(s, "rr"));
    for (int r = 1; r < 7; ++r) {
        SCOPED_TRACE(r + 1);
        ASSERT_TRUE(EnterNewRow(s, r));
    }
    ASSERT_TRUE(BackAtCommandPrompt(s));
    ASSERT_TRUE(Finish(s));
    EXPECT_TRUE(TerminalGivenBack(s));
    EXPECT_TRUE(FolderHolds(s.Dir(), {{"KB", OneLevel + NewRows(7)}}));
}

// ---- refusals at the start ---------------------------------------------------------------------

// What cannot start says why and what to do, in one line, and leaves the terminal alone.
TEST(E2eFaults, AProgramThatCannotStartSaysWhatToDo) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> env;
        std::vector<std::string> args;
        const char* program;
        const char* line;
        int status;
    };
    const std::string kbm = KBM_BINARY;
    const Case Cases[] = {
        {"an unknown terminal type", {{"TERM", "nosuchterm"}}, {}, KBM_BINARY,
         "kbm: cannot use the terminal type \"nosuchterm\" (TERM): set TERM to a type this system knows, such as "
         "xterm-256color, and run kbm again", 1},
        {"no terminal type", {{"TERM", ""}}, {}, KBM_BINARY,
         "kbm: TERM is not set: set it to the terminal's type, such as xterm-256color, and run kbm again", 1},
        {"a terminal that cannot place the cursor", {{"TERM", "dumb"}}, {}, KBM_BINARY,
         "kbm: the terminal type \"dumb\" (TERM) cannot place the cursor: run kbm in a full-screen terminal and set "
         "TERM to its type, such as xterm-256color", 1},
        {"input from a file", {}, {"-c", "exec \"$0\" </dev/null", kbm}, "/bin/sh",
         "kbm: standard input and output must be a terminal: run kbm in a terminal window, without redirecting them",
         1},
        {"a file name as argument", {}, {"KBSTART.DAT"}, KBM_BINARY,
         "kbm: unknown command \"KBSTART.DAT\": started without arguments, kbm asks for its files on the screen; "
         "kbm --help lists the commands", 2},
        {"an unknown option", {}, {"--start"}, KBM_BINARY,
         "kbm: unexpected argument \"--start\": kbm asks for its files on the screen; start it without arguments "
         "in the level set's folder", 2},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.env = c.env;
        options.args = c.args;
        Session s(options);
        ASSERT_TRUE(s.Start(c.program)) << s.Error();
        ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
        EXPECT_EQ(s.ExitStatus(), c.status);
        EXPECT_TRUE(Reported(s, c.line));
        EXPECT_EQ(s.Output().find("\x1b[?1049h"), std::string::npos) << "the alternate screen was taken";
    }
}


// ---- kills in the middle of a change, and two kbm on one set ----------------------------------

// The files of a folder as they are now, the journal among them if it is there.
Files FolderFiles(const Session& s) {
    Files files;
    for (const std::string& name : s.Files()) {
        if (name == "KBMHIST") continue;  // the history, which the history's tests look at
        std::string bytes;
        if (s.ReadFile(name, &bytes)) files.emplace_back(name, bytes);
    }
    return files;
}

bool HasJournal(const Files& files) {
    return std::any_of(files.begin(), files.end(), [](const auto& f) { return f.first == "KBMJOURN.JNL"; });
}

// The environment that preloads the shim, with these settings of it. A sanitizer build's kbm must
// be told that its runtime may come after the shim.
std::vector<std::pair<std::string, std::string>> WithShim(std::vector<std::pair<std::string, std::string>> settings) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings.push_back({"LD_PRELOAD", KBM_STOP_SHIM});
    settings.push_back({"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"});
    return settings;
}

// A kbm held by the shim at its fifth file operation (a swap's first write, the journal on the disk)
// until the pause file goes: Release() lets it go on, and so does the end of the test.
struct HeldSwap {
    Options options;
    std::string pauseFile;
    explicit HeldSwap(const Files& set) {
        char pause[] = "/tmp/kbm-pause-XXXXXX";
        const int fd = mkstemp(pause);
        if (fd >= 0) close(fd);
        pauseFile = fd >= 0 ? pause : "";
        options.files = set;
        options.env = WithShim({{"KBM_PAUSE_AT", "5"}, {"KBM_PAUSE_FILE", pauseFile}});
    }
    ~HeldSwap() { Release(); }
    bool Ok() const { return !pauseFile.empty(); }
    void Release() const {
        if (!pauseFile.empty()) unlink(pauseFile.c_str());
    }
};

// The files change without a word on the terminal, so the folder is looked at between short reads.
bool JournalAppears(Session& s) {
    for (int tries = 0; tries < Patience / 5; ++tries) {
        if (HasJournal(FolderFiles(s))) return true;
        s.ReadFor(5);
    }
    return false;
}

// A swap of levels 2 and 4 with both move files, killed (SIGKILL) before the Nth call that changes
// or flushes a file; the next start, in a folder holding what the kill left, finds the set as it was
// or swapped, and says so after the end when it put the set back.
TEST(E2eFaults, AKilledSwapIsPutBackByTheNextStart) {
    const Files set = LevelSet();
    const Files swapped = Swapped(set, 2, 4);
    int tried = 0, mixed = 0, restored = 0;
    // The swap's calls, every one: the journal (create, write, flush, folder flush), five writes (one
    // for each layout file, one for each scoreboard block, one for the best scores), four file
    // flushes, three renames and a folder flush, the journal's removal and a last folder flush.
    for (int at = 1; at <= 19; ++at) {
        SCOPED_TRACE("killed before call " + std::to_string(at));
        Options options;
        options.files = set;
        options.env = WithShim({{"KBM_KILL_AT", std::to_string(at)}});
        Session killed(options);
        ASSERT_TRUE(StartAtMainScreen(killed));
        ASSERT_TRUE(Command(killed, "S"));
        ASSERT_TRUE(AnswerSwap(killed, SwapAnswers{}));
        ASSERT_TRUE(killed.WaitExit(Patience)) << killed.Dump();
        const Files left = FolderFiles(killed);

        Options again;
        again.files = left;
        Session next(again);
        ASSERT_TRUE(StartAtMainScreen(next));
        ASSERT_TRUE(Command(next, "F"));
        ASSERT_TRUE(next.WaitExit(Patience)) << next.Dump();
        EXPECT_EQ(next.ExitStatus(), 0);
        const bool asBefore = FolderHolds(next.Dir(), set), asAfter = FolderHolds(next.Dir(), swapped);
        ++tried;
        if (!asBefore && !asAfter) ++mixed;
        EXPECT_TRUE(asBefore || asAfter);
        // Once the journal is whole on the disk (its flush, call 3, is made), a kill leaves a change
        // under way: the start puts the set back and says so.
        if (HasJournal(left) && at > 3) {
            ++restored;
            EXPECT_TRUE(asBefore);
            EXPECT_TRUE(Reported(next, "kbm: the swap of levels 2 and 4 was interrupted; the level set was put "
                                       "back as it was before it"));
        }
    }
    EXPECT_GT(restored, 0);
    std::printf("[ measured ] real kills: %d points tried, %d left a mixed set, %d put back at the next start\n",
                tried, mixed, restored);
}

// Two kbm on one set: while one is held in the middle of its swap, the other's swap is refused
// before it changes anything; the first then finishes its swap whole.
TEST(E2eFaults, ASecondKbmIsRefusedWhileTheFirstChangesTheSet) {
    const Files set = LevelSet();
    const HeldSwap held(set);
    ASSERT_TRUE(held.Ok());
    Session first(held.options);
    ASSERT_TRUE(StartAtMainScreen(first));
    const Options same = InFolder(first.Dir());
    Session second(same);
    ASSERT_TRUE(StartAtMainScreen(second, "/bin/sh"));

    ASSERT_TRUE(Command(first, "S"));
    ASSERT_TRUE(AnswerSwap(first, SwapAnswers{}));
    // Held at its first write, the journal on the disk.
    ASSERT_TRUE(JournalAppears(first));

    ASSERT_TRUE(Command(second, "S"));
    ASSERT_TRUE(AnswerSwap(second, SwapAnswers{"", "", "", {}, "1", "3"}));
    ASSERT_TRUE(second.WaitExit(Patience)) << second.Dump();
    EXPECT_EQ(second.ExitStatus(), EWOULDBLOCK);
    EXPECT_TRUE(Reported(second, "kbm: the current folder: " + Reason(EWOULDBLOCK) +
                                     "; another kbm is changing this level set: let it finish, and run kbm again"));

    // A kbm started meanwhile waits, and says so, before its screen.
    Session third(same);
    ASSERT_TRUE(third.Start("/bin/sh")) << third.Error();
    ASSERT_TRUE(third.WaitFor([&] { return third.ScreenContains("another kbm is changing the level set"); }, Patience))
        << third.Dump();

    held.Release();
    ASSERT_TRUE(BackAtCommandPrompt(first));
    ASSERT_TRUE(Finish(first));
    EXPECT_TRUE(FolderHolds(first.Dir(), Swapped(set, 2, 4)));
    ASSERT_TRUE(Matches(third.WaitForScreen(MainScreenText, MainScreenFg, MainScreenBg, Patience)));
    ASSERT_TRUE(Command(third, "F"));
    ASSERT_TRUE(third.WaitExit(Patience)) << third.Dump();
    EXPECT_TRUE(Reported(third, "kbm: another kbm is changing the level set in this folder; waiting for it to finish"));
    EXPECT_TRUE(FolderHolds(first.Dir(), Swapped(set, 2, 4)));
}


// Every signal that would end kbm waits while a swap changes the set (here held at its first write)
// and ends the program only once the swap is whole; the terminal is given back.
TEST(E2eFaults, EveryEndingSignalWaitsForTheSwapAndGivesTheTerminalBack) {
    const Files set = LevelSet(), swapped = Swapped(set, 2, 4);
    for (int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const HeldSwap held(set);
        ASSERT_TRUE(held.Ok());
        Session s(held.options);
        ASSERT_TRUE(StartAtMainScreen(s));
        ASSERT_TRUE(Command(s, "S"));
        ASSERT_TRUE(AnswerSwap(s, SwapAnswers{}));
        ASSERT_TRUE(JournalAppears(s));
        kill(s.Pid(), sig);
        EXPECT_FALSE(s.WaitExit(50)) << "ended in the middle of the swap";
        held.Release();
        ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
        EXPECT_EQ(s.ExitStatus(), sig == SIGHUP ? 1 : 128 + sig);
        if (sig != SIGHUP) {
            EXPECT_TRUE(TerminalGivenBack(s));
        }
        // A core dump may land beside the set; the set's own files are what count.
        Files left = FolderFiles(s);
        left.erase(std::remove_if(left.begin(), left.end(), [](const auto& f) { return f.first.rfind("core", 0) == 0; }),
                   left.end());
        Files expected = swapped;
        std::sort(expected.begin(), expected.end());
        std::sort(left.begin(), left.end());
        EXPECT_TRUE(left == expected);
    }
}

// The window shrunk in the middle of a swap (held at its first write) and q pressed, the key the
// too-small notice names: kbm ends with status 1 as a signal would, once the swap is whole.
TEST(E2eFaults, AQuitFromTheTooSmallNoticeWaitsForTheSwap) {
    const Files set = LevelSet();
    const HeldSwap held(set);
    ASSERT_TRUE(held.Ok());
    Session s(held.options);
    ASSERT_TRUE(StartAtMainScreen(s));
    ASSERT_TRUE(Command(s, "S"));
    ASSERT_TRUE(AnswerSwap(s, SwapAnswers{}));
    ASSERT_TRUE(JournalAppears(s));
    s.Resize(24, 80);
    s.SendKey("q");
    EXPECT_FALSE(s.WaitExit(50)) << "ended in the middle of the swap";
    held.Release();
    ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
    EXPECT_EQ(s.ExitStatus(), 1);
    EXPECT_TRUE(TerminalGivenBack(s));
    EXPECT_TRUE(FolderHolds(s.Dir(), Swapped(set, 2, 4)));
}

// Create holds the set from its layout file's open to its close: a swap meanwhile is refused.
// A journal a stranger left, at the start of plain kbm: left alone, with its reason after the end, and
// no file inside the folder or outside it changed; the PC program runs as ever.
TEST(E2eFaults, APlantedJournalIsLeftAloneByAStart) {
    char baitFolder[] = "/tmp/kbm-bait-XXXXXX";
    ASSERT_NE(mkdtemp(baitFolder), nullptr);
    const std::string bait = std::string(baitFolder) + "/victim.txt";
    ASSERT_TRUE(setdir::WriteBytes(bait, "months of someone's work"));
    struct Case {
        const char* name;
        std::string file;  // what the journal writes
        mode_t mode;
        const char* reason;
    } const Cases[] = {
        {"a name outside the folder", bait, 0600, ""},
        {"writable by others", "KBSTART.DAT", 0666, "other users than its owner may write it"},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        levels::Journal journal;
        journal.what = "swap of levels 1 and 2";
        journal.files.push_back({c.file, 20, false, 0, 0, {{c.file, 0, "overwritten"}}});
        Options options;
        options.files = LevelSet();
        options.files.push_back({levels::JournalName, levels::EncodeJournal(journal)});
        Session s(options);
        // The files are made as the mask allows: 0666 for the journal anyone may write.
        const mode_t mask = umask(c.mode == 0666 ? 0 : 022);
        const bool started = StartAtMainScreen(s);
        umask(mask);
        ASSERT_TRUE(started);
        ASSERT_TRUE(Command(s, "F"));
        ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
        EXPECT_EQ(s.ExitStatus(), 0);
        const std::string reason =
            c.mode == 0600 ? "it names \"" + bait + "\", which is not an entry of this folder" : c.reason;
        const std::size_t line = s.Output().find("kbm: KBMJOURN.JNL (owner ");
        ASSERT_NE(line, std::string::npos) << s.Output();
        const std::string said = s.Output().substr(line, s.Output().find("\r\n", line) - line);
        EXPECT_NE(said.find(std::string("is left alone: ") + reason), std::string::npos) << said;
        EXPECT_NE(said.find("move it away"), std::string::npos) << said;
        EXPECT_TRUE(FolderHolds(s.Dir(), options.files));
        EXPECT_EQ(setdir::ReadBytes(bait), "months of someone's work");
    }
    unlink(bait.c_str());
    rmdir(baitFolder);
}

TEST(E2eFaults, ASwapIsRefusedWhileAnotherKbmCreatesALevel) {
    Options options;
    options.files = LevelSet();
    Session first(options);
    ASSERT_TRUE(StartAtMainScreen(first));
    ASSERT_TRUE(StartCreate(first, "KB", " 1"));  // a new file, its first row asked for
    Session second(InFolder(first.Dir()));
    ASSERT_TRUE(StartAtMainScreen(second, "/bin/sh"));
    ASSERT_TRUE(Command(second, "S"));
    ASSERT_TRUE(AnswerSwap(second, SwapAnswers{}));
    ASSERT_TRUE(second.WaitExit(Patience)) << second.Dump();
    EXPECT_EQ(second.ExitStatus(), EWOULDBLOCK);
    EXPECT_TRUE(Reported(second, "Runtime error " + std::to_string(EWOULDBLOCK) + " at lock of the current folder."));
    // The new file is made by the Create's change, once its seventh row is entered.
    EXPECT_TRUE(FolderHolds(first.Dir(), LevelSet()));
}

}  // namespace
}  // namespace e2e
