// SPDX-License-Identifier: GPL-3.0-or-later
// Under a limit on the address space (ulimit -v) a whole-file edit either ends as it would with
// no limit or fails with the out-of-memory message: never an abort of the process.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/run_cli.h"
#include "support/wav_bytes.h"

namespace sonvira::test {
namespace {

struct Limited {
    int signal = 0;  // the signal that ended it, 0 when it exited
    int status = -1;
    std::string err;
};

Limited RunLimited(rlim_t bytes, std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    args.insert(args.begin(), SONVIRA_CLI_PATH);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    Limited r;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) r.err.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    return r;
}

TEST(CliMemory, AnAddressSpaceLimitEndsInTheResultOrOutOfMemoryNeverAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than any limit here";
#endif
    // 40 MB of stereo noise: large enough that the passes go to several threads.
    std::vector<int16_t> samples(size_t{20} << 20);
    uint32_t x = 1;
    for (auto& v : samples) v = static_cast<int16_t>((x = x * 1664525u + 1013904223u) >> 16);
    const TempDir dir;  // a folder of its own: two runs of this test must not share files
    const std::string in = dir.File("limited-in.wav"), want = dir.File("limited-want.wav"),
                      got = dir.File("limited-got.wav");
    WriteBytes(in, Wav16(samples, 2));
    const std::vector<std::string> steps{"select", "1", std::to_string(samples.size()), "fade", "in"};
    auto with = [&](const std::string& out) {
        auto a = steps;
        a.insert(a.begin(), in);
        a.push_back("saveas");
        a.push_back(out);
        return a;
    };
    ASSERT_EQ(RunCli(with(want)).status, 0);
    for (const rlim_t mib : {40, 60, 100, 200, 300, 600}) {
        SCOPED_TRACE(std::to_string(mib) + " MiB");
        std::remove(got.c_str());
        const Limited r = RunLimited(mib << 20, with(got));
        ASSERT_EQ(r.signal, 0) << r.err;
        if (r.status == 0) {
            EXPECT_EQ(ReadBytes(got), ReadBytes(want));
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("Out of memory"), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(RunLimited(rlim_t{600} << 20, with(got)).status, 0) << "enough room for the edit";
}

}  // namespace
}  // namespace sonvira::test
