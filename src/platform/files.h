// The files of the current folder, as the level-file layer reaches them: the types here, the calls in
// file_calls.h, declared once and defined twice, like platform.h: with the system calls
// (platform/system, compiled into the real kbm as these very functions) and over the same calls with
// counting and injected crashes, errors and power cuts (platform/fake, which reaches the system's
// under platform::system). Results: 0 or more on success, otherwise the negated system error number,
// the one convention of every layer above too.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// CreatePrivate: a new file only its owner may read or write (kbm's journal and temporaries).
enum class OpenMode { Read, ReadWrite, CreateNew, CreatePrivate };
// Whether a symbolic link in the name's place is followed (a layout file may be one) or refused
// with -ELOOP (every name a journal gives, unless it recorded a link).
enum class Links { Follow, Refuse };
enum class EntryKind { None, File, Folder, Other };

// What the file system tells of an entry, and of a file, without reading it.
struct EntryStamp {
    bool exists = false, link = false, regular = false, folder = false;
    unsigned long long device = 0, inode = 0;
    long long size = 0, modified = 0;  // modified: nanoseconds since 1970
    unsigned owner = 0, group = 0, mode = 0;  // mode: the permission bits
};

#include "platform/file_calls.h"

}  // namespace platform
