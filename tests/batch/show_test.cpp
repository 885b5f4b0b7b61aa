// kbm show: the boards as text, and as PC colours in a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch/demo_set_test.h"
#include "batch/kbm_batch_run.h"
#include "support/level_set_dir.h"
#ifdef KBM_HAVE_VTERM
#include "e2e/vterm_session.h"
#endif

namespace {

using batchrun::Kbm;

using ShowDemo = batchrun::DemoSetTest;

// The demo's level 1 (its finish is the start turned half a turn); level 2 with a damaged row in the
// start and no finish at all.
constexpr const char* PlainLevels12 = R"(Level 1
   start                                  finish
1  |DG S|BL R     |BR S|WH R     |RE S|   |BR S|WH S|LC R     |RE R     |LG S|
2  |LR R     |GR S|LC R     |CY R     |   |LG S|CY S|LR S|MA S|YE S|LB R     |
3  |YE S|MA S|YE R     |CY S|LM R     |   |YE S|LA S|BK S|LB S|GR S|LC S|RE S|
4  |BL S|LG R     |GR R     |LB R     |   |LB R     |GR R     |LG R     |BL S|
5  |RE S|LC S|GR S|LB S|BK S|LA S|YE S|   |LM R     |CY S|YE R     |MA S|YE S|
6  |LB R     |YE S|MA S|LR S|CY S|LG S|   |CY R     |LC R     |GR S|LR R     |
7  |LG S|RE R     |LC R     |WH S|BR S|   |RE S|WH R     |BR S|BL R     |DG S|

Level 2
   start                                  finish
1  |LM S|BR R     |LM R     |MA R     |    (no such level in KBEND.DAT)
2  |BK S|LA S|YE S|MA S|LR S|CY S|LG S|
3   (row does not decode)
4  |BR S|WH R     |LA R     |LC S|GR S|
5  |LC R     |CY R     |LG R     |YE S|
6  |LR S|BR R     |LG S|MA R     |DG S|
7  |GR R     |BR S|BL R     |DG R     |
   start row 3: the shapes "25152704" fill 6 cells, not 7
)";

TEST_F(ShowDemo, PlainTextOfTwoLevels) {
    std::string start = setdir::ReadBytes("KBSTART.DAT");
    start.replace((7 + 2) * 15, 15, std::string("\x08" "25152704      ", 15));
    ASSERT_TRUE(setdir::WriteBytes("KBSTART.DAT", start));
    ASSERT_TRUE(setdir::WriteBytes("KBEND.DAT", setdir::ReadBytes("KBEND.DAT").substr(0, 7 * 15)));

    const batchrun::Result plain = Kbm({"show", "--plain", "1", "2"});
    EXPECT_EQ(plain.out, PlainLevels12);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.status, 0);
    // Output that is no terminal gets the text without being asked.
    EXPECT_EQ(Kbm({"show", "1", "2"}).out, PlainLevels12);
}

TEST_F(ShowDemo, LevelsDefaultToAllAndOthersAreRefused) {
    const batchrun::Result all = Kbm({"show"});
    EXPECT_EQ(all.status, 0);
    std::string each;
    for (int level = 1; level <= 6; ++level) each += (level > 1 ? "\n" : "") + Kbm({"show", std::to_string(level)}).out;
    EXPECT_EQ(all.out, each);
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 6 * 9 + 5);

    // A level the set does not have is refused (1), as swap refuses it; what is no level, a wrong
    // argument (2). (The last operand would be the folder when it is no number.)
    for (const char* wrong : {"0", "7", "x", "1x", ""}) {
        SCOPED_TRACE(wrong);
        const batchrun::Result r = Kbm({"show", wrong, "1"});
        EXPECT_EQ(r.status, std::string(wrong) == "7" ? 1 : 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("kbm show: no level \"" + std::string(wrong) + "\": the set has levels 1 to 6\n", 0), 0u)
            << r.err;
    }
}

// The folder is the last operand when it is no level, as for every other command; --dir as well.
TEST_F(ShowDemo, TheFolderComesLast) {
    const std::string here = Kbm({"show", "--plain", "2"}).out;
    const std::string folder = dir_.Path();
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(Kbm({"show", "--plain", "2", folder}).out, here);
    EXPECT_EQ(Kbm({"show", "--plain", "--dir", folder, "2"}).out, here);
    EXPECT_EQ(Kbm({"show", "--plain", "--dir", folder, "2", folder}).status, 2);
    ASSERT_EQ(chdir(folder.c_str()), 0);
}

