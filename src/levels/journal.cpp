// The journal's encoding: a header (magic, version, body length, checksum of the body, and in
// version 4 the byte that marks a change of whole files as made), then the body. Versions 2 and 3,
// which earlier kbm wrote, are still read, so that an upgrade never strands an interrupted change.
#include "levels/journal.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace levels {

namespace {

// There is no closing zero, so sizeof Magic is exactly the 8 bytes that stand in the file.
constexpr char Magic[8] = {'K', 'B', 'M', 'J', 'O', 'U', 'R', 'N'};
// 2: a file may be one the change creates. 3: whole files replaced. 4: links and move files known
// by what the file system tells of them; the standing byte. 5: files a change removes; the history's
// record.
constexpr uint32_t Version = 5;
// The sum is 8 + 4 + 4 + 8 = 24, which is also where version 4 puts the standing byte; the
// assertion below keeps StandingOffset in step with it.
constexpr std::size_t OldHeaderSize = sizeof Magic + 4 + 4 + 8;  // magic, version, body length, checksum
constexpr std::size_t HeaderSize = OldHeaderSize + 4;            // the standing byte and 3 spare ones
static_assert(StandingOffset == static_cast<long>(OldHeaderSize));

// No change kbm makes comes near these; they keep what a journal can make kbm allocate within its size.
constexpr uint64_t MostRenames = 512, MostFiles = 16, MostWritesPerFile = 1024;
constexpr std::size_t MostWhatBytes = 1024;

// Lowest byte first, whatever the machine's own order: 300 in 4 bytes becomes 2C 01 00 00. Bits
// above the given width are dropped silently, so `bytes` must be wide enough for the value.
// Reader::Number is the reverse.
void PutNumber(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
// The length goes first and nothing marks the end, so a text may hold any byte, zeros too, as
// before-images can.
void PutText(std::string& out, const std::string& text) {
    PutNumber(out, text.size(), 4);
    out += text;
}
// Five fields of 8 bytes, the 40 that DecodeJournal counts for a rename. Reader::Identity takes
// them in the same order, so the two have to change together.
void PutIdentity(std::string& out, const EntryIdentity& id) {
    PutNumber(out, id.device, 8);
    PutNumber(out, id.inode, 8);
    PutNumber(out, static_cast<uint64_t>(id.size), 8);
    PutNumber(out, static_cast<uint64_t>(id.modified), 8);
    PutNumber(out, id.head, 8);
}

// Serves the written files and the record's images alike; readFiles in DecodeJournal reads it back
// field by field. The file name inside each RecordWrite is left out, since the reader fills it in
// from the entry's own name. Absent (-1) goes out as eight FF bytes.
void PutFile(std::string& out, const JournalFile& f) {
    PutText(out, f.name);
    PutNumber(out, static_cast<uint64_t>(f.size), 8);
    PutNumber(out, (f.link ? 1 : 0) | (f.removed ? 2 : 0), 1);
    PutNumber(out, f.device, 8);
    PutNumber(out, f.inode, 8);
    PutNumber(out, f.before.size(), 4);
    for (const RecordWrite& w : f.before) {
        PutNumber(out, static_cast<uint64_t>(w.offset), 8);
        PutText(out, w.bytes);
    }
}

// Reads what the bytes hold and never more: a count or a length beyond what is left fails.
struct Reader {
    std::string_view bytes;
    std::size_t at = 0;
    bool ok = true;
    std::size_t Left() const { return bytes.size() - at; }
    // After the first failure it gives 0 and stays where it is, so callers can read a run of
    // fields and look at `ok` once afterwards.
    uint64_t Number(int count) {
        if (!ok || Left() < static_cast<std::size_t>(count)) {
            ok = false;
            return 0;
        }
        uint64_t value = 0;
        for (int i = 0; i < count; ++i) value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        at += static_cast<std::size_t>(count);
        return value;
    }
    std::string Text(std::size_t most) {
        const uint64_t length = Number(4);
        if (!ok || length > most || Left() < length) {
            ok = false;
            return "";
        }
        std::string text(bytes.substr(at, length));
        at += length;
        return text;
    }
    // A count of items of at least `least` bytes each, no more than `most`.
    uint64_t Count(uint64_t most, std::size_t least) {
        const uint64_t n = Number(4);
        // `n > most` is tested first, which keeps the product from overflowing. With 48 bytes as
        // the least for a rename, a count of 10 needs 480 bytes left; with 479 it fails before the
        // caller reserves room.
        if (!ok || n > most || n * least > Left()) {
            ok = false;
            return 0;
        }
        return n;
    }
    EntryIdentity Identity() {
        EntryIdentity id;
        id.device = Number(8);
        id.inode = Number(8);
        id.size = static_cast<int64_t>(Number(8));
        id.modified = static_cast<int64_t>(Number(8));
        id.head = Number(8);
        return id;
    }
};

bool PlainName(const std::string& name) {
    // A slash would lead out of the folder, and a zero byte would end the name early once it is
    // passed on as a C string.
    return !name.empty() && name.size() <= MostNameBytes && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool MoveFileLike(const std::string& name) {
    // "KBMOVE" and ".DAT" take 10 characters and the rest must be digits: KBMOVE7.DAT gives 1,
    // KBMOVE12.DAT gives 2, and a third digit is refused. Names under 11 characters give 0 and
    // stop here, so the offsets below stay inside the name.
    const std::size_t digits = name.size() >= 11 ? name.size() - 10 : 0;
    if (digits < 1 || digits > 2 || strncasecmp(name.c_str(), "KBMOVE", 6) != 0 ||
        strcasecmp(name.c_str() + 6 + digits, ".DAT") != 0)
        return false;
    for (std::size_t i = 6; i < 6 + digits; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// Names only kbm gives its own files; no file of a set is written under one.
bool KbmsOwnName(const std::string& name) {
    if (strcasecmp(name.c_str(), JournalName) == 0 || strcasecmp(name.c_str(), "MOVES.TMP") == 0) return true;
    for (std::size_t i = 0; i < MostReplaces; ++i)
        if (strcasecmp(name.c_str(), TempName(i).c_str()) == 0 || strcasecmp(name.c_str(), BackupName(i).c_str()) == 0)
            return true;
    return false;
}

std::string Named(const std::string& name) { return "\"" + name + "\""; }

// A file's before-images as kbm writes them; otherwise why not.
std::string UnsoundFile(const std::vector<JournalFile>& files, std::size_t i) {
    const JournalFile& f = files[i];
    if (!PlainName(f.name)) return "it names " + Named(f.name) + ", which is not an entry of this folder";
    if (KbmsOwnName(f.name)) return "it would write into " + Named(f.name) + ", a name of kbm's own";
    // Only earlier entries are compared; as the callers go through the indexes in order, each pair
    // is still met once.
    for (std::size_t k = 0; k < i; ++k)
        if (files[k].name == f.name) return "it names " + Named(f.name) + " twice";
    if (f.size < Absent) return "a file's size is negative";
    // A file that was absent passes only with no link, no removal and no images. For the others,
    // the tests below compare the offset with the size before subtracting: with size 100 and
    // offset 90, 10 bytes fit and 11 do not.
    if (f.size == Absent && (f.link || f.removed || !f.before.empty())) return "a file it creates has bytes to put back";
    // Every write of kbm's lies in the first MiB of a file, where a layout file ends at the latest.
    for (const RecordWrite& w : f.before)
        if (w.offset < 0 || w.bytes.empty() || w.offset > f.size ||
            static_cast<uint64_t>(f.size - w.offset) < w.bytes.size() ||
            static_cast<uint64_t>(MostLayoutBytes - std::min<long>(w.offset, MostLayoutBytes)) < w.bytes.size())
            return "bytes to put back into " + Named(f.name) + " lie outside its old size";
    // A file removed comes back whole from one image.
    if (f.removed && (f.before.size() > 1 || (f.before.empty() ? f.size != 0 : f.before[0].offset != 0 ||
                                                                      static_cast<long>(f.before[0].bytes.size()) != f.size)))
        return "a file it removes is not kept whole";
    return "";
}

// Every name and length as kbm writes them; otherwise why not.
std::string Unsound(const Journal& journal) {
    auto named = Named;
    for (std::size_t i = 0; i < journal.files.size(); ++i)
        if (std::string why = UnsoundFile(journal.files, i); !why.empty()) return why;
    const HistoryRecord& record = journal.record;
    if (record.kept) {
        // The kind was cast from a raw byte, so it can also hold 4 to 255, which match no
        // enumerator.
        if (record.kind > HistoryRecord::Kind::UndoTo) return "its record is of no kind kbm writes";
        for (const FileAfter& a : record.after)
            if (!PlainName(a.name) || a.size < Absent) return "its record names " + named(a.name) + " wrongly";
        for (std::size_t i = 0; i < record.images.size(); ++i)
            if (std::string why = UnsoundFile(record.images, i); !why.empty()) return why;
    }
    for (const JournalRename& r : journal.renames)
        for (const std::string* name : {&r.from, &r.to}) {
            if (!PlainName(*name)) return "it names " + named(*name) + ", which is not an entry of this folder";
            if (*name != "MOVES.TMP" && !MoveFileLike(*name))
                return "it would rename " + named(*name) + ", which is no move file";
        }
    for (std::size_t i = 0; i < journal.replaces.size(); ++i) {
        const JournalReplace& r = journal.replaces[i];
        if (!PlainName(r.target)) return "it names " + named(r.target) + ", which is not an entry of this folder";
        if (KbmsOwnName(r.target)) return "it would replace " + named(r.target) + ", a name of kbm's own";
        // The names are tied to the position: entry 0 must carry KBMNEW0.TMP and KBMOLD0.TMP. So
        // no two entries share a temporary file, and none can point at some other file in the
        // folder.
        if (r.temp != TempName(i) || r.backup != BackupName(i))
            return "its temporary names " + named(r.temp) + " and " + named(r.backup) + " are not kbm's";
    }
    return "";
}

}  // namespace

std::string TempName(std::size_t i) { return "KBMNEW" + std::to_string(i) + ".TMP"; }
std::string BackupName(std::size_t i) { return "KBMOLD" + std::to_string(i) + ".TMP"; }

// Passing an earlier result as `hash` goes on from it, so hashing two pieces in turn equals
// hashing them joined. The unsigned multiplication wraps at 64 bits; no bytes at all give `hash`
// back.
uint64_t Hash(std::string_view bytes, uint64_t hash) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ULL;
    return hash;
}

long ReadFromStart(int fd, std::string& bytes) {
    std::size_t got = 0;
    // One call may bring fewer bytes than asked for, so the loop goes on until the buffer is full,
    // the file ends (0) or a read fails. An error after some bytes shows only as a short count.
    // `bytes` keeps its size, so the count alone tells how much of it was read.
    while (got < bytes.size()) {
        const long read = platform::ReadAt(fd, bytes.data() + got, bytes.size() - got, static_cast<long>(got));
        if (read < 0 && got == 0) return read;
        if (read <= 0) break;
        got += static_cast<std::size_t>(read);
    }
    return static_cast<long>(got);
}

EntryIdentity IdentityOf(const std::string& name) {
    EntryIdentity id;
    const platform::EntryStamp stamp = platform::StampOf(name);
    if (!stamp.regular) return id;
    id.device = stamp.device;
    id.inode = stamp.inode;
    id.size = stamp.size;
    id.modified = stamp.modified;
    const int fd = platform::OpenFile(name, platform::OpenMode::Read, platform::Links::Refuse);
    if (fd < 0) return id;
    std::string head(static_cast<std::size_t>(std::min<int64_t>(stamp.size, IdentityHeadBytes)), '\0');
    const long got = ReadFromStart(fd, head);
    platform::CloseFile(fd);
    // Only the bytes that arrived are hashed, not the zeros the buffer was filled with.
    id.head = Hash(std::string_view(head.data(), got > 0 ? static_cast<std::size_t>(got) : 0));
    return id;
}

// Device, inode and time are kept for the record but not compared: none of them survives a copy of
// the folder (a crashed set copied elsewhere before it is recovered), the device not even a removable
// disk that comes back under another number; and on FAT the inodes change from one mount to the next.
bool SameFile(const EntryIdentity& a, const EntryIdentity& b) {
    // The test of a.size keeps two missing files (-1 each) from counting as the same, and makes an
    // identity read from a version 3 journal (-2) match nothing.
    return a.size >= 0 && a.size == b.size && a.head == b.head;
}

// The body is built first, because the header holds its length and hash. The order of the fields
// is the format: DecodeJournal reads the same sequence. The result is marked as `Version`,
// whatever journal.version says.
std::string EncodeJournal(const Journal& journal) {
    std::string body;
    PutText(body, journal.what);
    PutNumber(body, journal.renames.size(), 4);
    for (const JournalRename& r : journal.renames) {
        PutText(body, r.from);
        PutText(body, r.to);
        PutIdentity(body, r.file);
    }
    PutNumber(body, journal.files.size(), 4);
    for (const JournalFile& f : journal.files) {
        PutFile(body, f);
    }
    PutNumber(body, journal.replaces.size(), 4);
    for (const JournalReplace& r : journal.replaces) {
        PutText(body, r.target);
        PutText(body, r.temp);
        PutText(body, r.backup);
        PutNumber(body, r.existed ? 1 : 0, 1);
    }
    const HistoryRecord& record = journal.record;
    PutNumber(body, record.kept ? 1 : 0, 1);
    if (record.kept) {
        PutNumber(body, record.number, 4);
        PutNumber(body, static_cast<uint64_t>(record.time), 8);
        PutText(body, record.user);
        PutNumber(body, static_cast<uint64_t>(record.kind), 1);
        PutNumber(body, record.targets.size(), 4);
        for (const uint32_t t : record.targets) PutNumber(body, t, 4);
        PutNumber(body, record.after.size(), 4);
        for (const FileAfter& a : record.after) {
            PutText(body, a.name);
            PutNumber(body, static_cast<uint64_t>(a.size), 8);
            PutNumber(body, a.hash, 8);
        }
        PutNumber(body, record.images.size(), 4);
        for (const JournalFile& f : record.images) PutFile(body, f);
    }
    std::string out(Magic, sizeof Magic);
    PutNumber(out, Version, 4);
    PutNumber(out, body.size(), 4);
    PutNumber(out, Hash(body), 8);
    // Four bytes, lowest first, so the 1 or 0 lands at StandingOffset and the other three are
    // zero. The checksum covers only the body, so this byte can change later without making the
    // journal look torn.
    PutNumber(out, journal.standing ? 1 : 0, 4);
    return out + body;
}

// `why` is set only once the body has been read; for Foreign, Torn and NewerVersion it stays as
// the caller had it. On Unsound the journal may be partly filled, so its contents count only after
// Whole.
JournalRead DecodeJournal(std::string_view bytes, Journal& journal, std::string& why) {
    journal = Journal();
    // A file cut off inside the magic is compared as far as it goes: "KBMJ" alone is Torn, "KBX"
    // is Foreign.
    const std::size_t magicPart = bytes.size() < sizeof Magic ? bytes.size() : sizeof Magic;
    if (std::memcmp(bytes.data(), Magic, magicPart) != 0) return JournalRead::Foreign;
    if (bytes.size() < OldHeaderSize) return JournalRead::Torn;
    Reader header{bytes, sizeof Magic};
    const uint64_t version = header.Number(4);
    const uint64_t length = header.Number(4);
    const uint64_t checksum = header.Number(8);
    // Asked before the length and checksum, since a newer version may have a header of another
    // size and would then pass for Torn.
    if (version > Version) return JournalRead::NewerVersion;
    const std::size_t headerSize = version >= 4 ? HeaderSize : OldHeaderSize;
    // The first test keeps the subtraction from wrapping. The length must match exactly, so extra
    // bytes at the end are Torn as well.
    if (bytes.size() < headerSize || bytes.size() - headerSize != length) return JournalRead::Torn;
    const std::string_view body = bytes.substr(headerSize);
    if (Hash(body) != checksum) return JournalRead::Torn;
    journal.version = static_cast<uint32_t>(version);
    if (version >= 4) journal.standing = bytes[StandingOffset] == 1;

    Reader in{body};
    journal.what = in.Text(MostWhatBytes);
    // The least a rename takes: two text lengths and the identity, 48 bytes, or 16 with the single
    // hash of older versions.
    const std::size_t renameBytes = version >= 4 ? 4 + 4 + 40 : 4 + 4 + 8;
    const uint64_t renames = in.Count(MostRenames, renameBytes);
    journal.renames.reserve(renames);
    // The loop stops at the first failed read. The item it broke off in is still added, but `ok`
    // stays false, which the end of the function turns into Unsound.
    for (uint64_t n = renames; in.ok && n > 0; --n) {
        JournalRename r;
        r.from = in.Text(MostNameBytes);
        r.to = in.Text(MostNameBytes);
        if (version >= 4) {
            r.file = in.Identity();
        } else {
            r.file.head = in.Number(8);  // a hash of the whole content, as version 3 knew a file
            r.file.size = -2;
        }
        journal.renames.push_back(r);
    }
    const std::size_t fileBytes = version >= 4 ? 4 + 8 + 1 + 16 + 4 : 4 + 8 + 4;
    auto readFiles = [&](std::vector<JournalFile>& into) {
        const uint64_t files = in.Count(MostFiles, fileBytes);
        into.reserve(files);
        for (uint64_t n = files; in.ok && n > 0; --n) {
            JournalFile f;
            f.name = in.Text(MostNameBytes);
            // Going through int64_t turns eight FF bytes back into -1, Absent.
            f.size = static_cast<long>(static_cast<int64_t>(in.Number(8)));
            if (version >= 4) {
                const uint64_t flags = in.Number(1);
                f.link = (flags & 1) != 0;
                f.removed = version >= 5 && (flags & 2) != 0;
                f.device = in.Number(8);
                f.inode = in.Number(8);
            }
            const uint64_t writes = in.Count(MostWritesPerFile, 8 + 4);
            f.before.reserve(writes);
            for (uint64_t k = writes; in.ok && k > 0; --k) {
                RecordWrite w;
                w.file = f.name;
                w.offset = static_cast<long>(static_cast<int64_t>(in.Number(8)));
                w.bytes = in.Text(static_cast<std::size_t>(MostJournalBytes));
                f.before.push_back(std::move(w));
            }
            into.push_back(std::move(f));
        }
    };
    readFiles(journal.files);
    // A version 2 body ends after the files, one of version 3 or 4 after the replaces; reading on
    // would make a sound old journal fail.
    if (version >= 3) {
        const uint64_t replaces = in.Count(MostReplaces, 4 * 3 + 1);
        journal.replaces.reserve(replaces);
        for (uint64_t n = replaces; in.ok && n > 0; --n) {
            JournalReplace r;
            r.target = in.Text(MostNameBytes);
            r.temp = in.Text(MostNameBytes);
            r.backup = in.Text(MostNameBytes);
            r.existed = in.Number(1) != 0;
            journal.replaces.push_back(r);
        }
    }
    if (version >= 5) {
        HistoryRecord& record = journal.record;
        record.kept = in.Number(1) != 0;
        if (record.kept) {
            record.number = static_cast<uint32_t>(in.Number(4));
            record.time = static_cast<int64_t>(in.Number(8));
            record.user = in.Text(MostNameBytes);
            record.kind = static_cast<HistoryRecord::Kind>(in.Number(1));
            const uint64_t targets = in.Count(MostTargets, 4);
            for (uint64_t n = targets; in.ok && n > 0; --n) record.targets.push_back(static_cast<uint32_t>(in.Number(4)));
            const uint64_t after = in.Count(MostFiles, 4 + 16);
            for (uint64_t n = after; in.ok && n > 0; --n) {
                FileAfter a;
                a.name = in.Text(MostNameBytes);
                a.size = static_cast<long>(static_cast<int64_t>(in.Number(8)));
                a.hash = in.Number(8);
                record.after.push_back(a);
            }
            readFiles(record.images);
        }
    }
    // A checksum that matches over bytes kbm could not have written is no torn write.
    if (!in.ok || in.at != body.size()) {
        why = "its contents do not add up to a journal of kbm";
        return JournalRead::Unsound;
    }
    why = Unsound(journal);
    return why.empty() ? JournalRead::Whole : JournalRead::Unsound;
}

std::string JournalOwnerProblem(const platform::EntryStamp& journal, const platform::EntryStamp& folder,
                                unsigned user, bool unixLike) {
    if (journal.link) return "it is a symbolic link";
    if (!journal.regular) return "it is not a plain file";
    if (journal.owner != user && journal.owner != folder.owner)
        return "it belongs to another user than the one running kbm and the owner of the folder";
    // 022 is the write bit of group and others: 0644 passes, 0664 leaves 020 and is refused.
    if (unixLike && (journal.mode & 022) != 0) return "other users than its owner may write it";
    return "";
}

std::string ModeText(unsigned mode) {
    char text[8];
    // The mask drops the file type bits, so 0100644 shows as "0644" and the text has at most four
    // digits.
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

}  // namespace levels
