// SPDX-License-Identifier: GPL-3.0-or-later
// How soon a Cancel ends each long command on a long document (a 1-hour 16-bit stereo file by
// default), the undo history on as in the window. Every command of the table that changes
// samples or files runs once watched: the longest time between two of its reports (the start
// and the end count as reports) is the longest a Cancel waits to be seen. Then it is cancelled
// at its first, middle and last report: the time from the refused report to the command's end
// is what putting everything back costs. A Cancel ends the command within the sum of the two;
// each beside the command's whole time.
//
//   bench_cancel [--samples=N] [--only=ROW[,ROW...]] [--dir=DIR] [--journal]
//
// --journal attaches a recovery journal as the window does (in DIR/recovery).
//
// DIR (default the system's temporary folder) holds the document's file and the one Save As
// writes: twice the document's bytes.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_support.h"
#include "editor/command_runner.h"
#include "editor/journal.h"
#include "commands/command_table.h"
#include "wave/error.h"
#include "wave/parallel.h"

const char* const sonvira::bench::kProgram = "bench_cancel";

namespace {

using namespace sonvira;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Notes when each report came; refuses the n-th (0: none).
class Watch final : public Progress {
public:
    explicit Watch(int refuse) : refuse_(refuse) {}
    std::vector<Clock::time_point> at;

protected:
    bool Report(int64_t, int64_t) override {
        at.push_back(Clock::now());
        return refuse_ == 0 || static_cast<int>(at.size()) < refuse_;
    }

private:
    int refuse_;
};

struct Case {
    const char* row;
    std::vector<std::string> args;
    enum class Sel { Whole, Start, Middle } sel = Sel::Whole;
    uint8_t pasteMode = kPasteMix;
    // Run first, uncancelled: the step that Undo or Redo takes.
    const char* before = nullptr;
    std::vector<std::string> beforeArgs = {};
};

struct Bench {
    std::string dir, file, saveAs;
    SampleBuffer noise;
    std::vector<int16_t> clip;
    NullMessageSink sink;
    int64_t frames = 0;

    void Reset(EditorState& state, const Case& c) {
        state.messages = &sink;
        state.history.Clear();
        SampleBuffer fresh;
        fresh.assign(noise.begin(), noise.end());
        state.wave.MutableSamples().swap(fresh);
        state.blnChanged = false;
        state.intClip = clip;
        state.lngClipRate = 44100 * 2;
        state.intClipChannels = 2;
        state.bytPasteMode = c.pasteMode;
        const auto len = static_cast<int32_t>(noise.size());
        const int32_t second = 44100 * 2;
        switch (c.sel) {
            case Case::Sel::Whole: state.lngSelStart = 1, state.lngSelEnd = len; break;
            case Case::Sel::Start: state.lngSelStart = 1, state.lngSelEnd = second; break;
            case Case::Sel::Middle: state.lngSelStart = len / 2 - len / 2 % 2 + 1, state.lngSelEnd = state.lngSelStart + second - 1; break;
        }
        if (c.before) {
            Run(state, c.before, c.beforeArgs, 0);
            if (std::strcmp(c.row, "mnuRedo") == 0) Run(state, "mnuUndo", {}, 0);
        }
    }

    // The row's core function under `progress`; the error number, 0 when it ended.
    int Run(EditorState& state, const char* name, const CommandArgs& args, int refuse, Watch* watch = nullptr) {
        const CommandRow* row = FindCommand(name);
        if (!row || !row->run) bench::Die(std::string("no core function for ") + name);
        CommandContext context{state, args, 0, {}};
        Watch own(refuse);
        Watch& w = watch ? *watch : own;
        ProgressScope scope(w);
        try {
            row->run(context);
        } catch (const Error& e) {
            return e.Number();
        }
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    int64_t frames = 3600LL * 44100;
    std::vector<std::string> only;
    bool journaled = false;
    std::string dir = std::filesystem::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--journal") journaled = true;
        else if (a.rfind("--samples=", 0) == 0) frames = std::atoll(a.c_str() + 10) / 2;
        else if (a.rfind("--dir=", 0) == 0) dir = a.substr(6);
        else if (a.rfind("--only=", 0) == 0) {
            std::string list = a.substr(7);
            for (size_t p = 0; p <= list.size();) {
                const size_t q = std::min(list.find(',', p), list.size());
                only.push_back(list.substr(p, q - p));
                p = q + 1;
            }
        } else bench::Die("unknown argument " + a);
    }
    if (frames < 44100 * 4 || frames > (int64_t{1} << 30)) bench::Die("--samples must be 352800..2^31");

    Bench b;
    b.frames = frames;
    b.dir = dir + "/sonvira-bench-cancel-" + std::to_string(::getpid());
    std::filesystem::create_directories(b.dir);
    static std::string made = b.dir;
    std::atexit([] { std::filesystem::remove_all(made); });
    b.file = b.dir + "/document.wav";
    b.saveAs = b.dir + "/saved.wav";
    {
        const auto noise = bench::Noise(static_cast<size_t>(frames * 2), -20000, 20000);
        b.noise.assign(noise.begin(), noise.end());
        const auto clip = bench::Noise(44100 * 2 * 10, -20000, 20000);
        b.clip = {0};
        b.clip.insert(b.clip.end(), clip.begin(), clip.end());
    }

