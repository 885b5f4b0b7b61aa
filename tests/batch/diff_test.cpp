// kbm diff: two sets compared through the real binary, as text, JSON, a picture, and as git's tool.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "batch/demo_set_test.h"
#include "batch/kbm_batch_run.h"
#include "batch/png_image.h"
#include "support/level_set_dir.h"
#ifdef KBM_HAVE_VTERM
#include "e2e/vterm_session.h"
#endif

namespace {

using batchrun::Kbm;

using DiffDemo = batchrun::DemoSetTest;

// Two fresh copies of the demo set, a and b, in the test's folder.
::testing::AssertionResult FreshPair() {
    // Results of the removals are not checked, since on the first call there is nothing to remove.
    // If something does stay behind, mkdir fails on the existing folder and the failure is told
    // there.
    for (const char* side : {"a", "b"}) {
        const std::string s(side);
        for (const std::string& name : setdir::EntryNames(s)) unlink((s + "/" + name).c_str());
        // Has to come before rmdir, which removes only an empty folder.
        setdir::RemoveHistory(s);
        rmdir(side);
        // The generator fills the folder named by its argument. Returning a result, and not
        // asserting here, lets the caller's ASSERT_TRUE stop the test itself.
        if (mkdir(side, 0755) != 0 || batchrun::RunProgram(KBM_DEMO_GENERATOR, {side}).status != 0)
            return ::testing::AssertionFailure() << "no demo set in " << side;
    }
    return ::testing::AssertionSuccess();
}

// Row `row` of level `level` in a layout file, changed by `change`.
void ChangeRow(const std::string& file, int level, int row, const std::function<void(std::string&)>& change) {
    std::string bytes = setdir::ReadBytes(file);
    // Level 3, row 2 is record 14 + 1 = 15, counted from 0, and so bytes 225 to 239.
    std::string record = bytes.substr(((level - 1) * 7 + row - 1) * 15, 15);
    change(record);
    // The record must still be 15 bytes long after the change; any other length would shift every
    // row behind it.
    bytes.replace(((level - 1) * 7 + row - 1) * 15, 15, record);
    ASSERT_TRUE(setdir::WriteBytes(file, bytes));
}
// Takes the whole stored record: length byte, digits and filler, 15 bytes. Callers write the
// length byte as a literal of its own, because a hex escape would otherwise swallow the digits
// that follow it.
void PutRow(const std::string& file, int level, int row, const std::string& stored) {
    ChangeRow(file, level, row, [&](std::string& record) { record = stored; });
}

// Both layout files of b cut to, or grown by, whole levels.
void Layouts(const std::function<std::string(const std::string&)>& change) {
    // Both files get the same change, so they go on holding the same number of levels.
    for (const char* name : {"b/KBSTART.DAT", "b/KBEND.DAT"})
        ASSERT_TRUE(setdir::WriteBytes(name, change(setdir::ReadBytes(name))));
}

struct Case {
    const char* name;
    // Runs on a fresh pair, from the folder that holds a and b.
    std::function<void()> change;
    // What follows "diff" on the command line.
    std::vector<std::string> args;
    std::string out;
    // 0 when the sides are equal, 1 when they differ, 2 when they could not be compared. In the
    // cases with 2 nothing is printed on standard output.
    int status;
    std::string err;
};

// The new record 27342612 reads as rectangles of LA, YE and BR, two cells each, and then a square
// of LR, where LG stood before. That is cell 7, and the carets stand under its four columns. A
// line holds both boards, so the unchanged finish row is printed twice as well.
const std::string Level3Changed = R"(--- a (6 levels)
+++ b (6 levels)

Level 3 changed
     start                                  finish
  1  |GR S|LC R     |CY R     |LA S|YE S|   |YE S|LA S|BK S|LB S|GR S|LC S|RE S|
- 2  |LA R     |YE R     |BR R     |LG S|   |LG R     |CY R     |LC R     |BL S|
+ 2  |LA R     |YE R     |BR R     |LR S|   |LG R     |CY R     |LC R     |BL S|
                                    ^^^^
  3  |DG S|GR R     |BR S|BL R     |RE S|   |YE R     |CY S|WH R     |MA S|YE S|
  4  |LM R     |GR S|LR R     |RE R     |   |RE R     |LR R     |GR S|LM R     |
  5  |YE S|MA S|WH R     |CY S|YE R     |   |RE S|BL R     |BR S|GR R     |DG S|
  6  |BL S|LC R     |CY R     |LG R     |   |LG S|BR R     |YE R     |LA R     |
  7  |RE S|LC S|GR S|LB S|BK S|LA S|YE S|   |YE S|LA S|CY R     |LC R     |GR S|
)";

