#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>

#include "levels/levels_state.h"
#include "levels/create_modify.h"
#include "levels/set_change.h"
#include "platform/fake/fake_files.h"
#include "levels/row_codec.h"
#include "levels/prompts.h"
#include "levels/row_entry.h"
#include "levels_test_support.h"
#include "support/answer_field.h"

namespace {

using fake::Enter;
using fake::Key;
using fake::Step;
using Keys = std::vector<Step>;

const Step ClearKey = Key(24);

// The user's terms for a stored row, worked out here independently of the program's decoder.
struct UserRow {
    std::string codes, shapes;
};
UserRow UserTerms(const std::string& stored) {
    static const char* const Codes[16] = {"BK", "BL", "GR", "CY", "RE", "MA", "BR", "LA",
                                          "DG", "LB", "LG", "LC", "LR", "LM", "YE", "WH"};
    UserRow row;
    for (std::size_t i = 0; i + 1 < stored.size(); i += 2) {
        const bool rectangle = stored[i] >= '2';
        row.codes += Codes[(stored[i] - (rectangle ? '2' : '0')) * 10 + (stored[i + 1] - '0')];
        row.shapes += rectangle ? 'R' : 'S';
    }
    return row;
}

void Append(Keys& keys, const Keys& more) { keys.insert(keys.end(), more.begin(), more.end()); }

void AppendText(Keys& keys, const std::string& text) {
    for (char c : text) keys.push_back(Key(static_cast<uint8_t>(c)));
}

// A name typed over the offered "KB".
Keys NameKeys(const std::string& name) { return support::AnswerField(name, 12); }

// The key at "Press any key to continue.", then a pause: keys already waiting there are thrown away.
const Keys ConfirmKeys = {Key(' '), fake::Idle(1)};

// One row of Create: its codes typed into the empty field (fourteen letters end the input by
// themselves), its shapes, and the confirmation.
Keys CreateRowKeys(const std::string& stored) {
    const UserRow row = UserTerms(stored);
    Keys keys;
    AppendText(keys, row.codes);
    if (row.codes.size() < 14) keys.push_back(Enter);
    AppendText(keys, row.shapes);
    if (row.shapes.size() < 7) keys.push_back(Enter);
    Append(keys, ConfirmKeys);
    return keys;
}

Keys CreateKeys(const std::string& name, const Rows& rows) {
    Keys keys = NameKeys(name);
    for (const auto& r : rows) Append(keys, CreateRowKeys(r));
    return keys;
}

Keys LevelKeys(int level) { return support::AnswerField(std::to_string(level), 2); }

// Modify taking every row over as it is: Enter on the codes, Enter on the shapes, a key.
Keys UnchangedRowsKeys(int rows = 7) {
    Keys keys;
    for (int r = 0; r < rows; ++r) Append(keys, {Enter, Enter, Key(' '), fake::Idle(1)});
    return keys;
}

Rows LevelsOf(int first, int last) {
    Rows rows;
    for (int level = first; level <= last; ++level)
        for (const auto& r : SampleLevel(level % 10)) rows.push_back(r);
    return rows;
}

class CreateModifyTest : public LevelsTest {
protected:
    void RunCommand(char command, Keys keys) {
        shell::CurrentCommand = command;
        while (!keys.empty() && keys.back().kind == Step::Kind::Idle) keys.pop_back();
        fake::Push(keys);
        Run(command == 'C' ? levels::CreateLevel : levels::ModifyLevel);
        EXPECT_EQ(levels::LevelFile.descriptor, -1) << "the file is closed";
    }
    void RunCommandUntilItWaits(char command, const Keys& keys) {
        shell::CurrentCommand = command;
        fake::Push(keys);
        EXPECT_THROW(command == 'C' ? levels::CreateLevel() : levels::ModifyLevel(), fake::ScriptExhausted);
    }
};

TEST_F(CreateModifyTest, CreateOnANewNameMakesAFileOfOneLevel) {
    RunCommand('C', CreateKeys("NEW", SampleLevel(3)));
    EXPECT_EQ(FileBytes("NEW"), LayoutOf(SampleLevel(3)));
    EXPECT_EQ(MainText(17, 11, 2), " 1");
    EXPECT_EQ(MainAttr(18, 11), 0x0E);
    EXPECT_EQ(CueCount(SuccessCueTones), 7);
    EXPECT_EQ(CueCount(ErrorCueTones), 0);
}

// Stray records after the last full level are written over: the new level is the one the game reads.
TEST_F(CreateModifyTest, CreateWritesAfterTheLastFullLevelAndAnnouncesTheNextLevel) {
    struct Case {
        const char* name;
        int records;
        const char* shown;
    } const Cases[] = {
        // name                         records  shown
        {"three levels",                21,      " 4"},
        {"three levels and two stray",  23,      " 4"},
        {"98 levels",                   686,     "99"},
        {"99 levels: level 100",        693,     "10"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        Rows before = LevelsOf(1, c.records / 7);
        if (c.records % 7 == 2) {
            before.push_back("0102030405060");  // strays, written over by the new level
            before.push_back("01");
        }
        PutFile("KB", LayoutOf(before));
        RunCommand('C', CreateKeys("kb", SampleLevel(8)));  // any case finds the file
        EXPECT_FALSE(Exists("kb"));
        const std::string after = FileBytes("KB");
        const std::size_t levels = 15 * 7 * static_cast<std::size_t>(c.records / 7);
        EXPECT_EQ(after.size(), levels + 15 * 7);
        EXPECT_EQ(after.substr(0, levels), LayoutOf(before).substr(0, levels));
        EXPECT_EQ(after.substr(levels), LayoutOf(SampleLevel(8)));
        EXPECT_EQ(MainText(17, 11, 2), c.shown);
    }
}

TEST_F(CreateModifyTest, CreateAsksForAShortColourEntryAgainEmptyAndSilently) {
    Keys keys = NameKeys("NEW");
    AppendText(keys, "BKBLGRC");
    keys.push_back(Enter);
    RunCommandUntilItWaits('C', keys);
    EXPECT_EQ(MainText(31, 17, 14), "______________");
    EXPECT_EQ(fake::Tones.size(), 0u);
}

TEST_F(CreateModifyTest, ModifyTakesOnlyALevelWhoseRowsAllLieInTheFile) {
    const Rows before = LevelsOf(1, 3);
    PutFile("KB", LayoutOf(before));
    Keys keys = NameKeys("KB");
    Append(keys, LevelKeys(4));
    RunCommandUntilItWaits('M', keys);
    EXPECT_EQ(MainText(32, 7, 13), "Invalid level");
    EXPECT_EQ(MainAttr(32, 7), 0x8C);
    EXPECT_EQ(MainText(17, 11, 2), "99") << "asked again from 99";
    EXPECT_EQ(CueCount(ErrorCueTones), 0) << "no sound with the message";

    fake::Tones.clear();
    levels::ResetState();
    keys = NameKeys("KB");
    Append(keys, LevelKeys(4));
    Append(keys, LevelKeys(3));
    Append(keys, UnchangedRowsKeys());
    RunCommand('M', keys);
    EXPECT_EQ(MainText(31, 7, 14), "CYBLGRCY      ") << "the message blanked, row 1 written over it";
    EXPECT_EQ(MainText(17, 11, 2), "3 ");
    EXPECT_EQ(FileBytes("KB"), LayoutOf(before));
}

TEST_F(CreateModifyTest, ModifyShowsTheLevelAndOffersItsCodesAndShapes) {
    Rows level = SampleLevel(1);
    level[0] = "0400343509";
    PutFile("KB", LayoutOf(LevelsOf(1, 1)) + LayoutOf(level));
    Keys keys = NameKeys("KB");
    Append(keys, LevelKeys(2));
    RunCommandUntilItWaits('M', keys);
    for (int r = 1; r <= 7; ++r) {
        SCOPED_TRACE(r);
        std::string board = UserTerms(level[r - 1]).codes;
        // Row 1 stands where "Invalid level" would, on the blanks that clear it.
        const std::string rest = r == 1 ? " " : "█";
        for (std::size_t cell = board.size(); cell < 14; ++cell) board += rest;
        EXPECT_EQ(ScreenRows(32, r + 7, 45, r + 7)[0], board);
    }
    EXPECT_EQ(ScreenRows(32, 8, 45, 8)[0], "REBKYEWHLB    ");
    EXPECT_EQ(MainAttr(31, 7), 0x0F) << "white";
    EXPECT_EQ(MainText(31, 17, 14), "REBKYEWHLB____") << "row 1's codes offered for change";

    levels::ResetState();
    screen::ResetState();
    SetUp();
    keys.push_back(Enter);
    RunCommandUntilItWaits('M', keys);
    EXPECT_EQ(MainText(36, 9, 7), "SSRRS__") << "the shape field starts with the stored shapes";
    EXPECT_EQ(levels::LevelShapes[1], "SSRRS");
    EXPECT_EQ(levels::LevelShapes[4], "SRRR");
}

TEST_F(CreateModifyTest, ModifyWithEnterEverywhereLeavesTheFileByteForByte) {
    const std::string before = LayoutOf(LevelsOf(1, 3));
    PutFile("KB", before);
    Keys keys = NameKeys("KB");
    Append(keys, LevelKeys(2));
    Append(keys, UnchangedRowsKeys());
    RunCommand('M', keys);
    EXPECT_EQ(FileBytes("KB"), before);
    EXPECT_EQ(CueCount(SuccessCueTones), 7);
}

TEST_F(CreateModifyTest, ModifyWritesEachRowBackToItsRecord) {
    const Rows before = LevelsOf(1, 3);
    PutFile("KB", LayoutOf(before));
    Keys keys = NameKeys("KB");
    Append(keys, LevelKeys(2));
    Append(keys, UnchangedRowsKeys(1));
    // Row 2's fourteen codes typed over: that does not end the input, Enter does.
    AppendText(keys, "WHWHWHWHWHWHWH");
    Append(keys, {Enter, Enter});
    Append(keys, ConfirmKeys);
    // Row 3 typed anew: the offered codes cleared, seven white squares.
    keys.push_back(ClearKey);
    AppendText(keys, "WHWHWHWHWHWHWH");
    keys.push_back(ClearKey);
    AppendText(keys, "SSSSSSS");
    Append(keys, ConfirmKeys);
    Append(keys, UnchangedRowsKeys(4));
    RunCommand('M', keys);
    Rows after = before;
    after[7 + 1] = "15151515151515";
    after[7 + 2] = "15151515151515";
    EXPECT_EQ(FileBytes("KB"), LayoutOf(after));
}

TEST_F(CreateModifyTest, ModifyOnAFileWithoutACompleteLevelSaysSoAndEnds) {
    for (int records : {0, 6}) {
        SCOPED_TRACE(records);
        fake::Tones.clear();
        const std::string before = LayoutOf(Rows(static_cast<std::size_t>(records), "01020304050607"));
        PutFile("KB", before);
        RunCommand('M', {Enter, Key('q')});
        EXPECT_EQ(MainText(32, 7, 13), "No full level");
        EXPECT_EQ(MainAttr(32, 7), 0x8C);
        EXPECT_EQ(CueCount(ErrorCueTones), 1);
        EXPECT_EQ(MainText(17, 11, 2), "  ") << "no level was asked for";
        EXPECT_EQ(FileBytes("KB"), before);
    }
}

TEST_F(CreateModifyTest, DamagedRowsDecodeAsFarAsTheyAreValid) {
    struct Case {
        const char* name;
        int length;
        const char* text;  // 14 bytes
        const char* codes;
        const char* shapes;
    } const Cases[] = {
        // name                      L    text               codes             shapes
        {"a valid row",              10,  "0400343509    ",  "REBKYEWHLB",     "SSRRS"},
        {"first digit 4",            10,  "0401450203    ",  "REBL",           "SS"},
        {"square of colour 16",      10,  "0416010203    ",  "RE",             "S"},
        {"a black rectangle",        10,  "0420010203    ",  "RE",             "S"},
        {"rectangle of colour 16",   10,  "0436010203    ",  "RE",             "S"},
        {"no digit",                 10,  "04x1010203    ",  "RE",             "S"},
        {"too few cells",            4,   "0102          ",  "BLGR",           "SS"},
        {"odd length",               9,   "040034350     ",  "REBKYEWH",       "SSRR"},
        {"overfilled",               14,  "21222324252627",  "BLGRCYRE",       "RRRR"},
        {"filled before the end",    14,  "21222301020304",  "BLGRCYBL",       "RRRS"},
        {"length above 14, full",    200, "01020304050607",  "BLGRCYREMABRLA", "SSSSSSS"},
        {"length above 14, short",   255, "0102<>zz......",  "BLGR",           "SS"},
        {"length 0",                 0,   "01020304050607",  "",               ""},
        {"filler ignored",           8,   "212223019999..",  "BLGRCYBL",       "RRRS"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        levels::LayoutRow row;
        row.length = static_cast<uint8_t>(c.length);
        std::memcpy(row.text, c.text, 14);
        const levels::OfferedRow decoded = levels::OfferedShapes(row);
        EXPECT_EQ(decoded.codes, c.codes);
        EXPECT_EQ(decoded.shapes, c.shapes);
    }
}

TEST_F(CreateModifyTest, ADamagedLevelIsShownAsDecodedAndRepairedByTheRowsEntered) {
    Rows level = SampleLevel(2);
    std::string bytes = LayoutOf(level);
    bytes[15 * 1] = static_cast<char>(200);                    // row 2: a length beyond the record
    bytes.replace(15 * 3 + 1, 4, "0245");                      // row 4: a pair that is no shape
    bytes.replace(15 * 5, 15, std::string("\x04" "0102xxxxxxxxxx", 15));  // row 6: too few cells
    PutFile("KB", bytes);
    Keys keys = NameKeys("KB");
    Append(keys, LevelKeys(1));
    Append(keys, UnchangedRowsKeys(3));  // rows 1 to 3 decode to whole rows
    // Row 4 shows "GR" only: the codes typed again, then the shapes.
    AppendText(keys, "BLGRCYRE");
    keys.push_back(Enter);
    AppendText(keys, "SRRR");
    keys.push_back(Enter);
    Append(keys, ConfirmKeys);
    Append(keys, UnchangedRowsKeys(1));
    // Row 6 offers BLGR, too short to take: typed on, then all squares.
    keys.push_back(fake::End);
    AppendText(keys, "CYREMABRLA");
    keys.push_back(ClearKey);
    AppendText(keys, "SSSSSSS");
    Append(keys, ConfirmKeys);
    Append(keys, UnchangedRowsKeys(1));
    RunCommand('M', keys);
    Rows repaired = level;
    repaired[3] = "01222324";
    repaired[5] = "01020304050607";
    EXPECT_EQ(FileBytes("KB"), LayoutOf(repaired));
    EXPECT_EQ(MainText(31, 10, 2), "GR") << "row 4 as far as it decoded";
}

// The user is not root: the file is read-only for its owner too.
TEST_F(CreateModifyTest, AReadOnlyFileEndsEitherCommandAndStaysAsItWas) {
    const std::string before = LayoutOf(LevelsOf(1, 2));
    PutFile("KB", before);
    ASSERT_EQ(chown("KB", 65534, 65534), 0);
    ASSERT_EQ(chmod("KB", 0444), 0);
    const std::string directory = scratch.Path();
    for (char command : {'C', 'M'}) {
        SCOPED_TRACE(command);
        const ChildEnd end = RunInChild([&] {
            if (!BecomeNobody(directory)) _exit(240);
            shell::CurrentCommand = command;
            fake::Push({Enter});
            command == 'C' ? levels::CreateLevel() : levels::ModifyLevel();
            _exit(241);
        });
        EXPECT_EQ(end.status, 13);
        EXPECT_EQ(end.report,
                  "Runtime error 13 at open of KB.\n"
                  "kbm: KB: Permission denied; make the file writable, and run kbm again\n");
        EXPECT_EQ(FileBytes("KB"), before);
    }
}

// A file-size limit stands in for a full disk: Create ends with the report once the seventh row is
// entered, and the file is as it was before the command.
TEST_F(CreateModifyTest, ADiskFullInCreateEndsTheProgramAndLeavesTheFileAsItWas) {
    const std::string before = LayoutOf(LevelsOf(1, 1));
    PutFile("KB", before);
    const ChildEnd end = RunInChild([] {
        std::signal(SIGXFSZ, SIG_DFL);  // the file layer must not need the caller to ignore it
        // Room for the journal (with its history record) but not for the file's second level.
        const rlimit limit = {15 * 13, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        shell::CurrentCommand = 'C';
        fake::Push(CreateKeys("KB", SampleLevel(5)));
        levels::CreateLevel();
        _exit(241);
    });
    EXPECT_EQ(end.status, 101);
    EXPECT_EQ(end.report,
              "Runtime error 101 at write of KB.\n"
              "kbm: KB: fewer bytes than a record were written; the level set is as it was before the change; the "
              "disk is full or the file may not grow: free some space, and run kbm again\n");
    EXPECT_EQ(FileBytes("KB"), before);
}

// A kill, a power cut (unflushed writes dropped, the last one torn) or a failing operation before
// each file operation of a Create (of a new file, on an existing one, after stray records) and of a
// Modify; then a start: the file is byte for byte as before the command or as after it.
TEST_F(CreateModifyTest, CreateAndModifyAreWholeOrNotAtAll) {
    const std::string two = LayoutOf(LevelsOf(1, 2));
    struct Case {
        const char* name;
        char command;
        std::string before;  // the file KB; "(none)": not there
        Keys keys;
    };
    Keys modify = NameKeys("KB");
    Append(modify, LevelKeys(2));
    for (int r = 0; r < 7; ++r) {  // every row typed anew: the offered codes and shapes cleared
        modify.push_back(ClearKey);
        AppendText(modify, "WHWHWHWHWHWHWH");
        modify.push_back(ClearKey);
        AppendText(modify, "SSSSSSS");
        Append(modify, ConfirmKeys);
    }
    const Case Cases[] = {
        {"Create of a new file", 'C', "(none)", CreateKeys("KB", SampleLevel(5))},
        {"Create on a file of two levels", 'C', two, CreateKeys("KB", SampleLevel(5))},
        {"Create after stray records", 'C', two + LayoutOf({SampleLevel(3)[0], SampleLevel(3)[1]}),
         CreateKeys("KB", SampleLevel(5))},
        {"Modify of level 2", 'M', two, modify},
    };
    const fake::PowerCut Cuts[] = {fake::PowerCut::None, fake::PowerCut::DropUnflushed, fake::PowerCut::TearLast};
    int points = 0, mixed = 0;
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        auto lay = [&] {
            std::remove("KB");
            setdir::RemoveHistory();
            if (c.before != "(none)") PutFile("KB", c.before);
        };
        lay();
        const std::string before = FileBytes("KB");
        fake::ResetFiles();
        RunCommand(c.command, c.keys);
        const std::string after = FileBytes("KB");
        ASSERT_NE(after, before);
        const long operations = fake::FileOperations;
        std::printf("[ measured ] %s: %ld file operations, %ld flushes (of files and the folder), %ld bytes written\n",
                    c.name, operations, fake::Flushes, fake::BytesWritten);
        ASSERT_GT(operations, 0);
        for (long at = 1; at <= operations; ++at)
            for (int way = 0; way < 4; ++way) {
                SCOPED_TRACE("operation " + std::to_string(at) + ", way " + std::to_string(way));
                lay();
                fake::ResetFiles();
                if (way < 3) {
                    fake::FileFaults.crashAt = at;
                    fake::FileFaults.power = Cuts[way];
                } else {
                    fake::FileFaults.failAt = at;
                }
                shell::CurrentCommand = c.command;
                Keys keys = c.keys;
                while (!keys.empty() && keys.back().kind == Step::Kind::Idle) keys.pop_back();
                fake::Push(keys);
                // A failure ends the program with its report, or, past the point where the change
                // stands, goes unnoticed; a crash ends it at once.
                bool crashed = false;
                try {
                    c.command == 'C' ? levels::CreateLevel() : levels::ModifyLevel();
                } catch (const fake::Crashed&) {
                    crashed = true;
                } catch (const fake::ProgramEnded&) {
                }
                EXPECT_EQ(crashed, way < 3);
                levels::DropRecordFile(levels::LevelFile);
                fake::ResetFiles();
                levels::ResetSetChangeState();
                levels::RecoverSet();
                const std::string now = FileBytes("KB");
                ++points;
                if (now != before && now != after) ++mixed;
                EXPECT_TRUE(now == before || now == after) << "a mixed file";
                EXPECT_EQ(setdir::TakeSnapshot().count(levels::JournalName), 0u);
            }
    }
    EXPECT_EQ(mixed, 0);
    std::printf("[ measured ] Create and Modify: %d crash and error points, %d left a mixed file\n", points, mixed);
}

}  // namespace
