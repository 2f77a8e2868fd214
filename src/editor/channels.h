// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The channel the length-keeping commands work on, and the tools that move whole channels:
// Swap Left and Right, Left to Both, Right to Both and Mix to Mono.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editor/command_runner.h"
#include "editor/editor_state.h"

namespace sonvira {

// Chooses the channel Amplify, Gain, Normalize, Fade, Silence, the analyser and Statistics work
// on: 0 for all, else 1..channels (1 = left). Out-of-range error, nothing changed, for another.
void SetEditChannel(EditorState& state, int channel);
// The chosen channel (0-based) when one of several is chosen.
std::optional<int> ChosenChannel(const EditorState& state);
// "all", or the channel's number: what `channel` takes and the CLI prints.
std::string EditChannelText(const EditorState& state);

// `op` over a run that starts at sample `first` (1-based, the first value of a frame), with
// only the chosen channel's values written back: each is what `op` gives it when it maps the
// whole run, so a fade on one channel is that channel's part of the fade on all. `op` itself
// when every channel is chosen.
SampleOp OnChosenChannel(const EditorState& state, int64_t first, SampleOp op);
// The same over values of any held type T.
template <class T>
using ValueOp = std::function<void(std::span<T> piece, int64_t offset)>;
template <class T>
ValueOp<T> OnChosenChannelOf(const EditorState& state, int64_t first, ValueOp<T> op) {
    const auto chosen = ChosenChannel(state);
    if (!chosen) return op;
    const int64_t C = std::max<int64_t>(state.wave.GetNoOfChannels(), 1);
    const int64_t base = (first - 1) % C;  // the channel of offset 0 of the run
    return [op = std::move(op), C, base, c = *chosen](std::span<T> piece, int64_t offset) {
        std::vector<T> all(piece.begin(), piece.end());
        op(std::span<T>(all), offset);
        const auto n = static_cast<int64_t>(piece.size());
        const int64_t skip = ((c - (base + offset)) % C + C) % C;
        for (int64_t i = skip; i < n; i += C) piece[static_cast<size_t>(i)] = all[static_cast<size_t>(i)];
    };
}
// The chosen channel's values (every value when all are chosen) among values [first, last]
// (1-based, first on a frame) of the held type T.
template <class T, class Visit>
void ForChosenValuesOf(const EditorState& state, int64_t first, int64_t last, Visit visit) {
    const auto chosen = ChosenChannel(state);
    const int64_t step = chosen ? std::max<int64_t>(state.wave.GetNoOfChannels(), 1) : 1;
    const T* p = reinterpret_cast<const T*>(state.wave.Units().data());
    for (int64_t i = first - 1 + (chosen ? *chosen : 0); i < last; i += step) visit(p[i]);
}
// The values of the chosen channel among samples [first, last] (1-based, first on a frame)
// call visit(value) in order; every value when all channels are chosen.
void ForChosenValues(const EditorState& state, int64_t first, int64_t last, const std::function<void(int16_t)>& visit);

// The whole file, one undo step each. Out-of-range error, nothing changed, in a mono file.
void SwapLeftRight(EditorState& state);
void LeftToBoth(EditorState& state);
void RightToBoth(EditorState& state);
// The document becomes mono, each frame the mean of its values (FrameMean); a last frame cut
// short takes the mean of the values it has. The selection and the markers keep their frames;
// the channel choice goes back to all. One undo step, which gives back every channel.
void MixToMono(EditorState& state);

// The mean of a frame's values, rounded, halves to even: how a frame of several channels
// becomes one value (Mix to Mono, and a stereo source pasted or added into a mono file). Of
// floats, the mean rounded once to float.
int16_t FrameMean(std::span<const int16_t> frame);
int32_t FrameMean(std::span<const int32_t> frame);
float FrameMean(std::span<const float> frame);

}  // namespace sonvira
