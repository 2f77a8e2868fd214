// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A user-facing text of the core as a key and its arguments: the form ("the start '%1' is too
// large") is what the window translates, the arguments go in at %1, %2 ... where it is shown. The
// core never builds a sentence that the window must take apart again to translate it.

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace sonvira {

class Text {
public:
    Text() = default;
    // A value shown as it is: a path, a number, a system's reason.
    static Text Plain(std::string value) {
        Text t;
        t.form_ = std::move(value);
        t.plain_ = true;
        return t;
    }
    static Text Form(const char* form, std::vector<Text> args) {
        Text t;
        t.form_ = form;
        t.args_ = std::move(args);
        return t;
    }

    bool IsPlain() const noexcept { return plain_; }
    bool Empty() const noexcept { return form_.empty(); }
    const std::string& Key() const noexcept { return form_; }
    const std::vector<Text>& Args() const noexcept { return args_; }
    // The English text: the form with its arguments put in.
    std::string English() const;

private:
    std::string form_;
    std::vector<Text> args_;
    bool plain_ = false;
};

namespace text_detail {
inline Text Arg(Text t) { return t; }
inline Text Arg(std::string s) { return Text::Plain(std::move(s)); }
inline Text Arg(const char* s) { return Text::Plain(s); }
template <class N, std::enable_if_t<std::is_arithmetic_v<N>, int> = 0>
Text Arg(N n) {
    return Text::Plain(std::to_string(n));
}
}  // namespace text_detail

// A core text with its key written as a literal here, where the check of the German texts finds
// it (tests/desktop/core_keys.py): strings and numbers go in as they are, a nested Message is
// translated on its own.
template <class... A>
Text Message(const char* form, A&&... args) {
    return Text::Form(form, {text_detail::Arg(std::forward<A>(args))...});
}

// A key kept as a constant, to be compared or chosen before it is shown: written here as a literal
// too, so that the check of the German texts finds it.
constexpr const char* CoreKey(const char* form) { return form; }

// Puts `args` in at %1 .. %9 of `form` in one pass, so that a '%' inside an argument stays.
std::string PutArgs(const std::string& form, const std::vector<std::string>& args);

}  // namespace sonvira
