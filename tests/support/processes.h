#pragma once
// Child processes for tests: one that gives up root so file permissions bind
// it, one whose words are read back, and the id of one that has ended; the processes a test's session left
// running (found by their environment or their parent, whoever started them)
// ended, and what is still mounted under a folder.

#include <dirent.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/wait_until.h"

namespace marshdash::test {

// The exit status of a child that could not become "nobody".
constexpr int CANNOT_DROP_ROOT = 99;

// The unprivileged user the children become.
constexpr uid_t UNPRIVILEGED = 65534;

// In a child process: becomes "nobody" when we are root; false when that
// failed.
inline bool becomeUnprivileged() {
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setresgid(UNPRIVILEGED, UNPRIVILEGED, UNPRIVILEGED) == 0 &&
                              setresuid(UNPRIVILEGED, UNPRIVILEGED, UNPRIVILEGED) == 0);
}

// Runs `work` in a child process that, when we are root, first becomes the
// unprivileged user "nobody" (65534). Returns the child's exit status, -1
// when it did not exit normally.
inline int asUnprivileged(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) _exit(becomeUnprivileged() ? work() : CANNOT_DROP_ROOT);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How a child ended (its exit status, -1 when it did not exit normally)
// and everything it wrote to the pipe it was given.
struct ChildSaid {
    int status = -1;
    std::string text;
};

// Runs `work(fd)` in a child process; what it writes to `fd` is read until
// the child ends.
inline ChildSaid runChild(const std::function<int(int fd)>& work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        _exit(work(fds[1]));
    }
    close(fds[1]);
    ChildSaid said;
    char buffer[512];
    for (ssize_t n; child > 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        said.text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) said.status = WEXITSTATUS(status);
    return said;
}

// The id of a process that has just ended.
inline pid_t goneProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

namespace detail {

inline std::string procFile(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A process's state letter and parent from /proc/PID/stat; '?' when it is gone.
inline char processState(pid_t pid, pid_t* parent = nullptr) {
    const std::string stat = procFile(pid, "stat");
    const size_t close = stat.rfind(')');   // the name may hold anything
    if (close == std::string::npos || close + 4 > stat.size()) return '?';
    if (parent != nullptr) *parent = static_cast<pid_t>(std::atol(stat.c_str() + close + 4));
    return stat[close + 2];
}

inline std::vector<pid_t> allProcesses() {
    std::vector<pid_t> pids;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid > 0 && *end == '\0') pids.push_back(static_cast<pid_t>(pid));
        }
        closedir(proc);
    }
    return pids;
}

}   // namespace detail

// Whether `pid` is `root` or descends from it.
inline bool descendsFrom(pid_t pid, pid_t root) {
    for (pid_t at = pid; at > 1;) {
        if (at == root) return true;
        pid_t parent = 0;
        if (detail::processState(at, &parent) == '?') return false;
        at = parent;
    }
    return false;
}

// The live processes (not zombies) whose environment holds `entry` exactly
// ("NAME=value") or that descend from `root` (when positive), this one and
// its forebears aside. Another user's environment is readable only to root.
inline std::vector<pid_t> sessionProcesses(const std::string& entry, pid_t root = 0) {
    std::vector<pid_t> found;
    const std::string wanted = '\0' + entry + '\0';
    for (const pid_t pid : detail::allProcesses()) {
        const bool ours = (root > 0 && descendsFrom(pid, root)) ||
                          ('\0' + detail::procFile(pid, "environ")).find(wanted) != std::string::npos;
        const char state = detail::processState(pid);
        if (ours && !descendsFrom(getpid(), pid) && state != '?' && state != 'Z' && state != 'X') found.push_back(pid);
    }
    return found;
}

// Each process's id and name, for a message.
inline std::string describeProcesses(const std::vector<pid_t>& pids) {
    std::string text;
    for (const pid_t pid : pids) {
        std::string name = detail::procFile(pid, "comm");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        text += (text.empty() ? "" : ", ") + std::to_string(pid) + " " + name;
    }
    return text;
}

// Ends the session's processes (as sessionProcesses finds them): SIGTERM,
// and SIGKILL for any still there after `grace`; reaps those that are this
// process's children. Returns those that did not end.
inline std::vector<pid_t> endSession(const std::string& entry, pid_t root = 0,
                                     std::chrono::milliseconds grace = std::chrono::seconds(10)) {
    std::vector<pid_t> seen;
    const auto reaped = [&](std::vector<pid_t> left) {   // whatever of ours has ended is waited for
        for (const pid_t pid : seen) waitpid(pid, nullptr, WNOHANG);
        return left;
    };
    for (const int signal : {SIGTERM, SIGKILL}) {
        for (const pid_t pid : sessionProcesses(entry, root)) {
            seen.push_back(pid);
            kill(pid, signal);
        }
        if (waitUntil([&] { return reaped(sessionProcesses(entry, root)).empty(); }, static_cast<int>(grace.count())))
            return reaped({});
    }
    return reaped(sessionProcesses(entry, root));
}

// The mount points at or under `folder`, as /proc/self/mountinfo names them
// (a space, tab, newline or backslash written as \ooo).
inline std::vector<std::string> mountsUnder(const std::string& folder) {
    std::vector<std::string> found;
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        size_t at = 0;
        for (int field = 0; field < 4 && at != std::string::npos; ++field) at = line.find(' ', at + 1);
        if (at == std::string::npos) continue;
        const std::string raw = line.substr(at + 1, line.find(' ', at + 1) - at - 1);
        std::string point;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 3 < raw.size()) {
                point += static_cast<char>(std::strtol(raw.substr(i + 1, 3).c_str(), nullptr, 8));
                i += 3;
            } else {
                point += raw[i];
            }
        }
        if (point == folder || point.rfind(folder + "/", 0) == 0) found.push_back(point);
    }
    return found;
}

}   // namespace marshdash::test
