// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window program's own arguments: at most one FILE, --help and --version. It is read before
// the QApplication exists, so that --help, --version and a usage error need no display; Qt's own
// options (-platform, -style ...) are passed over and left to Qt.

#include <string>
#include <vector>

namespace sonvira {

struct CommandLine {
    enum class Action { Run, Help, Version, Usage };
    Action action = Action::Run;
    std::string file;   // the FILE to open at start (native bytes), empty for none
    std::string error;  // for Usage: what was wrong
};

// `args` without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The texts --help and --version print, and the line a usage error starts with.
std::string CommandLineHelp();
std::string VersionText();
std::string UsageText(const std::string& error);

}  // namespace sonvira
