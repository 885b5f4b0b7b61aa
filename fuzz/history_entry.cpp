// A history entry of any bytes, the newest of a set's history: kbm history lists it, kbm undo and
// kbm redo plan on it and make what they plan. Never a crash, never an allocation past the fuzz
// pass's limit, nothing outside the folder changed, no file grown past what a set holds. Half the
// inputs get a header with the right checksum made for them, so that the record's checks are reached.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "batch/commands.h"
#include "fuzz_support.h"
#include "levels/history.h"
#include "levels/journal.h"
#include "levels/set_change.h"
#include "platform/fake/fake_files.h"
#include "platform/fake/fake_platform.h"
#include "support/arguments.h"
#include "support/level_set_dir.h"

namespace {

const std::string BaitText = "a file outside the set";

void Lay(const std::string& root) {
    const std::string set = root + "/set";
    for (const std::string& folder : {set + "/KBMHIST", set + "/inner", set, root + "/bait"}) {
        for (const auto& entry : setdir::TakeSnapshot(folder))
            if (entry.second != "(folder)") unlink((folder + "/" + entry.first).c_str());
        mkdir(folder.c_str(), 0700);
    }
    mkdir((set + "/inner").c_str(), 0700);
    mkdir((set + "/KBMHIST").c_str(), 0700);
    setdir::WriteBytes(root + "/bait/victim.txt", BaitText);
    setdir::WriteBytes(set + "/inner/victim.txt", BaitText);
    setdir::WriteBytes(set + "/KBSTART.DAT", setdir::LayoutBytes(2, 1));
    setdir::WriteBytes(set + "/KBEND.DAT", setdir::LayoutBytes(2, 2));
    setdir::WriteBytes(set + "/KBMOVE1.DAT", "moves");
}

int Kbm(std::vector<std::string> args) {
    return support::RunWithArguments([](int argc, char** argv) { return batch::RunCommand(argv[0], argc, argv); },
                                     std::move(args));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const setdir::TempSetDir dir(setdir::TempSetDir::WholeRun, "fuzz-history");
    FUZZ_CHECK(dir.Ok(), "no scratch folder");
    const std::string root = dir.Path();
    FUZZ_CHECK(chdir(root.c_str()) == 0, root);
    Lay(root);
    FUZZ_CHECK(chdir((root + "/set").c_str()) == 0, root);

    std::string entry(reinterpret_cast<const char*>(data), size);
    if (size > 0 && data[0] % 2 == 1) {
        const std::string body = entry.substr(1);
        entry = fuzz::SealedJournal(body, 5, false, levels::Hash(body));
    }
    setdir::WriteBytes(std::string(levels::HistoryFolder) + "/" + levels::EntryName(1), entry);
    chmod((std::string(levels::HistoryFolder) + "/" + levels::EntryName(1)).c_str(), 0600);
    fake::Reset();
    fake::ResetFiles();
    const int listed = Kbm({"history", "--json"});
    FUZZ_CHECK(listed == 0, "history lists what it finds");
    const int undone = Kbm({"undo", "--force"});
    levels::ResetSetChangeState();
    FUZZ_CHECK(undone == 0 || undone == 1 || undone == 2, "an exit status of the table");
    if (undone == 0) {
        FUZZ_CHECK(Kbm({"redo", "--force"}) <= 2, "an exit status of the table");
        levels::ResetSetChangeState();
    }
    FUZZ_CHECK(setdir::ReadBytes(root + "/bait/victim.txt") == BaitText, "a file beside the set changed");
    FUZZ_CHECK(setdir::ReadBytes("inner/victim.txt") == BaitText, "a file in a folder of the set changed");
    for (const auto& [name, bytes] : setdir::TakeSnapshot())
        FUZZ_CHECK(bytes.size() <= static_cast<std::size_t>(levels::MostJournalBytes), name + " grew past any set file");
    return 0;
}
