// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "editor/journal.h"
#include "wave/error.h"

namespace sonvira {

std::string RecoveryFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/sonvira/recovery";
    // Never a shared folder: without a home there is no journal.
    const char* home = std::getenv("HOME");
    std::string base = home && home[0] == '/' ? home : "";
    if (base.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') base = pw->pw_dir;
    return base.empty() ? std::string() : base + "/.local/state/sonvira/recovery";
}

int OpenOwnFolder(const std::string& path, std::vector<std::string>* made) {
    if (path.empty() || path[0] != '/') throw Error(kErrPathNotFound, Message("The recovery folder has no place: no home folder is known"));
    // Each missing part private to the user from the start.
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) == 0) {
            if (made) made->push_back(part);
        } else if (errno != EEXIST) {
            ThrowSystemError(errno, "create", part);
        }
        if (at == std::string::npos) break;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            throw Error(kErrPathAccess, Message("The recovery folder %1 is not a folder (it may be a symbolic link)", path));
        ThrowSystemError(errno, "open", path);
    }
    struct stat st {};
    std::optional<Text> why;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) why = Message("is not a folder");
    else if (st.st_uid != ::geteuid()) why = Message("belongs to another user");
    else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) why = Message("can be written by other users");
    if (why) {
        ::close(fd);
        throw Error(kErrPathAccess, Message("The recovery folder %1 %2", path, *why));
    }
    return fd;
}

}  // namespace sonvira