TEST_F(ShowDemo, ShowAndAtlasNeedOnlyTheLayoutFiles) {
    const std::string shown = Kbm({"show"}).out;
    const std::string drawn = Kbm({"atlas", "-"}).out;
    ASSERT_EQ(unlink("KBBEST.DAT"), 0);
    ASSERT_EQ(unlink("KBSCR.DAT"), 0);
    ASSERT_EQ(mkdir("KBSCR.DAT", 0755), 0);  // there, and unreadable
    const batchrun::Result show = Kbm({"show"}), atlas = Kbm({"atlas", "-"});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out, shown);
    EXPECT_EQ(atlas.status, 0) << atlas.err;
    EXPECT_EQ(atlas.out, drawn);

    ASSERT_EQ(unlink("KBEND.DAT"), 0);
    for (const char* command : {"show", "atlas"}) {
        const batchrun::Result r = Kbm({command, "--finish", "kbend.dat", "-"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "kbm " + std::string(command) + ": kbend.dat: no such file in the folder (--finish names another)\n");
    }
}

#ifdef KBM_HAVE_VTERM
// What the coloured form must show for one line of the text form: each shape's columns in its colour
// as background with its code on it (white on dark colours, black on light ones), the separators
// and everything else in the terminal's own colours.
struct Expected {
    std::string text, fg, bg;
};
Expected ColouredLine(const std::string& plain) {
    static const char* const Codes[16] = {"BK", "BL", "GR", "CY", "RE", "MA", "BR", "LA",
                                          "DG", "LB", "LG", "LC", "LR", "LM", "YE", "WH"};
    static const char Hex[] = "0123456789abcdef";
    Expected e;
    std::size_t i = 0;
    while (i < plain.size()) {
        if (plain[i] == '|' && i + 1 < plain.size() && plain[i + 1] != ' ') {
            const std::size_t end = plain.find('|', i + 1);
            if (end == std::string::npos) break;
            const std::string code = plain.substr(i + 1, 2);
            int colour = -1;
            for (int c = 0; c < 16; ++c)
                if (code == Codes[c]) colour = c;
            if (colour < 0) break;
            const char lettering = colour == 7 || colour >= 10 ? '0' : 'f';
            e.text += " " + code + std::string(end - i - 3, ' ');
            e.fg += "." + std::string(2, lettering) + std::string(end - i - 3, '.');
            e.bg += "?" + std::string(end - i - 1, Hex[colour]);
            i = end;
            if (i + 1 >= plain.size() || plain[i + 1] == ' ') {
                e.text += " ";
                e.fg += ".";
                e.bg += "?";
                ++i;
            }
            continue;
        }
        e.text += plain[i];
        e.fg += plain[i] == ' ' ? '.' : '?';
        e.bg += '?';
        ++i;
    }
    return e;
}

TEST_F(ShowDemo, ColoursInATerminalAreThePcColours) {
    const std::string plain = Kbm({"show", "--plain", "1", "2"}).out;
    e2e::Options options;
    options.args = {"show", "1", "2"};
    for (const char* name : {"KBSTART.DAT", "KBEND.DAT", "KBSCR.DAT", "KBBEST.DAT"})
        options.files.push_back({name, setdir::ReadBytes(name)});
    e2e::Session session(options);
    ASSERT_TRUE(session.Start(KBM_BINARY)) << session.Error();
    ASSERT_TRUE(session.WaitExit(5000)) << session.Dump();
    EXPECT_EQ(session.ExitStatus(), 0);

    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = plain.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(plain.substr(at, end - at));
    ASSERT_EQ(lines.size(), 19u);
    int blackOrWhite = 0;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        SCOPED_TRACE("line " + std::to_string(r + 1) + ": " + lines[r]);
        const Expected e = ColouredLine(lines[r]);
        const int row = static_cast<int>(r) + 1, width = static_cast<int>(e.text.size());
        EXPECT_EQ(session.Text(row, 1, width), e.text);
        EXPECT_EQ(session.FgText(row, 1, width), e.fg);
        EXPECT_EQ(session.BgText(row, 1, width), e.bg);
        blackOrWhite += static_cast<int>(std::count(e.bg.begin(), e.bg.end(), '0') + std::count(e.bg.begin(), e.bg.end(), 'f'));
    }
    EXPECT_GT(blackOrWhite, 0) << "no black or white shape among the levels compared";
}

