// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>
#include <thread>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "editor/command_runner.h"
#include "editor/disk_budget.h"
#include "editor/document.h"
#include "editor/licence.h"
#include "editor/spill_file.h"
#include "views/views.h"
#include "wave/error.h"

#ifndef SONVIRA_VERSION
#error "SONVIRA_VERSION must give the program's version"
#endif

namespace sonvira::cli {

void StderrMessageSink::ShowMessage(const Text& text) { std::cerr << text.English() << '\n'; }
void StderrMessageSink::ShowInvalidFile(const Text& reason) { std::cerr << "Invalid File: " << reason.English() << '\n'; }
void StderrMessageSink::ShowNote(const Text& text) { std::cerr << "note: " << text.English() << '\n'; }

void Context::DrawViews() { DrawWave(state, picWave, picSel, labels); }

namespace {

// A step as the command line runs it: its row, with the CLI's handler where it has one.
struct Step {
    const CommandRow* row;
    std::string word;
    size_t params;
    std::string help;
    std::function<std::string(const Args&)> check;
    std::function<void(Context&, const Args&)> run;
    std::function<size_t(const std::string& first)> moreParams = nullptr;
};

Registry BuildRegistry() {
    Registry r;
    AddDocumentPrints(r);
    AddViewSteps(r);
    AddHistoryPrints(r);
    AddToolSteps(r);
    // `print` dispatches to the targets the groups registered.
    auto prints = r.prints;
    std::vector<std::string> whats;
    std::string help;
    for (const auto& p : prints) {
        whats.push_back(p.what);
        help += (help.empty() ? "prints to stdout: " : ", ") + p.what;
    }
    auto target = [prints](const std::string& what) -> const PrintTarget* {
        for (const auto& p : prints)
            if (p.what == what) return &p;
        return nullptr;
    };
    r.bindings.push_back({"cliPrint",
                          [target](Context& c, const Args& a) {
                              const PrintTarget* p = target(a[0]);
                              if (p->printWith) p->printWith(c, Args(a.begin() + 1, a.end()), *c.out);
                              else p->print(c, *c.out);
                          },
                          help,
                          [whats, target](const Args& a) {
                              std::string why = ExpectChoice(a[0], whats);
                              const PrintTarget* p = target(a[0]);
                              if (why.empty() && p->check) why = p->check(Args(a.begin() + 1, a.end()));
                              return why;
                          },
                          [target](const std::string& what) -> size_t {
                              const PrintTarget* p = target(what);
                              return p && !p->params.empty() ? 1 + static_cast<size_t>(std::count(p->params.begin(), p->params.end(), ' ')) : 0;
                          }});
    return r;
}

// Every row with a step word, in the order of --help.
std::vector<Step> BuildSteps(const Registry& r) {
    std::vector<Step> steps;
    for (const CommandRow* row : StepRows()) {
        Step s{row, row->cliWord, ParamCount(*row), row->help, nullptr, nullptr};
        if (row->check) s.check = row->check;
        auto bound = std::find_if(r.bindings.begin(), r.bindings.end(),
                                  [&](const Binding& b) { return b.name == row->name; });
        if (bound != r.bindings.end()) {
            s.run = bound->run;
            if (!bound->help.empty()) s.help = bound->help;
            if (bound->check) s.check = bound->check;
            s.moreParams = bound->moreParams;
        } else if (row->run) {
            s.run = [run = row->run](Context& c, const Args& a) {
                CommandContext command{c.state, a, c.picWave.Width(), {}};
                run(command);
                if (!command.note.empty() && c.err) *c.err << "note: " << command.note << "\n";
            };
        } else {
            throw std::logic_error(std::string("step '") + row->cliWord + "' has no handler");
        }
        steps.push_back(std::move(s));
    }
    return steps;
}

const Step* FindStep(const std::vector<Step>& steps, const std::string& word) {
    for (const auto& s : steps)
        if (s.word == word) return &s;
    return nullptr;
}

void PrintHelp(const std::vector<Step>& steps, const Registry& r, std::ostream& out) {
    out << "usage: sonvira-cli [--width TW --height TW] [--progress] FILE [STEP ...]\n"
           "       sonvira-cli [--width TW --height TW] [--progress] --new RATE CHANNELS BITS TIME [STEP ...]\n"
           "       sonvira-cli --help | --version\n"
           "\n"
           "Loads FILE (a WAV file; 64-bit float, A-law and mu-law samples converted) as Open does, runs the\n"
           "steps in order on one editor state. The views are 10455 x 3015 twips unless\n"
           "--width/--height say otherwise. --new starts on a new untitled file of TIME\n"
           "(h:m:s.mmm, m:s or s) of silence instead, as File > New does: RATE one of\n"
           "8000|11025|16000|22050|32000|44100|48000|96000, CHANNELS 1|2, BITS 8|16|24|float32; it has no\n"
           "path, so save it with saveas PATH. Exit status: 0 when every step ran; 1 when FILE is\n"
           "rejected or a step fails (the steps before it stand); 2 for a usage error. With\n"
           "--progress a long step shows how far it is on one line of stderr, when that is a\n"
           "terminal.\n"
           "\n"
           "Positions count values, the channels of a frame one after another. In a file of two\n"
           "or more channels selections and edits work in whole frames: a selection is widened\n"
           "to the frames it touches, and no edit moves a value into another channel.\n"
           "\nSteps:\n";
    for (const auto& s : steps) {
        std::string head = "  " + s.word;
        if (*s.row->params) head += std::string(" ") + s.row->params;
        out << head;
        if (head.size() < 26) out << std::string(26 - head.size(), ' ');
        else out << "\n" << std::string(26, ' ');
        out << s.help << "\n";
    }
    out << "\nprint WHAT, with WHAT one of:\n";
    for (const auto& p : r.prints) {
        std::string head = "  " + p.what + (p.params.empty() ? "" : " " + p.params);
        out << head << std::string(head.size() < 26 ? 26 - head.size() : 1, ' ') << p.help << "\n";
    }
}

// --progress on a terminal: "WORD 42%" on one line of stderr once a step has run a moment,
// redrawn as the figure moves and wiped when the step ends.
class LineProgress final : public Progress {
public:
    explicit LineProgress(std::ostream& err) : err_(err) {
        // The tests' way to make a short step long (as in the window).
        if (const char* pause = std::getenv("SONVIRA_SLOW_PROGRESS_MS")) pauseMs_ = std::clamp(std::atoi(pause), 0, 1000);
    }
    void Begin(std::string what) {
        what_ = std::move(what);
        start_ = Clock::now();
        // -1 means that no figure is on the terminal, so End has nothing to wipe after a quick
        // step.
        shown_ = -1;
    }
    void End() {
        if (shown_ >= 0) err_ << "\r\x1b[K" << std::flush;
        shown_ = -1;
    }

protected:
    bool Report(int64_t done, int64_t total) override {
        if (pauseMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
        // Returning early for a total of zero or less also keeps the division below from dividing
        // by zero.
        if (total <= 0 || Clock::now() - start_ < kAfter) return true;
        // Rounds down and stays within 0 to 100: 1 of 3 gives 33, and 5 of 4 gives 100 rather than
        // 125.
        const int percent = static_cast<int>(std::clamp<int64_t>(done * 100 / total, 0, 100));
        // Writes only when the whole percentage changes, so frequent reports don't flood the
        // terminal.
        if (percent != shown_) {
            shown_ = percent;
            err_ << "\r" << what_ << ' ' << percent << '%' << std::flush;
        }
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kAfter = std::chrono::milliseconds(300);  // as long as the window waits
    std::ostream& err_;
    std::string what_;
    Clock::time_point start_;
    int shown_ = -1;
    int pauseMs_ = 0;
};

// The progress of one step for the life of the object.
class StepProgress {
public:
    StepProgress(LineProgress* line, std::string what) : line_(line) {
        // A null line means no display: nothing begins and no scope is opened.
        if (!line_) return;
        // Begin comes before the scope, so the first report already finds this step's word and
        // start time.
        line_->Begin(std::move(what));
        scope_.emplace(*line_);
    }
    ~StepProgress() {
        if (line_) line_->End();
    }
    StepProgress(const StepProgress&) = delete;
    StepProgress& operator=(const StepProgress&) = delete;

private:
    LineProgress* line_;
    std::optional<ProgressScope> scope_;
};

struct Planned {
    // Points into Main's `steps`, which must stay unchanged while the plan is in use.
    const Step* step;
    Args args;
};

// The steps after which nothing reads the history: past the last undo, redo or print history,
// recording steps would only cost a copy of the samples (and the cache folder's room).
size_t HistoryNeededUntil(const std::vector<Planned>& plan) {
    size_t until = 0;
    for (size_t k = 0; k < plan.size(); ++k) {
        const std::string& w = plan[k].step->word;
        if (w == "undo" || w == "redo" || (w == "print" && plan[k].args[0] == "history")) until = k + 1;
    }
    return until;
}

// Sets the history up for the plan; returns the number of steps that need it.
size_t KeepHistoryFor(const std::vector<Planned>& plan, History& history) {
    const size_t until = HistoryNeededUntil(plan);
    if (until == 0) {
        history.SetCapBytes(0);
        return 0;
    }
    // The tests' way to make a small step go to the cache folder.
    if (const char* bytes = std::getenv("SONVIRA_HISTORY_CAP_BYTES"))
        history.SetCapBytes(static_cast<size_t>(std::clamp(std::atoi(bytes), 0, INT_MAX)));
    // Undo steps past memory go to the user's cache folder as the window's do.
    if (const std::string cache = HistoryCacheFolder(); !cache.empty()) {
        RemoveStaleSpillFiles(cache);
        history.SpillTo(cache, std::make_shared<DiskBudget>(cache));
    }
    return until;
}

// What the command line asks for; `exit` is set once it has been answered (help, version) or
// refused.
struct Invocation {
    float width = 10455.0f, height = 3015.0f;
    bool progress = false;
    std::optional<NewFormat> made;
    std::string file;
    std::vector<Planned> plan;
    std::optional<int> exit;
};

int Usage(std::ostream& err, const std::string& why) {
    err << "sonvira-cli: " << why << "\n(see sonvira-cli --help)\n";
    return 2;
}

// The options before FILE; returns where FILE stands.
size_t ReadOptions(const std::vector<std::string>& words, const std::vector<Step>& steps, const Registry& registry,
                   std::ostream& out, std::ostream& err, Invocation& inv) {
    size_t i = 0;
    for (; i < words.size() && !inv.exit; ++i) {
        const std::string& w = words[i];
        if (w == "--help" || w == "-h") {
            PrintHelp(steps, registry, out);
            inv.exit = 0;
        } else if (w == "--version") {
            out << "sonvira-cli " << SONVIRA_VERSION << "\n" << kLicenceNotice;
            inv.exit = 0;
        } else if (w == "--progress") {
            inv.progress = true;
        } else if (w == "--width" || w == "--height") {
            float v = 0;
            if (i + 1 >= words.size() || !ParseFloat(words[i + 1], v) || v <= 0)
                inv.exit = Usage(err, w + " needs a positive number of twips");
            else (w == "--width" ? inv.width : inv.height) = v;
            ++i;
        } else {
            break;
        }
    }
    return i;
}

// FILE, or --new RATE CHANNELS BITS TIME; returns where the steps start.
size_t ReadSource(const std::vector<std::string>& words, size_t i, std::ostream& err, Invocation& inv) {
    if (i >= words.size()) {
        inv.exit = Usage(err, "no FILE given");
    } else if (words[i] == "--new") {
        if (words.size() - i - 1 < 4) {
            inv.exit = Usage(err, "--new needs RATE CHANNELS BITS TIME");
            return i;
        }
        const ParsedNewFormat parsed = ParseNewFormat(words[i + 1], words[i + 2], words[i + 3], words[i + 4]);
        if (!parsed.format) inv.exit = Usage(err, "--new: " + parsed.error.English());
        inv.made = parsed.format;
        return i + 5;
    } else if (words[i].empty()) {
        inv.exit = Usage(err, "FILE is empty");
    } else {
        inv.file = words[i];
    }
    return i + 1;
}

void ReadPlan(const std::vector<std::string>& words, size_t i, const std::vector<Step>& steps, std::ostream& err,
              Invocation& inv) {
    while (i < words.size()) {
        const Step* s = FindStep(steps, words[i]);
        if (!s) {
            inv.exit = Usage(err, "unknown step '" + words[i] + "'");
            return;
        }
        size_t count = s->params;
        if (s->moreParams && count > 0 && i + 1 < words.size()) count += s->moreParams(words[i + 1]);
        if (words.size() - i - 1 < count) {
            inv.exit = Usage(err, "step '" + s->word + "' needs " + std::to_string(count) + " argument(s)");
            return;
        }
        Args args(words.begin() + static_cast<long>(i) + 1, words.begin() + static_cast<long>(i + 1 + count));
        if (s->check) {
            std::string why = s->check(args);
            if (!why.empty()) {
                inv.exit = Usage(err, "step '" + s->word + "': " + why);
                return;
            }
        }
        inv.plan.push_back({s, std::move(args)});
        i += 1 + count;
    }
}

// Opens or makes the document and runs the plan on it; returns the exit status.
int Run(const Invocation& inv, std::ostream& out, std::ostream& err) {
    Context ctx(inv.width, inv.height);
    ctx.out = &out;
    ctx.err = &err;
    ctx.state.messages = &ctx.messages;
    ctx.state.onRedraw = [&ctx] { ctx.DrawViews(); };
    const size_t historyUntil = KeepHistoryFor(inv.plan, ctx.state.history);
    // Nothing but a terminal gets the line: a log or a pipe keeps only the messages.
    std::optional<LineProgress> line;
    if (inv.progress && ::isatty(STDERR_FILENO)) line.emplace(err);
    LineProgress* const shown = line ? &*line : nullptr;
    try {
        const StepProgress step(shown, inv.made ? "new" : "open");
        if (inv.made) NewDocument(ctx.state, *inv.made);
        else if (!OpenDocument(ctx.state, inv.file)) return 1;
    } catch (const std::exception& e) {
        err << "sonvira-cli: " << e.what() << "\n";
        return 1;
    }
    for (size_t k = 0; k < inv.plan.size(); ++k) {
        const Planned& planned = inv.plan[k];
        try {
            const StepProgress step(shown, planned.step->word);
            planned.step->run(ctx, planned.args);
            if (k + 1 == historyUntil) ctx.state.history.SetCapBytes(0);
        } catch (const std::exception& e) {
            out.flush();
            err << "sonvira-cli: step " << (k + 1) << " (" << planned.step->word << "): " << e.what() << "\n";
            return 1;
        }
    }
    out.flush();
    return 0;
}

}  // namespace

int Main(int argc, char** argv, std::ostream& out, std::ostream& err) {
    const Registry registry = BuildRegistry();
    const std::vector<Step> steps = BuildSteps(registry);
    const std::vector<std::string> words(argv + 1, argv + argc);
    Invocation inv;
    size_t i = ReadOptions(words, steps, registry, out, err, inv);
    if (!inv.exit) i = ReadSource(words, i, err, inv);
    if (!inv.exit) ReadPlan(words, i, steps, err, inv);
    if (inv.exit) return *inv.exit;
    return Run(inv, out, err);
}

}  // namespace sonvira::cli
