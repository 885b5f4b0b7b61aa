/*
 * Checks the fixed-capacity text, which cuts off what does not fit, and the byte-wide character
 * set.
 */
#include <gtest/gtest.h>

#include "screen/text.h"

namespace {

using screen::CharSet;
using screen::Text;

TEST(TextTest, StoringALongerTextKeepsItsFirstCharacters) {
    Text<12> name("KBSTART.DATABASE");
    EXPECT_EQ(name.View(), "KBSTART.DATA");
    // The text is already full, so this character is dropped.
    name.Append('X');
    EXPECT_EQ(name.Length(), 12u);
    name = "KB";
    EXPECT_EQ(name, "KB");
    // Positions count from 1.
    EXPECT_EQ(name.At(2), 'B');
}

TEST(TextTest, CharSetsHoldExactlyTheirMembers) {
    const CharSet digits = CharSet::Range('0', '9');
    EXPECT_TRUE(digits.Has('0'));
    EXPECT_TRUE(digits.Has('9'));
    // '/' and ':' are the codes just outside '0' to '9'.
    EXPECT_FALSE(digits.Has('/'));
    EXPECT_FALSE(digits.Has(':'));
    const CharSet both = digits | CharSet{27, 255};
    EXPECT_TRUE(both.Has(255));
    EXPECT_FALSE(digits.Has(255));
    EXPECT_EQ(CharSet::Of("ab"), (CharSet{'a', 'b'}));
}

}  // namespace
