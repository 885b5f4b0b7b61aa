/*
 * Turns a batch command's arguments into the variables the command declared, and supplies what
 * commands share before they work on a set: finding its folder, holding its lock for reading and
 * telling which files cannot be read. Options must be declared before Parse runs, as it writes
 * through the stored pointers, and the usage line is made from the same list. Parse and TakeFolder
 * return -1 to go on and otherwise the exit status. Problems are told on stderr, while the help
 * asked for goes to stdout.
 */
#include "batch/options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "batch/whole_file.h"
#include "levels/set_change.h"
#include "levels/shown_text.h"

namespace batch {

// Stops at the first wrong argument, but values set before it stay set. An option given twice
// keeps its last value.
int Options::Parse(int argc, char** argv, std::vector<std::string>& operands) {
    bool onlyOperands = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" is too short to be an option and stays an operand, so it can stand for
        // standard input.
        if (onlyOperands || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyOperands = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\n%s", UsageLine().c_str(), help_);
            return 0;
        }
        // Splits at the first "=": "--start=A=B" gives the name "--start" and the value "A=B".
        // Without one, equals is npos and the name is the whole argument.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        bool known = false;
        for (const Declared& d : declared_) {
            if (name != d.name) continue;
            known = true;
            if (d.flag != nullptr) {
                if (equals != std::string::npos) return Usage(name + " takes no value");
                *d.flag = true;
            } else if (equals != std::string::npos) {
                *d.value = arg.substr(equals + 1);
            } else if (i + 1 < argc) {
                *d.value = argv[++i];
            } else {
                return Usage(name + " needs a value");
            }
        }
        if (!known) return Usage("unknown option \"" + arg + "\"");
    }
    return -1;
}

std::string Options::UsageLine() const {
    std::string line = std::string("usage: kbm ") + command_;
    for (const Declared& d : declared_) {
        if (d.shown != Listed) continue;
        line += std::string(" [") + d.name;
        if (d.metavariable != nullptr) line += std::string(" ") + d.metavariable;
        line += "]";
    }
    return line + " " + operands_;
}

// The problem may quote an argument as typed, so it is escaped before it reaches the terminal. The
// fixed 2 lets callers write `return options.Usage(...)`.
int Options::Usage(const std::string& problem) const {
    std::fprintf(stderr, "kbm %s: %s\n%s\n(kbm %s --help tells more)\n", command_, levels::EscapedText(problem).c_str(),
                 UsageLine().c_str(), command_);
    return 2;
}

ReadLock::ReadLock(const char* command, bool noWait, const std::string& folder) {
    int error = levels::LockSetToRead(false, folder);
    // A change takes a moment; only a longer wait is worth a line.
    for (int tries = 0; error == -EWOULDBLOCK && !noWait && tries < 25; ++tries) {
        // 25 tries of 20 ms make about half a second of silence before the waiting is told.
        usleep(20000);
        error = levels::LockSetToRead(false, folder);
    }
    if (error == -EWOULDBLOCK && noWait) {
        std::fprintf(stderr, "kbm %s: a change is under way in this level set; nothing was read (without --no-wait, "
                             "kbm waits for it)\n", command);
        status_ = 1;
        return;
    }
    if (error == -EWOULDBLOCK) {
        std::fprintf(stderr, "kbm %s: another kbm is changing this level set; waiting for it to finish\n", command);
        error = levels::LockSetToRead(true, folder);
    }
    if (error != 0) {
        std::fprintf(stderr, "kbm %s: the set's folder cannot be locked: %s\n", command, std::strerror(-error));
        status_ = 2;
    }
}

ReadLock::~ReadLock() {
    // The constructor leaves status_ at 0 only when the lock was taken, so a lock that was refused
    // is not released here.
    if (status_ == 0) levels::UnlockSet();
}

// Goes through all files before it returns, so one run tells every problem. Only the two layout
// files have to be found; a caller that needs the scoreboard or the best scores tests for them
// itself, as ChangeOrder does.
bool ReportUnreadable(const LevelSet& set, const char* command, bool layoutsOnly) {
    bool readable = true;
    for (const FileImage* file : {&set.start.file, &set.finish.file}) {
        if (file->Found()) continue;
        std::fprintf(stderr, "kbm %s: %s: no such file in the folder%s\n", command, levels::ShownText(file->asked).c_str(),
                     file == &set.start.file ? " (--start names another)" : " (--finish names another)");
        readable = false;
    }
    std::vector<const FileImage*> files = {&set.start.file, &set.finish.file};
    if (!layoutsOnly) {
        files.push_back(&set.scores.file);
        files.push_back(&set.best.file);
        for (const MoveFileEntry& m : set.moveFiles) files.push_back(&m.file);
    }
    for (const FileImage* file : files) {
        if (file->error == 0) continue;
        std::fprintf(stderr, "kbm %s: %s: %s\n", command, levels::ShownText(file->name).c_str(),
                     LayoutReadError(file->error).c_str());
        readable = false;
    }
    return readable;
}

void SetNameOptions(Options& options, SetNames& names, bool scores) {
    options.Value("--start", "NAME", names.start);
    options.Value("--finish", "NAME", names.finish);
    if (scores) options.Value("--scores", "NAME", names.scores);
}

void FolderOption(Options& options, std::string& folder) {
    options.Value("--dir", "DIR", folder, Options::HelpOnly);
}

int FolderTwice(const Options& options) { return options.Usage("a folder given twice, with --dir and as DIR"); }

// The digit is required so that "-" or "," alone does not pass. "4-10" is level-like, "./7" is
// not.
bool LevelLike(const std::string& operand) {
    return operand.find_first_of("0123456789") != std::string::npos &&
           operand.find_first_not_of("0123456789,-") == std::string::npos;
}

// With fixed 0 and the operands {"sets"}, folder becomes "sets" and operands is left empty, so
// afterwards the caller sees just its own operands.
int TakeFolder(const Options& options, std::vector<std::string>& operands, std::size_t fixed, std::string& folder,
               const char* tooMany, bool levels) {
    if (operands.size() <= fixed) return -1;
    if (operands.size() > fixed + 1 || (levels && LevelLike(operands.back()))) return options.Usage(tooMany);
    if (!folder.empty()) return FolderTwice(options);
    folder = operands.back();
    operands.pop_back();
    return -1;
}

bool EnterFolder(const char* command, const std::string& folder) {
    // This moves the whole process: a relative path used afterwards is looked up in the new
    // folder, so files named from the old one must be read before.
    if (folder.empty() || chdir(folder.c_str()) == 0) return true;
    std::fprintf(stderr, "kbm %s: %s: %s\n", command, levels::ShownText(folder).c_str(), std::strerror(errno));
    return false;
}

}  // namespace batch
