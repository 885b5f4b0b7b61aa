// Swap through the real kbm on the demo level set.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "kbm_e2e.h"
#include "support/swap_model.h"

namespace e2e {
namespace {

const char* const DemoFiles[] = {"KBSTART.DAT", "KBEND.DAT",   "KBSCR.DAT",  "KBBEST.DAT",
                                 "KBMOVE1.DAT", "KBMOVE2.DAT", "KBMOVE4.DAT"};

// The demo set as kbm_demo writes it: name and bytes.
std::vector<std::pair<std::string, std::string>> DemoSet() {
    std::vector<std::pair<std::string, std::string>> files;
    const setdir::TempSetDir dir(setdir::TempSetDir::PerTest, "demo");
    if (!dir.Ok()) return files;
    const std::string command = std::string(KBM_DEMO_GENERATOR) + " " + dir.Path();
    if (std::system(command.c_str()) == 0)
        for (const char* name : DemoFiles) files.emplace_back(name, setdir::ReadBytes(dir.Path() + "/" + name));
    return files;
}

// The Swap fields on the screen (main window (x, y) is screen column x + 1, row y + 1).
constexpr int NameCol = 64, LevelCol = 67;

// Offered names taken with Enter, then the two levels typed over the offered 99.
::testing::AssertionResult AnswerSwap(Session& s, const std::string& from, const std::string& to) {
    const struct {
        int row;
        const char* offered;
    } Names[] = {{9, "KBSTART.DAT"}, {10, "KBEND.DAT"}, {11, "KBSCR.DAT"}};
    for (const auto& n : Names) {
        if (!s.WaitForText(n.row, NameCol, n.offered, Patience))
            return ::testing::AssertionFailure() << n.offered << " is not offered\n" << s.Dump();
        s.SendKey("Enter");
    }
    for (const auto& [row, level] : {std::pair<int, std::string>{13, from}, {14, to}}) {
        if (!s.WaitForText(row, LevelCol, "99", Patience))
            return ::testing::AssertionFailure() << "no level prompt on row " << row << "\n" << s.Dump();
        AnswerField(s, level, 2);
    }
    return ::testing::AssertionSuccess();
}

TEST(E2eSwap, AUserSwapsTwoLevelsOfTheDemoSet) {
    const auto demo = DemoSet();
    ASSERT_EQ(demo.size(), std::size(DemoFiles));
    Options options;
    options.files = demo;
    Session s(options);
    ASSERT_TRUE(StartAtMainScreen(s));
    ASSERT_TRUE(Command(s, "S"));
    ASSERT_TRUE(AnswerSwap(s, "4", "1"));
    // The command prompt comes back, offering F, with the Swap fields cleared.
    ASSERT_TRUE(s.WaitFor([&] { return s.Text(CommandRow, CommandCol, 1) == "F" && s.Text(13, LevelCol, 2) == "  "; },
                          Patience))
        << s.Dump();
    s.SendKey("Enter");
    ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
    EXPECT_EQ(s.ExitStatus(), 0);

    support::SwapNames names;
    names.fromMoves = "KBMOVE4.DAT", names.toMoves = "KBMOVE1.DAT";
    const support::SetFiles expected = support::Swapped(support::SetFiles(demo.begin(), demo.end()), 4, 1, names);
    ASSERT_EQ(expected.size(), std::size(DemoFiles));
    for (const auto& [name, want] : expected) {
        SCOPED_TRACE(name);
        std::string bytes;
        ASSERT_TRUE(s.ReadFile(name, &bytes));
        EXPECT_TRUE(bytes == want);
    }
    EXPECT_EQ(s.Files().size(), std::size(DemoFiles));  // no MOVES.TMP left, nothing new
    // A look at the scoreboard shows level 4's entries now at level 1's place, with level 1's field.
    std::string written;
    ASSERT_TRUE(s.ReadFile("KBSCR.DAT", &written));
    EXPECT_EQ(written.substr(1, 16), "01lv04 entry01 b");
}

TEST(E2eSwap, TheMissingScoreboardMessageStaysReadableAfterTheEnd) {
    auto demo = DemoSet();
    ASSERT_EQ(demo.size(), std::size(DemoFiles));
    Options options;
    for (const auto& f : demo)
        if (f.first != "KBSCR.DAT") options.files.push_back(f);
    Session s(options);
    ASSERT_TRUE(StartAtMainScreen(s));
    // The name is in the folder, but the file it stands for is not: a link to nothing.
    ASSERT_EQ(symlink("gone.dat", (s.Dir() + "/KBSCR.DAT").c_str()), 0);
    ASSERT_TRUE(Command(s, "S"));
    ASSERT_TRUE(AnswerSwap(s, "2", "3"));
    const std::string message = "Scoreboard file KBSCR.DAT missing. Program terminated.";
    ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
    EXPECT_EQ(s.ExitStatus(), 0);
    EXPECT_FALSE(s.AltScreen());
    EXPECT_TRUE(s.ScreenContains(message)) << s.Dump();
    for (const auto& f : options.files) {
        SCOPED_TRACE(f.first);
        std::string bytes;
        ASSERT_TRUE(s.ReadFile(f.first, &bytes));
        EXPECT_TRUE(bytes == f.second);  // nothing of the set changed
    }
}

}  // namespace
}  // namespace e2e