// Must stay below Level3Changed: globals of one file are built in the order they are written, and
// the table copies that string. Two cases worth tracing: moving level 1 to 4 shifts levels 2, 3
// and 4 down by one, so four moves are told; the damaged row 25152704 fills 2 + 1 + 2 + 1 = 6
// cells, and with no shapes to compare all seven cells are marked.
const std::vector<Case> Cases = {
    {"equal sets", [] {}, {"a", "b"}, "", 0, ""},
    {"one cell changed: level 3's start, row 2, cell 7 LG to LR",
     [] { PutRow("b/KBSTART.DAT", 3, 2, std::string("\x08" "27342612      ", 15)); }, {"a", "b"}, Level3Changed, 1, ""},
    {"--plain is the same text", [] { PutRow("b/KBSTART.DAT", 3, 2, std::string("\x08" "27342612      ", 15)); },
     {"--plain", "a", "b"}, Level3Changed, 1, ""},
    {"a level moved: the levels between told as moves too", [] { Kbm({"move", "1", "4", "b"}); }, {"a", "b"},
     "--- a (6 levels)\n+++ b (6 levels)\nlevel 1 is now level 4\nlevel 2 is now level 1\nlevel 3 is now level 2\n"
     "level 4 is now level 3\n",
     1, ""},
    {"a whole reorder, and the level that moved to 3 changed too: the rest moved, that one removed and added",
     [] {
         // Turns the set round, so that level n becomes 7 - n and level 4 becomes 3.
         Kbm({"reorder", "6-1", "b"});
         // Changes the level that has just arrived at 3. Old level 4 then has no equal in b and is
         // told as removed, and the new level 3 as added; the other five are still recognised as
         // moves.
         PutRow("b/KBSTART.DAT", 3, 1, std::string("\x0e" "01020304050607", 15));
     },
     {"--json", "a", "b"},
     R"({
  "a": {"name": "a", "levels": 6},
  "b": {"name": "b", "levels": 6},
  "equal": false,
  "moved": [
    {"from": 1, "to": 6},
    {"from": 2, "to": 5},
    {"from": 3, "to": 4},
    {"from": 5, "to": 2},
    {"from": 6, "to": 1}
  ],
  "changed": [],
  "removed": [4],
  "added": [3],
  "after": []
}
)",
     1, ""},
    {"a level added, equal to level 1, which stays matched to level 1",
     [] { Layouts([](const std::string& s) { return s + s.substr(0, 105); }); }, {"a", "b"},
     R"(--- a (6 levels)
+++ b (7 levels)

Level 7 added
     start                                  finish
+ 1  |DG S|BL R     |BR S|WH R     |RE S|   |BR S|WH S|LC R     |RE R     |LG S|
+ 2  |LR R     |GR S|LC R     |CY R     |   |LG S|CY S|LR S|MA S|YE S|LB R     |
+ 3  |YE S|MA S|YE R     |CY S|LM R     |   |YE S|LA S|BK S|LB S|GR S|LC S|RE S|
+ 4  |BL S|LG R     |GR R     |LB R     |   |LB R     |GR R     |LG R     |BL S|
+ 5  |RE S|LC S|GR S|LB S|BK S|LA S|YE S|   |LM R     |CY S|YE R     |MA S|YE S|
+ 6  |LB R     |YE S|MA S|LR S|CY S|LG S|   |CY R     |LC R     |GR S|LR R     |
+ 7  |LG S|RE R     |LC R     |WH S|BR S|   |RE S|WH R     |BR S|BL R     |DG S|
)",
     1, ""},
    {"the last level removed", [] { Layouts([](const std::string& s) { return s.substr(0, 5 * 105); }); }, {"a", "b"},
     R"(--- a (6 levels)
+++ b (5 levels)

Level 6 removed
     start                                  finish
- 1  |RE R     |LC R     |CY R     |BR S|   |BR S|WH S|DG S|BL S|LG S|LA R     |
- 2  |RE S|YE R     |GR S|LM R     |BK S|   |LG S|CY S|LR S|MA S|YE S|LA S|BK S|
- 3  |LG R     |YE S|LB R     |BL R     |   |LA R     |WH R     |DG R     |LM S|
- 4  |LG S|BL S|LR R     |WH S|LC R     |   |LC R     |WH S|LR R     |BL S|LG S|
- 5  |LM S|DG R     |WH R     |LA R     |   |BL R     |LB R     |YE S|LG R     |
- 6  |BK S|LA S|YE S|MA S|LR S|CY S|LG S|   |BK S|LM R     |GR S|YE R     |RE S|
- 7  |LA R     |LG S|BL S|DG S|WH S|BR S|   |BR S|CY R     |LC R     |RE R     |
)",
     1, ""},
    {"a damaged row: every cell marked, the fault told",
     [] { PutRow("b/KBSTART.DAT", 2, 3, std::string("\x08" "25152704      ", 15)); }, {"a", "b"},
     R"(--- a (6 levels)
+++ b (6 levels)

Level 2 changed
     start                                  finish
  1  |LM S|BR R     |LM R     |MA R     |   |DG R     |BL R     |BR S|GR R     |
  2  |BK S|LA S|YE S|MA S|LR S|CY S|LG S|   |DG S|MA R     |LG S|BR R     |LR S|
- 3  |MA R     |LG S|BL S|DG S|WH S|BR S|   |YE S|LG R     |CY R     |LC R     |
+ 3   (row does not decode)                 |YE S|LG R     |CY R     |LC R     |
      ^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^
  4  |BR S|WH R     |LA R     |LC S|GR S|   |GR S|LC S|LA R     |WH R     |BR S|
  5  |LC R     |CY R     |LG R     |YE S|   |BR S|WH S|DG S|BL S|LG S|MA R     |
  6  |LR S|BR R     |LG S|MA R     |DG S|   |LG S|CY S|LR S|MA S|YE S|LA S|BK S|
  7  |GR R     |BR S|BL R     |DG R     |   |MA R     |LM R     |BR R     |LM S|
+ start row 3: the shapes "25152704" fill 6 cells, not 7
)",
     1, ""},
    {"the same shapes in other filler bytes",
     [] { ChangeRow("b/KBEND.DAT", 1, 1, [](std::string& record) { record.replace(11, 4, "xxxx"); }); }, {"a", "b"},
     R"(--- a (6 levels)
+++ b (6 levels)

Level 1 changed
     start                                  finish
- 1  |DG S|BL R     |BR S|WH R     |RE S|   |BR S|WH S|LC R     |RE R     |LG S|
+ 1  |DG S|BL R     |BR S|WH R     |RE S|   |BR S|WH S|LC R     |RE R     |LG S|
  2  |LR R     |GR S|LC R     |CY R     |   |LG S|CY S|LR S|MA S|YE S|LB R     |
  3  |YE S|MA S|YE R     |CY S|LM R     |   |YE S|LA S|BK S|LB S|GR S|LC S|RE S|
  4  |BL S|LG R     |GR R     |LB R     |   |LB R     |GR R     |LG R     |BL S|
  5  |RE S|LC S|GR S|LB S|BK S|LA S|YE S|   |LM R     |CY S|YE R     |MA S|YE S|
  6  |LB R     |YE S|MA S|LR S|CY S|LG S|   |CY R     |LC R     |GR S|LR R     |
  7  |LG S|RE R     |LC R     |WH S|BR S|   |RE S|WH R     |BR S|BL R     |DG S|
  finish row 1: the same shapes in other bytes (raw 0a3036313533313234313020202020, then raw 0a3036313533313234313078787878)
)",
     1, ""},
    {"bytes after the last level",
     [] { ASSERT_TRUE(setdir::WriteBytes("b/KBEND.DAT", setdir::ReadBytes("b/KBEND.DAT") + "abc")); }, {"a", "b"},
     "--- a (6 levels)\n+++ b (6 levels)\n\nafter the last level of the finish layout: 0 bytes, then 3 other bytes\n", 1, ""},
    {"export text against a folder: a swap",
     [] {
         // The swap is made in b, while a is exported unchanged. The first header line then
         // carries the name of the text file in place of a folder.
         Kbm({"swap", "2", "5", "b"});
         ASSERT_TRUE(setdir::WriteBytes("a.txt", Kbm({"export", "a"}).out));
     },
     {"a.txt", "b"}, "--- a.txt (6 levels)\n+++ b (6 levels)\nlevel 2 is now level 5\nlevel 5 is now level 2\n", 1, ""},
    {"export text against its own folder",
     [] { ASSERT_TRUE(setdir::WriteBytes("a.txt", Kbm({"export", "a"}).out)); }, {"a.txt", "a"}, "", 0, ""},
    {"--start and --finish name the layout files of both folders",
     [] {
         // The options hold for both sides, so both folders get the other names.
         for (const char* side : {"a", "b"}) {
             const std::string s(side);
             ASSERT_EQ(rename((s + "/KBSTART.DAT").c_str(), (s + "/S.DAT").c_str()), 0);
             ASSERT_EQ(rename((s + "/KBEND.DAT").c_str(), (s + "/E.DAT").c_str()), 0);
         }
         // b no longer has files under the usual names, so the swap needs the same two options as
         // the diff.
         Kbm({"swap", "--start", "S.DAT", "--finish", "E.DAT", "1", "2", "b"});
     },
     {"--start", "S.DAT", "--finish=E.DAT", "a", "b"},
     "--- a (6 levels)\n+++ b (6 levels)\nlevel 1 is now level 2\nlevel 2 is now level 1\n", 1, ""},
    {"a side that is not there", [] {}, {"a", "nothing"}, "", 2, "kbm diff: nothing: No such file or directory\n"},
    {"a layout file missing", [] { ASSERT_EQ(unlink("b/KBEND.DAT"), 0); }, {"a", "b"}, "", 2,
     "kbm diff: b: KBEND.DAT: no such file in the folder (--finish names another)\n"},
    {"a text that is no export", [] { ASSERT_TRUE(setdir::WriteBytes("h.txt", "hello\n")); }, {"h.txt", "a"}, "", 2,
     "h.txt:1: not a kbm export: the first line must be \"kbm layouts 1\"\n"
     "kbm diff: h.txt: not the text of a level set, as kbm export writes it\n"},
    {"an unfinished change in a folder",
     [] { ASSERT_TRUE(setdir::WriteBytes("b/KBMJOURN.JNL", "x")); }, {"a", "b"}, "", 2,
     "kbm diff: b: a change of the set did not finish (KBMJOURN.JNL); any kbm command that changes the set (or kbm "
     "itself) puts it back first\n"},
};

