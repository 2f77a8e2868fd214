// SPDX-License-Identifier: GPL-3.0-or-later
// The read on all cores gives what one pread loop gives: the same bytes and count, the end of
// the file wherever it falls among the pieces and whatever order they run in, the bytes past it
// untouched; it reports before each round, stops at a report that throws, and names the file
// when reading fails.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "support/error_of.h"

#include "wave/error.h"
#include "wave/io_progress.h"
#include "wave/parallel.h"
#include "wave/parallel_read.h"

namespace sonvira {
namespace {

constexpr int64_t kPiece = 4096;
constexpr char kUntouched = '\x5a';

struct PatternFile {
    std::string path;
    std::vector<char> bytes;
    int fd = -1;
    explicit PatternFile(size_t n) {
        path = (std::filesystem::path(::testing::TempDir()) / ("parallel-read-" + std::to_string(::getpid()))).string();
        for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(i * 7 + (i >> 9)));
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(n));
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~PatternFile() {
        ::close(fd);
        std::filesystem::remove(path);
    }
};

// Around piece and round edges, and reads that run past the end of the file.
TEST(ParallelRead, GivesTheBytesAndCountOfOnePreadLoop) {
    const int64_t n = 20 * kPiece + 123;  // the end inside the third round
    const PatternFile file(static_cast<size_t>(n));
    struct Case {
        int64_t offset, size;
    } cases[] = {
        {0, n},                    // whole
        {1, n - 1},                // to the end, no piece on the file's grid
        {0, n + 5 * kPiece},       // past the end: the last pieces read nothing
        {kPiece + 7, 9 * kPiece},  // inside, over a round's edge
        {n - 10, kPiece},          // the end inside the first piece
        {n, kPiece},               // at the end: nothing
        {3, 0},
    };
    const std::function<void(const std::function<void()>&)> orders[] = {
        [](const std::function<void()>& f) { f(); },
        [](const std::function<void()>& f) { WithThreads(1, f); },
        [](const std::function<void()>& f) { WithBlocksBackwards(f); },
    };
    for (const Case& c : cases)
        for (size_t o = 0; o < std::size(orders); ++o) {
            SCOPED_TRACE(testing::Message() << "offset " << c.offset << " size " << c.size << " order " << o);
            std::vector<char> into(static_cast<size_t>(c.size) + 16, kUntouched);
            size_t got = 0;
            orders[o]([&] {
                got = ReadInParallel(file.fd, file.path, c.offset, into.data(), static_cast<size_t>(c.size), kPiece);
            });
            const int64_t want = std::max<int64_t>(0, std::min(c.size, n - c.offset));
            ASSERT_EQ(got, static_cast<size_t>(want));
            for (int64_t i = 0; i < want; ++i) ASSERT_EQ(into[i], file.bytes[c.offset + i]) << "byte " << i;
            for (size_t i = static_cast<size_t>(want); i < into.size(); ++i) ASSERT_EQ(into[i], kUntouched) << "byte " << i;
        }
}

// A report before each round, on the calling thread; one that throws (a cancel) ends the read
// before its round is read.
TEST(ParallelRead, ReportsBeforeEachRoundAndStopsAtOneThatThrows) {
    const int64_t n = 20 * kPiece;
    const PatternFile file(static_cast<size_t>(n));
    std::vector<int64_t> seen;
    std::vector<char> into(static_cast<size_t>(n), kUntouched);
    const auto caller = std::this_thread::get_id();
    const IoReport previous = SetIoReport([&](int64_t done, int64_t total) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(total, n);
        seen.push_back(done);
        if (seen.size() == 2) throw Error(kErrCancel, Message("cancelled"));
    });
    EXPECT_EQ(test::ErrorOf([&] { ReadInParallel(file.fd, file.path, 0, into.data(), static_cast<size_t>(n), kPiece); }),
              kErrCancel);
    SetIoReport(previous);
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 8 * kPiece}));
    for (int64_t i = 0; i < 8 * kPiece; ++i) ASSERT_EQ(into[i], file.bytes[i]) << "byte " << i;
    for (int64_t i = 8 * kPiece; i < n; ++i) ASSERT_EQ(into[i], kUntouched) << "byte " << i;
}

TEST(ParallelRead, AFailedReadIsAnErrorThatNamesTheFile) {
    const std::string folder = ::testing::TempDir();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<char> into(static_cast<size_t>(3 * kPiece));
    try {
        ReadInParallel(fd, folder, 0, into.data(), into.size(), kPiece);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(folder), std::string::npos) << e.what();
    }
    ::close(fd);
}

}  // namespace
}  // namespace sonvira
