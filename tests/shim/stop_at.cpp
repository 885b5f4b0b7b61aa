// Preloaded into the real kbm by the end-to-end tests: counts the calls that change a file or the
// folder, or flush one, and at the Nth (KBM_KILL_AT) ends the process with SIGKILL before the call,
// or (KBM_PAUSE_AT) waits there while the file KBM_PAUSE_FILE exists, having made the file
// KBM_PAUSED_MARK (when named) to say it is there.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

long Count = 0;

long Setting(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? 0 : std::atol(value);
}

void Step() {
    ++Count;
    if (Count == Setting("KBM_KILL_AT")) kill(getpid(), SIGKILL);
    if (Count == Setting("KBM_PAUSE_AT")) {
        const char* file = std::getenv("KBM_PAUSE_FILE");
        if (const char* mark = std::getenv("KBM_PAUSED_MARK")) {
            const int fd = Next<int (*)(const char*, int, ...)>("open")(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0) close(fd);
        }
        const timespec tick{0, 5 * 1000 * 1000};
        while (file != nullptr && access(file, F_OK) == 0) nanosleep(&tick, nullptr);
    }
}

}  // namespace

extern "C" {

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    Step();
    return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, bytes, count, offset);
}
ssize_t pwrite64(int fd, const void* bytes, size_t count, off_t offset) {
    Step();
    return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64")(fd, bytes, count, offset);
}
int fsync(int fd) {
    Step();
    return Next<int (*)(int)>("fsync")(fd);
}
int ftruncate(int fd, off_t size) {
    Step();
    return Next<int (*)(int, off_t)>("ftruncate")(fd, size);
}
int renameat2(int from, const char* a, int to, const char* b, unsigned flags) {
    Step();
    return Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(from, a, to, b, flags);
}
int unlink(const char* name) {
    Step();
    return Next<int (*)(const char*)>("unlink")(name);
}
int open(const char* name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
    va_end(args);
    if (flags & O_CREAT) Step();
    return Next<int (*)(const char*, int, ...)>("open")(name, flags, mode);
}
int open64(const char* name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
    va_end(args);
    if (flags & O_CREAT) Step();
    return Next<int (*)(const char*, int, ...)>("open64")(name, flags, mode);
}
}
