#pragma once
// sonvira-cli: loads a file as the window's Open does and runs batch steps on one editor state.
// Each group of steps registers itself in the step table; `print` targets likewise.

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "views/recording_canvas.h"

namespace sonvira::cli {

// Prints the core's messages to stderr: "Invalid File: REASON" for a refused file, "note: ..."
// for what a loaded file needed.
class StderrMessageSink final : public MessageSink {
public:
    void ShowMessage(const std::string& text) override;
    void ShowInvalidFile(const std::string& reason) override;
    void ShowNote(const std::string& text) override;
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

using Args = std::vector<std::string>;

struct Step {
    std::string word;
    std::vector<std::string> params;  // shown in --help, e.g. {"S", "E"}
    std::string help;
    // Checks the arguments before anything runs; returns an error text for a usage error.
    std::function<std::string(const Args&)> validate;
    // Runs the step; a sonvira::Error or std::runtime_error fails it.
    std::function<void(Context&, const Args&)> run;
};

struct PrintTarget {
    std::string what;
    std::string help;
    std::function<void(Context&, std::ostream&)> print;
};

struct Registry {
    std::vector<Step> steps;
    std::vector<PrintTarget> prints;
};

// The groups of steps, each in its own file.
void AddDocumentSteps(Registry& r);  // select, press, release, open, save, saveas, print info ...
void AddEditSteps(Registry& r);      // copy, cut, delete, paste, mode, amplify ...
void AddViewSteps(Registry& r);      // fft, print spectrum, print views
void AddPlaybackSteps(Registry& r);  // playfile
void AddHistorySteps(Registry& r);   // undo, redo
void AddToolSteps(Registry& r);      // normalize, gain, trim, silence, analyse, print stats ...

// Argument checks for `validate`.
std::string ExpectChoice(const std::string& value, const std::vector<std::string>& choices);
// An empty path (an unset variable in a script) never stands for the opened file.
std::string ExpectPath(const std::string& value);
bool ParseInt32(const std::string& text, int32_t& value);
bool ParseFloat(const std::string& text, float& value);

// Runs the program; returns the exit status.
int Main(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace sonvira::cli
