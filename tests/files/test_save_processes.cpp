// SPDX-License-Identifier: GPL-3.0-or-later
// Saves interrupted by kill -9 at random moments, two processes saving one file at once, and
// saves onto full and read-only file systems (where root can mount them).

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include <gtest/gtest.h>

#include "support/error_of.h"
#include "support/wav_bytes.h"
#include "wave/file_io.h"
#include "wave/wave_file.h"

namespace sonvira {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Matches on file names alone and looks only at the top level of `dir`; each true result of
// IsTemporaryName adds 1.
size_t CountTemporaries(const fs::path& dir) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += IsTemporaryName(e.path().filename().string());
    return n;
}

// A mono 16-bit wave of `n` samples, all `value`.
clsWaveFile Filled(const test::TempDir& dir, int32_t n, int16_t value) {
    const std::string seed = dir.File("seed.wav");
    test::WriteBytes(seed, test::Wav16({0}));
    clsWaveFile w;
    test::RecordingSink sink;
    // The helper returns a value, so gtest's fatal assertions cannot be used here; a seed that
    // does not open ends the whole test program.
    if (!w.OpenFile(seed, sink)) std::abort();
    w.changeSize(n);
    // Filling comes after the resize, so the seed's single 0 is overwritten along with the added
    // samples.
    std::fill(w.MutableSamples().begin(), w.MutableSamples().end(), value);
    fs::remove(seed);
    return w;
}

// The value every sample of the 16-bit file at `path` holds, when it is a whole file of `n`
// samples of one value; -1 otherwise.
int WholeFileValue(const std::string& path, int32_t n) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    // Assumes the plain layout: 12 bytes of RIFF header, 24 of fmt chunk and 8 of data header make
    // 44, with the data size at offset 40. A chunk before the data would make the file count as
    // not whole.
    f.read(block.data(), 44);
    if (f.gcount() != 44) return -1;
    int32_t dataSize = 0;
    std::memcpy(&dataSize, block.data() + 40, 4);
    if (dataSize != 2 * n) return -1;
    int value = -1;
    int64_t total = 0;
    // The last read usually comes up short and sets the fail state, but gcount still tells how
    // many bytes arrived, so they are checked before the loop ends.
    while (f) {
        f.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<size_t>(f.gcount());
        for (size_t i = 0; i + 1 < got; i += 2) {
            int16_t s;
            std::memcpy(&s, block.data() + i, 2);
            // A negative `value` means that no sample has been seen yet, so this works only for
            // fill values of 0 or more, such as 1111 and 2222.
            if (value < 0) value = s;
            if (s != value) return -1;
        }
        total += static_cast<int64_t>(got);
    }
    // The header alone proves nothing about the length: a file whose header promises 100,000,000
    // bytes but which was cut short, or has extra bytes at its end, fails here.
    return total == 2 * static_cast<int64_t>(n) ? value : -1;
}