TEST_F(DiffDemo, TableOfPairs) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        // Each case changes files, so each needs its own pair; cases can be added or reordered
        // freely.
        ASSERT_TRUE(FreshPair());
        c.change();
        // Taken after the change, so that the comparison below shows what diff did and not what
        // the case did.
        const setdir::Snapshot before = setdir::TakeSnapshot("b");
        std::vector<std::string> args = {"diff"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const batchrun::Result r = Kbm(args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(setdir::TakeSnapshot("b"), before) << "diff changed a file";
        // These lie beside the two folders, where FreshPair does not clean up. In cases that wrote
        // neither, unlink simply fails.
        for (const char* path : {"a.txt", "h.txt"}) unlink(path);
    }
}

// A swap, two rows changed (one no longer decodes) and a level added, to a side whose name needs
// escaping: JSON as documented, the text's header escaped for a terminal.
TEST_F(DiffDemo, JsonOfMovedChangedAndAddedLevels) {
    ASSERT_TRUE(FreshPair());
    // Levels 2 and 5 are not touched after the swap, which is why they can still be matched byte
    // for byte and told as moves.
    ASSERT_EQ(Kbm({"swap", "2", "5", "b"}).status, 0);
    // The second pair goes from 34 to 24, a rectangle of another colour over cells 3 and 4, so
    // both are listed.
    PutRow("b/KBSTART.DAT", 3, 2, std::string("\x08" "27242610      ", 15));
    // Its shapes fill 6 cells, so b's row cannot be written as colours. It comes as raw hex,
    // beginning with the length byte 08, and all seven cells count as changed.
    PutRow("b/KBEND.DAT", 3, 7, std::string("\x08" "25152704      ", 15));
    // Adds a copy of b's level 1. The real level 1 keeps its match in a, so level 7 is told as
    // added.
    Layouts([](const std::string& s) { return s + s.substr(0, 105); });
    // A quote and a control byte. JSON has to escape both; the text form leaves the quote and
    // shows the control byte as \x01.
    const std::string odd = "b\"\x01";
    // Comes last, since the edits above go to the folder under the name b.
    ASSERT_EQ(rename("b", odd.c_str()), 0);

    const batchrun::Result r = Kbm({"diff", "--json", "a", odd});
    EXPECT_EQ(r.out, R"({
  "a": {"name": "a", "levels": 6},
  "b": {"name": "b\"\u0001", "levels": 7},
  "equal": false,
  "moved": [
    {"from": 2, "to": 5},
    {"from": 5, "to": 2}
  ],
  "changed": [
    {"level": 3, "rows": [
        {"layout": "start", "row": 2, "a": "LAYEBRLG RRRS", "b": "LAREBRLG RRRS", "cells": [3, 4]},
        {"layout": "finish", "row": 7, "a": "YELACYLCGR SSRRS", "b": "raw 083235313532373034202020202020", "cells": [1, 2, 3, 4, 5, 6, 7]}
    ]}
  ],
  "removed": [],
  "added": [7],
  "after": []
}
)");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    const batchrun::Result text = Kbm({"diff", "a", odd});
    // Compares the two header lines alone, by cutting at the first move.
    EXPECT_EQ(text.out.substr(0, text.out.find("level 2")), "--- a (6 levels)\n+++ b\"\\x01 (7 levels)\n");
    EXPECT_EQ(text.status, 1);

    const batchrun::Result same = Kbm({"diff", "--json", "a", "a"});
    EXPECT_EQ(same.out, "{\n  \"a\": {\"name\": \"a\", \"levels\": 6},\n  \"b\": {\"name\": \"a\", \"levels\": 6},\n"
                        "  \"equal\": true,\n  \"moved\": [],\n  \"changed\": [],\n  \"removed\": [],\n  \"added\": [],\n"
                        "  \"after\": []\n}\n");
    EXPECT_EQ(same.status, 0);
}

