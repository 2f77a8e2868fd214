// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's flushes to disk: a batch counts as written only once it is on disk, a rewritten
// file replaces the old one only once it is on disk itself, and the folder then keeps the new
// name; a flush that fails is told once.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/journal.h"
#include "support/sync_spy.h"
#include "support/wav_bytes.h"

namespace sonvira::test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Payload(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

// A journal in a folder of its own, begun with a first whole record.
struct Journal {
    Journal() : folderFd(OpenOwnFolder(dir.File("recovery"))), path(dir.File("recovery/a.journal")) {
        writer = std::make_unique<JournalWriter>(folderFd, "a.journal");
        writer->Rewrite({{7, Payload(100, 0)}});
        writer->Flush();
    }
    ~Journal() {
        writer.reset();
        ::close(folderFd);
    }
    TempDir dir;
    int folderFd;
    std::string path;
    std::unique_ptr<JournalWriter> writer;
};

TEST(JournalSyncs, EachBatchIsOnDiskBeforeItCountsAsWritten) {
    Journal j;
    const std::string& path = j.path;
    JournalWriter& writer = *j.writer;
    struct Seen {
        int64_t counted, onDisk;
    };
    std::vector<Seen> seen;
    SyncSpy spy([&](int fd, SyncKind kind) {
        struct stat st {};
        ::fstat(fd, &st);
        seen.push_back({writer.Bytes(), static_cast<int64_t>(st.st_size)});
        return SyncToDiskNow(fd, kind);
    });
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("batch " + std::to_string(i));
        const int64_t before = writer.Bytes();
        writer.Append(7, Payload(100 + 50 * i, static_cast<uint8_t>(i)));
        writer.Flush();
        ASSERT_EQ(seen.size(), static_cast<size_t>(i + 1)) << "the batch was not flushed";
        EXPECT_EQ(spy.Calls().back(), (SyncSpy::Call{fs::canonical(path).string(), SyncKind::Data}));
        EXPECT_EQ(seen.back().counted, before) << "counted before it was on disk";
        EXPECT_GT(seen.back().onDisk, before) << "flushed before it was written";
        EXPECT_EQ(writer.Bytes(), seen.back().onDisk);
        EXPECT_EQ(static_cast<int64_t>(fs::file_size(path)), writer.Bytes());
    }
    EXPECT_FALSE(writer.Failed());
}

TEST(JournalSyncs, ARewriteIsOnDiskBeforeItsRenameAndTheFolderAfterIt) {
    Journal j;
    const std::string& path = j.path;
    JournalWriter& writer = *j.writer;
    writer.Append(7, Payload(5000, 1));
    writer.Append(7, Payload(5000, 2));
    writer.Flush();
    const Bytes old = ReadBytes(path);
    std::vector<std::string> seen;
    SyncSpy spy([&](int fd, SyncKind kind) {
        const bool renamed = !fs::exists(path + ".tmp");
        const bool replaced = ReadBytes(path) != old;
        seen.push_back(std::string(kind == SyncKind::Folder ? "folder" : "file") +
                       (renamed ? ", renamed" : ", not renamed") + (replaced ? ", replaced" : ", old"));
        return SyncToDiskNow(fd, kind);
    });
    writer.Rewrite({{7, Payload(300, 3)}});
    writer.Flush();
    const std::vector<SyncSpy::Call> calls = spy.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, SyncKind::Data);
    EXPECT_EQ(calls[1], (SyncSpy::Call{fs::canonical(j.dir.File("recovery")).string(), SyncKind::Folder}));
    EXPECT_EQ(seen, (std::vector<std::string>{"file, not renamed, old", "folder, renamed, replaced"}));
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(path)), writer.Bytes());
    EXPECT_LT(writer.Bytes(), static_cast<int64_t>(old.size()));
}

TEST(JournalSyncs, AFailedFlushIsToldOnceAndTheFileKeepsWhatWasOnDisk) {
    for (const bool rewrite : {false, true}) {
        SCOPED_TRACE(rewrite ? "a rewrite" : "an append");
        Journal j;
        const std::string& path = j.path;
        JournalWriter& writer = *j.writer;
        writer.Append(7, Payload(100, 1));
        writer.Flush();
        const Bytes good = ReadBytes(path);
        std::mutex mutex;
        std::vector<std::string> told;
        writer.OnFailure([&](const std::string& why) {
            const std::lock_guard lock(mutex);
            told.push_back(why);
        });
        {
            SyncSpy spy(SyncSpy::Failing(SyncKind::Data, EIO));
            if (rewrite) writer.Rewrite({{7, Payload(10, 2)}});
            else writer.Append(7, Payload(100, 2));
            writer.Flush();
        }
        writer.Append(7, Payload(100, 3));
        writer.Flush();
        EXPECT_TRUE(writer.Failed());
        // Told on the writer's thread, after Flush has seen the failure.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        auto toldSoFar = [&] {
            const std::lock_guard lock(mutex);
            return told;
        };
        while (toldSoFar().empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(toldSoFar(), std::vector<std::string>{std::strerror(EIO)});
        // A rewrite that did not reach the disk never replaced the file.
        if (rewrite) {
            EXPECT_EQ(ReadBytes(path), good);
            EXPECT_FALSE(fs::exists(path + ".tmp"));
        }
    }
}

}  // namespace
}  // namespace sonvira::test
