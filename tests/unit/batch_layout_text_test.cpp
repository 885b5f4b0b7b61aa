// The text form of the layout files: what export writes, and what import reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/layout_text.h"
#include "levels_test_support.h"

namespace {

using batch::LayoutSectionText;
using batch::ParseLayoutText;

// Joins sample levels into the bytes of one layout file. The sample number wraps at 10, so
// Levels(5, 3) takes samples 3 to 7, and a count past 10 repeats samples.
std::string Levels(int count, int first) {
    std::string bytes;
    for (int level = 0; level < count; ++level) bytes += LayoutOf(SampleLevel((first + level) % 10));
    return bytes;
}

// With raw false the input must have no damaged rows, as a reported record fails the test here.
// The checks are EXPECT because an ASSERT cannot be used in a function that returns a value.
std::string Export(const std::string& start, const std::string& end, bool raw) {
    const batch::SectionText s = LayoutSectionText(start, raw), e = LayoutSectionText(end, raw);
    EXPECT_TRUE(s.damaged.empty());
    EXPECT_TRUE(e.damaged.empty());
    return batch::SetLayoutText(s.text, e.text);
}

// Each pair of stored digits is one piece: its colour number, with 20 added for a rectangle. In
// 00212223 the 00 is a black square and 21, 22 and 23 are BL, GR and CY as rectangles. A square
// fills one cell and a rectangle two, so 1 + 2 + 2 + 2 gives the seven cells of a row.
TEST(LayoutText, RowsReadAsTheyAreTyped) {
    struct Case {
        const char* stored;
        const char* typed;
    } const Cases[] = {
        {"00212223", "BKBLGRCY SRRR"},
        {"00010203040506", "BKBLGRCYREMABR SSSSSSS"},
        {"0400343509", "REBKYEWHLB SSRRS"},
        {"3132151112", "LCLRWHLCLR RRSSS"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(batch::RowText(RecordOf(c.stored)), c.typed);
        std::string why;
        // The reason is streamed after the comparison has run, so a row refused by mistake shows
        // why in the failure message.
        EXPECT_EQ(batch::RowRecord(c.typed, why), RecordOf(c.stored)) << why;
    }
    std::string why;
    EXPECT_EQ(batch::RowRecord("bkblgrcy srrr", why), RecordOf("00212223")) << "typed in lower case";
}

TEST(LayoutText, ExportImportExportIsStable) {
    // The two files start at different samples, so an import that exchanged the sections would not
    // pass unnoticed.
    const std::string start = Levels(5, 0), end = Levels(5, 3);
    const std::string text = Export(start, end, false);
    // The 26 characters are 14 for the first line with its line end, 6 for the start line with its
    // own, and 6 for the word level and its blank.
    EXPECT_EQ(text.substr(0, 26), "kbm layouts 1\nstart\nlevel ");
    // Level numbers begin again at 1 in the second section.
    EXPECT_NE(text.find("\nend\nlevel 1\n"), std::string::npos);
    const batch::ParsedLayouts parsed = ParseLayoutText(text, "set.txt");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0];
    EXPECT_EQ(parsed.start, start);
    EXPECT_EQ(parsed.end, end);
    EXPECT_EQ(Export(parsed.start, parsed.end, false), text);
    EXPECT_EQ(Export(start, end, true), text) << "--raw changes nothing where no row is damaged";
}

// Without raw, a row that cannot be decoded inside a level is reported by its record number. With
// raw, its bytes go into the text as they are, and the import must give the same file back.
TEST(LayoutText, DamagedRowsNeedRawAndComeBackByteForByte) {
    const std::string good = RecordOf("00212223");
    std::string filler = good;
    // A record is 15 bytes: a length byte, then the text. The eight digits end at byte 8, so byte
    // 14 is filler and changing it leaves the row itself readable.
    filler[14] = 'x';
    // Level 1 whole, then level 2 whose last row (record 13) is the damaged one.
    auto inLevel2 = [&](const std::string& row) { return Levels(1, 0) + Levels(1, 4).substr(0, 6 * 15) + row; };
    // Record numbers count from 0 through the whole file. Level 1 holds records 0 to 6 and level 2
    // holds 7 to 13, so the row put last in level 2 is 13. Bytes after the last whole level are
    // not reported as damaged.
    struct Case {
        const char* name;
        std::string file;
        std::vector<long> damaged;
    } const Cases[] = {
        {"odd length", inLevel2(RecordOf("002122231")), {13}},
        {"length past the text", inLevel2(std::string(1, '\x10') + std::string(14, '0')), {13}},
        {"six cells", inLevel2(RecordOf("00212203")), {13}},
        {"black rectangle", inLevel2(RecordOf("20212223")), {13}},
        {"colour 16", inLevel2(RecordOf("16212223")), {13}},
        {"not digits", inLevel2(RecordOf("0a212223")), {13}},
        {"filler not blank: it decodes, kept raw", inLevel2(filler), {}},
        {"a whole row after the last level", Levels(1, 0) + good, {}},
        {"a short record at the end", Levels(1, 0) + good.substr(0, 9), {}},
        {"a damaged row after the last level", Levels(1, 0) + RecordOf("0021"), {}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LayoutSectionText(c.file, false).damaged, c.damaged);
        const batch::SectionText raw = LayoutSectionText(c.file, true);
        EXPECT_TRUE(raw.damaged.empty());
        // The same section text serves as start and end, so both parts of the parser must restore
        // the odd bytes.
        const batch::ParsedLayouts parsed = ParseLayoutText(batch::SetLayoutText(raw.text, raw.text), "set.txt");
        ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0];
        EXPECT_EQ(parsed.start, c.file);
        EXPECT_EQ(parsed.end, c.file);
    }
}

