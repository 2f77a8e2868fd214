// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// sonvira-cli: loads a file as the window's Open does and runs batch steps on one editor state.
// The steps and their help come from the command table; the CLI binds its own handlers to the
// rows that need its views or its output (fft, print), and each group registers its `print`
// targets.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "editor/editor_state.h"
#include "views/recording_canvas.h"

namespace sonvira::cli {

// Prints the core's messages to stderr: "Invalid File: REASON" for a refused file, "note: ..."
// for what a loaded file needed.
class StderrMessageSink final : public MessageSink {
public:
    void ShowMessage(const Text& text) override;
    void ShowInvalidFile(const Text& reason) override;
    void ShowNote(const Text& text) override;
};

struct Context {
    Context(float width, float height) : picWave(width, height), picSel(width, height) {}
    EditorState state;
    RecordingCanvas picWave;
    RecordingCanvas picSel;
    RecordingLabels labels;
    StderrMessageSink messages;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;  // notes beside the output (a gain's clamped samples)
    // The redraw the window does after Open and a mouse release.
    void DrawViews();
};

using Args = CommandArgs;

// The CLI's own handler for the table's row `name`; a sonvira::Error or std::runtime_error
// fails the step. A help text or check given here stands for the row's.
struct Binding {
    std::string name;
    std::function<void(Context&, const Args&)> run;
    std::string help = {};
    std::function<std::string(const Args&)> check = nullptr;
    // How many arguments the step takes beyond the row's, given its first (print's targets).
    std::function<size_t(const std::string& first)> moreParams = nullptr;
};

struct PrintTarget {
    std::string what;
    std::string help;
    std::function<void(Context&, std::ostream&)> print;
    // A target with arguments after WHAT: their names ("W"), their check and its print.
    std::string params = {};
    std::function<std::string(const Args&)> check = nullptr;
    std::function<void(Context&, const Args&, std::ostream&)> printWith = nullptr;
};

struct Registry {
    std::vector<Binding> bindings;
    std::vector<PrintTarget> prints;
};

// The groups, each in its own file.
void AddDocumentPrints(Registry& r);  // print info, samples, selection, clip, changed
void AddViewSteps(Registry& r);       // fft, print spectrum, print views
void AddHistoryPrints(Registry& r);   // print history
void AddToolSteps(Registry& r);       // analyse, analyse-channel, print stats

// Runs the program; returns the exit status.
int Main(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace sonvira::cli
