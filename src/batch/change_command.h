// What the commands that change a set share: the exclusive lock and the recovery the runner takes
// before their work, the checks of a set before a change, and the report of a change that failed.
#pragma once
#include <functional>
#include <vector>

#include "batch/level_set.h"
#include "batch/order_plan.h"
#include "levels/set_change.h"

namespace batch {

// The set's lock for the length of a command; a set another kbm is changing is left alone. With
// waitForChange, a change in the act of being made (the lock held exclusively) is waited for, as a
// reader waits (said after half a second); a Create or Modify being typed is still refused.
class ChangeLock {
public:
    explicit ChangeLock(const char* command, bool waitForChange = false);
    ~ChangeLock();
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;
    bool Held() const { return held_; }
    // When not held, the exit status: 1 for a set another kbm is changing, 2 for a lock that failed.
    int Status() const { return status_; }

private:
    bool held_ = false;
    int status_ = 0;
};

// Puts the set back from a change that did not finish; 0 to go on, else the exit status: 1 for a
// journal kbm leaves alone (the change is refused), 2 when putting back failed.
int Recover();

// A dry run plans on the set as it is and so changes nothing, not even to put back a change that
// did not finish; a plan on a half-changed set would mean nothing. False, said, when there is a journal.
bool NoJournal(const LevelSet& set, const char* command);

// The set's files must be different files (all four, or with `all` unset the two layout files):
// one file given for two of them would be written over by itself.
bool DistinctFiles(const LevelSet& set, const char* command, bool all);

// How a command words a change that was not made.
struct ChangeWords {
    const char* nothing;   // after a refusal: "nothing changed"
    const char* restored;  // after a failure that was undone: "the set is as it was"
    bool strangerTold;     // a temporary file in the way that kbm did not make is told as such
};
constexpr ChangeWords OrderWords = {"nothing changed", "the set is as it was", false};

// One line on stderr for a change that was made (unless quiet): what it was and how many files it
// changed, "kbm swap: swap of levels 2 and 5: 5 files changed".
void SayMade(const char* command, const levels::SetChange& change, bool quiet);

// Tells why levels::ApplyChange failed; 0 when it did not, else the exit status (1 refused, 2 failed).
int ReportChange(const char* command, const levels::ChangeResult& result, const ChangeWords& words);

// Everything a changing command does under the lock once it knows the new order: read, plan, apply
// (or print the plan on a dry run). With `moved`, the levels whose move files the order can rename,
// the set is read by name (the folder listed only for a name not found so); without, the folder is
// listed.
int ChangeOrder(const char* command, const SetNames& names, bool dryRun, bool quiet,
                const std::function<OrderPlan(const SetImage&)>& plan, const std::vector<int>* moved = nullptr);

// What planning needs of a set that was read.
SetImage ImageOf(const LevelSet& set);

}  // namespace batch