// A side from standard input, and git's /dev/null for a side that is not there.
TEST_F(DiffDemo, StandardInputAndDevNull) {
    ASSERT_TRUE(FreshPair());
    ASSERT_EQ(Kbm({"swap", "1", "6", "b"}).status, 0);
    ASSERT_TRUE(setdir::WriteBytes("a.txt", Kbm({"export", "a"}).out));
    // The shell is there for the redirection. The program's path goes in as $0, so it needs no
    // quoting inside the script.
    const batchrun::Result piped = batchrun::RunProgram("sh", {"-c", "\"$0\" diff - b < a.txt", batchrun::KbmPath()});
    EXPECT_EQ(piped.out, "--- (standard input) (6 levels)\n+++ b (6 levels)\nlevel 1 is now level 6\nlevel 6 is now level 1\n");
    EXPECT_EQ(piped.status, 1);
    // Standard input can be read through once, so it cannot serve as both sides.
    const batchrun::Result twice = Kbm({"diff", "-", "-"});
    EXPECT_EQ(twice.status, 2);
    // rfind from position 0 tests whether the message stands at the very beginning; usage text may
    // follow it.
    EXPECT_EQ(twice.err.rfind("kbm diff: only one side can be the standard input\n", 0), 0u) << twice.err;

    // The empty side counts as a set without levels: as a it makes all six levels added, as b all
    // six removed.
    const batchrun::Result none = Kbm({"diff", "--json", "/dev/null", "a"});
    EXPECT_NE(none.out.find("\"added\": [1, 2, 3, 4, 5, 6],"), std::string::npos) << none.out;
    EXPECT_EQ(none.status, 1);
    const batchrun::Result text = Kbm({"diff", "a", "/dev/null"});
    for (int level = 1; level <= 6; ++level)
        EXPECT_NE(text.out.find("\nLevel " + std::to_string(level) + " removed\n"), std::string::npos) << level;
    // Two empty sides are equal, not an error.
    EXPECT_EQ(Kbm({"diff", "/dev/null", "/dev/null"}).status, 0);
}

