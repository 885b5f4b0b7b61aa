// Runs the real kbm (or another program) as a batch command in the current folder: its stdout,
// stderr and exit status, with stdin from /dev/null and no terminal.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace batchrun {

struct Result {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

inline Result RunProgram(const std::string& program, const std::vector<std::string>& args) {
    Result result;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    // Both pipes at once: a child that fills one while the other is read would never end.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// kbm as the ordinary user can start it: run as root, the tests work from a copy in a folder of its
// own under /tmp, made at the start while root can still read the build (a clone may lie where only
// root can enter, as under /root); otherwise the build's own.
inline char KbmCopyFolder[32] = "";
inline const std::string& KbmPath() {
    static const std::string path = [] {
        const std::string built = KBM_BINARY;
        if (geteuid() != 0) return built;
        char folder[] = "/tmp/kbm-binary-XXXXXX";
        if (mkdtemp(folder) == nullptr || chmod(folder, 0755) != 0) return built;
        std::strcpy(KbmCopyFolder, folder);
        std::atexit([] {
            unlink((std::string(KbmCopyFolder) + "/kbm").c_str());
            rmdir(KbmCopyFolder);
        });
        const std::string copy = std::string(folder) + "/kbm";
        const int in = open(built.c_str(), O_RDONLY | O_CLOEXEC);
        const int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
        bool copied = in >= 0 && out >= 0;
        char buffer[65536];
        ssize_t got;
        while (copied && (got = read(in, buffer, sizeof buffer)) > 0) copied = write(out, buffer, got) == got;
        if (in >= 0) close(in);
        if (out >= 0) copied = close(out) == 0 && copied;
        return copied ? copy : built;
    }();
    return path;
}
// Made before any test runs, so that a test's child that is no longer root finds it made.
inline const std::string& KbmPathAtStart = KbmPath();

inline Result Kbm(const std::vector<std::string>& args) { return RunProgram(KbmPath(), args); }

#ifdef KBM_DEMO_GENERATOR
// The demo set written into the current folder; false when the generator failed.
inline bool MakeDemoSet() { return RunProgram(KBM_DEMO_GENERATOR, {"."}).status == 0; }
#endif

}  // namespace batchrun
