// The fixture of the batch tests: a scratch folder that holds the demo set.
#pragma once
#include <gtest/gtest.h>

#include "batch/kbm_batch_run.h"
#include "support/level_set_dir.h"

namespace batchrun {

// A test in a scratch folder that holds the demo set: six levels, full scoreboard, best scores,
// move files of levels 1, 2 and 4. before_ is the set as made.
class DemoSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.Ok());
        ASSERT_TRUE(MakeDemoSet());
        before_ = setdir::TakeSnapshot();
    }
    setdir::TempSetDir dir_;
    setdir::Snapshot before_;
};

}  // namespace batchrun
