// Keys as they reach the program in bulk, and what stays on the screen after an end by error.
#include <string>

#include "kbm_e2e.h"

namespace e2e {
namespace {

constexpr int NameRow = 9, NameCol = 12;  // Create's file-name field

// A paste far larger than any queue: every key must arrive, in order. Pairs typed and deleted
// again leave nothing, so a lost letter or a lost Backspace shows in the text; each digit is
// refused with one beep, and a lost one (or a Backspace on the empty field) shows in the count.
TEST(E2eTerminalKeys, ABurstOfTenThousandKeysIsAppliedWhole) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    ASSERT_TRUE(Command(s, "C"));
    ASSERT_TRUE(s.WaitForText(NameRow, NameCol, "KB", Patience)) << s.Dump();
    const int bellsBefore = s.Bells();
    std::string burst = "\x18";  // Ctrl+X clears the offered name
    int digits = 0;
    for (int i = 0; i < 2500; ++i) {
        burst += "ab\x7f\x7f";
        if (i % 250 == 249) {
            burst += '1';
            ++digits;
        }
    }
    burst += "OK";
    ASSERT_GT(burst.size(), 10000u);
    s.SendBytes(burst);
    EXPECT_TRUE(s.WaitForText(NameRow, NameCol, "OK__________", 4 * Patience)) << s.Dump();
    // The beeps of the refused digits come before the last keys are shown; give the rest a moment.
    s.ReadFor(200);
    EXPECT_EQ(s.Bells() - bellsBefore, digits);
    s.Kill();
}

}  // namespace
}  // namespace e2e
