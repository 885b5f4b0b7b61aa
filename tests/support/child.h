// The one child-process runner of the tests: a piece of a test in a forked child, its exit status and
// what it wrote back; the switch to an ordinary user, for tests that run as root (root opens
// read-only files); and the environment a started program gets.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace support {

constexpr unsigned OrdinaryUser = 65534;  // nobody, nogroup

struct ChildEnd {
    int status;          // the body's result; 128 + the signal if it was killed; 253-255: not run or cut
    std::string report;  // what the body put in its string
};

inline ChildEnd RunChild(const std::function<int(std::string& report)>& body) {
    std::fflush(nullptr);
    int channel[2];
    if (pipe(channel) != 0) return {255, ""};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string report;
        int status = body(report);
        if (write(channel[1], report.data(), report.size()) < 0) status = 253;
        std::fflush(nullptr);
        _exit(status);
    }
    close(channel[1]);
    std::string report;
    char buffer[4096];
    ssize_t got;
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<std::size_t>(got));
    close(channel[0]);
    int wstatus = 0;
    if (child < 0 || waitpid(child, &wstatus, 0) != child) return {254, report};
    return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus), report};
}

// For the rest of this process: the ordinary user's rights instead of root's; true when not root.
inline bool BecomeOrdinaryUser() {
    if (geteuid() != 0) return true;
    return setgid(OrdinaryUser) == 0 && setuid(OrdinaryUser) == 0;
}

// A started program's environment: this process's, each named variable set to its value, or removed
// when the value is empty. Envp() is what execve takes.
class Environment {
public:
    explicit Environment(const std::vector<std::pair<std::string, std::string>>& changes) {
        for (char** e = ::environ; *e != nullptr; ++e) entries_.push_back(*e);
        for (const auto& [name, value] : changes) {
            const std::string prefix = name + "=";
            std::vector<std::string> kept;
            for (auto& entry : entries_)
                if (entry.rfind(prefix, 0) != 0) kept.push_back(std::move(entry));
            entries_ = std::move(kept);
            if (!value.empty()) entries_.push_back(prefix + value);
        }
        for (auto& entry : entries_) pointers_.push_back(entry.data());
        pointers_.push_back(nullptr);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    char** Envp() { return pointers_.data(); }

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

}  // namespace support
