// The wait for a key: the display goes dark after BlankDelay idle seconds, counted within the hour, and
// the key that lights it again is thrown away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "screen/field_editor.h"
#include "screen/screen_state.h"
#include "screen/video.h"
#include "support/fresh_program.h"

namespace {

using fake::Enter;
using fake::Idle;
using fake::Key;
using fake::Step;

class FieldWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::FreshProgram();
        screen::InitScreenLibrary();
    }
};

TEST_F(FieldWaitTest, TheDisplayGoesDarkAfterTheIdleTimeAndTheLightingKeyIsNotTyped) {
    const struct {
        const char* name;
        int minute, second;  // the clock when the field starts
        int16_t blankDelay;
        std::vector<Step> keys;
        const char* typed;
        std::vector<bool> switches;  // display off (false) and on (true), in order
    } cases[] = {
        {"299 idle seconds do not blank", 0, 0, 300, {Idle(299), Key('a'), Enter}, "a", {}},
        {"300 idle seconds blank; the key that lights is thrown away", 0, 0, 300,
         {Idle(300), Key('x'), Idle(1), Key('a'), Enter}, "a", {false, true}},
        {"every key waiting when the screen lights is thrown away", 0, 0, 300,
         {Idle(400), Key('x'), Key('y'), fake::Up, Idle(1), Key('a'), Enter}, "a", {false, true}},
        {"an extended lighting key goes with both its codes", 0, 0, 300,
         {Idle(301), fake::Ext(72), Idle(1), Key('a'), Enter}, "a", {false, true}},
        {"the idle time counts again from the lighting key", 0, 0, 300,
         {Idle(300), Key('x'), Idle(299), Key('a'), Enter}, "a", {false, true}},
        {"and blanks again after a second full stretch", 0, 0, 300,
         {Idle(300), Key('x'), Idle(300), Key('y'), Idle(1), Key('a'), Enter}, "a", {false, true, false, true}},
        {"a wait begun at minute 58 blanks across the hour", 58, 0, 300,
         {Idle(300), Key('x'), Idle(1), Key('a'), Enter}, "a", {false, true}},
        {"... and not a second before", 58, 0, 300, {Idle(299), Key('a'), Enter}, "a", {}},
        {"a wait begun at 59:59 across the hour", 59, 59, 300, {Idle(300), Key('x'), Idle(1), Key('a'), Enter}, "a",
         {false, true}},
        {"the idle time is BlankDelay", 0, 0, 10, {Idle(10), Key('x'), Idle(1), Key('a'), Enter}, "a",
         {false, true}},
        {"a delay of an hour never blanks", 30, 0, 3600, {Idle(5000), Key('a'), Enter}, "a", {}},
        {"keys typed without a pause never blank", 0, 0, 300, {Key('a'), Key('b'), Enter}, "ab", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::FreshProgram();
        screen::InitScreenLibrary();
        fake::SetClock(11, c.minute, c.second);
        screen::BlankDelay = c.blankDelay;
        fake::Push(c.keys);
        screen::Text<8> value("");
        EXPECT_EQ(screen::EditField(value, 'S', 1, 1, 5, 0, 0x0E, 0x8E, {27}), 13);
        EXPECT_EQ(value.Str(), c.typed);
        EXPECT_EQ(fake::DisplaySwitches, c.switches);
        EXPECT_TRUE(fake::DisplayOn);
        EXPECT_TRUE(fake::Tones.empty());
    }
}

TEST_F(FieldWaitTest, WaitForKeyReturnsWithTheKeyStillWaiting) {
    fake::Push({Idle(5), Key('q')});
    screen::WaitForKey(300);
    EXPECT_EQ(fake::StepsLeft(), 1u);
    EXPECT_EQ(fake::KeysRead, 0);
    EXPECT_TRUE(fake::DisplaySwitches.empty());
}

// The wait passes its time in the platform's blocking wait: with no key at all the fake's clock moves on
// only through those waits, so reaching the end of the script proves that time went by in them.
TEST_F(FieldWaitTest, AWaitWithNoKeyPassesItsTimeInThePlatform) {
    fake::Push({Idle(1000)});
    EXPECT_THROW(screen::WaitForKey(300), fake::ScriptExhausted);
    EXPECT_EQ(fake::ClockMilliseconds(), 12LL * 3600 * 1000 + 1000 * 1000);
    EXPECT_EQ(fake::DisplaySwitches, (std::vector<bool>{false}));
}

}  // namespace

namespace {

// An idle field wakes the program only when something is due: the key, or the blanking.
TEST_F(FieldWaitTest, AnIdleWaitIsOneWaitToTheKeyOrTheBlanking) {
    struct Case {
        const char* name;
        std::vector<fake::Step> script;
        int waits;  // blocking waits until the script ran out or the key was there
    };
    const Case Cases[] = {
        {"a key after 299 seconds", {Idle(299), fake::Key('x')}, 1},
        {"blanked at 300 seconds, then a long dark wait", {Idle(300), Idle(3000)}, 3},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        fake::Push(c.script);
        try {
            screen::WaitForKey(300);
        } catch (const fake::ScriptExhausted&) {
        }
        EXPECT_EQ(fake::BlockingWaits, c.waits);
    }
}

}  // namespace
