// Create and Modify through the real program: a new file gets a level, the level is changed in place,
// and a missing name is refused.
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>

#include "kbm_e2e.h"

namespace e2e {
namespace {

// Screen positions (row, column from 1) of the Create/Modify area.
constexpr int NameRow = 9, NameCol = 12;
constexpr int LevelRow = 12, LevelCol = 18;
constexpr int BoardCol = 32;          // both boards; row r of a level on screen row r + 7 and r + 17

TEST(E2eCreateModify, ALevelIsCreatedInANewFileAndThenModified) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    ASSERT_TRUE(Command(s, "C"));
    ASSERT_TRUE(s.WaitForText(NameRow, NameCol, "KB", Patience)) << s.Dump();
    s.SendText("LEVELS");  // over the offered KB
    s.SendKey("Enter");
    ASSERT_TRUE(s.WaitForText(LevelRow, LevelCol, " 1", Patience)) << s.Dump();
    for (const auto& row : NewLevel) {
        SCOPED_TRACE(row.codes);
        AnswerField(s, row.codes, 14, Field::Empty);
        ASSERT_TRUE(AnswerShapes(s, row.shapes));
    }
    ASSERT_TRUE(s.WaitForText(CommandRow, CommandCol, "F", Patience)) << s.Dump();
    std::string stored;
    ASSERT_TRUE(s.ReadFile("LEVELS", &stored));
    std::string expected;
    for (const auto& row : NewLevel) expected += Record(row.stored);
    EXPECT_EQ(stored, expected);

    // Modify: the name in other letters finds the file; level 1 typed over the offered 99.
    ASSERT_TRUE(Command(s, "M"));
    ASSERT_TRUE(s.WaitForText(NameRow, NameCol, "KB", Patience)) << s.Dump();
    s.SendText("levels");
    s.SendKey("Enter");
    ASSERT_TRUE(s.WaitForText(LevelRow, LevelCol, "99", Patience)) << s.Dump();
    s.SendText("01");
    s.SendKey("Enter");
    const Rows board = {"BKBLGRCY", "REMABRLADGLBLG", "YEWHLCLRLM", "BLGRCYRE",
                        "WHWHWHWHWHWHWH", "LBLGLCLR", "MABRLADGLB"};
    for (int r = 1; r <= 7; ++r) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(s.WaitForText(r + 7, BoardCol, board[r - 1], Patience)) << s.Dump();
        EXPECT_EQ(s.FgText(r + 7, BoardCol, 2), "ff") << "the current data in white";
    }
    // The field being edited: its filler shows as underscores.
    ASSERT_TRUE(s.WaitForText(18, BoardCol, "BKBLGRCY______", Patience)) << "row 1 offered\n" << s.Dump();
    s.SendKey("Enter");
    ASSERT_TRUE(s.WaitForText(10, 37, "SRRR", Patience)) << "its shapes offered\n" << s.Dump();
    s.SendKey("Enter");
    ASSERT_TRUE(s.WaitForText(ShapeMessageRow, ShapeMessageCol, "Press any key to continue.", Patience));
    s.SendKey(" ");
    ASSERT_TRUE(s.WaitFor([&] { return !s.ScreenContains("Enter shape."); }, Patience));
    // Row 2 becomes seven yellow squares: the offered codes cleared first.
    ASSERT_TRUE(s.WaitForText(19, BoardCol, "REMABRLADGLBLG", Patience)) << s.Dump();
    AnswerField(s, "YEYEYEYEYEYEYE", 14);
    ASSERT_TRUE(s.WaitForText(ShapeTitleRow, ShapeTitleCol, "Enter shape.", Patience)) << s.Dump();
    s.SendKey("Enter");  // the offered SSSSSSS
    ASSERT_TRUE(s.WaitForText(ShapeMessageRow, ShapeMessageCol, "Press any key to continue.", Patience));
    s.SendKey(" ");
    ASSERT_TRUE(s.WaitFor([&] { return !s.ScreenContains("Enter shape."); }, Patience));
    for (int r = 3; r <= 7; ++r) {
        SCOPED_TRACE(r);
        s.SendKey("Enter");
        ASSERT_TRUE(AnswerShapes(s, ""));
    }
    ASSERT_TRUE(s.WaitForText(CommandRow, CommandCol, "F", Patience)) << s.Dump();
    ASSERT_TRUE(s.ReadFile("LEVELS", &stored));
    expected.replace(15, 15, Record("14141414141414"));
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(s.Files(), (std::vector<std::string>{"LEVELS"}));

    s.SendKey("Enter");  // F: finish
    ASSERT_TRUE(s.WaitExit(Patience));
    EXPECT_EQ(s.ExitStatus(), 0);