TEST(SaveProcesses, KillNineAtRandomMomentsLeavesAWholeFile) {
    // 100 MB of samples: a save long enough to be hit in every phase.
    constexpr int32_t kSamples = 50'000'000;
    test::TempDir dir;
    const std::string target = dir.File("big.wav");
    // Both waves are built before any fork, so a child inherits them ready in memory and its run
    // time is almost wholly the save.
    clsWaveFile one = Filled(dir, kSamples, 1111);
    clsWaveFile two = Filled(dir, kSamples, 2222);
    one.SaveFile(target);

    std::mt19937 random(20261224u);
    for (const bool unnamed : {true, false}) {
        SetUnnamedTemporaryFiles(unnamed);
        // How long one whole save takes here, for the range of the moments.
        auto started = Clock::now();
        // Besides giving the time, this save leaves 2222 in the target, which is what `old` starts
        // from.
        two.SaveFile(target);
        const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
        int old = 2222;
        const int rounds = unnamed ? 50 : 12;
        int killed = 0, oldKept = 0, newWritten = 0, maxTemporaries = 0;
        for (int round = 0; round < rounds; ++round) {
            // Even rounds write 1111 and odd rounds 2222. If round 0 is killed early and 2222
            // stays, round 1 writes 2222 over 2222, and the outcome counts as the old file kept.
            const int next = round % 2 ? 2222 : 1111;
            const pid_t child = ::fork();
            if (child == 0) {
                // No exception may leave the child, or it would carry on as a second copy of the
                // test run. _exit also skips destructors, so the child's copy of `dir` does not
                // delete the folder the parent still uses.
                try {
                    (next == 1111 ? one : two).SaveFile(target);
                } catch (...) {
                    ::_exit(1);
                }
                ::_exit(0);
            }
            // The range runs a tenth past the measured time, so some kills can land at the very
            // end or after it: a save of 200,000 us gives moments from 0 to 220,000.
            std::uniform_int_distribution<long> moment(0, whole + whole / 10);
            const long us = moment(random);
            // Splits microseconds into seconds and nanoseconds: 1,250,000 us becomes 1 s and
            // 250,000,000 ns.
            const timespec pause{us / 1000000, (us % 1000000) * 1000};
            ::nanosleep(&pause, nullptr);
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            // A child that finished before the kill stays a zombie until waitpid, so the signal
            // does nothing to it and it is reported as exited, not as killed.
            killed += WIFSIGNALED(status);
            if (WIFEXITED(status)) {
                ASSERT_EQ(WEXITSTATUS(status), 0);
            }
            const int value = WholeFileValue(target, kSamples);
            ASSERT_TRUE(value == old || value == next) << "round " << round << ": not a whole file";
            (value == old ? oldKept : newWritten)++;
            // The next round is judged against what is really on disk, whichever of the two values
            // that turned out to be.
            old = value;
            const int temporaries = static_cast<int>(CountTemporaries(dir.Path()));
            maxTemporaries = std::max(maxTemporaries, temporaries);
            // An unnamed temporary has a name only between its link and the rename; a stale
            // one goes at the next save that gets that far.
            EXPECT_LE(temporaries, unnamed ? 1 : 2) << "round " << round;
        }
        // One save that runs to its end must clear whatever the killed ones left behind, so the
        // next mode also starts with no temporaries.
        one.SaveFile(target);
        EXPECT_EQ(CountTemporaries(dir.Path()), 0u);
        std::cout << "[ FIGURES  ] " << (unnamed ? "unnamed" : "named") << " temporaries: " << rounds
                  << " rounds, whole save " << whole / 1000 << " ms, " << killed << " killed before the end, "
                  << oldKept << " kept the old file, " << newWritten << " had the new one, at most "
                  << maxTemporaries << " temporary file(s) seen\n";
    }
    SetUnnamedTemporaryFiles(true);
    fs::remove(target);
}

TEST(SaveProcesses, TwoProcessesSavingOneFileLeaveOneWholeFile) {
    constexpr int32_t kSamples = 2'000'000;
    test::TempDir dir;
    const std::string target = dir.File("shared.wav");
    clsWaveFile one = Filled(dir, kSamples, 1111);
    clsWaveFile two = Filled(dir, kSamples, 2222);
    for (const bool unnamed : {true, false}) {
        SetUnnamedTemporaryFiles(unnamed);
        for (int round = 0; round < 20; ++round) {
            pid_t children[2];
            // Both children are started before either is waited for, so that their saves can
            // overlap. In the very first round the target does not exist yet.
            for (int k = 0; k < 2; ++k) {
                children[k] = ::fork();
                if (children[k] == 0) {
                    try {
                        (k == 0 ? one : two).SaveFile(target);
                    } catch (...) {
                        ::_exit(1);
                    }
                    ::_exit(0);
                }
            }
            for (pid_t c : children) {
                int status = 0;
                ::waitpid(c, &status, 0);
                // Losing the race is no error: both saves must report success, though only one
                // content can remain.
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            }
            const int value = WholeFileValue(target, kSamples);
            EXPECT_TRUE(value == 1111 || value == 2222) << "round " << round;
            EXPECT_EQ(CountTemporaries(dir.Path()), 0u);
        }
    }
    SetUnnamedTemporaryFiles(true);
}

