#pragma once
// Child processes for tests: one that gives up root so file permissions bind
// it, and the id of one that has ended.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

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

// The id of a process that has just ended.
inline pid_t goneProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

}   // namespace marshdash::test
