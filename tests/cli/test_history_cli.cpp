// SPDX-License-Identifier: GPL-3.0-or-later
// sonvira-cli's undo and redo steps through the real binary.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/run_cli.h"
#include "support/wav_bytes.h"

namespace sonvira {
namespace {

using test::RunCli;

// Each test gets its own temporary directory and a mono file of ten samples whose values equal
// their 1-based positions, so printed samples show directly which ones a step removed or brought
// back.
class CliHistory : public ::testing::Test {
protected:
    void SetUp() override {
        in = dir.File("in.wav");
        test::WriteBytes(in, test::Wav16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    }
    test::TempDir dir;
    std::string in;
};

TEST_F(CliHistory, UndoAndRedoADelete) {
    // The steps share one run, as the history has to survive from step to step. Selecting 1 to 2
    // before the undo proves that undo restores the selection of the delete instead of keeping the
    // current one.
    auto r = RunCli({in, "select", "3", "5", "delete", "select", "1", "2", "undo", "print", "samples",
                     "print", "selection", "print", "changed", "print", "history", "redo", "print", "samples",
                     "print", "selection", "print", "history"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"  // back as opened
              "3 5\nfalse\n0 1\n"
              "1\n2\n6\n7\n8\n9\n10\n"
              "3 5\n1 0\n");  // the selection the delete left, not the one at the undo
}

TEST_F(CliHistory, SavedPointAndNothingToUndoOrRedo) {
    const std::string out = dir.File("out.wav");
    // The save comes after the reverse, so undoing moves away from the saved state and redoing
    // returns to it.
    auto r = RunCli({in, "select", "1", "10", "reverse", "saveas", out, "undo", "print", "changed", "redo",
                     "print", "changed"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "true\nfalse\n");

    struct Case {
        std::vector<std::string> steps;
        const char* message;
    };
    // In the last case the fade follows an undo and so discards the step that redo would have
    // brought back.
    const Case cases[] = {
        {{"undo"}, "nothing to undo"},
        {{"redo"}, "nothing to redo"},
        {{"select", "2", "4", "amplify", "2", "undo", "undo"}, "nothing to undo"},
        {{"select", "2", "4", "amplify", "2", "undo", "redo", "redo"}, "nothing to redo"},
        {{"select", "2", "4", "amplify", "2", "undo", "fade", "in", "redo"}, "nothing to redo"},
    };
    // A fresh process runs for each case, so no history carries over.
    for (const auto& c : cases) {
        std::vector<std::string> args{in};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        auto f = RunCli(args);
        EXPECT_EQ(f.status, 1) << c.message;
        EXPECT_NE(f.err.find(c.message), std::string::npos) << f.err;
    }
}

// The cache folder the run saw, and what it left there.
struct CachedRun {
    int status = -1;
    long peakKiB = 0;  // resident size at its largest
};

// Runs sonvira-cli with XDG_CACHE_HOME at `cache`, its output thrown away.
CachedRun RunWithCache(const std::string& cache, const std::vector<std::string>& args) {
    std::vector<std::string> all{SONVIRA_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"XDG_CACHE_HOME=" + cache};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_CACHE_HOME=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    CachedRun r;
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int st = 0;
        rusage use{};
        ::wait4(pid, &st, 0, &use);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        r.peakKiB = use.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    return r;
}

bool EmptyFolder(const std::filesystem::path& p) { return std::filesystem::is_empty(p); }

// Without a step that reads the history none is kept: the same results, nothing in the cache
// folder. With a trailing `print history` the same program keeps one from its start.
TEST_F(CliHistory, KeptOnlyForAStepThatReadsIt) {
    const std::vector<std::vector<std::string>> programs{
        {"select", "1", "10", "amplify", "2"},
        {"select", "3", "5", "delete", "select", "1", "4", "reverse"},
        {"select", "2", "9", "fade", "in", "expand", "2", "print", "changed"},
        {"select", "2", "4", "amplify", "2", "undo", "fade", "out"},  // history until the undo
    };
    for (size_t k = 0; k < programs.size(); ++k) {
        SCOPED_TRACE(k);
        auto run = [&](bool printHistory) {
            const std::string out = dir.File("out" + std::to_string(printHistory) + ".wav");
            std::vector<std::string> args{in};
            args.insert(args.end(), programs[k].begin(), programs[k].end());
            args.insert(args.end(), {"print", "samples", "saveas", out});
            if (printHistory) args.insert(args.end(), {"print", "history"});
            auto r = RunCli(args);
            EXPECT_EQ(r.status, 0) << r.err;
            return std::pair(r.out, test::ReadBytes(out));
        };
        const auto kept = run(true), bare = run(false);
        EXPECT_EQ(kept.first.substr(0, kept.first.rfind('\n', kept.first.size() - 2) + 1), bare.first);
        EXPECT_EQ(kept.second, bare.second);
    }
    // A step over the cap goes to the cache folder, when one is kept at all.
    ::setenv("SONVIRA_HISTORY_CAP_BYTES", "1048576", 1);
    const std::string wide = dir.File("wide.wav");
    test::WriteBytes(wide, test::Wav16(std::vector<int16_t>(size_t{1} << 20, 5)));
    for (const bool printHistory : {false, true}) {
        const auto cache = dir.Path() / ("cache" + std::to_string(printHistory));
        std::filesystem::create_directory(cache);
        std::vector<std::string> args{wide, "select", "1", "1048576", "amplify", "2"};
        if (printHistory) args.insert(args.end(), {"print", "history"});
        ASSERT_EQ(RunWithCache(cache, args).status, 0);
        EXPECT_EQ(EmptyFolder(cache), !printHistory);
    }
    ::unsetenv("SONVIRA_HISTORY_CAP_BYTES");
}

// Under a tight cap, the Undo of a conversion that needs the buffer's whole room keeps the redo
// steps: the buffer's slack from growing is no reason to drop them.
TEST_F(CliHistory, AConversionUndoneAtTheCapKeepsItsRedoSteps) {
    std::vector<int16_t> values(17);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>(100 * i + 1);
    test::WriteBytes(in, test::Wav16(values));
    const std::vector<std::string> program{in, "convert", "int24", "convert", "int16", "delete", "convert", "int32",
                                           "insert-silence", "0.003", "undo", "undo", "print", "history",
                                           "redo", "redo", "print", "history", "print", "samples"};
    const auto free = RunCli(program);
    ASSERT_EQ(free.status, 0) << free.err;
    ::setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
    ::setenv("SONVIRA_HISTORY_CAP_BYTES", "64", 1);
    const auto capped = RunCli(program);
    ::unsetenv("SONVIRA_HISTORY_CAP_BYTES");
    ::unsetenv("XDG_CACHE_HOME");
    ASSERT_EQ(capped.status, 0) << capped.err;
    EXPECT_EQ(capped.out.substr(0, 8), "3 2\n5 0\n");
    EXPECT_EQ(capped.out, free.out);
    EXPECT_EQ(capped.err.find("history is full"), std::string::npos) << capped.err;
}

// A whole-file edit without history holds one copy of the samples. Not a timing: the peak
// resident size the kernel counted.
TEST_F(CliHistory, AWholeFileEditWithoutHistoryHoldsOneCopy) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory counts as resident";
#endif
    // Written a block at a time: what this process holds would count as the child's too (its
    // peak is carried across the spawn).
    const std::string big = dir.File("big.wav");
    const size_t values = size_t{32} << 20;
    {
        test::Bytes head = test::Wav16({}, 2);
        const auto bytes = static_cast<uint32_t>(values * 2);
        for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<uint8_t>((36 + bytes) >> (8 * i)), head[40 + i] = static_cast<uint8_t>(bytes >> (8 * i));
        std::ofstream f(big, std::ios::binary);
        f.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        std::vector<int16_t> block(size_t{1} << 18);
        uint32_t x = 1;
        for (size_t done = 0; done < values; done += block.size()) {
            for (auto& v : block) v = static_cast<int16_t>((x = x * 1664525u + 1013904223u) >> 16);
            f.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
        }
    }
    const double fileKiB = static_cast<double>(std::filesystem::file_size(big)) / 1024;
    const auto cache = dir.Path() / "cache";
    std::filesystem::create_directory(cache);
    const std::string all = std::to_string(values);
    for (const char* edit : {"amplify", "gain", "fade"}) {
        SCOPED_TRACE(edit);
        const std::string arg = edit == std::string("amplify") ? "1.5" : edit == std::string("gain") ? "-3" : "in";
        const CachedRun r = RunWithCache(cache, {big, "select", "1", all, edit, arg, "saveas", dir.File("o.wav")});
        ASSERT_EQ(r.status, 0);
        EXPECT_LE(static_cast<double>(r.peakKiB), 1.15 * fileKiB);
        EXPECT_TRUE(EmptyFolder(cache));
    }
}

}  // namespace
}  // namespace sonvira
