/*
 * Carries out swap, move, reorder, export and import on the level set in a folder. The changing
 * commands parse their arguments, enter the folder, take the lock, put back an unfinished change,
 * read the set, check it, and hand one SetChange to ApplyChange. Swap, move and reorder share that
 * path in ChangeOrder and differ in the plan they pass, while import replaces whole layout files.
 * Export holds a shared lock just while it reads and makes its text from the bytes in memory. Text
 * files named by the user are read before the folder is entered, because that changes what a
 * relative path means.
 */
#include "batch/set_order.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "batch/layout_text.h"
#include "batch/options.h"
#include "levels/set_change.h"
#include "levels/shown_text.h"
#include "platform/files.h"

namespace batch {

namespace {

constexpr char SwapHelp[] =
    "usage: kbm swap [--dry-run] [--start NAME] [--finish NAME] [--scores NAME] A B [DIR]\n"
    "\n"
    "Exchanges levels A and B in every file of the level set in DIR (default: the current folder), as\n"
    "the S command does: both layout files, both scoreboard blocks, the best scores and the move files.\n"
    "7 and 07 are the same level; its move file is found under either spelling and keeps it.\n"
    "\n"
    "  --dry-run      print the planned writes and renames, change nothing\n"
    "  --start NAME   the starting-layout file (default KBSTART.DAT)\n"
    "  --finish NAME  the finishing-layout file (default KBEND.DAT)\n"
    "  --scores NAME  the scoreboard file (default KBSCR.DAT)\n"
    "\n"
    "Exit status: 0 done, 1 refused (nothing changed), 2 bad arguments or a file that cannot be read or written.\n";

constexpr char MoveHelp[] =
    "usage: kbm move [--dry-run] [--start NAME] [--finish NAME] [--scores NAME] FROM TO [DIR]\n"
    "\n"
    "Takes level FROM out and puts it in at TO; the levels between move up or down by one place. All\n"
    "of a level moves with it, as with the S command: layouts, scoreboard entries, best score, move file.\n"
    "One change of the set, made whole or not at all.\n"
    "\n"
    "  --dry-run      print the planned writes and renames, change nothing\n"
    "  --start, --finish, --scores NAME: the set's files, as for kbm swap\n"
    "\n"
    "Exit status: 0 done, 1 refused (nothing changed), 2 bad arguments or a file that cannot be read or written.\n";

constexpr char ReorderHelp[] =
    "usage: kbm reorder [--dry-run] [--start NAME] [--finish NAME] [--scores NAME] LIST [DIR]\n"
    "       kbm reorder [options] --file FILE [DIR]\n"
    "\n"
    "Puts every level of the set in a new order: LIST names, place by place, the level that comes\n"
    "there, as levels and ranges separated by commas (\"3,1,2,4-10\"; \"99-1\" reverses 99 levels).\n"
    "With --file the levels are read from FILE (- for standard input), one a line; blank lines and\n"
    "lines starting with # are skipped. The list must name every level of the set once.\n"
    "One change of the set, made whole or not at all; the same as the swaps that give that order.\n"
    "\n"
    "  --dry-run      print the planned writes and renames, change nothing\n"
    "  --file FILE    read the order from FILE\n"
    "  --start, --finish, --scores NAME: the set's files, as for kbm swap\n"
    "\n"
    "Exit status: 0 done, 1 refused (nothing changed), 2 bad arguments or a file that cannot be read or written.\n";

constexpr char ExportHelp[] =
    "usage: kbm export [--raw] [--no-wait] [--start NAME] [--finish NAME] [DIR | FILE]\n"
    "\n"
    "Writes the set's two layout files to standard output as text, one line per row: the colour codes\n"
    "and shapes as they are typed at the row prompts (\"BKBLGRCY SRRR\"), after a \"level N\" line for\n"
    "each level. The same files always give the same text, so it serves as a git textconv. Given a\n"
    "FILE instead of a folder, exports that one layout file (as git's textconv calls it).\n"
    "A row that does not decode is refused with the finding of kbm check, unless --raw keeps it as\n"
    "30 hex digits, which kbm import gives back byte for byte.\n"
    "\n"
    "  --raw          keep rows that do not decode, as raw bytes\n"
    "  --no-wait      while another kbm is changing the set, say so (status 1) instead of waiting\n"
    "  --start NAME   the starting-layout file (default KBSTART.DAT)\n"
    "  --finish NAME  the finishing-layout file (default KBEND.DAT)\n"
    "\n"
    "Exit status: 0 done, 1 a row does not decode or a change under way (--no-wait), 2 bad arguments or a\n"
    "file that cannot be read.\n";

constexpr char ImportHelp[] =
    "usage: kbm import [--dry-run] [--empty] [--start NAME] [--finish NAME] FILE [DIR]\n"
    "\n"
    "Rebuilds the set's two layout files from FILE (- for standard input), the text kbm export writes.\n"
    "Every bad line is reported as FILE:LINE: text, and then nothing is written. Both layout files\n"
    "change as one change of the set, made whole or not at all: after a kill or a power cut the next kbm\n"
    "in the folder puts the old pair back. The files keep their permissions. The scoreboard, best scores\n"
    "and move files are left alone; import says so when the number of levels changes. A text that would\n"
    "give a set of at most 99 levels more than 99 is refused, as is one with no level at all.\n"
    "\n"
    "  --dry-run      read and check FILE, say what would change, change nothing\n"
    "  --empty        take a text with no level: both layout files become empty\n"
    "  --start NAME   the starting-layout file (default KBSTART.DAT)\n"
    "  --finish NAME  the finishing-layout file (default KBEND.DAT)\n"
    "\n"
    "Exit status: 0 done, 1 bad lines in FILE or refused, 2 bad arguments or a file that cannot be read or written.\n";

// The largest text import and reorder --file take: the text of two layout files of the largest size
// a change accepts, every row raw, is under 5 MiB.
constexpr std::size_t MostTextBytes = 8u << 20;

// Reads a whole file by its path, or standard input for "-", up to `most` bytes; 0 or the system's
// error number (EFBIG for a longer one).
int ReadWholeFile(const std::string& path, std::string& bytes, std::size_t most) {
    bytes.clear();
    char buffer[65536];
    if (path == "-") {
        ssize_t got;
        // A pipe has no size to ask for, so the limit is tested before each read and an endless
        // input ends at most one buffer, 65536 bytes, past `most`. The first test holds on the
        // emptied string, so got has a value when it is looked at below.
        while (bytes.size() <= most && (got = read(STDIN_FILENO, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > most) return EFBIG;
        return got < 0 ? errno : 0;
    }
    const int fd = platform::OpenFile(path, platform::OpenMode::Read);
    // platform::OpenFile gives a negative error number; this function returns positive ones, so
    // the sign is turned here and at the end.
    if (fd < 0) return -fd;
    long got = 0;
    // A file already too large is refused with no byte read, since a negative got keeps the loop
    // below from starting.
    if (platform::FileSize(fd) > static_cast<long>(most)) got = -EFBIG;
    // The bytes held so far are also the offset of the next read.
    while (got >= 0 && (got = platform::ReadAt(fd, buffer, sizeof buffer, static_cast<long>(bytes.size()))) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
        // Tested again while reading, as the file may grow after its size was asked. Setting got
        // ends the loop and still passes through CloseFile.
        if (bytes.size() > most) got = -EFBIG;
    }
    platform::CloseFile(fd);
    return got < 0 ? static_cast<int>(-got) : 0;
}

// EFBIG is worded with this limit, (8u << 20) >> 20 = 8 MiB, because the system's own text would
// not tell how much is allowed.
std::string ReadError(int error) {
    return error == EFBIG ? "larger than any text of a level set (" + std::to_string(MostTextBytes >> 20) + " MiB)"
                          : std::strerror(error);
}

// The folder operand at `index`, when there is one.
bool EnterFolderOperand(const char* command, const std::vector<std::string>& operands, std::size_t index) {
    // Without an operand at `index` the command stays in the current folder, and that counts as
    // success.
    return operands.size() <= index || batch::EnterFolder(command, operands[index]);
}

// The set's lock for the length of a command; a set another kbm is changing is left alone.
class CommandLock {
public:
    // Does not wait, unlike ReadLock: a busy set is told at once. A constructor cannot return a
    // status, so the caller must ask Held() before it goes on. The lock belongs to the current
    // folder, hence DIR is entered first.
    explicit CommandLock(const char* command) {
        const int error = levels::LockSet(false);
        held_ = error == 0;
        if (error == -EWOULDBLOCK)
            std::fprintf(stderr, "kbm %s: another kbm is working on the set in this folder; nothing changed\n", command);
        else if (error != 0)
            std::fprintf(stderr, "kbm %s: the set's folder cannot be locked: %s\n", command, std::strerror(-error));
    }
    ~CommandLock() {
        // A lock that was not obtained may be another kbm's, so it is left as it is.
        if (held_) levels::UnlockSet();
    }
    CommandLock(const CommandLock&) = delete;
    CommandLock& operator=(const CommandLock&) = delete;
    bool Held() const { return held_; }

private:
    bool held_ = false;
};

// Puts the set back from a change that did not finish; 0 to go on, else the exit status: 1 for a
// journal kbm leaves alone (the change is refused), 2 when putting back failed.
int Recover() {
    // Writes to the set's files, so it may run only under the set's lock and not in a dry run.
    const levels::Recovery recovery = levels::RecoverSet();
    if (recovery.kind == levels::Recovery::Kind::None) return 0;
    // The message is printed for every kind but None, so a change that was put back is told too,
    // and the command then goes on with 0.
    std::fprintf(stderr, "%s\n", recovery.message.c_str());
    if (recovery.kind == levels::Recovery::Kind::Refused) return 1;
    return recovery.kind == levels::Recovery::Kind::Failed ? 2 : 0;
}

// A dry run plans on the set as it is and so changes nothing, not even to put back a change that
// did not finish; a plan on a half-changed set would mean nothing.
bool NoJournal(const LevelSet& set, const char* command) {
    // Real runs pass here as well, after Recover: a journal still present when the set was read
    // stops them too.
    if (!set.journal.Found()) return true;
    std::fprintf(stderr,
                 "kbm %s: %s: a change of the set did not finish; run a command without --dry-run (or kbm itself) "
                 "to put the set back first\n",
                 command, set.journal.name.c_str());
    return false;
}

// The set's files must be four different files: one file given for two of them would be written
// over by itself.
bool DistinctFiles(const LevelSet& set, const char* command, bool all) {
    // The layout files stand first so that a count of 2 compares just that pair, which is all
    // import writes. With 4, all six pairs are compared.
    const FileImage* files[] = {&set.start.file, &set.finish.file, &set.scores.file, &set.best.file};
    const int count = all ? 4 : 2;
    for (int i = 0; i < count; ++i)
        for (int k = i + 1; k < count; ++k)
            if (files[i]->Found() && files[i]->name == files[k]->name) {
                // The comparison uses the names as found in the folder, so two different askings
                // that lead to one entry are caught; the message gives both askings.
                std::fprintf(stderr, "kbm %s: %s is named for two files of the set (%s and %s); nothing changed\n",
                             command, levels::ShownText(files[i]->name).c_str(),
                             levels::ShownText(files[i]->asked).c_str(), levels::ShownText(files[k]->asked).c_str());
                return false;
            }
    return true;
}

// Lists writes and renames, the two kinds of step the order plans are shown by. Import fills
// `replaces` instead and prints its own dry run.
void PrintPlan(const levels::SetChange& change) {
    std::printf("%s (dry run: nothing changed)\n", levels::ShownText(change.what).c_str());
    for (const auto& w : change.writes)
        std::printf("  write %s: %zu bytes at byte %ld\n", levels::ShownText(w.file).c_str(), w.bytes.size(), w.offset);
    for (const auto& r : change.renames)
        std::printf("  rename %s to %s\n", levels::ShownText(r.from).c_str(), levels::ShownText(r.to).c_str());
    if (change.writes.empty() && change.renames.empty()) std::printf("  nothing to change\n");
}

// Everything a changing command does once it knows the new order: lock, recover, read, plan, apply.
template <typename Plan>
int ChangeOrder(const char* command, const SetNames& names, bool dryRun, Plan plan) {
    // Held until the function returns, on whichever path, so nothing read below can be changed by
    // another kbm before the plan is applied. A dry run takes it too.
    CommandLock lock(command);
    if (!lock.Held()) return 1;
    if (!dryRun)
        if (const int status = Recover()) return status;
    LevelSet set;
    // Must come after Recover: otherwise the plan would rest on the bytes of a half-made change.
    ReadLevelSet(set, names, false);
    if (!ReportUnreadable(set, command) || !NoJournal(set, command)) return 2;
    // A new order touches every file of the set, so these two must be there as well.
    // ReportUnreadable has already insisted on the layout files.
    for (const FileImage* file : {&set.scores.file, &set.best.file})
        if (!file->Found()) {
            std::fprintf(stderr, "kbm %s: %s: no such file in the folder; nothing changed\n", command,
                         levels::ShownText(file->asked).c_str());
            return 1;
        }
    // All four files are known to be found by now, so each pair is really compared.
    if (!DistinctFiles(set, command, true)) return 1;
    // The planner gets an image in memory and gives back either a refusal or the steps to take;
    // nothing is written before ApplyChange. The loop after it can add a refusal of its own but
    // keeps one the planner gave, and it does not look up levels::MovesTempName as a source.
    OrderPlan planned = plan(ImageOf(set));
    // A move file is renamed only when it is a plain file, as Swap does.
    for (const auto& rename : planned.change.renames)
        if (rename.from != levels::MovesTempName && planned.refusal.empty() &&
            platform::KindOf(rename.from) != platform::EntryKind::File)
            planned.refusal = levels::ShownText(rename.from) + " is not a plain file";
    if (!planned.refusal.empty()) {
        std::fprintf(stderr, "kbm %s: %s; nothing changed\n", command, planned.refusal.c_str());
        return 1;
    }
    if (dryRun) {
        PrintPlan(planned.change);
        // printf only fills a buffer; a full disk or a closed pipe may show first when it is
        // flushed, and then the plan was not fully told.
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    // An order the set already has ends here as done, without a call of ApplyChange.
    if (planned.change.writes.empty() && planned.change.renames.empty()) return 0;
    const levels::ChangeResult result = levels::ApplyChange(planned.change);
    if (result.error == 0) return 0;
    // ApplyChange gives positive error numbers, while the lock calls above give negative ones.
    // This case is a refusal with status 1, not a failure.
    if (result.error == EWOULDBLOCK) {
        std::fprintf(stderr, "kbm %s: %s is open in a Create or Modify of another kbm; nothing changed\n", command,
                     levels::ShownText(result.file).c_str());
        return 1;
    }
    // 100 and 101 are ApplyChange's own codes for a short read and a short write. They must be
    // picked out before strerror, which would word them as unrelated system errors. `restored`
    // decides whether the user is told that the old set is back or that the next kbm has to see to
    // it.
    std::fprintf(stderr, "kbm %s: %s of %s failed: %s; %s\n", command, result.operation.c_str(),
                 levels::ShownText(result.file).c_str(),
                 result.error == 100   ? "short read"
                 : result.error == 101 ? "short write"
                                       : std::strerror(result.error),
                 result.restored ? "the set is as it was"
                                 : "the set is not yet back as it was: the next kbm in this folder puts it back");
    return 2;
}

// Swap and move: two levels, then the folder.
int TwoLevelCommand(const char* command, const char* help, int argc, char** argv,
                    OrderPlan (*plan)(const SetImage&, int, int)) {
    // The plan is a plain function pointer, so a further command of two levels needs only a help
    // text and a planner of this signature.
    Options options(command, help);
    SetNames names;
    bool dryRun = false;
    SetNameOptions(options, names, true);
    options.Flag("--dry-run", dryRun);
    std::vector<std::string> operands;
    if (const int status = options.Parse(argc, argv, operands); status >= 0) return status;
    if (operands.size() < 2 || operands.size() > 3) return options.Usage("two levels and at most a folder, please");
    // Both are read before either is judged; the loop then names the first bad one as it was
    // typed. For "7 120" a is 7, b is 0, and the message quotes "120".
    const int a = LevelArgument(operands[0]), b = LevelArgument(operands[1]);
    for (int i = 0; i < 2; ++i)
        if ((i == 0 ? a : b) == 0) return options.Usage("\"" + operands[i] + "\" is not a level from 1 to 99");
    // Comes after the check of both levels, so a bad level is told even when the folder is wrong
    // too.
    if (!EnterFolderOperand(command, operands, 2)) return 2;
    return ChangeOrder(command, names, dryRun, [&](const SetImage& set) { return plan(set, a, b); });
}

}  // namespace

// Gathers what the planner needs from a set that has been read already; it reads nothing itself.
// Move files are represented by the folder's entries alone, since an order renames them and leaves
// their contents as they are.
SetImage ImageOf(const LevelSet& set) {
    SetImage image;
    image.startName = set.start.file.Shown();
    image.endName = set.finish.file.Shown();
    image.scoreboardName = set.scores.file.Shown();
    image.bestName = set.best.file.Shown();
    image.start = set.start.file.bytes;
    image.end = set.finish.file.bytes;
    image.scoreboard = set.scores.file.bytes;
    image.best = set.best.file.bytes;
    image.entries = set.folder;
    return image;
}

// 0 means not a level, which is free for that use because levels count from 1. "7", "07" and "007"
// all give 7; "0", "100", "+7" and " 7" give 0.
int LevelArgument(const std::string& text) {
    // Three characters bound the value at 999, so the sum below cannot overflow.
    if (text.empty() || text.size() > 3) return 0;
    int level = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        level = level * 10 + (c - '0');
    }
    return level >= 1 && level <= 99 ? level : 0;
}

// Gives the levels in the order they are named, ranges written out, or an empty list with the
// reason in `why`. Since an empty list is the sign of failure, a text without any level gets a
// reason too.
std::vector<int> OrderArgument(const std::string& text, std::string& why) {
    std::vector<int> order;
    std::size_t at = 0;
    // at may equal the size, which gives one last empty piece, and then moves past it and ends the
    // loop. An empty text takes this path once.
    while (at <= text.size()) {
        std::size_t stop = text.find_first_of(", \t\n", at);
        if (stop == std::string::npos) stop = text.size();
        const std::string piece = text.substr(at, stop - at);
        at = stop + 1;
        // Separators may follow each other: "3, 1" splits into "3", "" and "1", and the middle
        // piece is dropped here.
        if (piece.empty()) continue;
        const std::size_t dash = piece.find('-');
        const int first = LevelArgument(piece.substr(0, dash));
        // A single level is treated as a range from itself to itself, so "7" takes the same loop
        // as "4-10".
        const int last = dash == std::string::npos ? first : LevelArgument(piece.substr(dash + 1));
        if (first == 0 || last == 0) {
            why = "\"" + piece + "\" is not a level from 1 to 99 or a range of them such as 4-10";
            return {};
        }
        // The step is chosen from the two ends: with "99-1" it is -1 and the list runs down from
        // 99 to 1.
        for (int level = first;; level += first <= last ? 1 : -1) {
            order.push_back(level);
            if (level == last) break;
        }
    }
    if (order.empty()) why = "no levels given";
    return order;
}

int RunSwap(int argc, char** argv) { return TwoLevelCommand("swap", SwapHelp, argc, argv, PlanSwap); }

int RunMove(int argc, char** argv) { return TwoLevelCommand("move", MoveHelp, argc, argv, PlanMove); }

// Brings the two sources of an order, the LIST operand and the order file, to one comma-separated
// text, so that a single reader checks both. The set is touched only after that text has proved
// good.
int RunReorder(int argc, char** argv) {
    Options options("reorder", ReorderHelp);
    SetNames names;
    bool dryRun = false;
    std::string file;
    SetNameOptions(options, names, true);
    options.Flag("--dry-run", dryRun);
    options.Value("--file", file);
    std::vector<std::string> operands;
    if (const int status = options.Parse(argc, argv, operands); status >= 0) return status;
    std::string list;
    // Which operand is the folder: number 1 after a LIST, number 0 with --file, where no LIST is
    // given.
    std::size_t folder = 0;
    if (file.empty()) {
        if (operands.empty() || operands.size() > 2) return options.Usage("a list of levels and at most a folder, please");
        list = operands[0];
        folder = 1;
    } else {
        if (operands.size() > 1) return options.Usage("with --file, at most a folder, please");
        std::string bytes;
        // Read before EnterFolderOperand below, so that a relative FILE means a path from the
        // caller's folder.
        if (const int error = ReadWholeFile(file, bytes, MostTextBytes); error != 0) {
            std::fprintf(stderr, "kbm reorder: %s: %s\n", levels::ShownText(file).c_str(), ReadError(error).c_str());
            return 2;
        }
        // One level a line; comments and blank lines skipped.
        LineReader lines{bytes};
        std::string_view lineText;
        while (lines.Next(lineText)) {
            std::string text(lineText);
            const long line = lines.number;
            while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
            const std::size_t start = text.find_first_not_of(" \t");
            if (start == std::string::npos || text[start] == '#') continue;
            // Checking each line here lets the message carry the file's line number, which is lost
            // once the levels are joined into one list.
            if (LevelArgument(text.substr(start)) == 0) {
                std::fprintf(stderr, "%s:%ld: \"%s\" is not a level from 1 to 99\n", levels::ShownText(file).c_str(),
                             line, levels::ShownText(text.substr(start)).c_str());
                return 1;
            }
            list += text.substr(start) + ",";
        }
    }
    std::string why;
    const std::vector<int> order = OrderArgument(list, why);
    // The reason may quote a piece of the typed text, so it is escaped when printed. A typed list
    // that fails gives the usage and 2, a file's list gives 1.
    if (order.empty()) return file.empty() ? options.Usage(why) : (std::fprintf(stderr, "kbm reorder: %s: %s\n", levels::ShownText(file).c_str(), levels::EscapedText(why).c_str()), 1);
    if (!EnterFolderOperand("reorder", operands, folder)) return 2;
    // The lambda may refer to order, because ChangeOrder calls it before it returns.
    return ChangeOrder("reorder", names, dryRun, [&](const SetImage& set) { return PlanReorder(set, order); });
}

namespace {

// Reports each row that does not decode, in the words of kbm check; true when there is one.
bool ReportDamaged(const std::string& name, const std::string& bytes, const SectionText& section) {
    // Record numbers count from 0, levels and rows from 1: with seven rows to a level, record 17
    // is level 17 / 7 + 1 = 3, row 17 % 7 + 1 = 4.
    for (const long r : section.damaged) {
        levels::LayoutRow row;
        // Copied into a real LayoutRow, since the bytes of a string need not be aligned for one.
        // The section must have been made from these same bytes, or the record number could point
        // past their end.
        std::memcpy(&row, bytes.data() + r * levels::LayoutRowSize, sizeof row);
        std::fprintf(stderr, "%s:%ld:%ld: row does not decode: %s\n", levels::ShownText(name).c_str(), r / levels::RowsPerLevel + 1,
                     r % levels::RowsPerLevel + 1, DescribeFault(DecodeRow(row)).c_str());
    }
    return !section.damaged.empty();
}

// The closing line after the single rows have been told; it names the way out and gives the status
// for a refusal.
int DamagedExport() {
    std::fprintf(stderr, "kbm export: rows that do not decode; --raw keeps them as they are\n");
    return 1;
}

}  // namespace

// The operand decides between two forms: a plain file is exported alone under a `layout` line,
// anything else is taken as the folder of a whole set. A name that does not exist therefore fails
// at entering the folder.
int RunExport(int argc, char** argv) {
    Options options("export", ExportHelp);
    SetNames names;
    bool raw = false, noWait = false;
    SetNameOptions(options, names, false);
    options.Flag("--raw", raw);
    options.Flag("--no-wait", noWait);
    std::vector<std::string> operands;
    if (const int status = options.Parse(argc, argv, operands); status >= 0) return status;
    if (operands.size() > 1) return options.Usage("one folder or one layout file, please");

    // One layout file, as git's textconv gives it, read whole under the lock of its folder.
    if (!operands.empty() && platform::KindOf(operands[0]) == platform::EntryKind::File) {
        // The lock is taken on the folder that holds the file: "a/b/X.DAT" gives "a/b" and a bare
        // "X.DAT" gives ".". For "/X.DAT" the part before the slash would be empty, so "/" is
        // named outright.
        const std::size_t slash = operands[0].rfind('/');
        const std::string folder =
            slash == std::string::npos ? "." : slash == 0 ? "/" : operands[0].substr(0, slash);
        std::string bytes;
        int error;
        {
            // The inner block ends the lock as soon as the bytes are in memory, so a slow reader
            // of the output does not hold up another kbm.
            ReadLock lock("export", noWait, folder);
            if (lock.Status() != 0) return lock.Status();
            // Reading stops above the largest layout file kbm handles; the EFBIG this gives is
            // worded below with that limit.
            error = ReadWholeFile(operands[0], bytes, static_cast<std::size_t>(levels::MostLayoutBytes));
        }
        if (error != 0) {
            std::fprintf(stderr, "kbm export: %s: %s\n", levels::ShownText(operands[0]).c_str(),
                         error == EFBIG ? "larger than a layout file kbm handles (1 MiB)" : std::strerror(error));
            return 2;
        }
        const SectionText section = LayoutSectionText(bytes, raw);
        // Tested before anything is printed, so a refused export leaves standard output empty
        // instead of half a text.
        if (ReportDamaged(operands[0], bytes, section)) return DamagedExport();
        std::printf("%s\nlayout\n%s", LayoutTextFirstLine, section.text.c_str());
        return std::fflush(stdout) == 0 ? 0 : 2;
    }

    if (!EnterFolderOperand("export", operands, 0)) return 2;
    LevelSet set;
    {
        // Both layout files are read under one lock, so the text cannot pair an old starting file
        // with a new finishing one.
        ReadLock lock("export", noWait);
        if (lock.Status() != 0) return lock.Status();
        ReadLevelSet(set, names, false);
    }
    if (!ReportUnreadable(set, "export")) return 2;
    // Export holds a shared lock and changes nothing, so it cannot put the set back itself. It
    // refuses, because the files may be from the middle of a change.
    if (set.journal.Found()) {
        std::fprintf(stderr,
                     "kbm export: %s: a change of the set did not finish; any kbm command that changes the set "
                     "(or kbm itself) puts it back first\n",
                     set.journal.name.c_str());
        return 2;
    }
    bool damaged = false;
    std::string texts[2];
    for (const FileImage* file : {&set.start.file, &set.finish.file}) {
        const SectionText section = LayoutSectionText(file->bytes, raw);
        // The call stands on the left of ||, so the second file's rows are reported even when the
        // first already had damaged ones.
        damaged = ReportDamaged(file->Shown(), file->bytes, section) || damaged;
        texts[file == &set.start.file ? 0 : 1] = section.text;
    }
    if (damaged) return DamagedExport();
    std::fputs(SetLayoutText(texts[0], texts[1]).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}

// Reads and checks the whole text before it takes the lock, then compares it with the set and
// replaces just the layout files that differ. Each refusal comes before ApplyChange, so until then
// the import itself has written nothing but what Recover puts back.
int RunImport(int argc, char** argv) {
    Options options("import", ImportHelp);
    SetNames names;
    bool dryRun = false, empty = false;
    SetNameOptions(options, names, false);
    options.Flag("--dry-run", dryRun);
    options.Flag("--empty", empty);
    std::vector<std::string> operands;
    if (const int status = options.Parse(argc, argv, operands); status >= 0) return status;
    if (operands.empty() || operands.size() > 2) return options.Usage("a text file and at most a folder, please");
    const std::string& file = operands[0];

    std::string text;
    // The text is read from the caller's folder, before the change to DIR. With "-" it comes from
    // standard input.
    if (const int error = ReadWholeFile(file, text, MostTextBytes); error != 0) {
        std::fprintf(stderr, "kbm import: %s: %s\n", levels::ShownText(file).c_str(), ReadError(error).c_str());
        return 2;
    }
    // Parsing needs nothing from the set, so bad lines are told without waiting on a lock or
    // touching a folder.
    const ParsedLayouts parsed = ParseLayoutText(text, file == "-" ? "(standard input)" : file);
    if (!parsed.errors.empty()) {
        for (const std::string& e : parsed.errors) std::fprintf(stderr, "%s\n", e.c_str());
        std::fprintf(stderr, "kbm import: nothing written\n");
        return 1;
    }
    if (!EnterFolderOperand("import", operands, 1)) return 2;

    // Taken in a dry run too, so that what it says is measured against a set no other kbm is
    // changing meanwhile.
    CommandLock lock("import");
    if (!lock.Held()) return 1;
    if (!dryRun)
        if (const int status = Recover()) return status;
    LevelSet set;
    ReadLevelSet(set, names, false);
    // ReportUnreadable is not called here: a layout file that is missing is no fault for import,
    // which can create it. Files that are found are checked one by one below.
    if (!NoJournal(set, "import")) return 2;
    const std::string shownFile = levels::ShownText(file == "-" ? "(standard input)" : file);
    if (!DistinctFiles(set, "import", false)) return 1;
    // The two arrays run in step, 0 for the starting and 1 for the finishing positions; the loops
    // below rely on that.
    const LayoutImage* layouts[2] = {&set.start, &set.finish};
    const std::string* bytes[2] = {&parsed.start, &parsed.end};
    // A layout file that cannot be written (read-only, say) stops the import before any change; a
    // dry run needs only to read.
    for (const LayoutImage* layout : layouts) {
        // A missing file has nothing to open; it will be created under the name that was asked
        // for.
        if (!layout->file.Found()) continue;
        int error = layout->file.error;
        if (error == 0 && !dryRun) {
            // Opened for writing and closed again at once, purely to learn whether that is
            // allowed; no byte changes. Both files are tried before the change begins.
            const int fd = platform::OpenFile(layout->file.name, platform::OpenMode::ReadWrite);
            if (fd < 0) error = -fd;
            else platform::CloseFile(fd);
        }
        if (error != 0) {
            std::fprintf(stderr, "kbm import: %s: %s; nothing written\n", levels::ShownText(layout->file.name).c_str(),
                         error == EFBIG ? "larger than a layout file kbm handles (1 MiB)" : std::strerror(error));
            return 2;
        }
    }

    // The two files may hold different numbers of levels, so the set counts as having the larger
    // one. The text is measured the same way.
    const long oldLevels = std::max(set.start.Levels(), set.finish.Levels());
    const long newLevels = std::max(parsed.startLevels, parsed.endLevels);
    // A set the swaps can order stays one: the scoreboard and the best scores hold 99 levels.
    if (oldLevels <= levels::ScoreboardLevels && newLevels > levels::ScoreboardLevels) {
        // Going from 99 levels to 100 is refused, and so is 0 to 100. A set that already has more
        // than 99 is let through, since it was past the limit before. The line told is the first
        // "level 100" of the text.
        std::fprintf(stderr,
                     "%s:%ld: level %d: the set has %ld levels and would have %ld; a set holds 99 at most here (the "
                     "scoreboard and the best scores hold 99, and no swap, move or reorder reaches a level past 99)\n"
                     "kbm import: nothing written\n",
                     shownFile.c_str(), parsed.firstLevelPastLast, levels::ScoreboardLevels + 1, oldLevels, newLevels);
        return 1;
    }
    // Guards against emptying a set by mistake, for instance with the output of an export that
    // failed. The last line is named because the whole text had to be read to know that no level
    // comes.
    if (newLevels == 0 && !empty) {
        std::fprintf(stderr,
                     "%s:%ld: the text holds no level; it would empty both layout files (--empty does that)\n"
                     "kbm import: nothing written\n",
                     shownFile.c_str(), parsed.lastLine);
        return 1;
    }
    if (newLevels == 0)
        std::fprintf(stderr, "kbm import: --empty: both layout files %s empty (they held %ld levels)\n",
                     dryRun ? "would become" : "become", oldLevels);
    // Both files in one change of the set, each replaced whole: a kill leaves each file old or new,
    // and the next kbm puts back the old pair or keeps the new one.
    levels::SetChange change;
    // The description is cut at 200 bytes so that a very long path does not swell it.
    change.what = "import of " + (file == "-" ? std::string("the standard input") : file.substr(0, 200));
    for (int i = 0; i < 2; ++i) {
        const FileImage& layout = layouts[i]->file;
        // A file that exists keeps the spelling it has in the folder; a new one gets the name from
        // the options or its default.
        const std::string name = layout.Found() ? layout.name : layout.asked;
        // A missing file is never the same, even when the new bytes are empty, so --empty creates
        // it.
        const bool same = layout.Found() && layout.bytes == *bytes[i];
        if (dryRun) {
            // A row is 15 bytes, the 30 hex digits of a raw one, so a level takes 7 * 15 = 105 and
            // 10395 bytes are told as 99 levels. The division drops a level that is not complete.
            std::printf("%s %s: %zu bytes (%zu levels)\n", same ? "unchanged" : "would write", levels::ShownText(name).c_str(),
                        bytes[i]->size(), bytes[i]->size() / (levels::RowsPerLevel * levels::LayoutRowSize));
            continue;
        }
        // An unchanged file stays out of the change, so importing the text just exported writes
        // nothing at all.
        if (same) continue;
        change.replaces.push_back({name, *bytes[i]});
    }
    // Empty in a dry run too, because the loop above leaves each turn before it adds a file. That
    // is what keeps a dry run from reaching ApplyChange.
    if (!change.replaces.empty()) {
        const levels::ChangeResult result = levels::ApplyChange(change);
        if (result.error == EWOULDBLOCK) {
            std::fprintf(stderr, "kbm import: %s is open in a Create or Modify of another kbm; nothing written\n",
                         levels::ShownText(result.file).c_str());
            return 1;
        }
        // Something already bears a name the change had to create. It is not overwritten, and the
        // import counts as refused with 1. EEXIST from any other operation goes on to the general
        // failure below.
        if (result.error == EEXIST && result.operation == "create") {
            std::fprintf(stderr, "kbm import: %s is in the folder, and kbm did not make it (kbm check tells more); "
                                 "nothing written\n", levels::ShownText(result.file).c_str());
            return 1;
        }
        if (result.error != 0) {
            std::fprintf(stderr, "kbm import: %s of %s failed: %s; %s\n", result.operation.c_str(),
                         levels::ShownText(result.file).c_str(),
                         result.error == 100   ? "short read"
                         : result.error == 101 ? "short write"
                                               : std::strerror(result.error),
                         result.restored ? "nothing written"
                                         : "the set is not yet back as it was: the next kbm in this folder puts it back");
            return 2;
        }
    }
    // The count may change although the other files still fit the old one, so this is told, but
    // the status stays 0: the import itself was done.
    if (newLevels != oldLevels)
        std::fprintf(stderr,
                     "kbm import: the set had %ld levels and %s %ld; the scoreboard, best scores and move files are "
                     "left as they were (kbm check tells what no longer fits)\n",
                     oldLevels, dryRun ? "would have" : "has", newLevels);
    if (dryRun) std::printf("(dry run: nothing changed)\n");
    // Only a dry run prints to standard output, so a failed flush means that its report was not
    // fully delivered.
    return std::fflush(stdout) == 0 ? 0 : 2;
}

}  // namespace batch
