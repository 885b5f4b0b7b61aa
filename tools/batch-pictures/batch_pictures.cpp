// kbm_batch_pictures OUTPUT-FOLDER: the README's pictures of the batch commands, made by the real kbm
// on the demo set: kbm show as a terminal shows it (read back through libvterm), and kbm atlas's own
// picture.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../../tests/batch/kbm_batch_run.h"
#include "../../tests/e2e/vterm_session.h"
#include "support/level_set_dir.h"
#include "../screenshots/svg_screen.h"
#include "platform/ground/cp437.h"

namespace {

constexpr int Columns = 80, Rows = 25;

// The first character of a UTF-8 text.
char32_t FirstChar(const std::string& s) {
    if (s.empty()) return U' ';
    const unsigned char c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) return c;
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t ch = c & (0x3F >> extra);
    for (int i = 1; i <= extra && i < static_cast<int>(s.size()); ++i) ch = ch << 6 | (s[i] & 0x3F);
    return ch;
}

bool ShowPicture(const std::string& path) {
    e2e::Options options;
    options.args = {"show", "1", "2"};
    for (const char* name : {"KBSTART.DAT", "KBEND.DAT", "KBSCR.DAT", "KBBEST.DAT"})
        options.files.push_back({name, setdir::ReadBytes(name)});
    e2e::Session session(options);
    if (!session.Start(KBM_BINARY) || !session.WaitExit(10000) || session.ExitStatus() != 0) {
        std::fprintf(stderr, "kbm_batch_pictures: kbm show did not run to its end: %s\n%s", session.Error().c_str(),
                     session.Dump().c_str());
        return false;
    }
    uint8_t cells[Columns * Rows * 2];
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c) {
            const e2e::Cell cell = session.CellAt(r + 1, c + 1);
            const char32_t ch = FirstChar(cell.ch);
            const int code = ch < 0x80 ? static_cast<int>(ch) : platform::ground::Cp437CodeOf(ch);
            // The terminal's own colours: light grey on black.
            const int fg = e2e::PcColourOfIndex(cell.fg), bg = e2e::PcColourOfIndex(cell.bg);
            cells[(r * Columns + c) * 2] = static_cast<uint8_t>(code < 0 ? '?' : code);
            cells[(r * Columns + c) * 2 + 1] = static_cast<uint8_t>((fg < 0 ? 7 : fg) | (bg < 0 ? 0 : bg) << 4);
        }
    const std::string svg = screenshots::ScreenSvg(cells, "kbm show 1 2 on the demo set", true);
    return setdir::WriteBytes(path, svg);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kbm_batch_pictures OUTPUT-FOLDER\n", stderr);
        return 2;
    }
    char outputDir[PATH_MAX];
    if (realpath(argv[1], outputDir) == nullptr) {
        std::perror((std::string("kbm_batch_pictures: cannot find the output folder ") + argv[1]).c_str());
        return 1;
    }
    setdir::TempSetDir dir;
    if (!dir.Ok() || !batchrun::MakeDemoSet()) {
        std::fputs("kbm_batch_pictures: cannot make the demo set in a temporary folder\n", stderr);
        return 1;
    }
    const std::string atlas = std::string(outputDir) + "/atlas-demo.svg";
    const batchrun::Result made = batchrun::Kbm({"atlas", atlas});
    if (made.status != 0) {
        std::fprintf(stderr, "kbm_batch_pictures: kbm atlas: %s", made.err.c_str());
        return 1;
    }
    const std::string show = std::string(outputDir) + "/show-demo.svg";
    if (!ShowPicture(show)) return 1;
    // A mistake kept in the history: a row of level 3 typed wrong, brought in by import; kbm diff
    // draws the set before it against the set after it, from the history alone.
    std::string text = batchrun::Kbm({"export"}).out;
    const std::size_t level = text.find("level 3\n"), row = text.find('\n', level + 8) + 1;
    if (level == std::string::npos || !setdir::WriteBytes("mistake.txt", text.replace(row, text.find('\n', row) - row, "WHWHWHWH SRRR")) ||
        batchrun::Kbm({"import", "-q", "mistake.txt"}).status != 0) {
        std::fputs("kbm_batch_pictures: the mistake could not be made\n", stderr);
        return 1;
    }
    const std::string undo = std::string(outputDir) + "/undo-diff.svg";
    const batchrun::Result drawn = batchrun::Kbm({"diff", "--svg", undo, ".@1", ".@1+"});
    if (drawn.status != 1) {
        std::fprintf(stderr, "kbm_batch_pictures: kbm diff: %s", drawn.err.c_str());
        return 1;
    }
    std::printf("%s\n%s\n%s\n", atlas.c_str(), show.c_str(), undo.c_str());
    return 0;
}