TEST_F(DiffDemo, WrongArgumentsAreRefused) {
    ASSERT_TRUE(FreshPair());
    // Compared once after the loop: a refused call must not have left a file behind, such as the
    // x.svg that one of them names.
    const setdir::Snapshot before = setdir::TakeSnapshot();
    // Among these, --svg with a layout file of side a would write the picture over the set being
    // compared, and --json with --svg asks for two forms at once.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"diff", "a"}, {"diff", "a", "b", "c"}, {"diff", "--svg", "a/KBSTART.DAT", "a", "b"},
          {"diff", "--json", "--svg", "x.svg", "a", "b"}, {"diff", "--colour", "a", "b"}}) {
        SCOPED_TRACE(args.back() + " " + args[1]);
        const batchrun::Result r = Kbm(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: kbm diff"), std::string::npos) << r.err;
    }
    EXPECT_EQ(setdir::TakeSnapshot(), before);
}

// Each cell of a stored row: its colour, its shape's width and which of the shape's cells it is.
struct CellShape {
    int colour, width, part;
    // All three must agree. A square of a colour differs from half a rectangle of that colour, and
    // so does a left half from a right half, although the colour in the cell is the same.
    bool operator==(const CellShape& o) const { return colour == o.colour && width == o.width && part == o.part; }
};
// Expects a row that decodes and does not check it. 27342612 has the length byte 8, so four pairs
// are read; they give two cells each of colours 7, 14 and 6, then one of colour 12, seven in all.
std::vector<CellShape> CellShapes(const std::string& stored) {
    std::vector<CellShape> cells;
    for (int i = 0; i + 1 < static_cast<uint8_t>(stored[0]); i += 2) {
        const int v = (stored[1 + i] - '0') * 10 + (stored[2 + i] - '0');
        // A value above 20 is a rectangle: two cells, with the colour 20 lower. The part tells its
        // left half, 0, from its right half, 1.
        for (int k = 0; k < (v > 20 ? 2 : 1); ++k) cells.push_back({v > 20 ? v - 20 : v, v > 20 ? 2 : 1, k});
    }
    return cells;
}

