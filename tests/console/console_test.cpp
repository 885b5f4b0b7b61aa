// kbm on a real Linux virtual console (TERM=linux): the screens cell by cell as the kernel holds them,
// the tones as the speaker is told to sound them, the shift state, and the console after the end.
#include <signal.h>

#include <cstdio>

#include "console_session.h"
#include "kbm_e2e.h"
#include "support/level_set_dir.h"
#include "platform/ground/cp437.h"

namespace console {
namespace {

using e2e::Patience;

constexpr long PitRate = 1193180;  // the speaker timer's clock: divisor = PitRate / Hz

// Keys as the console sends them.
constexpr const char* Enter = "\r";
constexpr const char* Esc = "\x1b";
constexpr const char* Down = "\x1b[B";
constexpr const char* Ins = "\x1b[2~";
constexpr const char* Left = "\x1b[D";
constexpr const char* CtrlB = "\x02";

// The kernel's shift bits (TIOCLINUX 6).
constexpr int KernelCtrl = 4;

// Once a run: the tests cannot run on this machine, and why.
void SayWhySkipped(const std::string& why) {
    static bool said = false;
    if (!said) std::printf("console tests skipped: %s\n", why.c_str());
    said = true;
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!c.Unavailable().empty()) {
            SayWhySkipped(c.Unavailable());
            GTEST_SKIP() << c.Unavailable();
        }
        ASSERT_TRUE(dir.Ok());
        ASSERT_TRUE(c.Start(KBM_BINARY, KBM_CONSOLE_SHIM)) << c.Error();
        ASSERT_TRUE(Screen(e2e::MainScreenText, e2e::MainScreenFg, e2e::MainScreenBg)) << c.Stderr();
    }

