// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/channels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/edit_support.h"
#include "wave/error.h"
#include "wave/parallel.h"

namespace sonvira {

namespace {

int Channels(const EditorState& state) { return std::max<int>(state.wave.GetNoOfChannels(), 1); }

void RequireChannels(const EditorState& state) {
    if (!state.wave.HasSamples() || Channels(state) < 2)
        throw Error(kErrOutOfRange, Message("The file has only one channel"));
}

// Runs frame(p) over every frame of the file, p its first value (of the held type), in place
// and on all cores, after the whole file went into the undo step.
template <class Frame>
void ForEveryFrame(Edit& edit, Frame frame) {
    EditorState& state = edit.state;
    RequireChannels(state);
    const int32_t L = state.wave.DLen();
    const int C = Channels(state);
    const int64_t frames = L / C;
    edit.Record(Touch::Keep(1, frames * C));
    VisitType(state.wave.Format().type, [&](auto tag) {
        using T = typename decltype(tag)::type;
        T* const p = edit_detail::ValueBlock<T>(state.wave, 1, L).data();
        ForEachRound(
            frames, [&edit](int64_t done, int64_t total) { edit.progress.Advance(done, total); },
            [&](int64_t b, int64_t e) {
                for (int64_t f = b; f < e; ++f) frame(p + f * C);
            });
    });
}

}  // namespace

void SetEditChannel(EditorState& state, int channel) {
    if (channel < 0 || channel > (state.wave.HasSamples() ? Channels(state) : 0))
        throw Error(kErrOutOfRange, Message("The file has no channel %1", channel));
    state.intEditChannel = static_cast<int16_t>(channel);
}

std::optional<int> ChosenChannel(const EditorState& state) {
    const int C = Channels(state);
    if (C < 2 || state.intEditChannel < 1 || state.intEditChannel > C) return std::nullopt;
    return state.intEditChannel - 1;
}

std::string EditChannelText(const EditorState& state) {
    const auto c = ChosenChannel(state);
    return c ? std::to_string(*c + 1) : "all";
}

SampleOp OnChosenChannel(const EditorState& state, int64_t first, SampleOp op) {
    return OnChosenChannelOf<int16_t>(state, first, std::move(op));
}

void ForChosenValues(const EditorState& state, int64_t first, int64_t last, const std::function<void(int16_t)>& visit) {
    ForChosenValuesOf<int16_t>(state, first, last, visit);
}

namespace {

template <class T>
T IntegerMean(std::span<const T> frame) {
    int64_t sum = 0;
    for (T v : frame) sum += v;
    const auto n = static_cast<int64_t>(frame.size());
    // Floor division, then the remainder against half the divisor; a tie goes to the even one.
    int64_t q = sum / n, r = sum % n;
    if (r < 0) q -= 1, r += n;
    if (2 * r > n || (2 * r == n && q % 2 != 0)) ++q;
    return static_cast<T>(q);
}

}  // namespace

int16_t FrameMean(std::span<const int16_t> frame) { return IntegerMean(frame); }
int32_t FrameMean(std::span<const int32_t> frame) { return IntegerMean(frame); }

float FrameMean(std::span<const float> frame) {
    double sum = 0;
    for (float v : frame) sum += v;
    return static_cast<float>(sum / static_cast<double>(frame.size()));
}

void SwapLeftRight(EditorState& state) {
    RunCommand(state, [](Edit& edit) {
        ForEveryFrame(edit, [](auto* p) { std::swap(p[0], p[1]); });
        edit.Replayable(ReplayableCommand::SwapLeftRight);
    });
}

void LeftToBoth(EditorState& state) {
    RunCommand(state, [](Edit& edit) {
        ForEveryFrame(edit, [](auto* p) { p[1] = p[0]; });
        edit.Replayable(ReplayableCommand::LeftToBoth);
    });
}

void RightToBoth(EditorState& state) {
    RunCommand(state, [](Edit& edit) {
        ForEveryFrame(edit, [](auto* p) { p[0] = p[1]; });
        edit.Replayable(ReplayableCommand::RightToBoth);
    });
}

void MixToMono(EditorState& state) {
    RunCommand(state, [](Edit& edit) {
        EditorState& state = edit.state;
        RequireChannels(state);
        const int64_t C = Channels(state);
        const int64_t L = state.wave.DLen();
        const int32_t selStart = static_cast<int32_t>((state.lngSelStart - 1) / C + 1);
        const int32_t selEnd = static_cast<int32_t>((state.lngSelEnd - 1) / C + 1);
        VisitType(state.wave.Format().type, [&](auto type) {
            using T = typename decltype(type)::type;
            edit.Rebuild((L + C - 1) / C, [C, L](const int16_t* oldUnits, int16_t* toUnits, int64_t b, int64_t e) {
                const T* const old = reinterpret_cast<const T*>(oldUnits);
                T* const to = reinterpret_cast<T*>(toUnits);
                for (int64_t f = b; f < e; ++f)
                    to[f] = FrameMean(std::span<const T>(old + f * C, static_cast<size_t>(std::min(C, L - f * C))));
            });
        });
        state.wave.SetChannelCount(1);
        edit.Select(selStart, selEnd);
        edit.OnCancel([&state, chosen = state.intEditChannel] { state.intEditChannel = chosen; });
        state.intEditChannel = 0;
        edit.Replayable(ReplayableCommand::MixToMono);
    });
}

}  // namespace sonvira
