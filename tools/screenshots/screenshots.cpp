// kbm_screenshots: runs the program's own code on the in-memory platform with a key script, and when
// the script runs out writes the screen it shows as an SVG picture. Used for the README's pictures.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "levels/level_commands.h"
#include "platform/fake/fake_platform.h"
#include "screen/screen_state.h"
#include "screen/video.h"
#include "shell/main_screen.h"
#include "svg_screen.h"
#include "support/fresh_program.h"
#include "support/level_set_dir.h"

namespace {

using fake::Enter;
using fake::Key;
using Keys = std::vector<fake::Step>;

struct Picture {
    const char* file;
    const char* title;
    Keys keys;
    const char* typed;  // typed after the keys, one plain key a character
    Keys after;
    const char* shows;  // a text the picture must show, so that a script that stops elsewhere is caught
};

// Each script stops where the program waits for the next key, with the screen to be pictured.
const Picture Pictures[] = {
    // file               title                                      keys, typed, after, shows
    {"main-screen.svg",  "kbm: the main screen",                    {}, "", {}, "Choose action."},
    {"help-page-1.svg",  "kbm: the first help page",                {Key('h'), Enter}, "", {}, "Page 1 of 3."},
    // C at the first prompt, the offered name KB (a new file in an empty folder), one row's colours.
    {"shape-window.svg", "kbm: Create, the shape window of row 1",  {Enter, Enter}, "bkblgrcy", {Enter},
     "Enter shape. R=rectangle S=square."},
};

// Runs one script in a fresh empty folder, so that a file the program makes is left nowhere.
bool Shoot(const Picture& picture, const std::string& outputDir) {
    char previous[PATH_MAX];
    if (getcwd(previous, sizeof previous) == nullptr) {
        std::perror("kbm_screenshots: cannot read the starting folder");
        return false;
    }
    bool waited = false;
    std::string ended;
    {
        const setdir::TempSetDir folder(setdir::TempSetDir::PerTest, "screenshot");
        if (!folder.Ok()) {
            std::perror("kbm_screenshots: cannot make or enter a temporary folder in /tmp");
            return false;
        }
        support::FreshProgram();
        fake::Push(picture.keys);
        fake::Type(picture.typed);
        fake::Push(picture.after);
        try {
            shell::RunProgram();
            ended = "the program returned";
        } catch (const fake::ScriptExhausted&) {
            waited = true;
        } catch (const fake::ProgramEnded& e) {
            ended = "the program ended with status " + std::to_string(e.status);
        }
    }
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr || std::string(here) != previous) {
        std::fprintf(stderr, "kbm_screenshots: cannot return to the starting folder\n");
        return false;
    }
    if (!waited) {
        std::fprintf(stderr, "kbm_screenshots: %s: %s before its key script ran out; picture not written\n",
                     picture.file, ended.c_str());
        return false;
    }

    const std::string shown = fake::ScreenPicture();
    if (shown.find(picture.shows) == std::string::npos) {
        std::fprintf(stderr, "kbm_screenshots: %s: the screen does not show \"%s\"; picture not written. It shows:\n%s",
                     picture.file, picture.shows, shown.c_str());
        return false;
    }

    const std::string path = outputDir + "/" + picture.file;
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        std::perror(("kbm_screenshots: cannot write " + path).c_str());
        return false;
    }
    const std::string svg = screenshots::ScreenSvg(screen::ScreenBuffer, picture.title);
    const bool written = std::fwrite(svg.data(), 1, svg.size(), out) == svg.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "kbm_screenshots: writing %s failed; check the free space there\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kbm_screenshots OUTPUT-FOLDER\n", stderr);
        return 2;
    }
    char outputDir[PATH_MAX];
    if (realpath(argv[1], outputDir) == nullptr) {
        std::perror((std::string("kbm_screenshots: cannot find the output folder ") + argv[1]).c_str());
        return 1;
    }
    bool ok = true;
    for (const Picture& picture : Pictures) ok = Shoot(picture, outputDir) && ok;
    return ok ? 0 : 1;
}
