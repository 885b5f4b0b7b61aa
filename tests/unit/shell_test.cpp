/*
 * Drives the shell on the in-memory platform: a test queues a script of keys, runs the code, then
 * reads global state such as the tone log, the steps left and the text screen. Because that state
 * is shared, the fixture starts the program afresh for each test, and a test that makes several
 * runs repeats that itself. When a script runs out, the next request for a key throws
 * fake::ScriptExhausted, which leaves the screen as it stood at that prompt, so tests can inspect
 * a program that is still waiting.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "levels/level_commands.h"
#include "platform/fake/fake_platform.h"
#include "screen/console.h"
#include "screen/screen_state.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "shell/help.h"
#include "shell/main_screen.h"
#include "support/cue_tones.h"
#include "support/fresh_program.h"

namespace {

using fake::Tone;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::FreshProgram();
    }

    // Runs the whole program on the script; returns its exit status.
    int RunProgram() {
        // The program may end by returning or by throwing ProgramEnded, and both become a status
        // here. ScriptExhausted is not caught, so a script that is too short fails the test
        // instead of passing as an exit.
        try {
            return shell::RunProgram();
        } catch (const fake::ProgramEnded& e) {
            return e.status;
        }
    }

    static char CharAt(int column, int row) {
        // Columns and rows count from 1; a row is 80 cells of two bytes, character then attribute.
        // Cell (33, 4) is at 3 * 160 + 32 * 2 = 544, with its attribute at 545.
        return static_cast<char>(screen::ScreenBuffer[(row - 1) * 160 + (column - 1) * 2]);
    }
    static uint8_t AttrAt(int column, int row) { return screen::ScreenBuffer[(row - 1) * 160 + (column - 1) * 2 + 1]; }
};

using support::ErrorCueTones;
using support::SuccessCueTones;

TEST_F(ShellTest, CuesSoundTheirThreeTonesBackToBack) {
    shell::ErrorCue();
    EXPECT_EQ(fake::Tones, ErrorCueTones);
    // The log accumulates, so without this the second comparison would also see the error tones.
    fake::Tones.clear();
    shell::SuccessCue();
    EXPECT_EQ(fake::Tones, SuccessCueTones);
}

TEST_F(ShellTest, WaitKeyAndFlushTakesOneKeyAndEveryKeyStillWaiting) {
    fake::Push({fake::Up, fake::Key('a'), fake::Ext(59), fake::Idle(5), fake::Key('z')});
    shell::WaitKeyAndFlush();
    ASSERT_EQ(fake::StepsLeft(), 2u);  // the idle pause and 'z' are left: no key was waiting then
    EXPECT_EQ(screen::ReadKey(), 'z');
}

TEST_F(ShellTest, WaitKeyAndFlushWaitsForAKeyWhenNoneIsThere) {
    // The pause comes first, so the call has to wait through it; returning early would leave steps
    // in the script.
    fake::Push({fake::Idle(30), fake::Key('x')});
    shell::WaitKeyAndFlush();
    EXPECT_EQ(fake::StepsLeft(), 0u);
}

TEST_F(ShellTest, FinishFromTheSecondPromptEndsWithTheScreenClearedAndTheCursorBack) {
    // Help first (so the next prompt offers F), Esc leaves it, Enter on F finishes.
    fake::Push({fake::Key('h'), fake::Enter, fake::Esc, fake::Enter});
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(shell::CurrentCommand, 'F');
    EXPECT_EQ(fake::CursorStart, 6);
    EXPECT_EQ(fake::CursorEnd, 7);
    for (int i = 0; i < screen::ScreenBytes; i += 2) {
        ASSERT_EQ(screen::ScreenBuffer[i], ' ') << "cell " << i / 2;
        // Mask 0x70 keeps the background bits only: the cell must be black behind the blank,
        // whatever its text colour.
        ASSERT_EQ(screen::ScreenBuffer[i + 1] & 0x70, 0) << "cell " << i / 2;
    }
    EXPECT_EQ(screen::SaveStack, nullptr);
    EXPECT_EQ(screen::CursorColumn(), 1);
    EXPECT_EQ(screen::CursorRow(), 1);
}

TEST_F(ShellTest, EveryLetterInEitherCaseSelectsItsCommand) {
    struct Case {
        char letter;
        char command;
    };
    const Case Cases[] = {{'c', 'C'}, {'C', 'C'}, {'m', 'M'}, {'M', 'M'}, {'s', 'S'},
                          {'S', 'S'}, {'h', 'H'}, {'H', 'H'}, {'f', 'F'}, {'F', 'F'}};
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.letter);
        shell::CommandText = std::string_view(&c.letter, 1);
        const char* at = std::strchr(shell::MenuLetters, c.letter);
        ASSERT_NE(at, nullptr);
        // Entries count from 1, so the first letter, at offset 0, takes its command from entry 1
        // and entry 0 stays NUL.
        EXPECT_EQ(shell::MenuCommands[at - shell::MenuLetters + 1], c.command);
    }
    EXPECT_EQ(shell::MenuCommands[0], '\0');
    // Starts at 1 because strchr finds the terminating NUL when asked for code 0.
    for (int code = 1; code < 256; ++code)
        EXPECT_EQ(shell::CommandChars.Has(static_cast<uint8_t>(code)),
                  std::strchr("CFHMScfhms", code) != nullptr && code != 0)
            << code;
}

TEST_F(ShellTest, TheFirstPromptOffersCAndLaterPromptsOfferF) {
    // The command field at (32, 3) is screen column 33, row 4; the picture is taken where the script runs out.
    EXPECT_THROW(shell::RunProgram(), fake::ScriptExhausted);
    EXPECT_EQ(CharAt(33, 4), 'C');
    // 142 is 0x8E: blink bit 0x80, black background, colour 14 (yellow).
    EXPECT_EQ(AttrAt(33, 4), 142);  // the cursor cell blinks on the offered letter

    // An empty command field (Del, Enter) runs nothing; the areas reset and F is offered.
    SetUp();
    fake::Push({fake::Del, fake::Enter});
    EXPECT_THROW(shell::RunProgram(), fake::ScriptExhausted);
    EXPECT_EQ(CharAt(33, 4), 'F');
    EXPECT_EQ(shell::CurrentCommand, '\0');
}

TEST_F(ShellTest, EscAtTheCommandPromptActsLikeEnter) {
    // The first Esc accepts H, the second leaves help, and the third accepts F, which ends the
    // program.
    fake::Push({fake::Key('h'), fake::Esc, fake::Esc, fake::Key('f'), fake::Esc});
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(fake::StepsLeft(), 0u);
}

TEST_F(ShellTest, ResetMainAreasBlanksTheFieldsAndPaintsBothBoardsBlue) {
    screen::DefineWindow(shell::MainWindow);
    screen::OpenWindow(1);
    screen::SetTextColour(14);
    screen::MoveCursor(11, 8);
    // Puts text in the first field checked below, so that the reset has something to erase.
    screen::WriteText("KBSTART.DAT");
    shell::ResetMainAreas();
    EXPECT_EQ(shell::CommandText, "F");
    struct Field {
        int column, row, width;
    };
    for (const Field& f : {Field{11, 8, 12}, Field{17, 11, 2}, Field{63, 8, 12}, Field{63, 9, 12},
                           Field{63, 10, 12}, Field{66, 12, 2}, Field{66, 13, 2}})
        for (int i = 0; i < f.width; ++i) {
            // Window coordinates: screen column x + 1, row y + 1.
            EXPECT_EQ(CharAt(f.column + 1 + i, f.row + 1), ' ');
            EXPECT_EQ(AttrAt(f.column + 1 + i, f.row + 1) & 0x70, 0);
        }
    for (int row : {7, 13, 17, 23})
        for (int i = 0; i < 14; ++i) {
            // 0xDB is the solid block, which fills its cell with the text colour; attribute 0x01
            // therefore shows as plain blue.
            EXPECT_EQ(static_cast<uint8_t>(CharAt(32 + i, row + 1)), 0xDB);
            EXPECT_EQ(AttrAt(32 + i, row + 1), 0x01);
        }
    // The loop above ends at screen column 32 + 13 = 45, so 46 is the first cell past the board.
    EXPECT_NE(static_cast<uint8_t>(CharAt(46, 8)), 0xDB);  // the boards end at column 44
}

TEST_F(ShellTest, HelpTurnsPagesWrapsWithABellAndGivesTheMainScreenBack) {
    std::vector<uint8_t> before;
    struct Turn {
        const char* name;
        std::vector<fake::Step> keys;
        int16_t page;
        std::size_t bells;
    };
    const Turn Turns[] = {
        {"down once", {fake::Down}, 2, 0},
        {"up on page 1 wraps to 3", {fake::Up}, 3, 1},
        {"down on page 3 wraps to 1", {fake::Down, fake::Down, fake::Down}, 1, 1},
        {"letters H and P and other keys do nothing", {fake::Key('H'), fake::Key('P'), fake::Ext(59), fake::Left},
         1, 0},
    };
    for (const Turn& t : Turns) {
        SCOPED_TRACE(t.name);
        // Page, tones and screen carry over between runs, so each case needs its own fresh start.
        support::FreshProgram();
        screen::DefineWindow(shell::MainWindow);
        screen::OpenWindow(1);
        before.assign(screen::ScreenBuffer, screen::ScreenBuffer + screen::ScreenBytes);
        fake::Push(t.keys);
        // Queued behind the case's keys; without it ShowHelp would run out of script and throw.
        fake::Push({fake::Esc});
        shell::ShowHelp();
        // HelpPage still holds the last page shown after help closes. Three Downs go 1, 2, 3, 1,
        // with one bell at the wrap.
        EXPECT_EQ(shell::HelpPage, t.page);
        std::size_t bells = 0;
        for (const Tone& tone : fake::Tones) bells += tone == Tone{800, 50};
        EXPECT_EQ(bells, t.bells);
        // The total equals the bell count, so no other tone sounded.
        EXPECT_EQ(fake::Tones.size(), t.bells);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), screen::ScreenBuffer)) << fake::ScreenPicture();
        EXPECT_EQ(screen::CurrentWindow.x1, 1);
        EXPECT_EQ(screen::CurrentWindow.background, 1);
    }
}

TEST_F(ShellTest, HelpPagesShowTheirHeaderAndFooter) {
    screen::DefineWindow(shell::MainWindow);
    screen::OpenWindow(1);
    // Capture each page while the pager waits: the picture is taken when the next key is asked for.
    std::vector<std::string> headers;
    // No Esc follows, so the script runs out with page 2 still on the screen.
    fake::Push({fake::Down});
    try {
        shell::ShowHelp();
    } catch (const fake::ScriptExhausted&) {
        // Page 2 is drawn and the pager waits.
    }
    auto text = [](int column, int row, int length) {
        std::string s;
        for (int i = 0; i < length; ++i) s += CharAt(column + i, row);
        return s;
    };
    // Inside the frame: header at (2, 1) is screen column 3, row 2; footer at (22, 23) is column 23, row 24.
    EXPECT_EQ(text(3, 2, 14), " Page 2 of 3. ");
    EXPECT_EQ(AttrAt(3, 2), 0x1E);
    // Codes 0x19 and 0x18 are the down and up arrows of code page 437.
    EXPECT_EQ(text(23, 24, 32), "\x19 = NEXT : \x18 = PREV : Esc = EXIT");
    EXPECT_EQ(AttrAt(23, 24), 0x0C);
    EXPECT_EQ(text(10, 13, 4), "KB Y");
}

}  // namespace
