// A journal of any bytes in a set's folder, read by a start of kbm and by check: applied or left
// alone, never a crash, never an allocation past the fuzz pass's limit, and nothing outside the
// folder changed (a folder of bait files sits beside the set, and a folder inside it). Half the inputs
// get a header with the right checksum made for them, so that the body's checks are reached.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fuzz_support.h"
#include "levels/journal.h"
#include "levels/set_change.h"
#include "platform/fake/fake_files.h"
#include "platform/fake/fake_platform.h"
#include "support/level_set_dir.h"

namespace {

const std::string BaitText = "a file outside the set";

// Empties the folder and fills it again: the set, the bait beside it and inside it.
void Lay(const std::string& root) {
    const std::string set = root + "/set";
    for (const std::string& folder : {set + "/inner", set, root + "/bait"}) {
        for (const auto& entry : setdir::TakeSnapshot(folder))
            if (entry.second != "(folder)") unlink((folder + "/" + entry.first).c_str());
        mkdir(folder.c_str(), 0755);
    }
    mkdir((set + "/inner").c_str(), 0755);
    setdir::WriteBytes(root + "/bait/victim.txt", BaitText);
    setdir::WriteBytes(set + "/inner/victim.txt", BaitText);
    setdir::WriteBytes(set + "/KBSTART.DAT", setdir::LayoutBytes(2, 1));
    setdir::WriteBytes(set + "/KBEND.DAT", setdir::LayoutBytes(2, 2));
    setdir::WriteBytes(set + "/KBMOVE1.DAT", "moves");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const setdir::TempSetDir dir(setdir::TempSetDir::WholeRun, "fuzz-journal");  // back where it was after
    FUZZ_CHECK(dir.Ok(), "no scratch folder");
    const std::string root = dir.Path();
    FUZZ_CHECK(chdir(root.c_str()) == 0, root);
    Lay(root);
    FUZZ_CHECK(chdir((root + "/set").c_str()) == 0, root);

    std::string journal(reinterpret_cast<const char*>(data), size);
    if (size > 0 && data[0] % 2 == 1) {
        // Version 5 carries the history's record; now and then a change that stands.
        const std::string body = journal.substr(1);
        journal = fuzz::SealedJournal(body, (data[0] & 4) != 0 ? 5 : 4, data[0] == 3, levels::Hash(body));
    }
    setdir::WriteBytes(levels::JournalName, journal);
    fake::Reset();
    fake::ResetFiles();
    const levels::JournalReport report = levels::InspectJournal();
    const levels::Recovery recovery = levels::RecoverSet();
    levels::ResetSetChangeState();
    FUZZ_CHECK(!recovery.message.empty(), "a journal found says what was done with it");
    FUZZ_CHECK(report.obeyed == (recovery.kind == levels::Recovery::Kind::Restored ||
                                 recovery.kind == levels::Recovery::Kind::Finished ||
                                 recovery.kind == levels::Recovery::Kind::Failed),
               recovery.message);
    FUZZ_CHECK(setdir::ReadBytes(root + "/bait/victim.txt") == BaitText, "a file beside the set changed");
    FUZZ_CHECK(setdir::ReadBytes("inner/victim.txt") == BaitText, "a file in a folder of the set changed");
    for (const auto& [name, bytes] : setdir::TakeSnapshot())
        FUZZ_CHECK(bytes.size() <= static_cast<std::size_t>(levels::MostLayoutBytes), name + " grew past any set file");
    return 0;
}
