// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/coding_text.h"

#include <charconv>

namespace sonvira {

namespace {

enum class Kind { kBits, kFloat, kALaw, kMuLaw, kOther };

// The encoding's kind and its width, read back from its description (the journal keeps only that).
Kind KindOf(const std::string& from, int& width) {
    if (from == "A-law") return Kind::kALaw;
    if (from == "mu-law") return Kind::kMuLaw;
    const char* end = from.data() + from.size();
    const auto [p, ec] = std::from_chars(from.data(), end, width);
    if (ec != std::errc() || p == from.data()) return Kind::kOther;
    const std::string rest(p, end);
    if (rest == "-bit") return Kind::kBits;
    if (rest == "-bit float") return Kind::kFloat;
    return Kind::kOther;
}

}  // namespace

Text ConvertedNote(const std::string& from, int bits) {
    int width = 0;
    switch (KindOf(from, width)) {
        case Kind::kBits: return Message("converted from %1-bit samples to %2-bit", width, bits);
        case Kind::kFloat: return Message("converted from %1-bit float samples to %2-bit", width, bits);
        case Kind::kALaw: return Message("converted from A-law samples to %1-bit", bits);
        case Kind::kMuLaw: return Message("converted from mu-law samples to %1-bit", bits);
        case Kind::kOther: break;
    }
    return Message("converted from %1 samples to %2-bit", from, bits);
}

Text OverwriteLossText(const std::string& from, int bits) {
    int width = 0;
    switch (KindOf(from, width)) {
        case Kind::kBits: return Message("This file holds %1-bit samples. Saving writes %2-bit samples over it.", width, bits);
        case Kind::kFloat:
            return Message("This file holds %1-bit float samples. Saving writes %2-bit samples over it.", width, bits);
        case Kind::kALaw: return Message("This file holds A-law samples. Saving writes %1-bit samples over it.", bits);
        case Kind::kMuLaw: return Message("This file holds mu-law samples. Saving writes %1-bit samples over it.", bits);
        case Kind::kOther: break;
    }
    return Message("This file holds %1 samples. Saving writes %2-bit samples over it.", from, bits);
}

Text ConvertedNote(const std::string& from, const SampleFormat& to) {
    int width = 0;
    if (to.IsFloat() && KindOf(from, width) == Kind::kFloat)
        return Message("converted from %1-bit float samples to %2-bit float", width, to.bits);
    return ConvertedNote(from, to.bits);
}

Text OverwriteLossText(const std::string& from, const SampleFormat& to) {
    int width = 0;
    if (to.IsFloat() && KindOf(from, width) == Kind::kFloat)
        return Message("This file holds %1-bit float samples. Saving writes %2-bit float samples over it.", width, to.bits);
    return OverwriteLossText(from, to.bits);
}

}  // namespace sonvira