    EditorState state;
    bench::OpenSeedFile(state.wave, 2);
    // As in the window: the journal copies what each command wrote while it can still stop.
    std::unique_ptr<DocumentJournal> journal;
    if (journaled) {
        journal = std::make_unique<DocumentJournal>(b.dir + "/recovery");
        journal->Attach(state);
    }
    {
        Case none{"mnuSaveAs", {}};
        b.Reset(state, none);
        if (b.Run(state, "mnuSaveAs", {b.file}, 0) != 0) bench::Die("cannot write " + b.file);
        // Save As keeps the path it was opened from: Save writes the file opened.
        if (b.Run(state, "mnuOpen", {b.file}, 0) != 0) bench::Die("cannot open " + b.file);
    }

    // Commands of the whole document, or where a small edit moves everything after it.
    using S = Case::Sel;
    const std::vector<Case> cases = {
        {"mnuOpen", {"@file"}},
        {"mnuSave", {}},
        {"mnuSaveAs", {"@saveAs"}},
        {"mnuAddFile", {"@file"}, S::Start},
        {"mnuCut", {}, S::Start},
        {"mnuDelete", {}, S::Start},
        {"mnuDelete", {}, S::Middle},
        {"mnuPaste", {}, S::Start, kPasteInsert},
        {"mnuPaste", {}, S::Middle, kPasteMix},
        {"mnuTrim", {}, S::Middle},
        {"mnuInsertSilence", {"0:00:01"}, S::Start},
        {"mnuAmplify", {"1.5"}},
        {"mnuFade", {"in"}},
        {"mnuReverse", {}},
        {"mnuCompress", {"1/2"}},
        {"mnuExpand", {"2"}},
        {"mnuExpand", {"4/3"}, S::Start},
        {"mnuNormalize", {"-1"}},
        {"mnuGain", {"3"}},
        {"mnuUndo", {}, S::Whole, kPasteMix, "mnuReverse"},
        {"mnuRedo", {}, S::Whole, kPasteMix, "mnuReverse"},
        {"mnuUndo", {}, S::Start, kPasteMix, "mnuDelete"},
        {"mnuUndo", {}, S::Whole, kPasteMix, "mnuExpand", {"2"}},
        {"mnuRedo", {}, S::Whole, kPasteMix, "mnuExpand", {"2"}},
        {"mnuUndo", {}, S::Whole, kPasteMix, "mnuExpand", {"4/3"}},
        {"mnuRedo", {}, S::Whole, kPasteMix, "mnuExpand", {"4/3"}},
    };
    const char* selName[] = {"whole", "first second", "a second in the middle"};

    std::printf("Cancel of each command on %lld stereo frames (%.0f MB), %d cores\n",
                static_cast<long long>(frames), static_cast<double>(frames) * 4 / 1e6, ParallelThreads());
    std::printf("%-44s %6s %9s %11s %13s %11s\n", "command (selection)", "reports", "whole ms", "longest gap",
                "revert ms max", "worst ms");
    double worstAll = 0;
    for (const Case& c : cases) {
        if (!only.empty() && std::find(only.begin(), only.end(), c.row) == only.end()) continue;
        CommandArgs args = c.args;
        for (std::string& a : args)
            if (a == "@file") a = b.file;
            else if (a == "@saveAs") a = b.saveAs;
        b.Reset(state, c);
        Watch watch(0);
        const auto t0 = Clock::now();
        const int error = b.Run(state, c.row, args, 0, &watch);
        const auto t1 = Clock::now();
        if (error != 0) bench::Die(std::string(c.row) + " failed: error " + std::to_string(error));
        double gap = 0;
        Clock::time_point last = t0;
        for (const auto& t : watch.at) gap = std::max(gap, Ms(t - last)), last = t;
        gap = std::max(gap, Ms(t1 - last));
        const int reports = static_cast<int>(watch.at.size());
        double revert = 0;
        for (const int n : {1, std::max(1, reports / 2), std::max(1, reports - 1)}) {
            b.Reset(state, c);
            Watch cancel(n);
            const int e = b.Run(state, c.row, args, n, &cancel);
            const auto end = Clock::now();
            if (e == kErrCancel && !cancel.at.empty()) revert = std::max(revert, Ms(end - cancel.at.back()));
        }
        std::string name = std::string(c.row) + " " + (args.empty() || args[0].find('/') == 0 ? "" : args[0] + " ") +
                           "(" + selName[static_cast<int>(c.sel)] + ")";
        if (c.before) name += " of " + std::string(c.before) + (c.beforeArgs.empty() ? "" : " " + c.beforeArgs[0]);
        std::printf("%-44s %6d %9.1f %11.1f %13.1f %11.1f\n", name.c_str(), reports, Ms(t1 - t0), gap, revert,
                    gap + revert);
        std::fflush(stdout);
        worstAll = std::max(worstAll, gap + revert);
    }
    std::printf("worst: a Cancel ends a command within %.1f ms (target 100 ms)\n", worstAll);
    return 0;
}
