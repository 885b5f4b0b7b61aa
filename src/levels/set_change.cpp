// The journal: before the first change, everything needed to put the set back goes to one file in
// the set's folder, flushed with the folder; the journal is removed only when every changed file is
// on the disk. Written files' names are those found before the change; the renames come after the
// writes, so a journal's file names always mean the files they name once the renames are undone.
#include "levels/set_change.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>

#include "platform/files.h"
#include "platform/platform.h"

namespace levels {

namespace {

constexpr char Magic[8] = {'K', 'B', 'M', 'J', 'O', 'U', 'R', 'N'};
// 2: a file may be one the change creates (its old size is -1). 3: whole files replaced.
constexpr uint32_t Version = 3;
constexpr long Absent = -1;
constexpr std::size_t HeaderSize = sizeof Magic + 4 + 4 + 8;  // magic, version, body length, checksum

// One written file: its size before the change (Absent: the change creates it) and the bytes the
// change writes over, in order.
struct FileImage {
    std::string name;
    long size = 0;
    std::vector<RecordWrite> before;
};

// A rename and the file it moves, known by its content: that survives a copy of the folder and a
// file system whose file numbers change from one mount to the next. Files of equal content may be
// taken for each other, which leaves the same bytes under every name.
struct JournalRename {
    std::string from, to;
    long long file = -1;
};

// A file replaced whole: its new content waits under `temp`, the old file is kept under `backup`.
struct JournalReplace {
    std::string target, temp, backup;
    bool existed = true;
};

struct Journal {
    std::string what;
    std::vector<JournalRename> renames;
    std::vector<FileImage> files;
    std::vector<JournalReplace> replaces;
};

uint64_t Checksum(const std::string& bytes) {
    uint64_t hash = 1469598103934665603ULL;  // FNV-1a
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ULL;
    return hash;
}

void PutNumber(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
void PutText(std::string& out, const std::string& text) {
    PutNumber(out, text.size(), 4);
    out += text;
}

struct Reader {
    const std::string& bytes;
    std::size_t at = 0;
    bool ok = true;
    uint64_t Number(int count) {
        if (bytes.size() - at < static_cast<std::size_t>(count)) {
            ok = false;
            return 0;
        }
        uint64_t value = 0;
        for (int i = 0; i < count; ++i) value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        at += static_cast<std::size_t>(count);
        return value;
    }
    std::string Text() {
        const uint64_t length = Number(4);
        if (!ok || bytes.size() - at < length) {
            ok = false;
            return "";
        }
        std::string text = bytes.substr(at, length);
        at += length;
        return text;
    }
};

std::string Encode(const Journal& journal) {
    std::string body;
    PutText(body, journal.what);
    PutNumber(body, journal.renames.size(), 4);
    for (const JournalRename& r : journal.renames) {
        PutText(body, r.from);
        PutText(body, r.to);
        PutNumber(body, static_cast<uint64_t>(r.file), 8);
    }
    PutNumber(body, journal.files.size(), 4);
    for (const FileImage& f : journal.files) {
        PutText(body, f.name);
        PutNumber(body, static_cast<uint64_t>(f.size), 8);
        PutNumber(body, f.before.size(), 4);
        for (const RecordWrite& w : f.before) {
            PutNumber(body, static_cast<uint64_t>(w.offset), 8);
            PutText(body, w.bytes);
        }
    }
    PutNumber(body, journal.replaces.size(), 4);
    for (const JournalReplace& r : journal.replaces) {
        PutText(body, r.target);
        PutText(body, r.temp);
        PutText(body, r.backup);
        PutNumber(body, r.existed ? 1 : 0, 1);
    }
    std::string out(Magic, sizeof Magic);
    PutNumber(out, Version, 4);
    PutNumber(out, body.size(), 4);
    PutNumber(out, Checksum(body), 8);
    return out + body;
}

enum class Parsed { Whole, Torn, Foreign, NewerVersion };

Parsed Decode(const std::string& bytes, Journal& journal) {
    const std::size_t magicPart = bytes.size() < sizeof Magic ? bytes.size() : sizeof Magic;
    if (std::memcmp(bytes.data(), Magic, magicPart) != 0) return Parsed::Foreign;
    if (bytes.size() < HeaderSize) return Parsed::Torn;
    Reader header{bytes, sizeof Magic};
    const uint64_t version = header.Number(4);
    const uint64_t length = header.Number(4);
    const uint64_t checksum = header.Number(8);
    if (version > Version) return Parsed::NewerVersion;
    if (bytes.size() - HeaderSize != length) return Parsed::Torn;
    const std::string body = bytes.substr(HeaderSize);
    if (Checksum(body) != checksum) return Parsed::Torn;
    Reader in{body};
    journal.what = in.Text();
    for (uint64_t n = in.Number(4); in.ok && n > 0; --n) {
        JournalRename r;
        r.from = in.Text();
        r.to = in.Text();
        r.file = static_cast<long long>(in.Number(8));
        journal.renames.push_back(r);
    }
    for (uint64_t n = in.Number(4); in.ok && n > 0; --n) {
        FileImage f;
        f.name = in.Text();
        f.size = static_cast<long>(in.Number(8));
        for (uint64_t k = in.Number(4); in.ok && k > 0; --k) {
            RecordWrite w;
            w.file = f.name;
            w.offset = static_cast<long>(in.Number(8));
            w.bytes = in.Text();
            f.before.push_back(w);
        }
        journal.files.push_back(f);
    }
    for (uint64_t n = version >= 3 ? in.Number(4) : 0; in.ok && n > 0; --n) {
        JournalReplace r;
        r.target = in.Text();
        r.temp = in.Text();
        r.backup = in.Text();
        r.existed = in.Number(1) != 0;
        journal.replaces.push_back(r);
    }
    return in.ok && in.at == body.size() ? Parsed::Whole : Parsed::Torn;
}

// The first failure of a sequence of steps; later steps are skipped.
struct Failure {
    int error = 0;
    std::string operation, file;
    bool Check(long result, const char* what, const std::string& name, long wanted = -1) {
        if (error != 0) return false;
        if (result >= 0 && (wanted < 0 || result == wanted)) return true;
        error = result < 0 ? static_cast<int>(-result) : std::strcmp(what, "read") == 0 ? 100 : 101;
        operation = what;
        file = name;
        return false;
    }
};

// Reads the bytes each write, and each cut, will replace (shorter where a write reaches past the end).
bool ReadImages(const SetChange& change, Journal& journal, std::map<std::string, int>& fds, Failure& failure) {
    std::map<std::string, std::size_t> index;
    // A file the change creates is opened once the journal is on the disk.
    for (const std::string& name : change.creates) {
        if (!failure.Check(platform::KindOf(name) == platform::EntryKind::None ? 0 : -EEXIST, "create", name))
            return false;
        index[name] = journal.files.size();
        journal.files.push_back({name, Absent, {}});
    }
    auto image = [&](const std::string& name) -> FileImage* {
        if (index.count(name) == 0) {
            const int fd = platform::OpenFile(name, platform::OpenMode::ReadWrite);
            if (!failure.Check(fd, "open", name)) return nullptr;
            fds[name] = fd;
            const long size = platform::FileSize(fd);
            if (!failure.Check(size, "size", name)) return nullptr;
            index[name] = journal.files.size();
            journal.files.push_back({name, size, {}});
        }
        return &journal.files[index[name]];
    };
    auto keep = [&](FileImage& file, long offset, std::size_t length) {
        RecordWrite before{file.name, offset, ""};
        const long present = file.size - offset;
        if (present > 0) {
            before.bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(present), length));
            const long got = platform::ReadAt(fds[file.name], before.bytes.data(), before.bytes.size(), offset);
            if (!failure.Check(got, "read", file.name, static_cast<long>(before.bytes.size()))) return false;
        }
        file.before.push_back(before);
        return true;
    };
    for (const RecordWrite& w : change.writes) {
        FileImage* file = image(w.file);
        if (file == nullptr || !keep(*file, w.offset, w.bytes.size())) return false;
    }
    for (const FileLength& cut : change.lengths) {
        FileImage* file = image(cut.file);
        if (file == nullptr) return false;
        if (file->size > cut.size && !keep(*file, cut.size, static_cast<std::size_t>(file->size - cut.size)))
            return false;
    }
    return true;
}

bool WriteJournal(const Journal& journal, Failure& failure) {
    const std::string bytes = Encode(journal);
    const int fd = platform::OpenFile(JournalName, platform::OpenMode::CreateNew);
    if (!failure.Check(fd, "create", JournalName)) return false;
    const bool written = failure.Check(platform::WriteAt(fd, bytes.data(), bytes.size(), 0), "write", JournalName,
                                       static_cast<long>(bytes.size())) &&
                         failure.Check(platform::FlushFile(fd), "flush", JournalName);
    platform::CloseFile(fd);
    if (written && failure.Check(platform::FlushFolder(), "flush", ".")) return true;
    platform::RemoveEntry(JournalName);
    return false;
}

bool RemoveJournal(Failure& failure) {
    return failure.Check(platform::RemoveEntry(JournalName), "remove", JournalName) &&
           failure.Check(platform::FlushFolder(), "flush", ".");
}

// Size and checksum of a file's content, as a non-negative number; negative: the error.
long long Fingerprint(const std::string& name) {
    const int fd = platform::OpenFile(name, platform::OpenMode::Read);
    if (fd < 0) return fd;
    uint64_t hash = 1469598103934665603ULL;
    long offset = 0;
    char buffer[8192];
    long got;
    while ((got = platform::ReadAt(fd, buffer, sizeof buffer, offset)) > 0) {
        for (long i = 0; i < got; ++i) hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ULL;
        offset += got;
    }
    platform::CloseFile(fd);
    if (got < 0) return got;
    hash = (hash ^ static_cast<uint64_t>(offset)) * 1099511628211ULL;
    return static_cast<long long>(hash >> 1);
}

// Undoes the renames that were made, last first: `made` of them when known, otherwise each one
// whose new name holds the very file it moved (its old name is free then, as a rename never replaces).
bool UndoRenames(const std::vector<JournalRename>& renames, long made, Failure& failure) {
    bool any = false;
    for (long i = static_cast<long>(renames.size()) - 1; i >= 0; --i) {
        const JournalRename& r = renames[static_cast<std::size_t>(i)];
        if (made >= 0 ? i >= made
                      : platform::KindOf(r.from) != platform::EntryKind::None || Fingerprint(r.to) != r.file)
            continue;
        if (!failure.Check(platform::RenameEntry(r.to, r.from), "rename", r.to)) return false;
        any = true;
    }
    return !any || failure.Check(platform::FlushFolder(), "flush", ".");
}

// Which file each rename moves, following the names through the renames before it.
bool PlanRenames(const SetChange& change, Journal& journal, Failure& failure) {
    std::map<std::string, long long> files;
    for (const EntryRename& r : change.renames) {
        long long file;
        if (files.count(r.from) != 0) {
            file = files[r.from];
            files.erase(r.from);
        } else {
            file = Fingerprint(r.from);
            if (!failure.Check(file < 0 ? file : 0, "rename", r.from)) return false;
        }
        files[r.to] = file;
        journal.renames.push_back({r.from, r.to, file});
    }
    return true;
}

// Puts a file's before-images back, the earliest last, and its old size; flushed. A file the
// change created is removed.
bool RestoreFile(const FileImage& image, int fd, Failure& failure) {
    if (image.size == Absent) {
        if (fd >= 0) platform::CloseFile(fd);
        return platform::KindOf(image.name) == platform::EntryKind::None ||
               (failure.Check(platform::RemoveEntry(image.name), "remove", image.name) &&
                failure.Check(platform::FlushFolder(), "flush", "."));
    }
    for (auto w = image.before.rbegin(); w != image.before.rend(); ++w)
        if (!failure.Check(platform::WriteAt(fd, w->bytes.data(), w->bytes.size(), w->offset), "write", image.name,
                           static_cast<long>(w->bytes.size())))
            return false;
    const long size = platform::FileSize(fd);
    if (!failure.Check(size, "size", image.name)) return false;
    if (size > image.size && !failure.Check(platform::TruncateFile(fd, image.size), "truncate", image.name))
        return false;
    return failure.Check(platform::FlushFile(fd), "flush", image.name);
}

void CloseAll(std::map<std::string, int>& fds) {
    for (const auto& f : fds) platform::CloseFile(f.second);
    fds.clear();
}

// Takes back what an interrupted change made; true when the set is as it was and the journal gone.
bool RollBack(const Journal& journal, long renamed, std::map<std::string, int>& fds) {
    Failure failure;
    if (!UndoRenames(journal.renames, renamed, failure)) return false;
    for (const FileImage& image : journal.files) {
        const auto fd = fds.find(image.name);
        if (!RestoreFile(image, fd == fds.end() ? -1 : fd->second, failure)) return false;
        if (image.size == Absent && fd != fds.end()) fds.erase(fd);
    }
    return RemoveJournal(failure);
}

bool Gone(const std::string& name, Failure& failure) {
    return platform::KindOf(name) == platform::EntryKind::None ||
           failure.Check(platform::RemoveEntry(name), "remove", name);
}

// Takes back an interrupted change of whole files: each old file comes back from its backup in one
// step (a temporary file that is gone was renamed over its target), a file the change created is
// removed, and the temporaries with them. Made again after a crash, it ends the same way.
bool SettleReplaces(const std::vector<JournalReplace>& replaces, Failure& failure) {
    auto there = [](const std::string& name) { return platform::KindOf(name) != platform::EntryKind::None; };
    for (auto r = replaces.rbegin(); r != replaces.rend(); ++r) {
        if (r->existed) {
            if (there(r->backup)) {
                if (!failure.Check(platform::ReplaceEntry(r->backup, r->target), "rename", r->backup)) return false;
                // Still there when both names were of the one file: the target was never replaced.
                if (!Gone(r->backup, failure)) return false;
            }
        } else if (!there(r->temp) && !Gone(r->target, failure)) {
            return false;
        }
        if (!Gone(r->temp, failure)) return false;
    }
    return failure.Check(platform::FlushFolder(), "flush", ".");
}

// The same change made as writes in place, for a file system without hard links.
SetChange AsWrites(const SetChange& change) {
    SetChange writes;
    writes.what = change.what;
    for (const FileReplace& r : change.replaces) {
        long size = -1;
        const int fd = platform::OpenFile(r.file, platform::OpenMode::Read);
        if (fd >= 0) {
            size = platform::FileSize(fd);
            platform::CloseFile(fd);
        }
        if (platform::KindOf(r.file) == platform::EntryKind::None) writes.creates.push_back(r.file);
        if (!r.bytes.empty()) writes.writes.push_back({r.file, 0, r.bytes});
        if (size > static_cast<long>(r.bytes.size())) writes.lengths.push_back({r.file, static_cast<long>(r.bytes.size())});
    }
    return writes;
}

ChangeResult ApplyWrites(const SetChange& change);

// The temporary names of a change of whole files; never more files than this in one change.
constexpr std::size_t MostReplaces = 8;
std::string TempName(std::size_t i) { return "KBMNEW" + std::to_string(i) + ".TMP"; }
std::string BackupName(std::size_t i) { return "KBMOLD" + std::to_string(i) + ".TMP"; }

ChangeResult ApplyReplaces(const SetChange& change) {
    Journal journal;
    journal.what = change.what;
    Failure failure;
    if (change.replaces.size() > MostReplaces) return {E2BIG, "replace", change.replaces.front().file, true};
    for (std::size_t i = 0; i < change.replaces.size(); ++i)
        journal.replaces.push_back({change.replaces[i].file, TempName(i), BackupName(i),
                                    platform::KindOf(change.replaces[i].file) != platform::EntryKind::None});
    auto failed = [&](bool restored) { return ChangeResult{failure.error, failure.operation, failure.file, restored}; };
    // A file reached through a symbolic link is written where the link leads, as before: a rename
    // would put a plain file in the link's place.
    for (const FileReplace& r : change.replaces)
        if (platform::IsSymbolicLink(r.file)) return ApplyWrites(AsWrites(change));
    // Left by a change that ended before its journal was on the disk: nothing of the set.
    for (const JournalReplace& r : journal.replaces)
        if (!Gone(r.temp, failure) || !Gone(r.backup, failure)) return failed(true);
    // The old files first keep a second name, so that each can come back whole; these, like the
    // new contents, mean nothing until the journal names them.
    auto dropMade = [&] {
        Failure ignored;
        for (const JournalReplace& r : journal.replaces) {
            Gone(r.temp, ignored);
            Gone(r.backup, ignored);
        }
    };
    for (const JournalReplace& r : journal.replaces) {
        if (!r.existed) continue;
        const int linked = platform::LinkEntry(r.target, r.backup);
        if (linked == -EPERM || linked == -EOPNOTSUPP || linked == -ENOSYS) {
            dropMade();
            return ApplyWrites(AsWrites(change));
        }
        if (!failure.Check(linked, "link", r.target)) {
            dropMade();
            return failed(true);
        }
    }
    for (std::size_t i = 0; i < change.replaces.size(); ++i) {
        const JournalReplace& r = journal.replaces[i];
        const std::string& bytes = change.replaces[i].bytes;
        const int fd = platform::OpenFile(r.temp, platform::OpenMode::CreateNew);
        bool written = failure.Check(fd, "create", r.temp) &&
                       (bytes.empty() || failure.Check(platform::WriteAt(fd, bytes.data(), bytes.size(), 0), "write",
                                                       r.temp, static_cast<long>(bytes.size()))) &&
                       (!r.existed || failure.Check(platform::CopyMode(r.target, fd), "mode", r.temp)) &&
                       failure.Check(platform::FlushFile(fd), "flush", r.temp);
        if (fd >= 0) platform::CloseFile(fd);
        if (!written) {
            dropMade();
            return failed(true);
        }
    }
    // Flushed with the folder: the journal, the backups and the new contents reach the disk together.
    if (!WriteJournal(journal, failure)) {
        dropMade();
        return failed(true);
    }
    bool done = true;
    for (auto r = journal.replaces.begin(); done && r != journal.replaces.end(); ++r)
        done = failure.Check(platform::ReplaceEntry(r->temp, r->target), "rename", r->temp);
    if (done) done = failure.Check(platform::FlushFolder(), "flush", ".");
    // Once the journal is gone the change stands; the backups are only litter then, and a start of
    // kbm that finds them without a journal removes them.
    if (done) done = failure.Check(platform::RemoveEntry(JournalName), "remove", JournalName);
    if (done) {
        platform::FlushFolder();
        for (const JournalReplace& r : journal.replaces)
            if (r.existed) platform::RemoveEntry(r.backup);
        platform::FlushFolder();
        return {};
    }
    Failure undo;
    return failed(SettleReplaces(journal.replaces, undo) && RemoveJournal(undo));
}

// Held across a change: the lock and the signals that would end the program.
struct Hold {
    Hold() {
        platform::HoldSignals(true);
        locked = LockSet(true) == 0;
    }
    ~Hold() {
        if (locked) UnlockSet();
        platform::HoldSignals(false);
    }
    bool locked;
};

}  // namespace

