// Swap on a level set of random sizes and contents in a scratch folder: both layout files, the
// scoreboard, the best scores (or none) and the move files. Either the two levels change places in
// every file exactly as they should, or nothing at all changes and the program ends with its report;
// a level outside the layout files is asked for again.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support/swap_model.h"
#include "levels/level_commands.h"
#include "levels/levels_state.h"
#include "platform/fake/fake_platform.h"
#include "support/level_screen.h"
#include "screen/screen_state.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "shell/main_screen.h"
#include "support/answer_field.h"
#include "support/level_set_dir.h"

namespace {

using Files = std::map<std::string, std::string>;

// A layout file holds one block of seven 15-byte rows, 105 bytes, for each level. The scoreboard
// is counted in 25-byte entries, ten to a block of 250 bytes.
constexpr long RowsBytes = 7 * 15, EntryBytes = 25, EntriesBytes = 10 * EntryBytes, BestBytes = 198;
const char StartName[] = "KBSTART.DAT", EndName[] = "KBEND.DAT", ScoreName[] = "KBSCR.DAT", BestName[] = "KBBEST.DAT",
           TempName[] = "MOVES.TMP";

// The text is kept beside each number because it is both what is typed and what names the move
// file: level 5 typed as 05 goes with KBMOVE05.DAT, not KBMOVE5.DAT.
struct Set {
    Files files;
    int from, to;
    std::string fromText, toText;
};

// Bytes come from the generator, not from the input, so a few input bytes are enough for files of
// many thousands. A negative size gives an empty string.
std::string Contents(fuzz::Mix& mix, long size) {
    std::string s(static_cast<std::size_t>(size < 0 ? 0 : size), '\0');
    for (char& c : s) c = static_cast<char>(mix.Next());
    return s;
}

std::string LevelText(int level, bool twoDigits) {
    char text[8];
    std::snprintf(text, sizeof text, twoDigits ? "%02d" : "%d", level);
    return text;
}

std::string MoveName(const std::string& text) { return "KBMOVE" + text + ".DAT"; }

Set ReadSet(fuzz::Bytes& in) {
    Set set;
    fuzz::Mix mix{static_cast<uint64_t>(in.Word()) * 0x9E3779B97F4A7C15ULL + 1};
    // Either file may hold no full level, and the two may differ. The part of a level added at the
    // end of each must not count as a level.
    const int startLevels = in.Below(12), endLevels = in.Below(12);
    set.files[StartName] = Contents(mix, startLevels * RowsBytes + in.Below(RowsBytes));
    set.files[EndName] = Contents(mix, endLevels * RowsBytes + in.Below(RowsBytes));
    set.from = 1 + in.Below(12);
    set.to = 1 + in.Below(12);
    const uint8_t forms = in.Byte();
    // Only a level below 10 has two forms; from 10 on, both formats give the same text.
    set.fromText = LevelText(set.from, set.from < 10 && (forms & 1));
    set.toText = LevelText(set.to, set.to < 10 && (forms & 2));

    // For levels 2 and 3 this is (3 + 99) * 10 * 25 = 25500 bytes, the least size that Expected
    // takes as long enough.
    const long needed = (std::max(set.from, set.to) + 99) * 10L * EntryBytes;  // through block 2 of the higher
    long scoreSize = 0;
    // In turn: long enough with some bytes over; short by at least one byte, so the last entry
    // needed is incomplete; 1980 entries, enough for any level drawn here; and a size with no
    // relation to the levels.
    switch (in.Below(4)) {
        case 0: scoreSize = needed + in.Below(EntryBytes * 3); break;
        case 1: scoreSize = needed - 1 - in.Below(EntriesBytes * 2); break;
        case 2: scoreSize = 1980 * EntryBytes; break;
        default: scoreSize = in.Word(); break;
    }
    set.files[ScoreName] = Contents(mix, scoreSize);
    switch (in.Below(4)) {
        case 0: break;  // no best scores
        case 1: set.files[BestName] = Contents(mix, BestBytes + in.Below(400)); break;
        case 2: set.files[BestName] = Contents(mix, in.Below(BestBytes)); break;
        default: set.files[BestName] = Contents(mix, BestBytes); break;
    }
    // Move files of either level in either form, and a left-over temporary name.
    const uint8_t moves = in.Byte();
    // The last two names use the form that was not typed: KBMOVE05.DAT when 5 was. For a level of
    // 10 or more they repeat the first two.
    const std::string names[] = {MoveName(set.fromText), MoveName(set.toText), TempName,
                                 MoveName(LevelText(set.from, set.fromText.size() == 1)),
                                 MoveName(LevelText(set.to, set.toText.size() == 1))};
    // One bit of the byte for each name. Where a name occurs twice and both bits are set, the
    // later contents replace the earlier.
    for (int i = 0; i < 5; ++i)
        if (moves & (1 << i)) set.files[names[i]] = "moves " + names[i] + Contents(mix, in.Below(40));
    return set;
}

void Put(const Files& files) {
    for (const auto& [name, bytes] : files) FUZZ_CHECK(setdir::WriteBytes(name, bytes), "cannot write " + name);
}

Files Take() {
    FUZZ_CHECK(access(".", R_OK | X_OK) == 0, "cannot read the scratch folder");
    return setdir::TakeSnapshot();
}

// Runs before Put, so that the folder holds the set alone, and again after Take, once the results
// are in memory.
void Empty() {
    for (const auto& name : setdir::EntryNames()) unlink(name.c_str());
}

// Whole levels only: 250 bytes are 2 levels, and the 40 bytes left over are ignored.
long Levels(const std::string& layout) { return static_cast<long>(layout.size()) / RowsBytes; }

// How the run must end, and the files it must leave.
struct Expect {
    enum { AskedAgain, NoFullLevel, Ended, Swapped } end;
    int status = 0;
    std::string report;
    Files files;
};

// The order of the tests matters, since the first that applies decides the ending: with a short
// scoreboard and no best scores, status 100 is expected and not the missing-file report. The files
// start as a copy of the set and are replaced only for a swap, so every other ending demands that
// nothing changed.
Expect Expected(const Set& set) {
    Expect e;
    e.files = set.files;
    // A level must be whole in both layout files, so the shorter one sets the limit.
    const long levels = std::min(Levels(set.files.at(StartName)), Levels(set.files.at(EndName)));
    if (levels == 0) {
        e.end = Expect::NoFullLevel;  // said at once, the command ends when a key is pressed
        return e;
    }
    if (set.from > levels || set.to > levels) {
        e.end = Expect::AskedAgain;
        return e;
    }
    e.end = Expect::Ended;
    const int high = std::max(set.from, set.to);
    if (static_cast<long>(set.files.at(ScoreName).size()) / EntryBytes < (high + 99) * 10L) {
        e.status = 100;
        return e;
    }
    if (set.files.count(BestName) == 0) {
        e.report = "Best scores file KBBEST.DAT missing. Program terminated.";
        return e;
    }
    if (set.files.at(BestName).size() < static_cast<std::size_t>(BestBytes)) {
        e.status = 100;
        return e;
    }
    const std::string f = MoveName(set.fromText), t = MoveName(set.toText);
    const bool fThere = set.files.count(f) > 0, tThere = set.files.count(t) > 0;
    // The temporary name matters only when two different move files change places. With one or
    // none of them there, or the same name typed twice, a left-over MOVES.TMP is no obstacle.
    // Level 5 typed as 5 and then as 05 still means two files.
    if (fThere && tThere && f != t && set.files.count(TempName) > 0) {
        e.status = 17;  // EEXIST: the temporary name is taken
        return e;
    }
    e.end = Expect::Swapped;
    support::SwapNames names;
    names.start = StartName, names.end = EndName, names.scoreboard = ScoreName, names.best = BestName;
    names.fromMoves = f, names.toMoves = t;
    e.files = support::Swapped(e.files, set.from, set.to, names);
    return e;
}

// Nothing follows the second level, so a level that is asked for again uses up the keys and ends
// in ScriptExhausted.
std::vector<fake::Step> Script(const Set& set) {
    std::vector<fake::Step> keys = {fake::Enter, fake::Enter, fake::Enter};  // the offered names
    for (const std::string& level : {set.fromText, set.toText}) {
        support::AnswerField(keys, level, 2);
    }
    return keys;
}

std::string Name(const Expect& e) {
    return e.end == Expect::AskedAgain    ? "asked again"
           : e.end == Expect::NoFullLevel ? "no full level"
           : e.end == Expect::Swapped     ? "swapped"
                                       : "ended with " + std::to_string(e.status) + " " + e.report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Bytes in{data, size};
    const Set set = ReadSet(in);
    const setdir::TempSetDir scratch(setdir::TempSetDir::WholeRun, "fuzz-swap");
    if (!scratch.Ok()) return 0;
    Empty();
    Put(set.files);

    support::StartLevelScreen();
    shell::CurrentCommand = 'S';
    fake::Push(Script(set));

    // Worked out from the set in memory, not from the folder, so nothing the run does to the files
    // can affect it.
    const Expect e = Expected(set);
    const std::string what = "levels " + set.fromText + " and " + set.toText + ", expected " + Name(e);
    bool askedAgain = false, ended = false;
    int status = -1;
    // A plain return leaves both flags false, which fits a swap as well as a set without a full
    // level; the comparison of the files tells these apart.
    try {
        levels::SwapLevels();
    } catch (const fake::ScriptExhausted&) {
        askedAgain = true;
    } catch (const fake::ProgramEnded& end) {
        ended = true;
        status = end.status;
    }
    // The report and the signal state are copied before the reset, and the files are read before
    // the folder is emptied.
    const std::vector<std::string> reported = fake::ReportedLines;
    const bool held = fake::SignalsHeld;
    levels::ResetState();
    const Files after = Take();
    Empty();

    FUZZ_CHECK(!held, what + ": signals still held");
    switch (e.end) {
        case Expect::AskedAgain: FUZZ_CHECK(askedAgain, what); break;
        case Expect::NoFullLevel: FUZZ_CHECK(!askedAgain && !ended, what); break;
        case Expect::Swapped: FUZZ_CHECK(!askedAgain && !ended, what + "; ended with " + std::to_string(status)); break;
        case Expect::Ended:
            FUZZ_CHECK(ended && status == e.status, what + "; ended: " + std::to_string(ended) + " status " +
                                                        std::to_string(status));
            // Only the missing best scores have a fixed text to look for; for the other endings
            // some reported line is enough.
            if (!e.report.empty())
                FUZZ_CHECK(std::find(reported.begin(), reported.end(), e.report) != reported.end(), what);
            else
                FUZZ_CHECK(!reported.empty(), what + ": no report of the error");
            break;
    }
    // Equal counts, with every expected name found below, mean that no extra file is left either,
    // such as a MOVES.TMP from a rename that stopped halfway.
    FUZZ_CHECK(after.size() == e.files.size(), what + ": " + std::to_string(after.size()) + " files, expected " +
                                                   std::to_string(e.files.size()));
    for (const auto& [name, bytes] : e.files) {
        const auto found = after.find(name);
        FUZZ_CHECK(found != after.end(), what + ": " + name + " is gone");
        FUZZ_CHECK(found->second == bytes, what + ": " + name + " differs");
    }
    return 0;
}
