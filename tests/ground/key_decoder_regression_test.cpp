// Inputs the fuzzer found that once went wrong in the key decoder.
#include <gtest/gtest.h>

#include "platform/ground/key_decoder.h"

namespace {

using namespace platform::ground;

// A function-key name with more digits than a long holds: the count overflowed while it was read.
TEST(KeyDecoderRegression, AFunctionKeyNumberTooLongForALongIsUnknown) {
    const char* const Names[] = {"KEY_F(99999999999999999999)", "KEY_F(640)", "KEY_F(0000000000000000000000013)"};
    const PcKey Unknown = {UnknownKey, true, 0};
    const PcKey ShiftF1 = {84, true, 2};
    for (const char* name : Names) {
        SCOPED_TRACE(name);
        const InputEvent event = {0, name};
        PcKey key{};
        EXPECT_EQ(DecodeKey(&event, 1, true, KeyFamily::Xterm, 0, key), 1u);
        EXPECT_EQ(key, name == Names[2] ? ShiftF1 : Unknown);
    }
}

}  // namespace