ChangeResult ApplyChange(const SetChange& change) {
    Hold hold;
    return change.replaces.empty() ? ApplyWrites(change) : ApplyReplaces(change);
}

namespace {

ChangeResult ApplyWrites(const SetChange& change) {
    ChangeResult result;
    Journal journal;
    journal.what = change.what;
    std::map<std::string, int> fds;
    Failure failure;
    if (!PlanRenames(change, journal, failure) || !ReadImages(change, journal, fds, failure) ||
        !WriteJournal(journal, failure)) {
        CloseAll(fds);
        return {failure.error, failure.operation, failure.file, true};
    }
    bool done = true;
    for (auto c = change.creates.begin(); done && c != change.creates.end(); ++c) {
        const int fd = platform::OpenFile(*c, platform::OpenMode::CreateNew);
        done = failure.Check(fd, "create", *c);
        if (done) fds[*c] = fd;
    }
    for (auto w = change.writes.begin(); done && w != change.writes.end(); ++w)
        done = failure.Check(platform::WriteAt(fds[w->file], w->bytes.data(), w->bytes.size(), w->offset), "write",
                             w->file, static_cast<long>(w->bytes.size()));
    for (auto cut = change.lengths.begin(); done && cut != change.lengths.end(); ++cut)
        done = failure.Check(platform::TruncateFile(fds[cut->file], cut->size), "truncate", cut->file);
    // One flush for each file, however many writes it took.
    for (auto f = fds.begin(); done && f != fds.end(); ++f)
        done = failure.Check(platform::FlushFile(f->second), "flush", f->first);
    long renamed = 0;
    for (const EntryRename& r : change.renames) {
        if (!done) break;
        done = failure.Check(platform::RenameEntry(r.from, r.to), "rename", r.from);
        if (done) ++renamed;
    }
    if (done && !(change.renames.empty() && change.creates.empty()))
        done = failure.Check(platform::FlushFolder(), "flush", ".");
    // Once the journal is gone the change stands; a failing last flush of the folder could at
    // worst bring the journal back after a power cut, and the set would then be put back whole.
    if (done) done = failure.Check(platform::RemoveEntry(JournalName), "remove", JournalName);
    if (done) platform::FlushFolder();
    result = {failure.error, failure.operation, failure.file, true};
    if (!done) result.restored = RollBack(journal, renamed, fds);
    CloseAll(fds);
    return result;
}

}  // namespace

