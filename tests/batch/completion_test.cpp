// The bash completion the package installs, loaded in bash as bash-completion would: the commands,
// a command's options, and the levels of the set in the folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "batch/demo_set_test.h"
#include "batch/kbm_batch_run.h"

namespace {

using Completion = batchrun::DemoSetTest;

// What completing the words gives; the last word is the one being completed.
std::string Complete(const std::string& words, int current) {
    const std::string kbmFolder = std::string(KBM_BINARY).substr(0, std::string(KBM_BINARY).rfind('/'));
    const std::string script = "PATH='" + kbmFolder + "':$PATH; source '" KBM_COMPLETION "'; COMP_WORDS=(" + words +
                               "); COMP_CWORD=" + std::to_string(current) + "; _kbm; echo \"${COMPREPLY[*]}\"";
    return batchrun::RunProgram("bash", {"-c", script}).out;
}

TEST_F(Completion, CommandsOptionsAndLevels) {
    const struct {
        const char* words;
        int current;
        const char* expected;
    } Cases[] = {
        {"kbm sw", 1, "swap\n"},
        {"kbm re", 1, "reorder redo\n"},
        {"kbm swap --dr", 2, "--dry-run\n"},
        {"kbm show --col", 2, "--color\n"},
        {"kbm swap 1 ''", 3, "1 2 3 4 5 6\n"},
        {"kbm move 4", 2, "4\n"},
        {"kbm swap --d", 2, "--dir --dry-run\n"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(Complete(c.words, c.current), c.expected);
    }
    // After --dir only folders, not the levels.
    ASSERT_EQ(mkdir("subset", 0755), 0);
    EXPECT_EQ(Complete("kbm swap --dir ''", 3), "subset\n");
    EXPECT_EQ(Complete("kbm swap ''", 2), "1 2 3 4 5 6 subset\n");
}

}  // namespace
