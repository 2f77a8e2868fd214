// The edit steps: the clipboard, the paste modes, the amplitude and time effects, and add.

#include <stdexcept>

#include "cli/cli.h"
#include "editor/edits.h"

namespace sonvira::cli {

namespace {

// A step without arguments that runs one command.
Step Plain(std::string word, std::string help, void (*command)(EditorState&)) {
    // The step carries no parameter names and a null checker, since it has no arguments to test.
    // The lambda captures the function pointer by value, so it stays valid after this call
    // returns.
    return {std::move(word), {}, std::move(help), nullptr,
            [command](Context& c, const Args&) { command(c.state); }};
}

// A step whose one argument picks a value from a fixed table.
template <typename T>
Step Choice(std::string word, std::string param, std::string help, std::vector<std::pair<std::string, T>> table,
            void (*command)(EditorState&, T)) {
    // The accepted words are copied out of the table so the checker and the runner each own what
    // they need. Both lambdas outlive this call, so capturing by reference would leave them
    // dangling.
    std::vector<std::string> words;
    for (const auto& [w, v] : table) words.push_back(w);
    return {std::move(word), {std::move(param)}, std::move(help),
            [words](const Args& a) { return ExpectChoice(a[0], words); },
            [table, command](Context& c, const Args& a) {
                // The match is on text, not on the number: "1.5" finds its entry, "1.50" does not.
                // A word without an entry runs nothing and raises nothing here, so the checker has
                // to refuse it first.
                for (const auto& [w, v] : table)
                    if (w == a[0]) command(c.state, v);
            }};
}

// Notes whether the reader turned the file down while passing its message on.
class WatchingSink final : public MessageSink {
public:
    // Keeps only a reference, so the wrapped sink has to outlive this object.
    explicit WatchingSink(MessageSink& next) : next_(next) {}
    void ShowMessage(const std::string& text) override {
        shown = true;
        next_.ShowMessage(text);
    }
    void ShowInvalidFile(const std::string& reason) override {
        shown = true;
        next_.ShowInvalidFile(reason);
    }
    // A note is passed on without setting the flag, so it does not make the add step fail.
    void ShowNote(const std::string& text) override { next_.ShowNote(text); }
    bool shown = false;

private:
    MessageSink& next_;
};

void SetMode(EditorState& state, uint8_t mode) { SetPasteMode(state, mode); }

}  // namespace

void AddEditSteps(Registry& r) {
    r.steps.push_back(Plain("copy", "copies the selection to the clipboard with the file's interleaved rate", Copy));
    r.steps.push_back(Plain("cut", "copy, then delete", Cut));
    r.steps.push_back(Plain("delete", "removes the selection (deleting everything leaves one silent frame)", Delete));
    r.steps.push_back(Plain("paste", "writes the clipboard at the selection in the current paste mode", Paste));
    r.steps.push_back(Choice<uint8_t>("mode", "M", "paste mode M: mix|insert|overwrite (mix at start)",
                                      {{"mix", kPasteMix}, {"insert", kPasteInsert}, {"overwrite", kPasteOverwrite}},
                                      SetMode));
    r.steps.push_back(Choice<float>("amplify", "F", "amplifies the selection by F: 1.2|1.5|2 (what does not fit stays)",
                                    {{"1.2", 1.2f}, {"1.5", 1.5f}, {"2", 2.0f}}, Amplify));
    r.steps.push_back(Choice<int16_t>("fade", "D", "fades the selection in or out: in|out",
                                      {{"in", int16_t{1}}, {"out", int16_t{0}}}, Fade));
    r.steps.push_back(Plain("reverse", "reverses the selection", Reverse));
    // The divisions are done in double, because integer 1 / 4 would give 0. These three quotients
    // are exact in float; the 4/3 of expand is rounded to the nearest one.
    r.steps.push_back(Choice<float>("compress", "F", "compresses the selection in time to F: 1/4|1/2|3/4",
                                    {{"1/4", static_cast<float>(1.0 / 4.0)},
                                     {"1/2", static_cast<float>(1.0 / 2.0)},
                                     {"3/4", static_cast<float>(3.0 / 4.0)}},
                                    Compress));
    r.steps.push_back(Choice<float>("expand", "F", "expands the selection in time by F: 4/3|2|4",
                                    {{"4/3", static_cast<float>(4.0 / 3.0)}, {"2", 2.0f}, {"4", 4.0f}}, Expand));
    r.steps.push_back({"add", {"PATH"}, "mixes the WAV file at PATH into the whole file; a rejected file fails",
                       [](const Args& a) { return ExpectPath(a[0]); }, [](Context& c, const Args& a) {
                           // The sink lives on this stack frame, so the state may point at it only
                           // while AddFile runs. Both ways out put the old pointer back before it
                           // is destroyed.
                           WatchingSink watch(*c.state.messages);
                           MessageSink* const before = c.state.messages;
                           c.state.messages = &watch;
                           try {
                               AddFile(c.state, a[0]);
                           } catch (...) {
                               c.state.messages = before;
                               throw;
                           }
                           c.state.messages = before;
                           // A rejection that only shows a message would otherwise look like
                           // success. This runs after the restore, and any shown message counts,
                           // whichever of the two calls brought it.
                           if (watch.shown) throw std::runtime_error("Invalid File");
                       }});
}

}  // namespace sonvira::cli
