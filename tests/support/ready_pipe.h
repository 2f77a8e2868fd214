// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A forked child tells its parent that it has reached a point (its work on disk, say), so that
// the parent's kill falls after it however slow the machine.

#include <unistd.h>

namespace sonvira::test {

class ReadyPipe {
public:
    ReadyPipe() {
        if (pipe(m_fds) != 0) m_fds[0] = m_fds[1] = -1;
    }
    ~ReadyPipe() {
        for (int& fd : m_fds) Close(fd);
    }
    ReadyPipe(const ReadyPipe&) = delete;
    ReadyPipe& operator=(const ReadyPipe&) = delete;
    // fork(), each side keeping its own end: the parent's copy of the child's is closed, so that
    // a child that ends untold ends the wait. -1 when there is no pipe or no child.
    pid_t Fork() {
        if (m_fds[0] < 0) return -1;
        const pid_t pid = fork();
        if (pid >= 0) Close(m_fds[pid == 0 ? 0 : 1]);
        return pid;
    }
    // In the child. One that cannot tell ends at once (with `failure`), rather than be killed
    // untold.
    void Tell(int failure) {
        if (write(m_fds[1], "x", 1) != 1) _exit(failure);
    }
    // In the parent: true once the child told.
    bool Wait() {
        char byte = 0;
        return read(m_fds[0], &byte, 1) == 1;
    }

private:
    static void Close(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    int m_fds[2] = {-1, -1};
};

}  // namespace sonvira::test
