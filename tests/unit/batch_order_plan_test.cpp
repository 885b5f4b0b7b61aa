// Planning a new order of a set's levels: a whole order at once must leave what the swaps that make
// the same order leave, one after another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "batch/order_plan.h"
#include "batch/set_order.h"
#include "support/level_set_dir.h"
#include "levels/set_files.h"

namespace {

using Files = std::map<std::string, std::string>;

// The scoreboard with every level field as a swap writes it, so that a level put back is byte for
// byte what it was.
std::string TidyScoreboard() {
    // Level fields are rewritten through SetLevelField in both blocks, 2 x 99 x 10 = 1980 records.
    // Without this, a level moved away and back could differ from the start just in how its field
    // was first written.
    std::string bytes = setdir::ScoreboardBytes(levels::ScoreboardRecords);
    for (int block = 1; block <= 2; ++block)
        for (int level = 1; level <= 99; ++level)
            for (int e = 0; e < 10; ++e) {
                levels::ScoreboardRecord record;
                const long at = (levels::ScoreboardLevelRecord(level, block) + e) * 25;
                // Records lie back to back in 25-byte steps in a plain string, so each is copied
                // out, changed and copied back rather than used in place through a pointer.
                std::memcpy(&record, bytes.data() + at, 25);
                levels::SetLevelField(record, level, block);
                std::memcpy(&bytes[at], &record, 25);
            }
    return bytes;
}

// A set whose levels have a move file about every other one; below 10 spelt with two
// digits, or with either. A one-digit name that a swap takes past 9 comes back with two digits, so
// only two-digit names come through any sequence of swaps as through the whole order at once.
enum class Spelling { NoMoveFiles, TwoDigits, Either };
// Builds a whole set in memory that depends only on the arguments. README.TXT is there as a name
// the planner must leave alone, since a plan that touched it would show up in Differences.
Files FullSet(int levels, unsigned seed, Spelling spelling = Spelling::Either) {
    Files files = {{"KBSTART.DAT", setdir::LayoutBytes(levels, 1)},
                   {"KBEND.DAT", setdir::LayoutBytes(levels, 2)},
                   {"KBSCR.DAT", TidyScoreboard()},
                   {"KBBEST.DAT", setdir::BestScoresBytes()},
                   {"README.TXT", "not a move file"}};
    // The standard fixes the number sequence of mt19937, so a seed gives the same move files on
    // every platform.
    std::mt19937 random(seed);
    for (int level = 1; level <= levels; ++level) {
        if (random() % 2 == 0 || spelling == Spelling::NoMoveFiles) continue;
        // The draw comes before the spelling test, so it is made for TwoDigits as well. The same
        // seed therefore gives move files to the same levels in both spellings; with the test
        // first, the later draws would shift.
        const bool oneDigit = random() % 2 == 0 && spelling == Spelling::Either;
        char name[16];
        // The two forms differ only below 10: level 3 is KBMOVE3.DAT or KBMOVE03.DAT, level 12 is
        // KBMOVE12.DAT in both.
        std::snprintf(name, sizeof name, oneDigit ? "KBMOVE%d.DAT" : "KBMOVE%02d.DAT", level);
        // The content names the level the file began with, so a file that ends under the wrong
        // name is seen by comparing bytes.
        files[name] = "moves of level " + std::to_string(level);
    }
    return files;
}

// The planner gets the bytes of the four data files but only the names of the folder's entries, as
// move files are renamed and not rewritten. A set without one of the four makes at() throw.
batch::SetImage ImageOf(const Files& files) {
    batch::SetImage set;
    set.start = files.at("KBSTART.DAT");
    set.end = files.at("KBEND.DAT");
    set.scoreboard = files.at("KBSCR.DAT");
    set.best = files.at("KBBEST.DAT");
    for (const auto& [name, bytes] : files) set.entries.push_back(name);
    return set;
}

// Makes a change as the journal does, failing the test where a step could not be made: a rename
// onto an entry that is there, a write outside its file.
void Apply(Files& files, const batch::OrderPlan& plan) {
    // An ASSERT ends only this function, not the calling test, so after a failure the caller goes
    // on with the files as far as they were changed.
    ASSERT_EQ(plan.refusal, "");
    for (const auto& r : plan.change.renames) {
        ASSERT_EQ(files.count(r.from), 1u) << r.from;
        // Renames are made one at a time in the plan's order, and a target must be free at that
        // moment. Two files that exchange names therefore need a third name in between, which is
        // MOVES.TMP.
        ASSERT_EQ(files.count(r.to), 0u) << r.from << " onto " << r.to;
        files[r.to] = files[r.from];
        files.erase(r.from);
    }
    for (const auto& w : plan.change.writes) {
        ASSERT_EQ(files.count(w.file), 1u) << w.file;
        std::string& bytes = files[w.file];
        // A write must fit within the file as it is, so a plan can replace bytes but never
        // lengthen a file.
        ASSERT_LE(w.offset + static_cast<long>(w.bytes.size()), static_cast<long>(bytes.size())) << w.file;
        bytes.replace(w.offset, w.bytes.size(), w.bytes);
    }
}

// The oracle: single swaps putting each place's level there in turn.
Files BySwaps(Files files, const std::vector<int>& order) {
    // order[p - 1] is the old level wanted at place p. For 3,1,2 the swap of places 1 and 3 gives
    // 3,2,1, then the swap of 2 and 3 gives 3,1,2, and place 3 is already right.
    std::vector<int> at(order.size());  // at[p] = the original level now at place p + 1
    std::iota(at.begin(), at.end(), 1);
    for (int place = 1; place <= static_cast<int>(order.size()); ++place) {
        if (at[place - 1] == order[place - 1]) continue;
        // The level is found at a later place, since the earlier ones are settled. The order must
        // hold each level once, or the search could run off the end.
        const int other = static_cast<int>(std::find(at.begin(), at.end(), order[place - 1]) - at.begin()) + 1;
        // The image is taken anew for each swap, because the one before has changed both bytes and
        // names.
        Apply(files, batch::PlanSwap(ImageOf(files), place, other));
        std::swap(at[place - 1], at[other - 1]);
    }
    return files;
}

// Where two folders differ, in a line per file; empty when they are the same.
std::string Differences(const Files& got, const Files& expected) {
    std::string report;
    for (const auto& [name, bytes] : expected) {
        const auto it = got.find(name);
        if (it == got.end()) {
            report += name + " missing\n";
        } else if (it->second != bytes) {
            // When one file is the beginning of the other, the loop stops at the shorter length,
            // and that is the byte reported.
            std::size_t at = 0;
            while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at]) ++at;
            report += name + " differs from byte " + std::to_string(at) + "\n";
        }
    }
    // The first pass walks the expected names only, so extra files, such as a MOVES.TMP left
    // behind, need this second one.
    for (const auto& [name, bytes] : got)
        if (expected.count(name) == 0) report += name + " is there too\n";
    return report;
}