    ::testing::AssertionResult Screen(const Rows& text, const Rows& fg, const Rows& bg) {
        const std::string diff = c.WaitForScreen(text, fg, bg, Patience);
        if (diff.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "on " << c.Device() << "\n" << diff;
    }

    // Types keys and waits until the speaker calls they cause have been made (at least this many
    // tones, the last call silencing), then returns the tones.
    std::vector<Tone> TonesOfKeys(const std::string& keys, std::size_t tones) {
        const std::size_t before = c.SoundCalls().size();
        c.Push(keys);
        std::vector<SoundCall> calls;
        c.WaitFor(
            [&] {
                calls = c.SoundCalls();
                std::size_t sounding = 0;
                for (std::size_t i = before; i < calls.size(); ++i) sounding += calls[i].divisor > 0;
                return sounding >= tones && calls.back().divisor == 0;
            },
            Patience);
        const std::vector<SoundCall> fresh(calls.begin() + static_cast<long>(before), calls.end());
        for (const auto& call : fresh) EXPECT_EQ(call.result, 0) << "the console refused KIOCSOUND " << call.divisor;
        return TonesOf(fresh);
    }

    setdir::TempSetDir dir;
    ConsoleSession c;
};

// Each tone as the speaker got it: the exact divisor, and at least the nominal length (a wait never
// ends early; a loaded machine can only make it longer). Prints what was measured.
struct Expected {
    int hertz;
    int ms;
};
void ExpectTones(const char* name, const std::vector<Tone>& measured, const std::vector<Expected>& expected) {
    SCOPED_TRACE(name);
    for (std::size_t i = expected.size(); i < measured.size(); ++i)
        std::printf("%s: tone %zu more: %.1f Hz for %.1f ms\n", name, i + 1, measured[i].hertz, measured[i].ms);
    ASSERT_EQ(measured.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::printf("%s tone %zu: divisor %ld = %.1f Hz for %.1f ms (nominal %d Hz, %d ms)\n", name, i + 1,
                    measured[i].divisor, measured[i].hertz, measured[i].ms, expected[i].hertz, expected[i].ms);
        EXPECT_EQ(measured[i].divisor, PitRate / expected[i].hertz) << "tone " << i + 1;
        // 1 ms for the millisecond clock's truncation at the start of the wait.
        EXPECT_GE(measured[i].ms, expected[i].ms - 1.0) << "tone " << i + 1;
    }
}

// Every blank black: the console as Finish or an end by a signal must leave it.
::testing::AssertionResult ClearedToBlack(const ConsoleSession& c) {
    for (int r = 1; r <= 25; ++r)
        for (int col = 1; col <= 80; ++col)
            if (c.CharAt(r, col) != ' ' || (c.AttrAt(r, col) & 0xF0) != 0)
                return ::testing::AssertionFailure() << "row " << r << " column " << col << " holds "
                                                     << int(c.CharAt(r, col)) << " in attribute "
                                                     << int(c.AttrAt(r, col)) << "\n" << c.Dump();
    return ::testing::AssertionSuccess();
}

TEST_F(ConsoleTest, MainScreenAndHelpPagesAreCellExactAndFinishClearsTheConsole) {
    c.Push(std::string("h") + Enter);
    EXPECT_TRUE(Screen(e2e::HelpPage1Text, e2e::HelpPage1Fg, e2e::HelpPage1Bg));
    c.Push(Down);
    EXPECT_TRUE(Screen(e2e::HelpPage2Text, e2e::HelpPage2Fg, e2e::HelpPage2Bg));
    c.Push(Down);
    EXPECT_TRUE(Screen(e2e::HelpPage3Text, e2e::HelpPage3Fg, e2e::HelpPage3Bg));
    c.Push(Esc);
    EXPECT_TRUE(Screen(e2e::MainScreenAfterCommandText(), e2e::MainScreenAfterCommandFg(),
                       e2e::MainScreenAfterCommandBg()));
    std::printf("cells compared on %s: %ld (5 screens, character and attribute each)\n", c.Device().c_str(),
                c.CellsCompared());

    c.Push(Enter);  // the prompt offers F
    ASSERT_TRUE(c.WaitExit(Patience)) << c.Dump();
    EXPECT_EQ(c.ExitStatus(), 0) << c.Stderr();
    c.Read();
    EXPECT_TRUE(ClearedToBlack(c));
    EXPECT_EQ(c.CursorRow(), 1) << "the cursor at the top-left, as the cleared PC screen has it";
    EXPECT_EQ(c.CursorCol(), 1);
}

// The character kbm sends for each code page 437 code lands on the console at that code's place in
// its font: the console's own map from Unicode back to the font agrees with kbm's, for all 256.
TEST(ConsoleGlyphs, EveryCodePage437GlyphComesBackAsItsCode) {
    ConsoleSession c;
    if (!c.Unavailable().empty()) {
        SayWhySkipped(c.Unavailable());
        GTEST_SKIP() << c.Unavailable();
    }
    // Each at its own place, so that one the console takes wrongly cannot shift the others.
    std::string glyphs;
    for (int code = 0; code < 256; ++code) {
        glyphs += "\x1b[" + std::to_string(code / 80 + 1) + ";" + std::to_string(code % 80 + 1) + "H";
        char utf8[4];
        const char32_t glyph = platform::ground::CellGlyph(static_cast<uint8_t>(code), true);
        glyphs.append(utf8, platform::ground::EncodeUtf8(glyph, utf8));
    }
    c.Write(glyphs + "\x1b[5;1H");
    ASSERT_TRUE(c.WaitFor([&] { return c.CursorRow() == 5; }, Patience)) << c.Dump();
    int differing = 0;
    for (int code = 0; code < 256; ++code) {
        const int row = code / 80 + 1, col = code % 80 + 1;
        const int expected = platform::ground::Cp437Glyph[code] == U' ' ? ' ' : code;
        if (c.CharAt(row, col) != expected) {
            ++differing;
            ADD_FAILURE() << "code " << code << " (U+" << std::hex
                          << static_cast<unsigned>(platform::ground::CellGlyph(static_cast<uint8_t>(code), true))
                          << std::dec << ") shows as font position " << int(c.CharAt(row, col));
        }
    }
    std::printf("code page 437 glyphs compared on %s: 256, %d differ\n", c.Device().c_str(), differing);
}

TEST_F(ConsoleTest, BeepKeyClickAndSuccessCueSoundAtTheirPitchesAndLengths) {
    // A letter the command field refuses.
    ExpectTones("beep", TonesOfKeys("x", 1), {{800, 50}});
    // Ctrl+B switches the click on; Ins (an extended key: one click, not two) then switches insert
    // mode on and off, and the Ctrl+B that switches the click off clicks too.
    ExpectTones("key click", TonesOfKeys(std::string(CtrlB) + Ins + Ins + CtrlB, 3),
                {{2000, 5}, {2000, 5}, {2000, 5}});

    // Create: a new file, level 1, a row of white squares, confirmed with a key.
    c.Push(Enter);
    ASSERT_TRUE(c.WaitForText(9, 12, "KB", Patience)) << c.Dump();
    c.Push(Enter);
    ASSERT_TRUE(c.WaitForText(12, 18, " 1", Patience)) << c.Dump();
    c.Push("WHWHWHWHWHWHWH");
    ASSERT_TRUE(c.WaitForText(e2e::ShapeTitleRow, e2e::ShapeTitleCol, "Enter shape.", Patience)) << c.Dump();
    c.Push("SSSSSSS");
    ASSERT_TRUE(c.WaitForText(e2e::ShapeMessageRow, e2e::ShapeMessageCol, "Press any key to continue.", Patience))
        << c.Dump();
    ExpectTones("SuccessCue", TonesOfKeys(" ", 3), {{1400, 20}, {1750, 50}, {2200, 20}});
}

TEST_F(ConsoleTest, ErrorCueSoundsAtItsPitchesAndLengths) {
    // Modify with no layout file: the offered name is refused.
    c.Push(std::string("m") + Enter);
    ASSERT_TRUE(c.WaitForText(9, 12, "KB", Patience)) << c.Dump();
    ExpectTones("ErrorCue", TonesOfKeys(Enter, 3), {{400, 100}, {750, 50}, {500, 150}});
    EXPECT_TRUE(c.WaitForText(9, 12, "Wrong Name ?", Patience)) << c.Dump();
}

// Ended from outside in the middle of a cue, at a prompt whose field holds the cursor on row 9: the
// console is cleared with the plain attributes, the speaker silenced, and the shell's prompt, written
// where the cursor was left, starts a clean line in the console's default light grey on black.
TEST(ConsoleEnd, ASignalInTheMiddleOfACueLeavesAClearSilentConsole) {
    struct Case {
        const char* name;
        int sig;
        int status;
    };
    const Case Cases[] = {
        // name      signal   status
        {"SIGTERM",  SIGTERM, 128 + SIGTERM},
        {"SIGINT",   SIGINT,  128 + SIGINT},
        {"SIGHUP",   SIGHUP,  1},  // ends as a closed terminal does
    };
    for (const auto& k : Cases) {
        SCOPED_TRACE(k.name);
        setdir::TempSetDir dir;
        ConsoleSession c;
        if (!c.Unavailable().empty()) {
            SayWhySkipped(c.Unavailable());
            GTEST_SKIP() << c.Unavailable();
        }
        ASSERT_TRUE(c.Start(KBM_BINARY, KBM_CONSOLE_SHIM)) << c.Error();
        ASSERT_TRUE(c.WaitForText(e2e::CommandRow, e2e::CommandCol, "C", Patience)) << c.Dump();
        c.Push(std::string("m") + Enter);
        ASSERT_TRUE(c.WaitForText(9, 12, "KB", Patience)) << c.Dump();
        c.Push(Enter);
        // The cue's last tone (500 Hz, 150 ms) has begun.
        ASSERT_TRUE(c.WaitFor(
            [&] {
                const auto calls = c.SoundCalls();
                return !calls.empty() && calls.back().divisor == PitRate / 500;
            },
            Patience));
        c.Signal(k.sig);
        ASSERT_TRUE(c.WaitExit(Patience)) << c.Dump();
        EXPECT_EQ(c.ExitStatus(), k.status);
        EXPECT_EQ(c.SoundCalls().back().divisor, 0) << "the speaker is left sounding";
        c.Read();
        EXPECT_TRUE(ClearedToBlack(c));
        const int row = c.CursorRow();
        EXPECT_EQ(c.CursorCol(), 1) << c.Dump();
        c.Write("$ ");
        ASSERT_TRUE(c.WaitForText(row, 1, "$ ", Patience)) << c.Dump();
        EXPECT_EQ(c.Text(row, 1, 80), "$ " + std::string(78, ' '));
        EXPECT_EQ(c.AttrAt(row, 1), 0x07);
    }
}

// No keyboard is attached to these consoles, so the kernel always reports nothing held; the shim
// stands in for a held Ctrl. A character keeps its code and only its flags learn of Ctrl: Enter's byte
// with Ctrl held (Ctrl+M, and Ctrl+Enter, which the console sends alike) drops the edit. A key with a
// name becomes its Ctrl form (Left: a word to the left).
TEST_F(ConsoleTest, KeysCarryTheShiftStateTheConsoleReports) {
    c.Push("h");
    ASSERT_TRUE(c.WaitForText(e2e::CommandRow, e2e::CommandCol, "h", Patience)) << c.Dump();
    c.SetShift(KernelCtrl);
    c.Push(Enter);
    // The field shows its starting C again, and Create is what the loop runs, not Help.
    ASSERT_TRUE(c.WaitForText(9, 12, "KB", Patience)) << "Ctrl+M ran the letter typed\n" << c.Dump();
    EXPECT_EQ(c.Text(e2e::CommandRow, e2e::CommandCol, 1), "C");
    c.SetShift(-1);

    c.Push(Enter);
    ASSERT_TRUE(c.WaitForText(12, 18, " 1", Patience)) << c.Dump();
    c.Push("BKBL");
    ASSERT_TRUE(c.WaitForText(18, 32, "BKBL__", Patience)) << c.Dump();
    c.SetShift(KernelCtrl);
    c.Push(std::string(Left) + "GR");  // Ctrl+Left: to the start of the word, then typed over
    ASSERT_TRUE(c.WaitForText(18, 32, "GRBL__", Patience)) << "Ctrl+Left moved one cell\n" << c.Dump();
    c.SetShift(-1);
    c.Push(std::string(Left) + "Y");  // Left alone: one cell
    EXPECT_TRUE(c.WaitForText(18, 32, "GYBL__", Patience)) << c.Dump();

    const std::vector<ShiftCall> asked = c.ShiftCalls();
    ASSERT_FALSE(asked.empty()) << "kbm never asked the console for its shift state";
    int givenCtrl = 0, kernelNothing = 0;
    for (const auto& call : asked) {
        EXPECT_EQ(call.result, 0);
        EXPECT_EQ(call.kernel, 0) << "no key is held on this console";
        givenCtrl += call.given == KernelCtrl;
        kernelNothing += call.kernel == 0;
    }
    EXPECT_GE(givenCtrl, 2);
    std::printf("shift state asked %zu times: the kernel said nothing held %d times; Ctrl given %d times\n",
                asked.size(), kernelNothing, givenCtrl);
}

}  // namespace
}  // namespace console
