// A whole file read into memory at once, bounded, for the texts the batch commands take.
#include "batch/whole_file.h"

#include "levels/journal.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace batch {

// On an error `bytes` may hold the part read so far, so use it only after a 0.
int ReadWholeFile(const std::string& path, std::string& bytes, std::size_t most) {
    bytes.clear();
    char buffer[65536];
    if (path == "-") {
        ssize_t got;
        // The size is tested before each read, so at most one buffer past `most` is kept. Text of
        // just `most` bytes is read once more to see whether it ends there.
        while (bytes.size() <= most && (got = read(STDIN_FILENO, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > most) return EFBIG;
        return got < 0 ? errno : 0;
    }
    const int fd = platform::OpenFile(path, platform::OpenMode::Read);
    if (fd < 0) return -fd;
    long got = 0;
    // A file known to be too long is not read at all; the loop tests again because a file can grow
    // meanwhile.
    if (platform::FileSize(fd) > static_cast<long>(most)) got = -EFBIG;
    while (got >= 0 && (got = platform::ReadAt(fd, buffer, sizeof buffer, static_cast<long>(bytes.size()))) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
        // Put in the same negative form as a read error, so that it ends the loop and still passes
        // the close below.
        if (bytes.size() > most) got = -EFBIG;
    }
    platform::CloseFile(fd);
    return got < 0 ? static_cast<int>(-got) : 0;
}

std::string TextName(const std::string& path) { return path == "-" ? "(standard input)" : path; }

std::string ReadError(int error) {
    return error == EFBIG ? "larger than any text of a level set (" + std::to_string(MostTextBytes >> 20) + " MiB)"
                          : std::strerror(error);
}

std::string LayoutReadError(int error) {
    return error == EFBIG ? "larger than a layout file kbm handles (" +
                                std::to_string(levels::MostLayoutBytes >> 20) + " MiB)"
                          : std::strerror(error);
}

}  // namespace batch