// Gives the order that undoes another: for 3,1,2 it is 2,3,1, as old level 1 now stands at place
// 2, level 2 at 3 and level 3 at 1. The input must be a permutation of 1 to its size, as its
// values are used as indexes.
std::vector<int> Inverse(const std::vector<int>& order) {
    std::vector<int> inverse(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) inverse[order[i] - 1] = static_cast<int>(i + 1);
    return inverse;
}

// Compares one planned reorder with the chain of swaps from BySwaps, then applies the inverse
// order to the result and expects the first set byte for byte. Sets with either spelling stay at 9
// levels, where no swap can take a one-digit name past 9.
TEST(OrderPlan, ReorderEqualsTheSwapsAndItsInverseGivesTheSetBack) {
    struct Case {
        int levels;
        Spelling spelling;
        unsigned seed;  // 0: reverse order
    } const Cases[] = {
        {99, Spelling::TwoDigits, 0}, {99, Spelling::TwoDigits, 2}, {99, Spelling::TwoDigits, 7},
        {99, Spelling::TwoDigits, 42}, {9, Spelling::Either, 3},    {9, Spelling::Either, 2026},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(std::to_string(c.levels) + " levels, seed " + std::to_string(c.seed));
        const Files set = FullSet(c.levels, c.seed + 1, c.spelling);
        std::vector<int> order(c.levels);
        std::iota(order.begin(), order.end(), 1);
        // The standard does not fix how std::shuffle uses its generator, so the order for a seed
        // may differ between libraries. The checks hold for any permutation.
        if (c.seed == 0)
            std::reverse(order.begin(), order.end());
        else
            std::shuffle(order.begin(), order.end(), std::mt19937(c.seed));

        const batch::OrderPlan plan = batch::PlanReorder(ImageOf(set), order);
        Files once = set;
        Apply(once, plan);
        EXPECT_EQ(Differences(once, BySwaps(set, order)), "");
        // Four files written, the scoreboard in two places, whatever the number of levels moved.
        EXPECT_EQ(plan.change.writes.size(), 5u);

        Files back = once;
        // The inverse is planned from the reordered files, not from the first set, so the names
        // and bytes it finds are those the first plan left.
        Apply(back, batch::PlanReorder(ImageOf(once), Inverse(order)));
        EXPECT_EQ(Differences(back, set), "");
    }
}