namespace {

// New contents written by a change that ended before its journal was on the disk: no file of the
// set had changed, so they only go.
bool AnyLeftover() {
    auto there = [](const std::string& name) { return platform::KindOf(name) != platform::EntryKind::None; };
    bool any = false;
    for (std::size_t i = 0; i < MostReplaces; ++i) any = any || there(TempName(i)) || there(BackupName(i));
    return any;
}

// Under the set's lock, with no journal.
void RemoveLeftovers() {
    if (!AnyLeftover()) return;
    Failure ignored;
    for (std::size_t i = 0; i < MostReplaces; ++i) {
        Gone(TempName(i), ignored);
        Gone(BackupName(i), ignored);
    }
    platform::FlushFolder();
}

}  // namespace

Recovery RecoverSet() {
    Recovery recovery;
    if (platform::KindOf(JournalName) == platform::EntryKind::None) {
        if (AnyLeftover()) {
            Hold hold;  // another kbm may be writing them now
            if (platform::KindOf(JournalName) == platform::EntryKind::None) RemoveLeftovers();
        }
        return recovery;
    }
    Hold hold;
    std::string bytes;
    const int fd = platform::OpenFile(JournalName, platform::OpenMode::Read);
    if (fd < 0) {
        // Gone meanwhile: the kbm that held the lock finished its change.
        if (fd == -ENOENT) return recovery;
        recovery.kind = Recovery::Kind::Failed;
        recovery.message = std::string("kbm: ") + JournalName + " cannot be read (" + std::strerror(-fd) +
                           "): an interrupted change may be in this folder; make the file readable, and run kbm again";
        return recovery;
    }
    const long size = platform::FileSize(fd);
    bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    const long got = bytes.empty() ? 0 : platform::ReadAt(fd, bytes.data(), bytes.size(), 0);
    platform::CloseFile(fd);
    if (got >= 0) bytes.resize(static_cast<std::size_t>(got));
    Journal journal;
    const Parsed parsed = Decode(bytes, journal);
    Failure failure;
    if (parsed == Parsed::Foreign || parsed == Parsed::NewerVersion) {
        recovery.kind = Recovery::Kind::Failed;
        recovery.message = std::string("kbm: ") + JournalName +
                           (parsed == Parsed::Foreign ? " is not a journal of kbm" : " is from a newer kbm") +
                           " and was left as it is; no change can be made in this folder until it is moved away";
        return recovery;
    }
    if (parsed == Parsed::Torn) {
        // Cut short while it was written: no file had changed yet.
        if (RemoveJournal(failure)) {
            RemoveLeftovers();
            recovery.kind = Recovery::Kind::Discarded;
            recovery.message = "kbm: a change was interrupted before it began; its unfinished journal was removed and "
                               "the level set is as it was";
            return recovery;
        }
    } else {
        recovery.what = journal.what;
        bool restored = SettleReplaces(journal.replaces, failure) && UndoRenames(journal.renames, -1, failure);
        for (const FileImage& image : journal.files) {
            if (!restored) break;
            if (image.size == Absent) {
                restored = RestoreFile(image, -1, failure);
                continue;
            }
            const int file = platform::OpenFile(image.name, platform::OpenMode::ReadWrite);
            restored = failure.Check(file, "open", image.name) && RestoreFile(image, file, failure);
            if (file >= 0) platform::CloseFile(file);
        }
        if (restored && RemoveJournal(failure)) {
            recovery.kind = Recovery::Kind::Restored;
            recovery.message = "kbm: the " + journal.what +
                               " was interrupted; the level set was put back as it was before it";
            return recovery;
        }
    }
    recovery.kind = Recovery::Kind::Failed;
    recovery.message = "kbm: an interrupted change could not be taken back (" + failure.operation + " of " +
                       failure.file + ": " + std::strerror(failure.error) + "); " + JournalName +
                       " stays, and the next start of kbm tries again";
    return recovery;
}

namespace {
int LocksHeld = 0;
}  // namespace

int LockSet(bool wait) {
    const int error = -platform::LockFolder(wait);
    if (error == 0) ++LocksHeld;
    return error;
}

void UnlockSet() {
    if (LocksHeld == 0) return;
    --LocksHeld;
    platform::UnlockFolder();
}

void ResetSetChangeState() {
    while (LocksHeld > 0) UnlockSet();
}

}  // namespace levels