    // Both commands are in the history: undo takes the Modify back, then the Create, which removes
    // the file it made; redo makes the Create again.
    const std::string undo = "cd '" + s.Dir() + "' && '" KBM_BINARY "' undo -q";
    ASSERT_EQ(std::system(undo.c_str()), 0);
    ASSERT_TRUE(s.ReadFile("LEVELS", &stored));
    std::string created;
    for (const auto& row : NewLevel) created += Record(row.stored);
    EXPECT_EQ(stored, created);
    ASSERT_EQ(std::system(undo.c_str()), 0);
    EXPECT_TRUE(s.Files().empty());
    ASSERT_EQ(std::system(("cd '" + s.Dir() + "' && '" KBM_BINARY "' redo -q").c_str()), 0);
    ASSERT_TRUE(s.ReadFile("LEVELS", &stored));
    EXPECT_EQ(stored, created);
}

// A history folder kbm cannot keep its entries in stops a Create at its file prompt, before any row.
TEST(E2eCreateModify, AHistoryFolderNotKbmsEndsACreateBeforeAnyRow) {
    Options options;
    options.files = {{"KBMHIST", "not a folder"}};
    Session s(options);
    ASSERT_TRUE(StartAtMainScreen(s));
    ASSERT_TRUE(Command(s, "C"));
    ASSERT_TRUE(s.WaitForText(NameRow, NameCol, "KB", Patience)) << s.Dump();
    s.SendKey("Enter");
    ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
    EXPECT_EQ(s.ExitStatus(), ENOTDIR);
    EXPECT_TRUE(s.ScreenContains("Runtime error 20 at history of KBMHIST.")) << s.Dump();
    EXPECT_TRUE(s.Files().empty()) << "KB is not made";
}

TEST(E2eCreateModify, RefusalsAreShownWhereTheUserLooks) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    ASSERT_TRUE(Command(s, "C"));
    ASSERT_TRUE(s.WaitForText(NameRow, NameCol, "KB", Patience)) << s.Dump();
    s.SendKey("Enter");
    ASSERT_TRUE(s.WaitForText(LevelRow, LevelCol, " 1", Patience)) << s.Dump();
    // A pair that is no code blinks just left of the row's field.
    int bells = s.Bells();
    s.SendText("BKKBBLGR");
    s.SendKey("Enter");
    ASSERT_TRUE(s.WaitForText(18, 29, "KB", Patience)) << s.Dump();
    EXPECT_TRUE(s.Blinks(18, 29, Patience));
    EXPECT_EQ(s.FgText(18, 29, 2), "cc") << "light red";
    EXPECT_TRUE(s.WaitFor([&] { return s.Bells() == bells + 1; }, Patience));
    // Corrected, with the padding blanks cut off (Ctrl+E at the ninth cell): the shape window opens.
    s.SendKey("Right");
    s.SendKey("Right");
    s.SendText("BL");
    for (int i = 0; i < 4; ++i) s.SendKey("Right");
    s.SendKey("Ctrl+e");
    s.SendKey("Enter");
    ASSERT_TRUE(s.WaitForText(ShapeTitleRow, ShapeTitleCol, "Enter shape.", Patience)) << s.Dump();
    // A black rectangle, then too few cells.
    s.SendText("RSRR");
    s.SendKey("Enter");
    ASSERT_TRUE(s.WaitForText(ShapeMessageRow, ShapeMessageCol, "Black MUST be a square.", Patience)) << s.Dump();
    s.SendText("SSSS");
    s.SendKey("Enter");
    ASSERT_TRUE(s.WaitForText(ShapeMessageRow, ShapeMessageCol, "Incorrect combination..", Patience)) << s.Dump();
    s.Kill();
    std::string stored;
    EXPECT_FALSE(s.ReadFile("KB", &stored)) << "the new file is made by the change, after the seventh row";
}

TEST(E2eCreateModify, ModifyRefusesANameThatIsNotThere) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    ASSERT_TRUE(Command(s, "M"));
    ASSERT_TRUE(s.WaitForText(NameRow, NameCol, "KB", Patience)) << s.Dump();
    const int bells = s.Bells();
    s.SendKey("Enter");
    ASSERT_TRUE(s.WaitForText(NameRow, NameCol, "Wrong Name ?", Patience)) << s.Dump();
    EXPECT_TRUE(s.WaitFor([&] { return s.Bells() == bells + 1; }, Patience));
    EXPECT_TRUE(s.Files().empty()) << "Modify creates nothing";
    s.Kill();
}