// The picture as rsvg draws it: only the levels that differ, and an outline exactly on each cell that
// changed, on both sides' boards; the shape itself still shows its colour inside the outline.
TEST_F(DiffDemo, PictureOutlinesTheChangedCells) {
    // Colours as 0xRRGGBB, indexed by a cell's colour number. Pure red, 0xFF0000, is not among
    // them, so a red pixel can only be the outline.
    constexpr uint32_t Vga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    ASSERT_TRUE(FreshPair());
    // The swap leaves levels 3 and 5 in their places, so the test can compare both sides at the
    // same level number. The swapped levels are told in the notes and get no boards.
    ASSERT_EQ(Kbm({"swap", "1", "6", "b"}).status, 0);
    PutRow("b/KBSTART.DAT", 3, 2, std::string("\x08" "27342612      ", 15));
    // Seven squares of colours 1 to 7 in place of the old row, so that every cell of it counts as
    // changed.
    PutRow("b/KBEND.DAT", 5, 4, std::string("\x0e" "01020304050607", 15));
    const batchrun::Result r = Kbm({"diff", "--svg", "diff.svg", "a", "b"});
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string svg = setdir::ReadBytes("diff.svg");
    // With "-" the same picture goes to standard output, byte for byte.
    EXPECT_EQ(Kbm({"diff", "--svg", "-", "a", "b"}).out, svg);
    EXPECT_NE(svg.find(">level 1 is now level 6</text>"), std::string::npos);
    std::size_t groups = 0;
    // Stepping on by one after each match keeps the search from finding the same group again.
    for (std::size_t at = 0; (at = svg.find("<g id=\"", at)) != std::string::npos; ++at) ++groups;
    EXPECT_EQ(groups, 4u) << "legend, notes and the two changed levels only";
    const batchrun::Result render = batchrun::RunProgram("rsvg-convert", {"diff.svg", "-o", "diff.png"});
    ASSERT_EQ(render.status, 0) << "rsvg-convert (librsvg2-bin, which make deps installs): " << render.err;
    pngimage::Image image;
    ASSERT_TRUE(pngimage::DecodePng(setdir::ReadBytes("diff.png"), image));

    // Indexed by side, then by layout: [1][0] is b's start.
    const std::string layouts[2][2] = {{setdir::ReadBytes("a/KBSTART.DAT"), setdir::ReadBytes("a/KBEND.DAT")},
                                       {setdir::ReadBytes("b/KBSTART.DAT"), setdir::ReadBytes("b/KBEND.DAT")}};
    int outlined = 0, plain = 0;
    for (int level : {3, 5}) {
        std::size_t at = svg.find("<g id=\"changed-" + std::to_string(level) + "\">");
        ASSERT_NE(at, std::string::npos) << level;
        // The group's boards: A's start and finish, then B's.
        for (int board = 0; board < 4; ++board) {
            // Finds the next board by its background, whose 120 units are seven cells of 16 and a
            // margin of 4 on either side. Searching from at + 1 takes the boards one after
            // another.
            at = svg.find("width=\"120\" height=\"120\" fill=\"#808080\"", at + 1);
            int x = 0, y = 0;
            // The match lies inside the tag, so the search goes back to where the tag opens to
            // read the position. The numbers serve as pixel positions below, so the picture has to
            // be drawn at one pixel to the unit.
            ASSERT_EQ(std::sscanf(svg.c_str() + svg.rfind("<rect", at), "<rect x=\"%d\" y=\"%d\"", &x, &y), 2);
            // Boards 0 to 3 are a's start, a's finish, b's start and b's finish.
            const int side = board / 2, layout = board % 2;
            for (int row = 1; row <= 7; ++row) {
                SCOPED_TRACE("level " + std::to_string(level) + " board " + std::to_string(board) + " row " + std::to_string(row));
                const std::size_t record = ((level - 1) * 7 + row - 1) * 15;
                const std::vector<CellShape> mine = CellShapes(layouts[side][layout].substr(record, 15));
                const std::vector<CellShape> other = CellShapes(layouts[1 - side][layout].substr(record, 15));
                // CellShapes does not check its row, so a wrong count is caught here before the
                // cells are indexed.
                ASSERT_EQ(mine.size(), 7u);
                for (int c = 0; c < 7; ++c) {
                    const bool changed = !(mine[c] == other[c]);
                    // The left edge of the cell and the middle of its height. Cell 7 of row 2 is
                    // probed at x + 100, y + 28.
                    const int cellX = x + 4 + c * 16, middle = y + 4 + (row - 1) * 16 + 8;
                    // Checked both ways: an outline missing from a changed cell fails, and so does
                    // one on an unchanged cell.
                    EXPECT_EQ(image.At(cellX, middle) == 0xFF0000, changed) << "cell " << c + 1;
                    EXPECT_EQ(image.At(cellX + 8, middle), Vga[mine[c].colour]) << "cell " << c + 1;
                    ++(changed ? outlined : plain);
                }
            }
        }
    }
    // Guards the loop above: if it compared the wrong rows, its expectations could agree with each
    // other and still miss the changes made here. The sum is 16.
    EXPECT_EQ(outlined, 2 * (1 + 7)) << "one cell of level 3 and the whole new row of level 5, on both sides";
    EXPECT_GT(plain, 0);
}

