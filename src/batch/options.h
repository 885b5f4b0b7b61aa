// Arguments of the batch commands: "--name VALUE", "--name=VALUE", flags, operands, --help.
#pragma once
#include <string>
#include <vector>

#include "batch/level_set.h"

namespace batch {

// The usage line, the first of a command's help, is made from the declarations in their order:
// "usage: kbm swap [--dry-run] [--start NAME] ... A B [DIR]"; `help` is the rest of the text.
class Options {
public:
    // Listed: in the usage line; HelpOnly: told only in the help's list of options.
    enum Shown { Listed, HelpOnly };
    Options(const char* command, const char* operands, const char* help)
        : command_(command), operands_(operands), help_(help) {}
    void Value(const char* name, const char* metavariable, std::string& value, Shown shown = Listed) {
        declared_.push_back({name, metavariable, &value, nullptr, shown});
    }
    void Flag(const char* name, bool& flag, Shown shown = Listed) {
        declared_.push_back({name, nullptr, nullptr, &flag, shown});
    }
    // -1 when the command is to run; otherwise the exit status (0 after --help, 2 after a wrong argument).
    int Parse(int argc, char** argv, std::vector<std::string>& operands);
    // Says what is wrong and how the command is called; returns 2.
    int Usage(const std::string& problem) const;
    // "usage: kbm COMMAND [--flag] [--name VALUE] ... OPERANDS", without a line end.
    std::string UsageLine() const;

private:
    struct Declared {
        const char* name;
        const char* metavariable;  // values only
        std::string* value;
        bool* flag;
        Shown shown;
    };
    const char* command_;
    const char* operands_;
    const char* help_;
    std::vector<Declared> declared_;
};

// The options that name the set's files: --start and --finish, with `scores` --scores too.
void SetNameOptions(Options& options, SetNames& names, bool scores);

// The set's folder, given the same way to every command that works on one set: DIR, the last
// operand, or --dir DIR (told in the help, the usage line shows DIR).
void FolderOption(Options& options, std::string& folder);
// DIR from the operands, when there is one more than the `fixed` ones the command takes first; a
// folder given twice, or more operands than that, is a usage error. With `levels`, the command takes
// levels, and a last operand that is a level or a range is no folder (one more is too many; a folder
// of such a name is given as ./7 or with --dir). -1 to go on, else the status.
int TakeFolder(const Options& options, std::vector<std::string>& operands, std::size_t fixed, std::string& folder,
               const char* tooMany, bool levels = false);
// Digits, "-" and "," only: a level, a range or a list of them, never a folder.
bool LevelLike(const std::string& operand);
// The usage error of a folder given both as DIR and with --dir.
int FolderTwice(const Options& options);

// Makes `folder` the current one (an empty name: stays); false, said on stderr, when it cannot.
bool EnterFolder(const char* command, const std::string& folder);

// The set's lock, shared, for the length of a reading command: a change in the act of being made is
// waited for (said on stderr after a moment), or with noWait told as under way (status 1). `folder`:
// the set's folder, where it is not the current one.
class ReadLock {
public:
    ReadLock(const char* command, bool noWait, const std::string& folder = ".");
    ~ReadLock();
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;
    // 0 when held; otherwise the command's exit status.
    int Status() const { return status_; }

private:
    int status_ = 0;
};

// Says on stderr why a set cannot be read: a layout file not found, or a file found that cannot be
// read (only the layout files with layoutsOnly). False when there is such a file.
bool ReportUnreadable(const LevelSet& set, const char* command, bool layoutsOnly = false);

}  // namespace batch