// A file-size limit, inherited by the program, stands in for a full disk: the third new row does not
// fit, the program ends with the run-time error report, and the rows before it stay.
// The level is written once its seventh row is entered, as one change: a file-size limit that the
// new rows cross ends the program with the report then, and the file is as it was.
TEST(E2eCreateModify, ADiskFullEndsTheProgramWithTheReportAndLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        rlim_t limit;
    } const Cases[] = {
        // name (room for the journal, not for the new level)  bytes a file may have
        {"the limit inside the new level's last row",           15 * 13 + 5},
        {"the limit where its last row starts",                 15 * 13},
    };
    std::string level;
    for (int r = 0; r < 7; ++r) level += Record("01020304050607");
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.files = {{"KB", level}};
        Session s(options);
        rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        const rlimit limit = {c.limit, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool started = StartAtMainScreen(s);
        setrlimit(RLIMIT_FSIZE, &saved);
        ASSERT_TRUE(started);
        ASSERT_TRUE(Command(s, "C"));
        ASSERT_TRUE(s.WaitForText(NameRow, NameCol, "KB", Patience)) << s.Dump();
        s.SendKey("Enter");
        ASSERT_TRUE(s.WaitForText(LevelRow, LevelCol, " 2", Patience)) << s.Dump();
        for (int r = 0; r < 7; ++r) {
            SCOPED_TRACE(r + 1);
            AnswerField(s, NewLevel[r].codes, 14, Field::Empty);
            ASSERT_TRUE(s.WaitForText(ShapeTitleRow, ShapeTitleCol, "Enter shape.", Patience)) << s.Dump();
            AnswerField(s, NewLevel[r].shapes, 7, Field::Empty);
            ASSERT_TRUE(s.WaitForText(ShapeMessageRow, ShapeMessageCol, "Press any key to continue.", Patience));
            s.SendKey(" ");
            if (r < 6) {
                ASSERT_TRUE(s.WaitFor([&] { return !s.ScreenContains("Enter shape."); }, Patience));
            }
        }
        ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
        EXPECT_EQ(s.ExitStatus(), 101);
        EXPECT_TRUE(s.ScreenContains("Runtime error 101 at write of KB.")) << s.Dump();
        std::string stored;
        ASSERT_TRUE(s.ReadFile("KB", &stored));
        EXPECT_EQ(stored, level);
    }
}

// F10 (as xterm sends it) and Ctrl+\ in the middle of a Create: the command is left with the error
// cue, nothing is written, and the command prompt offers F; the next command runs.
TEST(E2eCreateModify, TheAbandonKeysLeaveACreateHavingWrittenNothing) {
    std::string level;
    for (int r = 0; r < 7; ++r) level += Record("01020304050607");
    for (const char* key : {"\x1b[21~", "\x1c"}) {
        SCOPED_TRACE(key[0] == '\x1c' ? "Ctrl+\\" : "F10");
        Options options;
        options.files = {{"KB", level}};
        Session s(options);
        ASSERT_TRUE(StartAtMainScreen(s));
        ASSERT_TRUE(Command(s, "C"));
        ASSERT_TRUE(s.WaitForText(NameRow, NameCol, "KB", Patience)) << s.Dump();
        s.SendKey("Enter");
        ASSERT_TRUE(s.WaitForText(LevelRow, LevelCol, " 2", Patience)) << s.Dump();
        for (int r = 0; r < 2; ++r) {
            AnswerField(s, NewLevel[r].codes, 14, Field::Empty);
            ASSERT_TRUE(s.WaitForText(ShapeTitleRow, ShapeTitleCol, "Enter shape.", Patience)) << s.Dump();
            AnswerField(s, NewLevel[r].shapes, 7, Field::Empty);
            ASSERT_TRUE(s.WaitForText(ShapeMessageRow, ShapeMessageCol, "Press any key to continue.", Patience));
            s.SendKey(" ");
            ASSERT_TRUE(s.WaitFor([&] { return !s.ScreenContains("Enter shape."); }, Patience));
        }
        const int bells = s.Bells();
        s.SendBytes(key);
        ASSERT_TRUE(s.WaitForText(LevelRow, LevelCol, "  ", Patience)) << s.Dump();
        EXPECT_TRUE(s.WaitForText(CommandRow, CommandCol, "F", Patience)) << s.Dump();
        EXPECT_GT(s.Bells(), bells) << "the error cue";
        std::string stored;
        ASSERT_TRUE(s.ReadFile("KB", &stored));
        EXPECT_EQ(stored, level);
        s.SendKey("Enter");  // Finish, as offered
        ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
        EXPECT_EQ(s.ExitStatus(), 0);
    }
}

}  // namespace
}  // namespace e2e
