/*
 * Feeds scripted keys to the file-name and level prompts, then checks the accepted value, the text
 * on the screen and the number of error cues. Keys go into the script before the prompt is called,
 * and command, offered name and position are passed in shared variables of shell and levels. A
 * prompt that accepts its input returns through Run; one that still waits when the keys run out
 * leaves by fake::ScriptExhausted, with the screen as the player would see it. Tones add up until
 * they are cleared, so a cue count may cover several calls.
 */
#include <sys/stat.h>

#include "levels/prompts.h"
#include "levels_test_support.h"
#include "screen/field_editor.h"
#include "screen/screen_state.h"

namespace {

using fake::CtrlEnter;
using fake::Enter;
using fake::Esc;

const fake::Step ClearKey = fake::Key(24);  // Ctrl+X empties the field

// Both helpers offer KB as the name. Only AskName sets the prompt's position; AskNameUntilItWaits
// takes it as it stands, and its callers read the field at column 11, row 8. The exception leaves
// the prompt midway, so a test that goes on has to set FileName and call again.
class PromptsTest : public LevelsTest {
protected:
    void AskName(char command) {
        shell::CurrentCommand = command;
        levels::PromptColumn = 11;
        levels::PromptRow = 8;
        levels::FileName = "KB";
        Run(levels::AskFileName);
    }
    // Runs the prompt until the script runs out, to look at the screen while it waits.
    void AskNameUntilItWaits(char command) {
        shell::CurrentCommand = command;
        levels::FileName = "KB";
        EXPECT_THROW(levels::AskFileName(), fake::ScriptExhausted);
    }
};

TEST_F(PromptsTest, CreateAcceptsTheOfferedNameWhetherOrNotItExists) {
    for (bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "KB exists" : "no KB");
        if (exists) PutFile("KB", "");
        // Without this, cues of the first pass would count in the second.
        fake::Tones.clear();
        fake::Push({Enter});
        AskName('C');
        EXPECT_EQ(levels::FileName, "KB");
        // The field is twelve cells wide: KB and ten blanks once the name is accepted.
        EXPECT_EQ(MainText(11, 8, 12), "KB          ");
        EXPECT_EQ(CueCount(ErrorCueTones), 0);
        // The field settings outlast the prompt, so they can be checked after it has returned.
        EXPECT_EQ(screen::CustomFieldChars, levels::FileNameChars);
        EXPECT_EQ(screen::StoreKeys, (screen::CharSet{27}));
    }
}

TEST_F(PromptsTest, ModifyRefusesAMissingNameUntilAFoundOneIsGiven) {
    // A file is there, but not KB, so the offered name is the one refused.
    PutFile("LEVELS.DAT", "");
    fake::Push({Enter});
    AskNameUntilItWaits('M');
    EXPECT_EQ(MainText(11, 8, 12), "Wrong Name ?");
    EXPECT_EQ(CueCount(ErrorCueTones), 1);

    fake::Push({Enter});  // "Wrong Name ?" as it stands is refused the same way
    levels::FileName = "Wrong Name ?";
    EXPECT_THROW(levels::AskFileName(), fake::ScriptExhausted);
    EXPECT_EQ(MainText(11, 8, 12), "Wrong Name ?");
    // One cue from each of the two calls, as the tones were not cleared between them.
    EXPECT_EQ(CueCount(ErrorCueTones), 2);

    fake::Tones.clear();
    fake::Push({ClearKey});
    fake::Type("levels.dat");
    fake::Push({Esc});
    shell::CurrentCommand = 'M';
    levels::FileName = "Wrong Name ?";
    // AskName would put KB back as the offered name, so the prompt is run directly.
    Run(levels::AskFileName);
    EXPECT_EQ(levels::FileName, "levels.dat");  // as typed; the entry found is opened later
    EXPECT_EQ(CueCount(ErrorCueTones), 0);
}

TEST_F(PromptsTest, ADirectoryIsNoLayoutFileForAnyCommand) {
    // Stored in capitals and typed in small letters below: the directory has to be found
    // regardless of case to be refused. Create is the telling command here, since it accepts a
    // name that does not exist.
    mkdir("LEVELS", 0755);
    for (char command : {'C', 'M'}) {
        SCOPED_TRACE(command);
        fake::Tones.clear();
        fake::Push({ClearKey});
        fake::Type("levels");
        fake::Push({Enter});
        AskNameUntilItWaits(command);
        EXPECT_EQ(MainText(11, 8, 12), "Wrong Name ?");
        EXPECT_EQ(CueCount(ErrorCueTones), 1);
        fake::Push({Enter});  // and Create does not take "Wrong Name ?" for a new name
        levels::FileName = "Wrong Name ?";
        EXPECT_THROW(levels::AskFileName(), fake::ScriptExhausted);
        EXPECT_EQ(CueCount(ErrorCueTones), 2);
    }
    EXPECT_FALSE(Exists("Wrong Name ?"));
}

