#pragma once
// Runs a program through the shell and waits for it: its exit status and
// what it wrote to standard output and standard error, each on its own.
// Reads a pipe to its end.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace marshdash::test {

// Everything read from `fd` until its end; then closes it.
inline std::string readToEnd(int fd) {
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

struct ProgramRun {
    int status = -1;   // -1 when it did not exit of itself
    std::string out, err;
};

// `args` is shell text after the program's quoted path.
inline ProgramRun runProgram(const std::string& program, const std::string& args) {
    const TempDir dir;
    const std::string errFile = dir.file("err");
    ProgramRun run;
    std::FILE* pipe = popen(("'" + program + "' " + args + " 2>'" + errFile + "'").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = readFile(errFile);
    return run;
}

}   // namespace marshdash::test
