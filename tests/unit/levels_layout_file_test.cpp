#include <sys/stat.h>

#include "levels/layout_file.h"
#include "levels_test_support.h"

namespace {

using levels::LayoutFile;
using levels::LayoutRow;

class LayoutFileTest : public LevelsTest {};

TEST_F(LayoutFileTest, ANewNameGivesANewEmptyFileUnderTheNameAsTyped) {
    LayoutFile file;
    levels::OpenLayoutFile(file, "MyLevels");
    EXPECT_EQ(levels::LevelCount(file), 0);
    EXPECT_EQ(file.position, 0);
    levels::CloseLayoutFile(file);
    EXPECT_TRUE(Exists("MyLevels"));
    EXPECT_EQ(FileBytes("MyLevels"), "");
}

TEST_F(LayoutFileTest, AnExistingFileIsOpenedAsItIsWhateverTheCaseOfItsName) {
    const std::string stored = LayoutOf(SampleLevel(4));
    PutFile("KBSTART.DAT", stored);
    LayoutFile file;
    levels::OpenLayoutFile(file, "kbstart.dat");
    EXPECT_EQ(file.name, "KBSTART.DAT");
    EXPECT_EQ(levels::LevelCount(file), 1);
    LayoutRow row;
    levels::ReadRow(file, row);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&row), 15), RecordOf(SampleLevel(4)[0]));
    levels::CloseLayoutFile(file);
    EXPECT_EQ(FileBytes("KBSTART.DAT"), stored);
    EXPECT_FALSE(Exists("kbstart.dat"));
}

TEST_F(LayoutFileTest, LevelsArePositionedBySevenRecordsAndTheEndByTheSize) {
    Rows texts;
    for (int level = 1; level <= 3; ++level)
        for (const auto& t : SampleLevel(level)) texts.push_back(t);
    texts.push_back("0000000000000");  // two stray records after level 3
    texts.push_back("01");
    PutFile("KB", LayoutOf(texts));

    LayoutFile file;
    levels::OpenLayoutFile(file, "KB");
    EXPECT_EQ(levels::RecordCount(file), 23);
    EXPECT_EQ(levels::LevelCount(file), 3);
    levels::GoToLevel(file, 3);
    EXPECT_EQ(file.position, 14);
    LayoutRow row;
    levels::ReadRow(file, row);
    EXPECT_EQ(std::string(row.text, row.length), SampleLevel(3)[0]);
    levels::GoToEnd(file);
    EXPECT_EQ(file.position, 23);
    levels::WriteRow(file, levels::MakeLayoutRow("00212223"));
    EXPECT_EQ(levels::RecordCount(file), 24);
    levels::CloseLayoutFile(file);
}

TEST_F(LayoutFileTest, RewritingTheRowJustReadKeepsTheSize) {
    PutFile("KB", LayoutOf(SampleLevel(1)));
    LayoutFile file;
    levels::OpenLayoutFile(file, "KB");
    LayoutRow row;
    levels::GoToLevel(file, 1);
    levels::ReadRow(file, row);
    levels::ReadRow(file, row);
    levels::RewriteRow(file, levels::MakeLayoutRow("01010101010101"));
    EXPECT_EQ(file.position, 2);
    EXPECT_EQ(levels::RecordCount(file), 7);
    levels::CloseLayoutFile(file);
    Rows expected = SampleLevel(1);
    expected[1] = "01010101010101";
    EXPECT_EQ(FileBytes("KB"), LayoutOf(expected));
}

TEST_F(LayoutFileTest, StoredRowsCarryBlanksAsFiller) {
    struct Case {
        const char* name;
        const char* text;
        const char* bytes;
    } const Cases[] = {
        // name                 text               the 15 bytes
        {"seven squares",       "01020304050607",  "\x0E" "01020304050607"},
        {"three rectangles",    "21222301",        "\x08" "21222301      "},
        {"the example",         "0400343509",      "\x0A" "0400343509    "},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        const LayoutRow row = levels::MakeLayoutRow(c.text);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&row), 15), std::string(c.bytes, 15));
    }
}

// Read-only for its owner, who is not root: opening it for writing is refused and it stays as it was.
TEST_F(LayoutFileTest, AReadOnlyFileEndsTheProgramWithTheSystemsErrorAndStaysUntouched) {
    const std::string stored = LayoutOf(SampleLevel(2));
    PutFile("KB", stored);
    ASSERT_EQ(chown("KB", 65534, 65534), 0);
    ASSERT_EQ(chmod("KB", 0444), 0);
    const std::string directory = scratch.Path();
    const ChildEnd end = RunInChild([&] {
        if (!BecomeNobody(directory)) _exit(240);
        LayoutFile file;
        levels::OpenLayoutFile(file, "kb");
        _exit(241);
    });
    EXPECT_EQ(end.status, EACCES);
    EXPECT_EQ(end.report,
              "Runtime error 13 at open of KB.\n"
              "kbm: KB: Permission denied; make the file writable, and run kbm again\n");
    EXPECT_EQ(FileBytes("KB"), stored);
    EXPECT_FALSE(Exists("kb"));
}

}  // namespace
