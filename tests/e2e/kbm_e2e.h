// Starting the real kbm for a test, and the waits every scenario shares.
#pragma once
#include <gtest/gtest.h>

#include "expected_screens.h"
#include "support/level_set_dir.h"
#include "vterm_session.h"

namespace e2e {

// Generous: the machine is shared, and a wait ends as soon as its condition holds.
constexpr int Patience = 5000;

// The command field: screen row 4, column 33.
constexpr int CommandRow = 4;
constexpr int CommandCol = 33;

inline Rows MainScreenWithPrompt(const std::string& letter) {
    return WithCell(MainScreenText, CommandRow, CommandCol, letter);
}
inline Rows MainScreenFgWithPrompt(const std::string& letter) {
    return WithCell(MainScreenFg, CommandRow, CommandCol, letter == " " ? "." : "e");
}

// The main screen after a command: the input areas reset (both boards now blue: full blocks, which
// a terminal with every background shows as blue blanks) and the prompt showing "F".
inline Rows AfterCommand(Rows rows, const std::string& board) {
    for (int r : {8, 9, 10, 11, 12, 13, 14, 18, 19, 20, 21, 22, 23, 24})
        for (int c = 32; c <= 45; ++c) rows = WithCell(rows, r, c, board);
    return rows;
}
inline Rows MainScreenAfterCommandText(const std::string& letter = "F") {
    return AfterCommand(MainScreenWithPrompt(letter), " ");
}
inline Rows MainScreenAfterCommandFg(const std::string& letter = "F") {
    return AfterCommand(MainScreenFgWithPrompt(letter), ".");
}
inline Rows MainScreenAfterCommandBg() { return AfterCommand(MainScreenBg, "1"); }
inline std::string WaitForMainScreenAfterCommand(Session& s, int timeoutMs = Patience) {
    return s.WaitForScreen(MainScreenAfterCommandText(), MainScreenAfterCommandFg(), MainScreenAfterCommandBg(),
                           timeoutMs);
}

// Starts kbm (or the program that starts it) and waits for the main screen with the first prompt;
// a failure names what was seen.
inline ::testing::AssertionResult StartAtMainScreen(Session& s, const char* program = KBM_BINARY) {
    if (!s.Start(program)) return ::testing::AssertionFailure() << s.Error();
    std::string diff = s.WaitForScreen(MainScreenText, MainScreenFg, MainScreenBg, Patience);
    if (!diff.empty()) return ::testing::AssertionFailure() << "main screen not shown\n" << diff;
    return ::testing::AssertionSuccess();
}

// True once kbm has taken the test terminal's answers: nothing waits for them, so the first screen
// may come before. The device attributes, answered last, turn on modifyOtherKeys, and whatever the
// answers before them changed on the screen was written ahead of it.
inline ::testing::AssertionResult AnswersTaken(Session& s) {
    if (s.WaitFor([&] { return s.Output().find("\x1b[>4;2m") != std::string::npos; }, Patience))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the answers were not taken\n" << s.Dump();
}

// A session that starts kbm in another folder than its own (a second kbm on a set, a small disk):
// started with StartAtMainScreen(s, "/bin/sh").
inline Options InFolder(const std::string& folder) {
    Options options;
    options.args = {"-c", "cd \"$0\" && exec \"$1\"", folder, KBM_BINARY};
    return options;
}

// Types a command letter over the field's content and confirms it with Enter.
inline ::testing::AssertionResult Command(Session& s, const std::string& letter) {
    s.SendText(letter);
    if (!s.WaitForText(CommandRow, CommandCol, letter, Patience))
        return ::testing::AssertionFailure() << "the command field does not show " << letter << "\n" << s.Dump();
    s.SendKey("Enter");
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Matches(const std::string& diff) {
    if (diff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n" << diff;
}

// ---- creating a level ---------------------------------------------------------------------------

// One row of a new level: what is typed, and the row text stored for it.
struct RowInput {
    const char* codes;   // fourteen letters end the input by themselves
    const char* shapes;  // seven letters likewise
    const char* stored;
};
inline const RowInput NewLevel[7] = {
    // codes             shapes     stored
    {"bkblgrcy",         "srrr",    "00212223"},
    {"REMABRLADGLBLG",   "SSSSSSS", "04050607080910"},
    {"yewhlclrlm",       "rrsss",   "3435111213"},
    {"BLGRCYRE",         "RRRS",    "21222304"},
    {"WHWHWHWHWHWHWH",   "SSSSSSS", "15151515151515"},
    {"LBLGLCLR",         "SRRR",    "09303132"},
    {"MABRLADGLB",       "SSRRS",   "0506272809"},
};

// A layout record as stored (the set builders are in tests/support).
inline std::string Record(const std::string& text) { return setdir::RecordOf(text); }

// The one key script for answering a field, typed into the terminal: Ctrl+X empties the field
// (unless it is known to be empty), then the text; a text that fills the field ends the input by
// itself, a shorter one ends with Enter.
enum class Field { Clear, Empty };
inline void AnswerField(Session& s, const std::string& text, std::size_t width, Field field = Field::Clear) {
    if (field == Field::Clear) s.SendKey("Ctrl+x");
    s.SendText(text);
    if (text.size() < width) s.SendKey("Enter");
}

// The shape window: its title row and the row of its messages (screen row, column from 1).
constexpr int ShapeTitleRow = 6, ShapeTitleCol = 24;
constexpr int ShapeMessageRow = 14, ShapeMessageCol = 29;

// Open: its frame and instructions as pictured (the field and the message rows change as it is used).
inline ::testing::AssertionResult ShapeWindowOpen(Session& s) {
    static const Rows Picture = SplitRows(golden::ShapeWindow);
    const auto open = [&] {
        for (std::size_t row : {0, 1, 2, 3, 4, 10})
            if (s.Text(golden::ShapeWindowTop + static_cast<int>(row), golden::ShapeWindowLeft, 41) != Picture[row])
                return false;
        return true;
    };
    if (s.WaitFor(open, Patience)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no shape window\n" << s.Dump();
}

// The shapes typed, then the key at the confirmation; returns once the window has gone.
inline ::testing::AssertionResult AnswerShapes(Session& s, const std::string& shapes) {
    if (auto open = ShapeWindowOpen(s); !open) return open;
    AnswerField(s, shapes, 7, Field::Empty);
    if (!s.WaitForText(ShapeMessageRow, ShapeMessageCol, "Press any key to continue.", Patience))
        return ::testing::AssertionFailure() << "no confirmation\n" << s.Dump();
    s.SendKey(" ");
    // Keys sent before the window has gone would be thrown away with the confirmation.
    if (!s.WaitFor([&] { return !s.ScreenContains("Enter shape."); }, Patience))
        return ::testing::AssertionFailure() << "the shape window stays\n" << s.Dump();
    return ::testing::AssertionSuccess();
}

}  // namespace e2e