// The colour conventions of the command line: in a terminal NO_COLOR (set and not empty) and
// --color=never give the text form; --color=always colours even into a pipe; another word is refused.
TEST_F(ShowDemo, NoColorAndColorSayWhenToColour) {
    const std::string plain = Kbm({"show", "--plain", "1"}).out;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        bool coloured;
    } const Cases[] = {
        {"a terminal", {"show", "1"}, {}, true},
        {"NO_COLOR", {"show", "1"}, {{"NO_COLOR", "1"}}, false},
        {"NO_COLOR empty", {"show", "1"}, {{"NO_COLOR", ""}}, true},
        {"--color=never", {"show", "--color=never", "1"}, {}, false},
        {"--color=always over NO_COLOR", {"show", "--color", "always", "1"}, {{"NO_COLOR", "1"}}, true},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        e2e::Options options;
        options.args = c.args;
        options.env = c.env;
        for (const char* name : {"KBSTART.DAT", "KBEND.DAT"}) options.files.push_back({name, setdir::ReadBytes(name)});
        e2e::Session session(options);
        ASSERT_TRUE(session.Start(KBM_BINARY)) << session.Error();
        ASSERT_TRUE(session.WaitExit(5000)) << session.Dump();
        EXPECT_EQ(session.ExitStatus(), 0);
        EXPECT_EQ(session.Output().find("\x1b[") != std::string::npos, c.coloured) << session.Output();
        if (!c.coloured) {
            EXPECT_EQ(session.Row(3).substr(0, 20), plain.substr(plain.find("\n1  ") + 1, 20));
        }
    }
    const batchrun::Result piped = Kbm({"show", "--color=always", "1"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_NE(piped.out.find("\x1b["), std::string::npos);
    EXPECT_EQ(Kbm({"show", "--color=sometimes", "1"}).status, 2);
    EXPECT_EQ(Kbm({"diff", "--color=sometimes", ".", "."}).status, 2);
}

// A terminal of 8 colours has no bright backgrounds: shapes are blocks in the foreground colour, the
// bright half bold. (Its palette index is the ANSI one: PC blue is ANSI 4, PC red ANSI 1, and so on.)
TEST_F(ShowDemo, EightColoursGiveBlocksOfColour) {
    constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const std::string plain = Kbm({"show", "--plain", "1"}).out;
    e2e::Options options;
    options.args = {"show", "1"};
    options.env = {{"TERM", "xterm"}};
    for (const char* name : {"KBSTART.DAT", "KBEND.DAT"}) options.files.push_back({name, setdir::ReadBytes(name)});
    e2e::Session session(options);
    ASSERT_TRUE(session.Start(KBM_BINARY)) << session.Error();
    ASSERT_TRUE(session.WaitExit(5000)) << session.Dump();
    EXPECT_EQ(session.ExitStatus(), 0);

    static const char* const Codes[16] = {"BK", "BL", "GR", "CY", "RE", "MA", "BR", "LA",
                                          "DG", "LB", "LG", "LC", "LR", "LM", "YE", "WH"};
    int shapes = 0, bright = 0;
    std::size_t at = plain.find('\n', plain.find('\n') + 1) + 1;  // past the two heading lines
    for (int row = 3; row <= 9; ++row) {
        const std::string line = plain.substr(at, plain.find('\n', at) - at);
        at += line.size() + 1;
        for (std::size_t col = 0; col + 2 < line.size(); ++col) {
            if (line[col] != '|' || line[col + 1] == ' ') continue;
            int colour = -1;
            for (int c = 0; c < 16; ++c)
                if (line.compare(col + 1, 2, Codes[c]) == 0) colour = c;
            ASSERT_GE(colour, 0) << line;
            SCOPED_TRACE("row " + std::to_string(row - 2) + " column " + std::to_string(col + 2));
            const e2e::Cell cell = session.CellAt(row, static_cast<int>(col) + 2);
            EXPECT_EQ(cell.ch, "\u2588");
            EXPECT_EQ(cell.fg, AnsiOfPc[colour & 7]);
            EXPECT_EQ(cell.bold, colour >= 8);
            ++shapes;
            bright += colour >= 8;
        }
    }
    EXPECT_GT(bright, 0);
    EXPECT_LT(bright, shapes);
}
#endif

}  // namespace
