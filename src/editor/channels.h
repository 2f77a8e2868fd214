// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The channel the length-keeping commands work on, and the tools that move whole channels:
// Swap Left and Right, Left to Both, Right to Both and Mix to Mono.

#include <cstdint>
#include <span>
#include <string>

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
