// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the built sonvira-cli with arguments and collects its exit status, stdout and stderr.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#ifndef SONVIRA_CLI_PATH
#error "SONVIRA_CLI_PATH must name the sonvira-cli binary"
#endif

namespace sonvira::test {

struct CliResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// A mkstemp pattern in $TMPDIR (or /tmp).
inline std::string TempPattern(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name + "-XXXXXX";
}

inline CliResult RunCli(const std::vector<std::string>& args) {
    std::string outPath = TempPattern("sonvira-cli-out"), errPath = TempPattern("sonvira-cli-err");
    const int outFd = mkstemp(outPath.data());
    const int errFd = mkstemp(errPath.data());
    CliResult r;
    if (outFd < 0 || errFd < 0) {
        if (outFd >= 0) close(outFd), unlink(outPath.c_str());
        if (errFd >= 0) close(errFd), unlink(errPath.c_str());
        r.err = "cannot make the output files in " + outPath;
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> all{SONVIRA_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of `all`, which must not change from here until the
    // spawn.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        // A child killed by a signal gives -1, the same as one that could not be started.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    auto slurp = [](int fd) {
        std::string s;
        char buf[65536];
        // The child wrote through a duplicate of this descriptor, which shares its offset, so
        // reading without the seek would begin at the end.
        lseek(fd, 0, SEEK_SET);
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
        close(fd);
        return s;
    };
    r.out = slurp(outFd);
    r.err = slurp(errFd);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return r;
}

}  // namespace sonvira::test