// In most cases the fault sits in otherwise complete text, so that no second message hides or
// joins the expected one. The errors are compared as a whole list, which also pins their order.
TEST(LayoutText, EveryBadLineIsReportedWithItsNumber) {
    const std::string head = "kbm layouts 1\nstart\nlevel 1\n";
    const std::string row = "BKBLGRCY SRRR\n";
    std::string sixRows, sevenRows;
    for (int i = 0; i < 6; ++i) sixRows += row;
    sevenRows = sixRows + row;
    // A whole end section, so that a fault in the start section does not also bring the message
    // about a missing end.
    const std::string tail = "end\nlevel 1\n" + sevenRows;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> errors;
    } const Cases[] = {
        {"not an export", "BKBLGRCY SRRR\n", {"f:1: not a kbm export: the first line must be \"kbm layouts 1\""}},
        {"empty", "", {"f:1: not a kbm export: the file is empty"}},
        {"unknown colour", head + "BKXXGRCY SRRR\n" + sixRows + tail, {"f:4: \"XX\" is not a colour code"}},
        {"odd codes", head + "BKBLGRC SRRR\n" + sixRows + tail,
         {"f:4: \"BKBLGRC\" is not 4 to 7 colour codes of two letters"}},
        {"shapes and colours differ", head + sixRows + "BKBLGRCY SRR\n" + tail, {"f:10: 4 colours but 3 shapes"}},
        {"not seven cells", head + "BKBLGRCY SSRR\n" + sixRows + tail, {"f:4: the shapes fill 6 cells, not 7"}},
        {"black rectangle", head + "BKBLGRCY RSRR\n" + sixRows + tail, {"f:4: black (BK) must be a square"}},
        {"not a shape", head + "BKBLGRCY SRRX\n" + sixRows + tail,
         {"f:4: \"X\" is not a shape: S for a square, R for a rectangle"}},
        {"one word", head + "BKBLGRCY\n" + sixRows + tail,
         {"f:4: a row is its colour codes, a blank and its shapes, as BKBLGRCY SRRR"}},
        {"six rows", head + sixRows + tail, {"f:3: level 1 has 6 rows, not 7"}},
        {"eight rows", head + sevenRows + row + tail, {"f:11: an eighth row in level 1"}},
        {"level out of order", head + sevenRows + "level 3\n" + sevenRows + tail,
         {"f:11: \"level 3\": level 2 expected here"}},
        {"row before a level", "kbm layouts 1\nstart\n" + row + "level 1\n" + sevenRows + tail,
         {"f:3: a row before the first \"level\" line"}},
        {"row before a section", "kbm layouts 1\n" + row + "start\nlevel 1\n" + sevenRows + tail,
         {"f:2: a \"start\" or \"end\" line must come first"}},
        {"bad raw", head + "raw 0e30zz\n" + sixRows + tail, {"f:4: a raw row is \"raw\" and up to 30 hex digits"}},
        {"short raw in a level", head + "raw 0e3030\n" + sixRows + tail, {"f:4: a raw row of 3 bytes inside a level"}},
        {"no end", head + sevenRows, {"f:10: no \"end\" section"}},
        {"second start", head + sevenRows + "start\n" + tail,
         {"f:11: a second \"start\" section (the first is at line 2)"}},
        {"two faults, both told", head + "BKXXGRCY SRRR\n" + sixRows.substr(row.size()) + tail,
         {"f:3: level 1 has 6 rows, not 7", "f:4: \"XX\" is not a colour code"}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        const batch::ParsedLayouts parsed = ParseLayoutText(c.text, "f");
        EXPECT_EQ(parsed.errors, c.errors);
        // One error is enough to leave both results empty, so a caller never gets half of a set to
        // write.
        EXPECT_TRUE(parsed.start.empty() && parsed.end.empty()) << "nothing to write";
    }
    // The same lines fixed are read; comments, blank lines and CRLF endings are allowed.
    const batch::ParsedLayouts good = ParseLayoutText("kbm layouts 1\r\n# a set\n\nstart\nlevel 1\n" + sevenRows + tail, "f");
    EXPECT_TRUE(good.errors.empty());
    EXPECT_EQ(good.start, LayoutOf(Rows(7, "00212223")));
}

}  // namespace
