#include <ostream>
#include <stdexcept>

#include "cli/cli.h"
#include "editor/command_runner.h"

namespace sonvira::cli {

void AddHistorySteps(Registry& r) {
    r.steps.push_back({"undo", {}, "undoes the last edit (fails when there is nothing to undo)", nullptr,
                       [](Context& c, const Args&) {
                           if (!Undo(c.state)) throw std::runtime_error("nothing to undo");
                       }});
    r.steps.push_back({"redo", {}, "redoes the last undone edit (fails when there is nothing to redo)", nullptr,
                       [](Context& c, const Args&) {
                           if (!Redo(c.state)) throw std::runtime_error("nothing to redo");
                       }});
    r.prints.push_back({"history", "one line: U R, the steps that can be undone and redone",
                        [](Context& c, std::ostream& o) {
                            o << c.state.history.UndoCount() << " " << c.state.history.RedoCount() << "\n";
                        }});
}

}  // namespace sonvira::cli
