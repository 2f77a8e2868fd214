// SPDX-License-Identifier: GPL-3.0-or-later
// sonvira-cli's steps are the command table's rows with a step word: --help lists exactly them,
// in their places, with their argument forms and help.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "commands/command_table.h"
#include "support/run_cli.h"

namespace sonvira {
namespace {

using test::RunCli;

// The lines of --help between "Steps:" and the blank line after them.
std::vector<std::string> StepLines(const std::string& help) {
    std::istringstream in(help);
    std::vector<std::string> lines;
    bool inSteps = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "Steps:") inSteps = true;
        else if (inSteps && line.empty()) break;
        else if (inSteps) lines.push_back(line);
    }
    return lines;
}

TEST(CliTable, HelpListsEveryStepOfTheTableInItsPlace) {
    const std::vector<const CommandRow*>& rows = StepRows();

    const auto r = RunCli({"--help"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = StepLines(r.out);
    ASSERT_EQ(lines.size(), rows.size()) << r.out;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string head = "  " + std::string(rows[i]->cliWord);
        if (*rows[i]->params) head += std::string(" ") + rows[i]->params;
        EXPECT_EQ(lines[i].substr(0, head.size() + 1), head + " ") << lines[i];
        EXPECT_NE(lines[i].find(rows[i]->help), std::string::npos) << lines[i];
    }
}

}  // namespace
}  // namespace sonvira
