// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test's hand on every flush to disk the program makes (fd_io.h): while a SyncSpy lives, each
// flush runs its function instead, on the thread that flushes. The function may fail the flush
// (-1 with errno set), count it, look at the disk or change it, and go on to the real flush.

#include <unistd.h>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "wave/fd_io.h"

namespace sonvira::test {

// The file a descriptor is open on, as the kernel names it.
inline std::string PathOfFd(int fd) {
    char buf[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

class SyncSpy {
public:
    using Hook = std::function<int(int fd, SyncKind kind)>;
    struct Call {
        std::string path;
        SyncKind kind;
        bool operator==(const Call&) const = default;
    };

    explicit SyncSpy(Hook hook = {}) {
        Get() = this;
        hook_ = std::move(hook);
        SetSyncHook(&Dispatch);
    }
    ~SyncSpy() {
        SetSyncHook(nullptr);
        Get() = nullptr;
    }
    SyncSpy(const SyncSpy&) = delete;
    SyncSpy& operator=(const SyncSpy&) = delete;

    // Every flush so far, in order.
    std::vector<Call> Calls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    // A hook that fails every flush of `kind` with `err`.
    static Hook Failing(SyncKind kind, int err) {
        return [kind, err](int fd, SyncKind k) {
            if (k != kind) return SyncToDiskNow(fd, k);
            errno = err;
            return -1;
        };
    }

private:
    static SyncSpy*& Get() {
        static SyncSpy* spy = nullptr;
        return spy;
    }
    static int Dispatch(int fd, SyncKind kind) {
        SyncSpy* spy = Get();
        {
            const std::lock_guard lock(spy->mutex_);
            spy->calls_.push_back({PathOfFd(fd), kind});
        }
        return spy->hook_ ? spy->hook_(fd, kind) : SyncToDiskNow(fd, kind);
    }

    Hook hook_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace sonvira::test