// The cases cover both directions, both ends of the set, neighbours and a level moved onto itself.
// Two-digit names are needed because moves among 20 levels cross from 9 to 10.
TEST(OrderPlan, MoveEqualsTheSwaps) {
    const Files set = FullSet(20, 5, Spelling::TwoDigits);
    struct Case {
        int from, to;
    } const Cases[] = {{3, 9}, {9, 3}, {1, 20}, {20, 1}, {4, 5}, {6, 6}};
    for (const auto& c : Cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        std::vector<int> order;
        for (int level = 1; level <= 20; ++level)
            if (level != c.from) order.push_back(level);
        // The level was left out first, so to - 1 is its index in the finished order. Moving 3 to
        // 9 gives 1,2,4,5,6,7,8,9,3,10 and so on; for place 20 the index is the end of the 19
        // others.
        order.insert(order.begin() + (c.to - 1), c.from);
        Files moved = set;
        Apply(moved, batch::PlanMove(ImageOf(set), c.from, c.to));
        EXPECT_EQ(Differences(moved, BySwaps(set, order)), "");
        if (c.from == c.to) {
            EXPECT_EQ(Differences(moved, set), "");
        }
    }
}

// A file keeps its own number of digits, not that of the file it changes places with, as long as
// the new level allows it. KBMOVE3.DAT becomes KBMOVE12.DAT because 12 has no shorter form, and
// KBMOVE12.DAT becomes KBMOVE03.DAT because it had two digits.
TEST(OrderPlan, AMovedMoveFileKeepsItsSpelling) {
    struct Case {
        const char* name;
        Files moveFiles;
        int a, b;
        Files after;
    } const Cases[] = {
        {"one digit to one digit", {{"KBMOVE3.DAT", "3"}}, 3, 5, {{"KBMOVE5.DAT", "3"}}},
        {"two digits below 10", {{"KBMOVE03.DAT", "3"}}, 3, 5, {{"KBMOVE05.DAT", "3"}}},
        {"one digit past 9", {{"KBMOVE3.DAT", "3"}}, 3, 12, {{"KBMOVE12.DAT", "3"}}},
        {"from 12 down", {{"KBMOVE12.DAT", "12"}}, 3, 12, {{"KBMOVE03.DAT", "12"}}},
        {"both, each its own form",
         {{"KBMOVE3.DAT", "3"}, {"KBMOVE05.DAT", "5"}},
         3,
         5,
         {{"KBMOVE5.DAT", "3"}, {"KBMOVE03.DAT", "5"}}},
        {"both, one spelling: the names stay",
         {{"KBMOVE3.DAT", "3"}, {"KBMOVE5.DAT", "5"}},
         3,
         5,
         {{"KBMOVE5.DAT", "3"}, {"KBMOVE3.DAT", "5"}}},
        {"another case comes out in capitals", {{"kbmove3.dat", "3"}}, 3, 5, {{"KBMOVE5.DAT", "3"}}},
        {"a level with itself", {{"KBMOVE3.DAT", "3"}}, 3, 3, {{"KBMOVE3.DAT", "3"}}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        // Twelve levels, so that the cases with level 12 are within the set, and no move files
        // besides those of the case.
        Files files = FullSet(12, 0, Spelling::NoMoveFiles);
        for (const auto& f : c.moveFiles) files.insert(f);
        Apply(files, batch::PlanSwap(ImageOf(files), c.a, c.b));
        Files moveFiles;
        for (const auto& [name, bytes] : files) {
            int digits;
            // Other names give -1 and KBMOVE0.DAT gives 0, so this keeps just the files that
            // belong to a level.
            if (batch::MoveFileLevel(name, digits) > 0) moveFiles[name] = bytes;
        }
        EXPECT_EQ(moveFiles, c.after);
        // An exchange within one spelling passes through this name, and the last rename must have
        // freed it again.
        EXPECT_EQ(files.count("MOVES.TMP"), 0u);
    }
}

// A refused plan carries its message and no renames or writes, so nothing is changed even by a
// caller that applies it. Each faulty set is a copy of one good set with a single thing altered.
TEST(OrderPlan, RefusedOrdersPlanNothing) {
    Files set = FullSet(10, 3, Spelling::NoMoveFiles);
    Files twoSpellings = set;
    twoSpellings["KBMOVE4.DAT"] = "a";
    twoSpellings["KBMOVE04.DAT"] = "b";
    Files tempThere = set;
    tempThere["KBMOVE4.DAT"] = "a";
    tempThere["KBMOVE6.DAT"] = "b";
    tempThere["MOVES.TMP"] = "left over";
    Files shortScoreboard = set;
    // This leaves 1030 records. Level 5 has its second ten after the first 990 records and four
    // levels of ten, at 1030 to 1039, so 1040 are needed.
    shortScoreboard["KBSCR.DAT"].resize((990 + 40) * 25);
    Files unequal = set;
    unequal["KBEND.DAT"] += setdir::LayoutBytes(1, 2);
    std::vector<int> ten(10);
    std::iota(ten.begin(), ten.end(), 1);
    std::vector<int> twice = ten, nine(ten.begin(), ten.end() - 1), eleven = ten;
    // The order becomes 1,2,5,4,5 and on, which has the right length but names level 5 at places 3
    // and 5.
    twice[2] = 5;
    eleven.push_back(11);
    std::reverse(nine.begin(), nine.end());

    struct Case {
        const char* name;
        batch::OrderPlan plan;
        const char* refusal;
    } const Cases[] = {
        {"a level past the end", batch::PlanSwap(ImageOf(set), 3, 11),
         "level 11 is not in both layout files (KBSTART.DAT has 10 levels, KBEND.DAT 10)"},
        {"a move past the end", batch::PlanMove(ImageOf(set), 11, 2),
         "level 11 is not in both layout files (KBSTART.DAT has 10 levels, KBEND.DAT 10)"},
        {"two spellings", batch::PlanSwap(ImageOf(twoSpellings), 4, 6),
         "level 4 has two move files, KBMOVE04.DAT and KBMOVE4.DAT: keep the one the game uses and remove the other"},
        {"MOVES.TMP there", batch::PlanSwap(ImageOf(tempThere), 4, 6),
         "MOVES.TMP is in the folder: two move files exchange names through it"},
        {"short scoreboard", batch::PlanSwap(ImageOf(shortScoreboard), 4, 5),
         "KBSCR.DAT is too short for level 5: it has 1030 records, 1040 needed"},
        {"a level twice", batch::PlanReorder(ImageOf(set), twice), "level 5 is given twice, at places 3 and 5"},
        {"a level short", batch::PlanReorder(ImageOf(set), nine), "the order has 9 levels; the set has 10"},
        {"a level too many", batch::PlanReorder(ImageOf(set), eleven), "the order has 11 levels; the set has 10"},
        {"layout files differ", batch::PlanReorder(ImageOf(unequal), ten),
         "KBSTART.DAT has 10 levels and KBEND.DAT 11: a new order needs both alike"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.plan.refusal, c.refusal);
        EXPECT_TRUE(c.plan.change.renames.empty() && c.plan.change.writes.empty());
    }
    // The same swap without the fault is planned.
    EXPECT_EQ(batch::PlanSwap(ImageOf(set), 4, 6).refusal, "");
    // Level 4 ends at record 1030 exactly, so the shortened scoreboard still serves this swap: the
    // length is checked for the levels concerned, not for the whole set.
    EXPECT_EQ(batch::PlanSwap(ImageOf(shortScoreboard), 3, 4).refusal, "");
}

}  // namespace

