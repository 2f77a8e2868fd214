// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/text.h"

namespace sonvira {

std::string Text::English() const {
    if (plain_) return form_;
    std::vector<std::string> args;
    args.reserve(args_.size());
    for (const Text& a : args_) args.push_back(a.English());
    return PutArgs(form_, args);
}

std::string PutArgs(const std::string& form, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(form.size());
    for (size_t i = 0; i < form.size(); ++i) {
        const char c = form[i];
        if (c == '%' && i + 1 < form.size() && form[i + 1] >= '1' && form[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(form[i + 1] - '1');
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace sonvira
