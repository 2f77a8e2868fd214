// SPDX-License-Identifier: GPL-3.0-or-later
#include <ostream>

#include "cli/cli.h"

namespace sonvira::cli {

void AddHistoryPrints(Registry& r) {
    r.prints.push_back({"history", "one line: U R, the steps that can be undone and redone",
                        [](Context& c, std::ostream& o) {
                            o << c.state.history.UndoCount() << " " << c.state.history.RedoCount() << "\n";
                        }});
}

}  // namespace sonvira::cli
