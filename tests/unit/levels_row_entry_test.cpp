/*
 * Tests levels::EnterRow, which turns a typed colour entry into the stored digits of a row. It
 * splits the entry into two-letter codes and asks for the row again when a pair is no code, then
 * opens a window for one shape letter per code, checks that the shapes fill seven cells, and waits
 * for a key before it returns. The tests set the entry in the shared levels and screen state,
 * script the keys that follow, and read the result from EncodedRow, the screen and the cues. Where
 * EnterRow is still waiting, the script running out stops it.
 */
#include "levels/levels_state.h"
#include "levels/row_entry.h"
#include "levels_test_support.h"
#include "screen/field_editor.h"
#include "screen/screen_state.h"
#include "support/golden_screens.h"

namespace {

using fake::Enter;
using fake::Key;

// The shape window, screen columns 20 to 60, rows 5 to 15.
const Rows ShapeWindow = picture::Lines(golden::ShapeWindow);

// Enter stands in for the colour prompt that comes before EnterRow, leaving the state that prompt
// would leave. In the tests of this class the method hides the key of the same name, which is why
// they write fake::Enter.
class RowEntryTest : public LevelsTest {
protected:
    // Row `row` of a command, its colour entry typed as `entry`, the field settings of the colour field.
    void Enter(char command, int row, const char* entry) {
        shell::CurrentCommand = command;
        levels::RowNumber = static_cast<uint8_t>(row);
        levels::RowEntry = entry;
        screen::CustomFieldChars = levels::ColourChars;
        screen::StoreKeys = {27};
    }
    // Runs EnterRow until the script runs out, to look at the screen where it waits.
    void EnterRowUntilItWaits() { EXPECT_THROW(levels::EnterRow(), fake::ScriptExhausted); }
};

// Each code becomes two digits: the colour's number, with 20 added for a rectangle. Blue is 01, so
// a blue rectangle is stored as 21 and a black square as 00. A square fills one cell and a
// rectangle two, so srrr makes 1 + 2 + 2 + 2 = 7 cells.
TEST_F(RowEntryTest, ColoursAndShapesBecomeTheStoredRow) {
    struct Case {
        const char* name;
        const char* entry;
        const char* shapes;
        const char* row;
    } const Cases[] = {
        // name                          entry             shapes     row
        {"black square, three rects",    "bkblgrcy",       "srrr",    "00212223"},
        {"capitals and mixed case",      "BkBlGrCy",       "sRrR",    "00212223"},
        {"seven codes, seven squares",   "REMABRLADGLBLG", "SSSSSSS", "04050607080910"},
        {"white and yellow rectangles",  "YEWHLCLRLM",     "RRSSS",   "3435111213"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        fake::Tones.clear();
        Enter('C', 1, c.entry);
        fake::Type(c.shapes);
        // Enter ends the shape field; the blank answers the request to press a key.
        fake::Push({fake::Enter, Key(' ')});
        // Taken before the window opens, to prove afterwards that closing it brings back what it
        // covered.
        const Rows under = ScreenRows(20, 5, 60, 15);
        Run(levels::EnterRow);
        EXPECT_EQ(levels::EncodedRow, c.row);
        EXPECT_EQ(CueCount(SuccessCueTones), 1);
        EXPECT_EQ(CueCount(ErrorCueTones), 0);
        EXPECT_EQ(screen::SaveStack->link, nullptr) << "the shape window is closed";
        EXPECT_EQ(ScreenRows(20, 5, 60, 15), under) << "the main screen is back";
        // The shape field's settings stay in force after the return, so Enter has to set the
        // colour field's again for each case.
        EXPECT_EQ(screen::CustomFieldChars, levels::ShapeChars);
    }
}

TEST_F(RowEntryTest, TheShapeWindowOpensAsPictured) {
    Enter('C', 1, "bkblgrcy");
    EnterRowUntilItWaits();
    EXPECT_ROWS(ShapeWindow, ScreenRows(20, 5, 60, 15));
}

TEST_F(RowEntryTest, TheShapeWindowAsksAndConfirms) {
    Enter('C', 1, "bkblgrcy");
    fake::Type("srrr");
    fake::Push({fake::Enter});
    EnterRowUntilItWaits();
    // The empty window serves as the base, and only the shape field and the message line differ
    // from it.
    Rows expected = ShapeWindow;
    expected[5] = "│                srrr                   │";
    expected[9] = "│        Press any key to continue.     │";
    EXPECT_EQ(ScreenRows(20, 5, 60, 15), expected);
    // MainText and MainAttr count one less in both directions than ScreenRows: the frame's corner
    // is at (19, 4) here and at column 20, row 5 there.
    EXPECT_EQ(MainAttr(19, 4), 0x0C) << "frame";
    EXPECT_EQ(MainAttr(23, 5), 0x0A) << "instructions";
    EXPECT_EQ(MainAttr(28, 7), 0x0B) << "the black rule";
    EXPECT_EQ(MainAttr(36, 9), 0x1E) << "the shape field";
    EXPECT_EQ(MainAttr(28, 13), 0x89) << "blinking light blue";
    EXPECT_EQ(CueCount(SuccessCueTones), 0) << "the cue follows the key";
}

TEST_F(RowEntryTest, ABlackRectangleIsRefusedAndTheNextAttemptStartsAfresh) {
    Enter('C', 1, "bkblgrcy");
    // RSRR also fills seven cells, so only the black rectangle can be the reason for the refusal.
    fake::Type("RSRR");
    fake::Push({fake::Enter});
    EnterRowUntilItWaits();
    EXPECT_EQ(ScreenRows(20, 14, 60, 14)[0], "│        Black MUST be a square.        │");
    EXPECT_EQ(MainText(36, 9, 7), "_______") << "the field starts empty again";
    EXPECT_EQ(CueCount(ErrorCueTones), 1);

    // The first call was cut off while waiting, so the whole exchange is played again, this time
    // with an answer to the second attempt.
    Enter('C', 1, "bkblgrcy");
    fake::Type("RSRR");
    fake::Push({fake::Enter});
    fake::Type("SRRR");
    fake::Push({fake::Enter, Key('x')});
    Run(levels::EnterRow);
    EXPECT_EQ(levels::EncodedRow, "00212223");
}

// Both the sum and the number of letters must fit. SSSSSSS fills seven cells but has seven letters
// for four codes; RRR has too few letters, and RRRR makes eight cells.
TEST_F(RowEntryTest, ShapesThatDoNotFillSevenCellsOneEachAreRefused) {
    struct Case {
        const char* name;
        const char* entry;
        const char* shapes;
    } const Cases[] = {
        // name                     entry         shapes
        {"four cells",              "bkblgrcy",   "SSSS"},
        {"more letters than codes", "bkblgrcy",   "SSSSSSS"},
        {"fewer letters",           "blgrcyre",   "RRR"},
        {"eight cells",             "blgrcyre",   "RRRR"},
        {"none",                    "blgrcyre",   ""},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        fake::Tones.clear();
        Enter('C', 2, c.entry);
        fake::Type(c.shapes);
        // An Enter after seven letters would go to the next, empty attempt and cause a second
        // error cue.
        if (std::string(c.shapes).size() < 7) fake::Push({fake::Enter});  // seven letters fill the field
        fake::Type("SRRR");
        fake::Push({fake::Enter, Key(' ')});
        Run(levels::EnterRow);
        EXPECT_EQ(CueCount(ErrorCueTones), 1);
        // Four codes at two digits each, from the accepted SRRR.
        EXPECT_EQ(levels::EncodedRow.Length(), 8u);
    }
    // The message stands at (9, 9) of the window; a shorter one leaves the longer one's end.
    Enter('C', 2, "bkblgrcy");
    fake::Type("RSRR");
    fake::Push({fake::Enter});
    fake::Type("SSSS");
    fake::Push({fake::Enter});
    EnterRowUntilItWaits();
    // The second full stop is left over from the black message, which is one character longer.
    EXPECT_EQ(ScreenRows(20, 14, 60, 14)[0], "│        Incorrect combination..        │");
}

TEST_F(RowEntryTest, APairThatIsNoCodeBlinksLeftOfTheRowAndTheRowIsAskedAgain) {
    Enter('C', 3, "BKKBBLGR");
    EnterRowUntilItWaits();
    // The mark stands on the line of its row, at 16 plus the row number: 19 for row 3.
    EXPECT_EQ(MainText(28, 19, 2), "KB");
    EXPECT_EQ(MainAttr(28, 19), 0x8C) << "blinking light red";
    // The reopened field holds seven pairs, so six blanks follow the eight letters.
    EXPECT_EQ(MainText(31, 19, 14), "BKKBBLGR      ") << "capitals, padded with blanks";
    EXPECT_EQ(CueCount(ErrorCueTones), 1);

    // KB corrected to BL, the blanks left standing: they are no code either.
    Enter('C', 3, "BKKBBLGR");
    // Two steps right put the cursor on KB, and the two letters typed replace it.
    fake::Push({fake::Right, fake::Right, Key('B'), Key('L'), fake::Enter});
    EnterRowUntilItWaits();
    // Read back from the screen, this pair is two zero characters, not two blanks.
    EXPECT_EQ(MainText(28, 19, 2), std::string(2, '\0')) << "the fifth pair";
    // One cue from the first call, then two from this one: for KB and for the blank pair.
    EXPECT_EQ(CueCount(ErrorCueTones), 3);

    // With the blanks deleted as well, the row passes.
    Enter('C', 3, "BKKBBLGR");
    fake::Push({fake::Right, fake::Right, Key('B'), Key('L'), fake::Enter});
    fake::Push({fake::Home});
    // Eight steps from the start put the cursor just behind the last letter, so the cut takes only
    // the padding.
    for (int i = 0; i < 8; ++i) fake::Push({fake::Right});
    fake::Push({Key(5), fake::Enter});  // Ctrl+E cuts the text at the cursor
    fake::Type("SRRR");
    fake::Push({fake::Enter, Key(' ')});
    Run(levels::EnterRow);
    EXPECT_EQ(levels::EncodedRow, "00212122");
    EXPECT_EQ(levels::EntryLength, 8);
    EXPECT_EQ(MainText(28, 19, 2), "  ");
    EXPECT_EQ(MainAttr(28, 19), 0x11) << "blue on blue hides the mark";
}

TEST_F(RowEntryTest, AReopenedRowOfSevenCharactersOrFewerIsAskedAgainAtOnce) {
    Enter('C', 1, "BKKBBLGR");
    fake::Push({fake::Home, Key(5), fake::Enter});  // emptied: asked again without a sound
    fake::Type("BLGRCYRE");
    fake::Push({Key(5), fake::Enter});  // the padding cut off
    fake::Type("RRRS");
    fake::Push({fake::Enter, Key(' ')});
    Run(levels::EnterRow);
    EXPECT_EQ(levels::EncodedRow, "21222304");
    // Only KB made a sound; the emptied row did not. The new row then passes, as RRRS fills 2 + 2
    // + 2 + 1 = 7 cells.
    EXPECT_EQ(CueCount(ErrorCueTones), 1);
}

TEST_F(RowEntryTest, ALoneLastLetterIsRefusedLikeABadPair) {
    for (const char* entry : {"BKBLGRCYR", "BLBLBLBLBLB", "BLBLBLBLBLBLB"}) {
        SCOPED_TRACE(entry);
        fake::Tones.clear();
        Enter('C', 1, entry);
        EnterRowUntilItWaits();
        const std::string text = entry;
        // The mark is two cells wide, so the lone letter is shown with a blank behind it.
        EXPECT_EQ(MainText(28, 17, 2), text.substr(text.size() - 1) + " ");
        EXPECT_EQ(MainAttr(28, 17), 0x8C);
        EXPECT_EQ(CueCount(ErrorCueTones), 1);
    }
    // Taking the lone letter away gives a row the shapes can match.
    Enter('C', 1, "BKBLGRCYR");
    fake::Push({fake::Home});
    for (int i = 0; i < 8; ++i) fake::Push({fake::Right});
    fake::Push({Key(5), fake::Enter});
    fake::Type("SRRR");
    fake::Push({fake::Enter, Key(' ')});
    Run(levels::EnterRow);
    EXPECT_EQ(levels::EncodedRow, "00212223");
}

// A row of n codes needs 7 - n rectangles, and black can only be a square, so at most 2n - 7 codes
// may be black. That allows one black among four codes, three among five and seven among seven.
TEST_F(RowEntryTest, TooManyBlacksToFillSevenCellsAreRefusedAtTheColours) {
    struct Case {
        const char* entry;
        bool refused;
    } const Cases[] = {
        // entry            refused
        {"BKBKBLBL",        true},   // four codes need three rectangles, two are black
        {"BKBLBLBL",        false},
        {"BKBKBKBKBL",      true},   // five codes need two rectangles
        {"BKBKBKBLBL",      false},
        {"BKBKBKBKBKBKBK",  false},  // seven black squares
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.entry);
        fake::Tones.clear();
        Enter('C', 4, c.entry);
        EnterRowUntilItWaits();
        EXPECT_EQ(CueCount(ErrorCueTones), c.refused ? 1 : 0);
        EXPECT_EQ(MainText(28, 20, 2), c.refused ? "BK" : "  ");
        EXPECT_EQ(screen::SaveStack->link != nullptr, !c.refused) << "the shape window opens only for a row that can pass";
        // The exception may leave the shape window open on the save stack. Without a reset, the
        // next case would find it there and misjudge whether its own row opened one.
        levels::ResetState();
        screen::ResetState();
        SetUp();
    }
}

TEST_F(RowEntryTest, ModifyOffersTheStoredShapesAtEveryAttempt) {
    Enter('M', 5, "REBKYEWHLB");
    // The shapes are stored by row number, so index 5 belongs to the row set above. SSRRS fills 1
    // + 1 + 2 + 2 + 1 = 7 cells.
    levels::LevelShapes[5] = "SSRRS";
    fake::Push({fake::Enter});  // the offered shapes
    EnterRowUntilItWaits();
    // An accepted field is padded with blanks; one still open for typing shows underscores, as in
    // the check further down.
    EXPECT_EQ(MainText(36, 9, 7), "SSRRS  ");
    EXPECT_EQ(CueCount(ErrorCueTones), 0);

    Enter('M', 5, "REBKYEWHLB");
    levels::LevelShapes[5] = "SSRRS";
    fake::Push({Key('R'), fake::Enter});  // RSRRS: 8 cells
    EnterRowUntilItWaits();
    // The offer comes from the stored shapes again, so the R typed over the first S is gone.
    EXPECT_EQ(MainText(36, 9, 7), "SSRRS__") << "the refused attempt is not shown again";
    EXPECT_EQ(CueCount(ErrorCueTones), 1);
}

TEST_F(RowEntryTest, AKeyTypedAheadConfirmsTheRowAndTheRestAreThrownAway) {
    Enter('C', 1, "bkblgrcy");
    fake::Type("srrr");
    fake::Push({fake::Enter, Key('a'), Key('b'), fake::Up, Key('c')});
    Run(levels::EnterRow);
    EXPECT_EQ(levels::EncodedRow, "00212223");
    // The a confirms the row. The other three steps must be used up too, or they would answer
    // whatever prompt comes next.
    EXPECT_EQ(fake::StepsLeft(), 0u);
}

}  // namespace
