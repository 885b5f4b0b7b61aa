// Preloaded into kbm by the console tests: every speaker and shift-state call on the console is
// logged with its time, then passed to the kernel. Since no keyboard is attached to the console,
// the shift state the kernel reports can be overridden from a file the test writes.
//
// Log lines: "<microseconds> sound <divisor> <result>" and "<microseconds> shift <kernel> <given> <result>".
// KBM_SHIM_LOG names the log; KBM_SHIM_SHIFT a file holding the shift bits to report (absent: the kernel's).
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/tiocl.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

using IoctlFunction = int (*)(int, unsigned long, ...);

// Only async-signal-safe calls below: kbm silences the speaker from its signal handlers.
std::size_t Decimal(char* out, long long value) {
    char digits[24];
    std::size_t n = 0;
    const bool negative = value < 0;
    unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    std::size_t k = 0;
    if (negative) out[k++] = '-';
    while (n > 0) out[k++] = digits[--n];
    return k;
}

void Log(const char* what, const long long* values, int count) {
    const char* path = std::getenv("KBM_SHIM_LOG");
    if (path == nullptr) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[160];
    std::size_t n = Decimal(line, static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
    line[n++] = ' ';
    for (const char* p = what; *p != '\0'; ++p) line[n++] = *p;
    for (int i = 0; i < count; ++i) {
        line[n++] = ' ';
        n += Decimal(line + n, values[i]);
    }
    line[n++] = '\n';
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    (void)!write(fd, line, n);
    close(fd);
}

// The shift bits the test wants reported, or -1 for the kernel's own answer.
int ShiftOverride() {
    const char* path = std::getenv("KBM_SHIM_SHIFT");
    if (path == nullptr) return -1;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[8] = {};
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return -1;
    int value = 0;
    for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    return value & 0xFF;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) {
    static IoctlFunction real = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (real == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    const int saved = errno;
    if (request == KIOCSOUND) {
        const int result = real(fd, request, arg);
        const int error = errno;
        const long long values[] = {static_cast<long long>(reinterpret_cast<unsigned long>(arg)), result};
        Log("sound", values, 2);
        errno = error;
        return result;
    }
    if (request == TIOCLINUX && arg != nullptr && *static_cast<char*>(arg) == TIOCL_GETSHIFTSTATE) {
        const int result = real(fd, request, arg);
        const int error = errno;
        const int kernel = result == 0 ? static_cast<unsigned char>(*static_cast<char*>(arg)) : -1;
        const int wanted = ShiftOverride();
        if (result == 0 && wanted >= 0) *static_cast<char*>(arg) = static_cast<char>(wanted);
        const long long values[] = {kernel, result == 0 ? static_cast<unsigned char>(*static_cast<char*>(arg)) : -1,
                                    result};
        Log("shift", values, 3);
        errno = error;
        return result;
    }
    errno = saved;
    return real(fd, request, arg);
}