// A set kept in git as its export text: git difftool and a diff driver both run kbm diff, as the
// README sets them, and show a swap as two moves.
TEST_F(DiffDemo, GitShowsASwapThroughKbmDiff) {
    // Without git the test is skipped on a developer's machine but fails where CI is set, so that
    // it cannot drop out there unnoticed.
    if (batchrun::RunProgram("git", {"--version"}).status != 0) {
        if (std::getenv("CI") != nullptr) FAIL() << "git is missing (make deps installs it)";
        GTEST_SKIP() << "git is not installed";
    }
    ASSERT_TRUE(FreshPair());
    // Nobody's own git settings.
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    // Set in the test's own environment, which the started programs inherit; both variables are
    // removed again at the end.
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    const std::string repo = dir_.Path() + "/repo";
    auto git = [&](std::vector<std::string> args) {
        // With the settings shut out, git has no name or address to commit with, so each call
        // brings them along.
        args.insert(args.begin(), {"-C", repo, "-c", "user.name=t", "-c", "user.email=t@t"});
        return batchrun::RunProgram("git", args);
    };
    // Called without the helper, since -C needs a folder that already exists.
    ASSERT_EQ(batchrun::RunProgram("git", {"init", "-q", repo}).status, 0);
    ASSERT_TRUE(setdir::WriteBytes("repo/set.txt", Kbm({"export", "a"}).out));
    ASSERT_EQ(git({"add", "set.txt"}).status, 0);
    ASSERT_EQ(git({"commit", "-q", "-m", "the set"}).status, 0);
    // Made after the commit, so the committed text holds the old order and the working file the
    // new one.
    ASSERT_EQ(Kbm({"swap", "2", "5", "a"}).status, 0);
    ASSERT_TRUE(setdir::WriteBytes("repo/set.txt", Kbm({"export", "a"}).out));
    // Quoted, because git hands both commands below to a shell, where a space in the path would
    // split it.
    const std::string kbm = "'" + batchrun::KbmPath() + "'";

    const batchrun::Result tool =
        git({"-c", "difftool.kbm.cmd=" + kbm + " diff \"$LOCAL\" \"$REMOTE\"", "difftool", "-y", "-t", "kbm", "set.txt"});
    EXPECT_EQ(tool.status, 0) << tool.err;
    // Begins in the middle of the first header line: the old side is a temporary file of git's,
    // whose name cannot be known.
    const std::string moves = "(6 levels)\n+++ set.txt (6 levels)\nlevel 2 is now level 5\nlevel 5 is now level 2\n";
    EXPECT_NE(tool.out.find(moves), std::string::npos) << tool.out << tool.err;

    // Ties set.txt to the driver named kbm; plain git diff then uses the command given below.
    ASSERT_TRUE(setdir::WriteBytes("repo/.gitattributes", "set.txt diff=kbm\n"));
    // Git calls a driver with seven arguments, of which the second is the old file and the fifth
    // the new one; the function f is there to pick them. Git takes any status but 0 as a failed
    // driver, so the test at the end turns "they differ", 1, into success and lets 2 through as a
    // failure.
    const batchrun::Result driver =
        git({"-c", "diff.kbm.command=f() { " + kbm + " diff \"$2\" \"$5\"; [ $? -le 1 ]; }; f", "diff", "set.txt"});
    EXPECT_EQ(driver.status, 0) << driver.err;
    EXPECT_NE(driver.out.find("level 2 is now level 5\nlevel 5 is now level 2\n"), std::string::npos) << driver.out << driver.err;
    unsetenv("GIT_CONFIG_NOSYSTEM");
    unsetenv("GIT_CONFIG_GLOBAL");
}