// A tmpfs of its own, where root may mount one.
class MountedSave : public ::testing::Test {
protected:
    void SetUp() override {
        mountPoint = dir.File("mnt");
        fs::create_directory(mountPoint);
        // The skip leaves SetUp at once, but gtest still calls TearDown; `mounted` is then false
        // and nothing is unmounted.
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=512k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "): needs root";
        mounted = true;
        file = mountPoint + "/a.wav";
        test::WriteBytes(file, test::Wav16(std::vector<int16_t>(20000, 3)));
        test::RecordingSink sink;
        ASSERT_TRUE(wave.OpenFile(file, sink));
        // The reference for "the file stays whole": the tests change `wave` in memory, and the
        // bytes on disk must still equal these after a failed save.
        before = test::ReadBytes(file);
    }
    void TearDown() override {
        SetUnnamedTemporaryFiles(true);
        // Must happen before `dir` is destroyed, since its folder holds the mount point.
        // MNT_DETACH lets the unmount succeed even while something on it is still open.
        if (mounted) ::umount2(mountPoint.c_str(), MNT_DETACH);
    }
    // Fills the file system until `keep` bytes are left.
    void FillUpTo(uint64_t keep) {
        const std::string filler = mountPoint + "/filler";
        // Gives back the space of an earlier call, so that a larger `keep` can follow a smaller
        // one, as when 208 KB follows 0.
        fs::remove(filler);
        std::ofstream f(filler, std::ios::binary);
        std::vector<char> block(4096, 'f');
        for (;;) {
            struct statvfs sv {};
            ::statvfs(mountPoint.c_str(), &sv);
            if (static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize <= keep) break;
            // The flush hands each block to the file system before the next statvfs; without it
            // the free space read there could lag behind. A failed write means that the disk is
            // full and ends the loop too.
            if (!f.write(block.data(), static_cast<std::streamsize>(block.size())) || !f.flush()) break;
        }
    }

    test::TempDir dir;
    std::string mountPoint, file;
    bool mounted = false;
    clsWaveFile wave;
    test::Bytes before;
};

TEST_F(MountedSave, AFullDiskIsDiskFullAndTheFileStaysWhole) {
    // With its header the new file needs about 300,044 bytes. That would fit beside the old 40,044
    // in 512 KB, so it is the filler that makes the save fail.
    wave.changeSize(150000);  // 300 KB
    // With 0 bytes free there is no room for any data; 208 KB is 212,992 bytes, enough for part of
    // the new file but not all of it.
    for (const uint64_t freeBytes : {uint64_t{0}, uint64_t{208} * 1024}) {
        for (const bool unnamed : {true, false}) {
            SCOPED_TRACE(std::to_string(freeBytes) + " bytes free, unnamed " + std::to_string(unnamed));
            SetUnnamedTemporaryFiles(unnamed);
            FillUpTo(freeBytes);
            // ErrorOf gives 0 when nothing is thrown, so a save that wrongly succeeds fails here
            // as well. The same `wave` is saved four times, so a failed save must leave it usable.
            EXPECT_EQ(test::ErrorOf([&] { wave.SaveFile(); }), kErrDiskFull);
            EXPECT_EQ(test::ReadBytes(file), before);
            EXPECT_EQ(CountTemporaries(mountPoint), 0u);
        }
    }
}

TEST_F(MountedSave, AReadOnlyMountRefusesAndTheFileStaysWhole) {
    // Remounting changes the flags of the tmpfs made in SetUp and keeps its files, so a.wav is
    // still there to compare.
    ASSERT_EQ(::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=512k"), 0)
        << std::strerror(errno);
    wave.PutD(1, 9);
    try {
        wave.SaveFile();
        ADD_FAILURE() << "saved onto a read-only mount";
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), kErrPathAccess);
        // This is the system's own text for EROFS, so the description has to carry the cause and
        // not just the error number.
        EXPECT_NE(e.Description().find("Read-only file system"), std::string::npos) << e.Description();
    }
    EXPECT_EQ(test::ReadBytes(file), before);
}

}  // namespace
}  // namespace sonvira
