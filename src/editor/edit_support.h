#pragma once
// Helpers shared by the edit commands: checked block access to the samples and the whole-number
// roundings of their hot loops. Every block is validated once, so the loops that use it give
// exactly what per-sample GetD/PutD would, without a check per sample.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "editor/editor_state.h"
#include "wave/error.h"
#include "wave/wave_file.h"

namespace sonvira::edit_detail {

// Samples first..last (1-based, inclusive) as one block; out-of-range error unless
// 1 <= first <= last <= DLen.
inline std::span<int16_t> Block(clsWaveFile& wave, int64_t first, int64_t last) {
    if (first < 1 || last < first || last > wave.DLen()) ThrowOutOfRange();
    return std::span<int16_t>(wave.MutableSamples())
        .subspan(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

// rounded(v / 2), halves to even: 3 -> 2, 5 -> 2, -3 -> -2, -1 -> 0.
constexpr int32_t HalfEven(int32_t v) {
    const int32_t q = v >> 1;  // floor
    return q + (v & q & 1);
}

// rounded(a / b) for a >= 0, b >= 1, halves to even; the same as rounding the double quotient,
// whose error is far below the distance of any non-tie from a half.
constexpr int64_t QuotientEven(int64_t a, int64_t b) {
    const int64_t q = a / b, r2 = 2 * (a % b);
    return q + (r2 > b || (r2 == b && (q & 1)));
}

// rounded(x), halves to even, for |x| < 2^51: adding 1.5 * 2^52 leaves a spacing of exactly 1,
// so the addition itself rounds. Bit for bit std::nearbyint there, but it vectorises.
inline double RoundSmall(double x) {
    constexpr double kMagic = 6755399441055744.0;
    return (x + kMagic) - kMagic;
}

// Every command works on a selection inside the buffer: 1 <= S <= E <= DLen.
inline void RequireSelection(const EditorState& state) {
    if (state.lngSelStart < 1 || state.lngSelEnd < state.lngSelStart ||
        state.lngSelEnd > state.wave.DLen())
        ThrowOutOfRange();
}

// A shorter buffer brings a selection that now reaches past its end back to the last sample
// (the first value of the last frame, for its start, in a file of two or more channels).
inline void KeepSelectionInside(EditorState& state) {
    const int32_t L = state.wave.DLen();
    const int32_t C = std::max<int32_t>(state.wave.GetNoOfChannels(), 1);
    state.lngSelStart = std::min(state.lngSelStart, L - (L - 1) % C);
    state.lngSelEnd = std::min(state.lngSelEnd, L);
}

// Files of two or more channels take the frame rules of edit_frames.h.
inline bool ByFrames(const EditorState& state) { return state.wave.GetNoOfChannels() >= 2; }

}  // namespace sonvira::edit_detail