TEST_F(PromptsTest, CreateRefusesAnEmptyNameAndAsksAgain) {
    fake::Push({ClearKey, Enter});
    AskNameUntilItWaits('C');
    EXPECT_EQ(MainText(11, 8, 12), "____________");  // asked again, empty
    EXPECT_EQ(CueCount(ErrorCueTones), 1);
    fake::Type("NEW");
    fake::Push({Enter});
    // Starts the second call from the empty field in which the first one was left waiting.
    levels::FileName.Clear();
    Run(levels::AskFileName);
    EXPECT_EQ(levels::FileName, "NEW");
}

TEST_F(PromptsTest, EnterWithCtrlHeldKeepsTheOfferedName) {
    fake::Type("ZZZ");
    fake::Push({CtrlEnter});
    AskName('C');
    // The typed ZZZ is dropped, although plain Enter would have taken the edited text.
    EXPECT_EQ(levels::FileName, "KB");
}

TEST_F(PromptsTest, TheFoundNameMatchesRegardlessOfCase) {
    PutFile("KBSTART.DAT", "");
    fake::Push({ClearKey});
    fake::Type("kbstart.dat");
    fake::Push({Enter});
    AskName('S');
    // The match ignores case but does not rewrite the name: FileName keeps the typed letters.
    EXPECT_EQ(levels::FileName, "kbstart.dat");
    EXPECT_EQ(CueCount(ErrorCueTones), 0);
}

// Typing replaces the character under the cursor, so 4 typed over the offered 99 gives 49. A
// second digit fills the two-cell field and ends the entry without Enter. In the row for 0 and 00,
// 0 with Enter gives the first cue, 00 gives the second as soon as it is full, and the last Enter
// accepts the 99 offered again.
TEST_F(PromptsTest, TheLevelPromptOffers99AndRefusesEmptyAndZero) {
    struct Case {
        const char* name;
        std::vector<fake::Step> keys;
        const char* text;
        int value, cues;
    } const Cases[] = {
        // name                 keys                                         text  value cues
        {"Enter at once",       {Enter},                                     "99", 99,   0},
        {"Esc like Enter",      {fake::Key('4'), Esc},                       "49", 49,   0},
        {"one digit",           {ClearKey, fake::Key('7'), Enter},           "7",  7,    0},
        {"07 fills the field",  {ClearKey, fake::Key('0'), fake::Key('7')},  "07", 7,    0},
        {"empty, then 99",      {ClearKey, Enter, Enter},                    "99", 99,   1},
        {"0 and 00 refused",    {ClearKey, fake::Key('0'), Enter, ClearKey, fake::Key('0'), fake::Key('0'), Enter},
                                                                             "99", 99,   2},
        {"Ctrl+Enter keeps 99", {ClearKey, fake::Key('5'), CtrlEnter},      "99", 99,   0},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        fake::Tones.clear();
        fake::Push(c.keys);
        levels::PromptColumn = 17;
        levels::PromptRow = 11;
        Run(levels::AskLevel);
        EXPECT_EQ(levels::LevelText, c.text);
        EXPECT_EQ(levels::LevelNumber(), c.value);
        EXPECT_EQ(CueCount(ErrorCueTones), c.cues);
        // Pads the expected text to the field's two cells: "7" becomes "7 ", while "99 " is cut
        // back to "99".
        EXPECT_EQ(MainText(17, 11, 2), (std::string(c.text) + " ").substr(0, 2));
        EXPECT_EQ(screen::CustomFieldChars, levels::LevelChars);
    }
}

TEST_F(PromptsTest, EveryLevelAttemptStartsFrom99) {
    fake::Push({ClearKey, fake::Key('0'), Enter});
    levels::PromptColumn = 17;
    levels::PromptRow = 11;
    EXPECT_THROW(levels::AskLevel(), fake::ScriptExhausted);
    // The refused 0 is gone from the field and the default stands there again.
    EXPECT_EQ(MainText(17, 11, 2), "99");
    EXPECT_EQ(CueCount(ErrorCueTones), 1);
}

TEST_F(PromptsTest, SeparatorsDigitsAndBlanksCannotBeTypedIntoAName) {
    fake::Push({ClearKey});
    fake::Type("A/1 .\\b*");
    fake::Push({Enter});
    AskName('C');
    // Of the eight characters typed, the slash, the 1, the blank, the backslash and the star are
    // refused, which leaves A.b and makes five beeps.
    EXPECT_EQ(levels::FileName, "A.b");
    const fake::Tone beep = {800, 50};
    EXPECT_EQ(std::count(fake::Tones.begin(), fake::Tones.end(), beep), 5);
}

}  // namespace
