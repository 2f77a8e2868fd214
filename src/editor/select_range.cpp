// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/select_range.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>
#include <type_traits>

#include "editor/time_text.h"

namespace sonvira {

namespace {

std::string Trimmed(const std::string& text) {
    const auto b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

// A whole number, a sign allowed: a sample number, which may still lie outside the file.
bool IsSampleNumber(const std::string& t) {
    // Only a minus counts as a sign. A lone "-" is no number and goes on to the time reader.
    const size_t from = t[0] == '-' ? 1 : 0;
    return t.size() > from && t.find_first_not_of("0123456789", from) == std::string::npos;
}

struct Bound {
    std::optional<int64_t> index;
    Text error;
};

// Each refusal names its bound inside its own key, so that the sentence translates whole.
Text TooLarge(const char* what, const std::string& t) {
    if (what[0] == 's') return Message("the start '%1' is too large", t);
    if (what[0] == 'e') return Message("the end '%1' is too large", t);
    return Message("the bound '%1' is too large", t);
}

Text TooLate(const char* what, const std::string& t) {
    if (what[0] == 's') return Message("the start '%1' is too late", t);
    if (what[0] == 'e') return Message("the end '%1' is too late", t);
    return Message("the bound '%1' is too late", t);
}

Text NoNumberNorTime(const char* what, bool frames, const std::string& t) {
    if (what[0] == 's')
        return frames ? Message("the start '%1' is neither a frame number nor a time (h:m:s.mmm)", t)
                      : Message("the start '%1' is neither a sample number nor a time (h:m:s.mmm)", t);
    if (what[0] == 'e')
        return frames ? Message("the end '%1' is neither a frame number nor a time (h:m:s.mmm)", t)
                      : Message("the end '%1' is neither a sample number nor a time (h:m:s.mmm)", t);
    return Message("the bound '%1' is neither a sample number nor a time (h:m:s.mmm)", t);
}

// `isEnd`: a time gives the last sample before it instead of the first at it. `frames`: a number
// counts frames, and is returned as a frame number (ParseTypedRange turns it into samples).
Bound ReadBound(const std::string& text, const char* what, bool isEnd, const clsWaveFile* wave, bool frames = false) {
    const std::string t = Trimmed(text);
    if (t.empty())
        return {std::nullopt, what[0] == 's'   ? Message("the start is empty")
                              : what[0] == 'e' ? Message("the end is empty")
                                               : Message("the bound is empty")};
    if (IsSampleNumber(t)) {
        int64_t n = 0;
        const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
        if (ec != std::errc() || p != t.data() + t.size() || n > INT32_MAX || n < INT32_MIN)
            return {std::nullopt, TooLarge(what, t)};
        return {n, {}};
    }
    const ParsedTime time = ParseTimeText(t);
    if (!time.seconds)
        return {std::nullopt, Message("%1: %2", NoNumberNorTime(what, frames, t), time.why)};
    if (!wave) return {0, {}};
    const int64_t C = frames ? 1 : wave->GetNoOfChannels();
    const auto at = TimeToFrames(*time.seconds, wave->SamplesPerSecond());
    if (!at || *at * C > INT32_MAX) return {std::nullopt, TooLate(what, t)};
    return {isEnd ? *at * C : *at * C + 1, {}};
}

}  // namespace

std::string CheckBoundText(const std::string& text) { return ReadBound(text, "bound", false, nullptr).error.English(); }

TypedRange ParseTypedRange(const std::string& start, const std::string& end, const clsWaveFile& wave, bool frames) {
    TypedRange r;
    const auto refuse = [&r](Text why) {
        r.error = why.English();
        r.why = std::move(why);
        return r;
    };
    if (!wave.HasSamples()) return refuse(Message("no file is open"));
    const Bound s = ReadBound(start, "start", false, &wave, frames);
    if (!s.index) return refuse(s.error);
    const Bound e = ReadBound(end, "end", true, &wave, frames);
    if (!e.index) return refuse(e.error);
    const int64_t C = frames ? wave.GetNoOfChannels() : 1;
    const int64_t L = wave.DLen() / C;
    if (*s.index < 1)
        return refuse(frames ? Message("the start must be frame %1 or later", 1)
                             : Message("the start must be sample %1 or later", 1));
    if (*s.index > L)
        return refuse(frames ? Message("the start lies past the end of the file (%1 frames)", L)
                             : Message("the start lies past the end of the file (%1 samples)", L));
    if (*e.index > L)
        return refuse(frames ? Message("the end lies past the end of the file (%1 frames)", L)
                             : Message("the end lies past the end of the file (%1 samples)", L));
    if (*e.index < *s.index) return refuse(Message("the end comes before the start"));
    r.start = static_cast<int32_t>((*s.index - 1) * C + 1);
    r.end = static_cast<int32_t>(*e.index * C);
    r.accepted = true;
    return r;
}

void SelectAll(EditorState& state) {
    if (!state.wave.HasSamples()) return;
    state.lngSelStart = 1;
    state.lngSelEnd = state.wave.DLen();
}

void MoveSelectionEdge(EditorState& state, int64_t delta, bool& movingStart) {
    if (!state.wave.HasSamples()) return;
    const int64_t L = state.wave.DLen();
    const int64_t anchor = movingStart ? state.lngSelEnd : state.lngSelStart;
    const int64_t edge = std::clamp<int64_t>((movingStart ? state.lngSelStart : state.lngSelEnd) + delta, 1, L);
    // Selection 10..20 in mono with the end moving by -15 gives edge 5 and anchor 10, so it
    // becomes 5..10 and the start is now the moving edge.
    movingStart = edge < anchor;
    // The anchor was not limited above, so both ends are brought inside the file here.
    state.lngSelStart = static_cast<int32_t>(std::clamp<int64_t>(std::min(anchor, edge), 1, L));
    state.lngSelEnd = static_cast<int32_t>(std::clamp<int64_t>(std::max(anchor, edge), 1, L));
    state.SnapSelectionToFrames();
}

void CollapseSelection(EditorState& state, int64_t delta) {
    if (!state.wave.HasSamples()) return;
    const int64_t L = state.wave.DLen();
    // A step back counts from the start, any other from the end, so a wide selection collapses on
    // the side of the movement.
    const int64_t at = std::clamp<int64_t>((delta < 0 ? state.lngSelStart : state.lngSelEnd) + delta, 1, L);
    state.lngSelStart = state.lngSelEnd = static_cast<int32_t>(at);
    state.SnapSelectionToFrames();
}

namespace {

// The search over held values of any type; magnitudes in 64 bits (floats in double, NaN never
// quieter than anything).
template <class T>
int64_t CrossingIn(std::span<const T> x, int64_t C, int64_t frame, int64_t lo, int64_t hi) {
    using Mag = std::conditional_t<std::is_same_v<T, float>, double, int64_t>;
    const auto mag = [](T v) -> Mag {
        const Mag m = v < 0 ? -static_cast<Mag>(v) : static_cast<Mag>(v);
        return m == m ? m : std::numeric_limits<Mag>::max();
    };
    int64_t best = -1;
    auto closer = [&](int64_t f) { return best < 0 || std::abs(f - frame) < std::abs(best - frame); };
    if (C == 1) {
        // Each pair of neighbours inside the reach whose signs differ offers its quieter sample.
        for (int64_t i = lo; i < hi; ++i) {
            const T a = x[static_cast<size_t>(i)], b = x[static_cast<size_t>(i + 1)];
            if ((a < 0 && b < 0) || (a > 0 && b > 0)) continue;
            const int64_t f = mag(a) <= mag(b) ? i : i + 1;
            if (closer(f)) best = f;
        }
        if (hi == lo && x[static_cast<size_t>(lo)] == 0) best = lo;
        return best < 0 ? frame : best;
    }
    Mag least = 0;
    for (int64_t f = lo; f <= hi; ++f) {
        Mag sum = 0;
        for (int64_t c = 0; c < C; ++c) sum += mag(x[static_cast<size_t>(f * C + c)]);
        if (best < 0 || sum < least || (sum == least && closer(f))) best = f, least = sum;
    }
    return best;
}

}  // namespace

int64_t NearestZeroCrossing(const clsWaveFile& wave, int64_t frame, int64_t from, int64_t to) {
    if (!wave.HasSamples()) return frame;
    const int64_t C = std::max<int16_t>(1, wave.GetNoOfChannels());
    const int64_t frames = wave.DLen() / C;
    if (frames < 1) return frame;
    from = std::clamp<int64_t>(from, 0, frames - 1);
    to = std::clamp<int64_t>(to, from, frames - 1);
    frame = std::clamp<int64_t>(frame, from, to);
    const auto reach = static_cast<int64_t>(std::llround(kZeroCrossingReach * wave.SamplesPerSecond()));
    const int64_t lo = std::max(from, frame - reach), hi = std::min(to, frame + reach);
    return wave.VisitValues([&](auto x) { return CrossingIn(x, C, frame, lo, hi); });
}

void SnapToZeroCrossings(EditorState& state, bool start, bool end) {
    if (!state.wave.HasSamples()) return;
    const int64_t C = std::max<int16_t>(1, state.wave.GetNoOfChannels());
    const int64_t L = state.wave.DLen();
    if (state.lngSelStart < 1 || state.lngSelEnd > L || state.lngSelEnd < state.lngSelStart) return;
    const int64_t s0 = (state.lngSelStart - 1) / C, e0 = (state.lngSelEnd - 1) / C;
    int64_t s = s0, e = e0;
    if (start && end && s0 < e0) {
        // With edges at frames 100 and 105 the middle is 102: the start searches up to 102 and the
        // end from 103, so they cannot meet.
        const int64_t middle = s0 + (e0 - s0) / 2;
        s = NearestZeroCrossing(state.wave, s0, 0, middle);
        e = NearestZeroCrossing(state.wave, e0, middle + 1);
    } else if (start && end) {
        s = e = NearestZeroCrossing(state.wave, s0);  // one frame: a place between two samples
    } else if (start) {
        s = NearestZeroCrossing(state.wave, s0, 0, e0);
    } else if (end) {
        e = NearestZeroCrossing(state.wave, e0, s0);
    }
    state.lngSelStart = static_cast<int32_t>(s * C + 1);
    // The limit matters when the file ends in an incomplete frame.
    state.lngSelEnd = static_cast<int32_t>(std::min(e * C + C, L));
}

}  // namespace sonvira