namespace {

// Commas and blanks both separate, and empty parts between them are skipped. A range may run down,
// so 3-1 gives 3,2,1. Repeated levels pass here, since it is PlanReorder that refuses them, but
// the total may not pass 99: 1-99,1 makes 100. After an error the order is empty.
TEST(OrderArguments, LevelsAndRangesAsTyped) {
    struct Case {
        const char* text;
        std::vector<int> order;
        const char* why;
    } const Cases[] = {
        {"3,1,2", {3, 1, 2}, ""},
        {"07 7 007", {7, 7, 7}, ""},
        {"4-6,1-3", {4, 5, 6, 1, 2, 3}, ""},
        {"3-1", {3, 2, 1}, ""},
        {"5-5", {5}, ""},
        {"1,,2,", {1, 2}, ""},
        {"0", {}, "\"0\" is not a level from 1 to 99 or a range of them such as 4-10"},
        {"100", {}, "\"100\" is not a level from 1 to 99 or a range of them such as 4-10"},
        {"1-", {}, "\"1-\" is not a level from 1 to 99 or a range of them such as 4-10"},
        {"-3", {}, "\"-3\" is not a level from 1 to 99 or a range of them such as 4-10"},
        {"2,a", {}, "\"a\" is not a level from 1 to 99 or a range of them such as 4-10"},
        {" , ", {}, "no levels given"},
        {"1-99,1", {}, "the order names more than 99 levels; a set kbm orders has 99 at most"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        EXPECT_EQ(batch::OrderArgument(c.text, why), c.order);
        EXPECT_EQ(why, c.why);
    }
}

// Level 0 is recognised as a name of the right form and returned as 0, while a name of another
// form gives -1. Callers that want a real level must therefore test for more than 0.
TEST(MoveFileNames, OneOrTwoDigitsInAnyCase) {
    const struct {
        const char* name;
        int level, digits;
    } Cases[] = {
        {"KBMOVE7.DAT", 7, 1},  {"kbmove07.dat", 7, 2}, {"KBMOVE99.DAT", 99, 2}, {"KBMOVE0.DAT", 0, 1},
        {"KBMOVE.DAT", -1, 0},  {"KBMOVE100.DAT", -1, 0}, {"KBMOVE1A.DAT", -1, 0}, {"KBMOVE7.DAX", -1, 0},
        {"XBMOVE7.DAT", -1, 0}, {"MOVES.TMP", -1, 0},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        int digits = 0;
        EXPECT_EQ(batch::MoveFileLevel(c.name, digits), c.level);
        // The digit count is compared only for recognised names; for the others the table's 0 is
        // not checked.
        if (c.level >= 0) {
            EXPECT_EQ(digits, c.digits);
        }
    }
}

}  // namespace