// A side under a change in the act: its own folder's lock is the one waited for, or told with --no-wait
// as trouble.
TEST_F(DiffDemo, EachFolderIsReadUnderItsOwnLock) {
    ASSERT_TRUE(FreshPair());
    const int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(here, 0);
    // If diff locked the folder it is started in, and not those it compares, this lock would make
    // the call below fail.
    ASSERT_EQ(flock(here, LOCK_EX), 0);  // the current folder is neither side
    EXPECT_EQ(Kbm({"diff", "--no-wait", "a", "b"}).status, 0);
    close(here);
    // O_CLOEXEC keeps the lock out of the started kbm, so that close below really frees it.
    const int b = open("b", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(b, 0);
    ASSERT_EQ(flock(b, LOCK_EX), 0);  // as another kbm in the middle of a swap in b
    const batchrun::Result busy = Kbm({"diff", "--no-wait", "a", "b"});
    close(b);
    // check gives 1 for the same refusal, but for diff that number already has a meaning.
    EXPECT_EQ(busy.status, 2) << "1 would read as: they differ";
    EXPECT_EQ(busy.out, "");
    EXPECT_EQ(busy.err, "kbm diff: a change is under way in this level set; nothing was read (without --no-wait, "
                        "kbm waits for it)\n");
}

#ifdef KBM_HAVE_VTERM
// In a terminal the boards are show's coloured ones; the marks and the carets stay text.
TEST_F(DiffDemo, ColoursInATerminalAreShowsColours) {
    std::string text = Kbm({"export"}).out;
    const std::size_t row = text.find("LAYEBRLG RRRS");  // level 3, start row 2
    ASSERT_NE(row, std::string::npos);
    // The same change as in Level3Changed, made in the export text: thirteen characters for
    // thirteen, with LG turned into LR.
    text.replace(row, 13, "LAYEBRLR RRRS");
    ASSERT_TRUE(setdir::WriteBytes("b.txt", text));
    const std::string plain = Kbm({"diff", "--plain", ".", "b.txt"}).out;
    e2e::Options options;
    // A line with both boards is 80 columns wide. In 100 it does not wrap, so line numbers on the
    // screen and in the plain text agree.
    options.cols = 100;
    options.args = {"diff", ".", "b.txt"};
    // The session gets its own copies: the two layout files for the side "." and the text for the
    // other.
    for (const char* name : {"KBSTART.DAT", "KBEND.DAT", "b.txt"}) options.files.push_back({name, setdir::ReadBytes(name)});
    e2e::Session session(options);
    ASSERT_TRUE(session.Start(KBM_BINARY)) << session.Error();
    ASSERT_TRUE(session.WaitExit(5000)) << session.Dump();
    EXPECT_EQ(session.ExitStatus(), 1);

    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = plain.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(plain.substr(at, end - at));
    // Two headers, a blank line, the title, the board headings, eight row lines and the carets.
    // The probes below rely on these positions.
    ASSERT_EQ(lines.size(), 14u) << plain;
    struct Probe {
        int line;          // from 1, in the plain text
        int cell;          // 1-7 of the start board
        // One hex digit for each column: a is colour 10, c is colour 12.
        const char* bg;    // its four columns' PC colour
    } const probes[] = {
        {6, 1, "2222"},  // "  1": row 1 of both, GR
        {7, 7, "aaaa"},  // "- 2": A's LG
        {8, 7, "cccc"},  // "+ 2": B's LR
        {8, 1, "7777"},  // the LA rectangle before it, unchanged
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(lines[p.line - 1]);
        // Five columns hold the mark and the row number and the sixth a bar, so cell 1 begins at
        // column 7, and each further cell 5 columns on. Cell 7 is at 37 to 40.
        EXPECT_EQ(session.BgText(p.line, 7 + 5 * (p.cell - 1), 4), p.bg);
        EXPECT_EQ(session.Text(p.line, 1, 5), lines[p.line - 1].substr(0, 5));
    }
    for (int line : {1, 2, 4, 5, 9}) EXPECT_EQ(session.Text(line, 1, static_cast<int>(lines[line - 1].size())), lines[line - 1]);
}
#endif

// The README's examples are this program's output: levels 1 and 2 swapped, the last cell of level
// 3's second start row made light red.
TEST_F(DiffDemo, TheReadmeExamplesAreWhatKbmPrints) {
    // The folders are called old and new because the names appear in the output, and the README
    // shows these.
    for (const char* side : {"old", "new"}) {
        ASSERT_EQ(mkdir(side, 0755), 0);
        ASSERT_EQ(batchrun::RunProgram(KBM_DEMO_GENERATOR, {side}).status, 0);
    }
    ASSERT_EQ(Kbm({"swap", "1", "2", "new"}).status, 0);
    PutRow("new/KBSTART.DAT", 3, 2, std::string("\x08" "27342612      ", 15));
    const std::string readme = setdir::ReadBytes(KBM_README);
    // The closing part includes the echoed status 1, so the README's claim about the exit status
    // is found here and proved by the check on r.status.
    const std::string command = "```\n$ kbm diff old new\n", end = "$ echo $?\n1\n```\n";
    const std::size_t text = readme.find(command);
    ASSERT_NE(text, std::string::npos);
    const std::size_t textEnd = readme.find(end, text);
    ASSERT_NE(textEnd, std::string::npos);
    const batchrun::Result r = Kbm({"diff", "old", "new"});
    // Takes exactly what stands between the typed command and the next prompt, so every space and
    // newline in the README counts.
    EXPECT_EQ(readme.substr(text + command.size(), textEnd - text - command.size()), r.out);
    EXPECT_EQ(r.status, 1);

    const std::size_t json = readme.find("```\n{\n  \"a\": {\"name\": \"old\"");
    ASSERT_NE(json, std::string::npos);
    const std::size_t jsonEnd = readme.find("\n}\n```", json);
    ASSERT_NE(jsonEnd, std::string::npos);
    // Skips the four characters of the opening fence line, and takes in the last brace with its
    // newline, three characters from jsonEnd.
    EXPECT_EQ(readme.substr(json + 4, jsonEnd + 3 - json - 4), Kbm({"diff", "--json", "old", "new"}).out);
}

}  // namespace
