// SPDX-License-Identifier: GPL-3.0-or-later
// Amplify, Fade, Reverse, Compress and Expand (the last three by frames: edit_frames.cpp).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "editor/channels.h"
#include "editor/command_runner.h"
#include "editor/edit_frames.h"
#include "editor/edit_support.h"
#include "editor/edits.h"
#include "editor/expand_undo.h"
#include "editor/marker_edits.h"
#include "editor/value_rules.h"
#include "wave/numeric.h"
#include "wave/parallel.h"

namespace sonvira {

using edit_detail::Block;
using edit_detail::RoundSmall;

namespace {

void AmplifyBody(Edit& edit, float sngFactor) {
    EditorState& state = edit.state;
    clsWaveFile& w = state.wave;
    // Amplify carries on past a failing step: a read or write outside the buffer skips just
    // that index, so only the selection's part inside the buffer is written.
    const auto [S, E] = state.FrameSelection();
    const int64_t first = std::max<int64_t>(S, 1);
    const int64_t last = std::min<int64_t>(E, w.HasSamples() ? w.DLen() : 0);
    if (first <= last) {
        const double f = sngFactor;
        const SampleFormat fmt = w.Format();
        edit.MapValues(first, last, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return OnChosenChannelOf<T>(state, first, [=](std::span<T> piece, int64_t) {
                if constexpr (std::is_same_v<T, int16_t>) {
                    for (int16_t& v : piece) {
                        const double r = RoundSmall(static_cast<double>(v) * f);  // the product is exact
                        // A product that does not fit is an overflow: that sample keeps its value.
                        v = (r >= -32768.0 && r <= 32767.0) ? static_cast<int16_t>(r) : v;
                    }
                } else {
                    for (T& v : piece) v = value_rules::Amplified(v, sngFactor, fmt);
                }
            });
        });
    }
}

void FadeBody(Edit& edit, int16_t intFadeIn) {
    EditorState& state = edit.state;
    if (intFadeIn != 0 && intFadeIn != 1) ThrowOutOfRange();
    edit_detail::RequireSelection(state);
    // Named, not bound: a lambda captures it (clang 14 cannot capture a structured binding).
    const EditorState::Range frames = state.FrameSelection();
    const int32_t S = frames.start, E = frames.end;
    const edit_detail::FadeCurve curve(E - S + 1, intFadeIn);
    const SampleFormat fmt = state.wave.Format();
    edit.MapValues(S, E, [&](auto tag) {
        using T = typename decltype(tag)::type;
        return OnChosenChannelOf<T>(state, S, [&curve, fmt](std::span<T> piece, int64_t at) {
            (void)fmt;  // a 16-bit document needs no format
            constexpr size_t kRun = 4096;
            float g[kRun];
            for (size_t k0 = 0; k0 < piece.size(); k0 += kRun) {
                const size_t count = std::min(kRun, piece.size() - k0);
                curve.Fill(at + static_cast<int64_t>(k0), g, static_cast<int64_t>(count));
                // 0 <= g <= 1, so the exact product always rounds into range.
                T* v = piece.data() + k0;
                if constexpr (std::is_same_v<T, int16_t>) {
                    for (size_t k = 0; k < count; ++k)
                        v[k] = static_cast<int16_t>(RoundSmall(static_cast<double>(v[k]) * g[k]));
                } else {
                    for (size_t k = 0; k < count; ++k) v[k] = value_rules::Faded(v[k], g[k], fmt);
                }
            }
        });
    });
}

void ReverseBody(Edit& edit) {
    edit_detail::RequireSelection(edit.state);
    frame_edits::Reverse(edit);
}

void CompressBody(Edit& edit, float sngFactor) {
    if (!(sngFactor > 0.0f && sngFactor <= 1.0f)) ThrowOutOfRange();
    edit_detail::RequireSelection(edit.state);
    frame_edits::Compress(edit, sngFactor);
}

void ExpandBody(Edit& edit, float sngFactor) {
    if (!(sngFactor >= 1.0f && std::isfinite(sngFactor))) ThrowOutOfRange();
    edit_detail::RequireSelection(edit.state);
    frame_edits::Expand(edit, sngFactor);
}

}  // namespace

void Amplify(EditorState& state, float sngFactor) {
    // Outside the buffer nothing is written, and an error of the redraw ends the command quietly
    // too.
    RunCommand(
        state,
        [sngFactor](Edit& edit) {
            AmplifyBody(edit, sngFactor);
            edit.Replayable(ReplayableCommand::Amplify, sngFactor);
        },
        RedrawErrors::EndQuietly);
}

void Fade(EditorState& state, int16_t intFadeIn) {
    RunCommand(state, [intFadeIn](Edit& edit) {
        FadeBody(edit, intFadeIn);
        edit.Replayable(ReplayableCommand::Fade, intFadeIn);
    });
}

void Reverse(EditorState& state) {
    RunCommand(state, [](Edit& edit) {
        ReverseBody(edit);
        edit.Replayable(ReplayableCommand::Reverse);
    });
}

void Compress(EditorState& state, float sngFactor) {
    RunCommand(state, [sngFactor](Edit& edit) { CompressBody(edit, sngFactor); });
}

void Expand(EditorState& state, float sngFactor) {
    RunCommand(state, [sngFactor](Edit& edit) { ExpandBody(edit, sngFactor); });
}

}  // namespace sonvira
