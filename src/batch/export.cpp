// kbm export [DIR | FILE]: a set's two layout files, or one layout file, as text on stdout.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "batch/layout_text.h"
#include "batch/options.h"
#include "batch/set_order.h"
#include "batch/whole_file.h"
#include "levels/layout_file.h"
#include "levels/shown_text.h"
#include "platform/files.h"

namespace batch {

namespace {

// After the usage line, which the options make.
constexpr char ExportHelp[] =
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
    "  DIR, --dir DIR the level set's folder (default: the current folder)\n"
    "\n"
    "Exit status: 0 done, 1 a row does not decode, a change under way (--no-wait) or one that did not\n"
    "finish, 2 bad arguments or a file that cannot be read.\n";

// Reports each row that does not decode, in the words of kbm check; true when there is one.
bool ReportDamaged(const std::string& name, const std::string& bytes, const SectionText& section) {
    // The numbers in section.damaged count records from 0 through the whole file, so the level and
    // row told are worked out from them: with 7 rows a level, record 9 is level 2 (9 / 7 + 1), row
    // 3 (9 % 7 + 1).
    for (const long r : section.damaged) {
        levels::LayoutRow row;
        // Copied into a LayoutRow because bytes in a string have no alignment to rely on.
        // LayoutSectionText lists only records inside whole levels, so the full record is there to
        // copy.
        std::memcpy(&row, bytes.data() + r * levels::LayoutRowSize, sizeof row);
        std::fprintf(stderr, "%s:%ld:%ld: row does not decode: %s\n", levels::ShownText(name).c_str(), r / levels::RowsPerLevel + 1,
                     r % levels::RowsPerLevel + 1, DescribeFault(DecodeRow(row)).c_str());
    }
    return !section.damaged.empty();
}

// The last word of both kinds of export after ReportDamaged has named the rows. It is reached
// before anything is printed, so a refused export leaves standard output empty.
int DamagedExport() {
    std::fprintf(stderr, "kbm export: rows that do not decode; --raw keeps them as they are\n");
    return 1;
}

// One layout file, as git's textconv gives it, read whole under the lock of its folder.
void SetUpFileExport(const std::string& path, bool raw, Call& call) {
    // The folder to lock is the path up to its last slash: "KBEND.DAT" gives ".", "/KBEND.DAT"
    // gives "/", and "sets/a/KBEND.DAT" gives "sets/a".
    const std::size_t slash = path.rfind('/');
    call.lockFolder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct Read {
        std::string bytes;
        int error = 0;
    };
    // Shared by the two lambdas below, which run after this function has returned: locked fills it
    // and after reads it.
    const auto read = std::make_shared<Read>();
    // Only the reading happens here. An error is kept, and after turns it into a message and
    // status 2.
    call.locked = [path, read] {
        read->error = ReadWholeFile(path, read->bytes, static_cast<std::size_t>(levels::MostLayoutBytes));
        return -1;
    };
    call.after = [path, raw, read] {
        if (read->error != 0) {
            std::fprintf(stderr, "kbm export: %s: %s\n", levels::ShownText(path).c_str(),
                         LayoutReadError(read->error).c_str());
            return 2;
        }
        // With raw, a row that does not decode goes into the text as hex and section.damaged stays
        // empty, so the refusal below concerns only exports without --raw.
        const SectionText section = LayoutSectionText(read->bytes, raw);
        if (ReportDamaged(path, read->bytes, section)) return DamagedExport();
        // The "layout" line takes the place of "start" and "end"; by it ParseLayoutText knows a
        // single file's export and refuses to import it.
        std::printf("%s\nlayout\n%s", LayoutTextFirstLine, section.text.c_str());
        // Flushed here so that a failed write, to a full disk say, becomes status 2 instead of
        // being lost at exit.
        return std::fflush(stdout) == 0 ? 0 : 2;
    };
}

int ExportSet(const LevelSet& set, bool raw) {
    if (!ReportUnreadable(set, "export")) return 2;
    // A journal means the two files may not belong together, so nothing is exported. This command
    // only reads and leaves the recovery to one that changes the set.
    if (set.journal.Found()) {
        std::fprintf(stderr,
                     "kbm export: %s: a change of the set did not finish; any kbm command that changes the set "
                     "(or kbm itself) puts it back first\n",
                     set.journal.name.c_str());
        return 1;
    }
    bool damaged = false;
    std::string texts[2];
    for (const FileImage* file : {&set.start.file, &set.finish.file}) {
        const SectionText section = LayoutSectionText(file->bytes, raw);
        // ReportDamaged stands left of the || so that it runs for the second file too; the other
        // way round, damage in the first file would hide the rows of the second.
        damaged = ReportDamaged(file->Shown(), file->bytes, section) || damaged;
        texts[file == &set.start.file ? 0 : 1] = section.text;
    }
    // Both files are gone through before the first byte is printed, so the output is a whole
    // export or nothing.
    if (damaged) return DamagedExport();
    std::fputs(SetLayoutText(texts[0], texts[1]).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}

}  // namespace

int SetUpExport(int argc, char** argv, Call& call) {
    Options options("export", "[DIR | FILE]", ExportHelp);
    SetNames names;
    bool raw = false;
    options.Flag("--raw", raw);
    options.Flag("--no-wait", call.noWait);
    SetNameOptions(options, names, false);
    FolderOption(options, call.folder);
    std::vector<std::string> operands;
    if (const int status = options.Parse(argc, argv, operands); status >= 0) return status;
    if (operands.size() > 1) return options.Usage("one folder or one layout file, please");
    // A folder was given by --dir and an operand came as well. What the operand is decides which
    // message fits: a file was meant as the other form of the command, anything else is a second
    // folder.
    if (!operands.empty() && !call.folder.empty())
        return platform::KindOf(operands[0]) == platform::EntryKind::File
                   ? options.Usage("a folder with --dir, or one layout file, please")
                   : FolderTwice(options);
    // Only an operand that is a file takes the single-file way; whatever else it is, it is taken
    // for the folder.
    if (!operands.empty() && platform::KindOf(operands[0]) == platform::EntryKind::File) {
        SetUpFileExport(operands[0], raw, call);
        return -1;
    }
    if (!operands.empty()) call.folder = operands[0];
    // call.folder must be settled before this. The set is looked at only in after, which keeps its
    // own copies of set and raw since the locals are gone by then.
    const auto set = ReadSetLocked(call, names);
    call.after = [set, raw] { return ExportSet(*set, raw); };
    return -1;
}

int RunExport(int argc, char** argv) { return RunCommand("export", argc, argv); }

}  // namespace batch
