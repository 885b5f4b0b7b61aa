// One side of `kbm diff`: a set's two layout files, whatever the name given reads them from. Every
// kind of name is told apart in ReadDiffSide, so that a new kind is added there alone.
#pragma once
#include <algorithm>
#include <string>

#include "batch/level_set.h"

namespace batch {

struct DiffSide {
    std::string name;           // as given
    std::string shown;          // the name as given, escaped for a terminal
    LayoutImage start, finish;  // each file's bytes and whole rows

    long Levels() const { return std::max(start.Levels(), finish.Levels()); }
};

// Reads the side named `name`: a set's folder (its layout files named as in `names`, read under the
// set's lock shared), a text as `kbm export` writes it, "-" for such a text on the standard input, or
// /dev/null (git's name for a side that is not there) for a set of no levels. 0, or 2 after saying
// on stderr why it cannot be read (with noWait: a change under way).
// A side made of two layout files' bytes.
void SetSideLayouts(DiffSide& side, const std::string& start, const std::string& finish);

int ReadDiffSide(const std::string& name, const SetNames& names, bool noWait, DiffSide& side);

}  // namespace batch
