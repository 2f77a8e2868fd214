// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a check as an unprivileged user, so that permission cases really run when the tests run
// as root (CI): a forked child drops to the user `nobody`. As any other user the check runs in
// the child unchanged.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace sonvira::test {

constexpr uid_t kNobody = 65534;

// The user the checks run as.
inline uid_t UnprivilegedUid() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }

// Makes `path` belong to the unprivileged user (a no-op unless root).
inline void GiveToUnprivileged(const std::string& path) {
    if (::geteuid() == 0 && ::lchown(path.c_str(), kNobody, kNobody) != 0) {
    }
}

// Runs `body` in a forked child as the unprivileged user. Returns what `body` returned (empty:
// the check held), or why the child could not run it.
inline std::string AsUnprivilegedUser(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        std::string report;
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            report = "could not drop privileges";
        else if (::geteuid() == 0)
            report = "still root";
        else
            report = body();
        if (::write(fds[1], report.data(), report.size()) < 0) {
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "the child died: " + report;
    return report;
}

}  // namespace sonvira::test
