// SPDX-License-Identifier: GPL-3.0-or-later
// --progress: a one-line progress of the long steps on stderr when it is a terminal, and not a
// byte otherwise.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_cli.h"
#include "support/wav_bytes.h"

namespace sonvira::test {
namespace {

struct Outcome {
    int status = -1;
    std::string err;
};

// Runs sonvira-cli with its stderr on a new terminal (or, with `terminal` false, a pipe), each
// report of a step slowed so that the steps count as long.
Outcome RunWithStderr(bool terminal, const std::vector<std::string>& args) {
    int reader = -1, writer = -1;
    if (terminal) {
        if (::openpty(&reader, &writer, nullptr, nullptr, nullptr) != 0) return {};
    } else {
        int fds[2];
        if (::pipe(fds) != 0) return {};
        reader = fds[0];
        writer = fds[1];
    }
    std::vector<std::string> all{SONVIRA_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(writer, STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::setenv("SONVIRA_SLOW_PROGRESS_MS", "150", 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(writer);
    Outcome r;
    char buf[4096];
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) r.err.append(buf, static_cast<size_t>(n));
    ::close(reader);
    ::waitpid(pid, &r.status, 0);
    return r;
}

TEST(CliProgress, OnATerminalOnlyAndOnlyWhenAsked) {
    TempDir dir;
    const std::string path = dir.File("a.wav");
    WriteBytes(path, Wav16(std::vector<int16_t>(3000000, 1000), 2));
    const std::vector<std::string> steps = {"select", "1", "3000000", "fade", "out"};
    auto with = [&](std::vector<std::string> front) {
        front.insert(front.end(), steps.begin(), steps.end());
        return front;
    };

    const Outcome shown = RunWithStderr(true, with({"--progress", path}));
    ASSERT_TRUE(WIFEXITED(shown.status) && WEXITSTATUS(shown.status) == 0) << shown.err;
    EXPECT_NE(shown.err.find("\rfade "), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("%"), std::string::npos);
    // Each line is wiped when its step ends: what was printed before stays readable.
    EXPECT_EQ(shown.err.substr(shown.err.size() - 4), "\r\x1b[K");

    struct Quiet {
        const char* what;
        bool terminal;
        std::vector<std::string> args;
    };
    for (const Quiet& q : {Quiet{"a pipe", false, with({"--progress", path})},
                           Quiet{"not asked", true, with({path})}}) {
        const Outcome r = RunWithStderr(q.terminal, q.args);
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << q.what;
        EXPECT_EQ(r.err, "") << q.what;
    }
}

}  // namespace
}  // namespace sonvira::test
