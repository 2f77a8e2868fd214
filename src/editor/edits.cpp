// SPDX-License-Identifier: GPL-3.0-or-later
// Copy, Cut, Delete, the paste modes, Paste and Add File.

#include "editor/edits.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "editor/command_runner.h"
#include "editor/edit_frames.h"
#include "editor/edit_support.h"
#include "editor/marker_edits.h"
#include "wave/numeric.h"
#include "wave/parallel.h"

namespace sonvira {

using edit_detail::Block;
using edit_detail::HalfEven;
using edit_detail::QuotientEven;

void Copy(EditorState& state) {
    edit_detail::RequireSelection(state);
    const auto [S, E] = state.FrameSelection();
    const int32_t n = E - S + 1;
    const int64_t k = state.wave.UnitsPerValue();
    std::vector<int16_t> clip;
    try {
        clip.resize(static_cast<size_t>((n + 1) * k), 0);  // value 0 unused, so that the rest align
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
    edit_detail::RequireBlock(state.wave, S, E);
    std::memcpy(clip.data() + k, state.wave.Units().data() + (S - 1) * k, static_cast<size_t>(n * k) * sizeof(int16_t));
    const int32_t rate = state.wave.GetSampleRate();
    // Nothing of the old clipboard survives, and a failure above leaves it whole.
    state.intClip = std::move(clip);
    state.clipFormat = state.wave.Format();
    ++state.clipGeneration;
    state.lngClipRate = rate;
    state.intClipChannels = state.wave.GetNoOfChannels();
    if (state.onPasteAvailable) state.onPasteAvailable();
}

namespace {

void DeleteBody(Edit& edit) {
    EditorState& state = edit.state;
    edit_detail::RequireSelection(state);
    const auto [S, E] = state.FrameSelection();
    const int32_t n = E - S + 1;
    const int32_t L = state.wave.DLen();
    if (n >= L) {
        // The buffer never becomes empty: deleting everything leaves one silent frame.
        const int32_t C = std::max<int32_t>(state.wave.GetNoOfChannels(), 1);
        edit.Record(Touch::ResizeFrom(1));
        state.wave.changeSize(1);
        state.wave.VisitValues([](auto v) { v[0] = 0; });
        state.wave.changeSize(C);
        marker_moves::Remove(state.wave.MutableMarkers(), 1, L / C);
        edit.Select(1, C);
        return;
    }
    // Everything before the selection, then everything after it (the ascending per-sample move
    // from n places above, which in place is exactly memmove).
    edit.Rearrange(Touch::Splice(S, n, 0), {Piece::Copied(0, S - 1), Piece::Copied(S - 1 + n, L - (S - 1 + n))});
    const int32_t C = std::max<int32_t>(state.wave.GetNoOfChannels(), 1);
    marker_moves::Remove(state.wave.MutableMarkers(), (S - 1) / C + 1, n / C);
}

}  // namespace

void Cut(EditorState& state) {
    RunCommand(state, [](Edit& edit) {
        EditorState& s = edit.state;
        // A cancelled Cut leaves the clipboard as it was too.
        edit.OnCancel([&s, clip = s.intClip, format = s.clipFormat, rate = s.lngClipRate,
                       channels = s.intClipChannels]() mutable {
            s.intClip.swap(clip);
            s.clipFormat = format;
            ++s.clipGeneration;
            s.lngClipRate = rate;
            s.intClipChannels = channels;
        });
        Copy(s);
        DeleteBody(edit);
    });
}

void Delete(EditorState& state) { RunCommand(state, DeleteBody); }

void SetPasteMode(EditorState& state, uint8_t mode) {
    if (mode > kPasteOverwrite) ThrowOutOfRange();
    state.bytPasteMode = mode;
}

namespace {

void PasteBody(Edit& edit) {
    EditorState& state = edit.state;
    if (state.ClipUpper() < 2) return edit.Skip();
    edit_detail::RequireSelection(state);
    frame_edits::Paste(edit);
}

}  // namespace

void Paste(EditorState& state) { RunCommand(state, PasteBody); }

namespace {

void AddFileBody(Edit& edit, const std::string& path, bool& opened) {
    clsWaveFile added;
    if (!added.OpenFile(path, *edit.state.messages)) return edit.Skip();
    opened = true;
    frame_edits::AddFile(edit, added);
}

}  // namespace

bool AddFile(EditorState& state, const std::string& path) {
    bool opened = false;
    RunCommand(state, [&path, &opened](Edit& edit) { AddFileBody(edit, path, opened); });
    return opened;
}

}  // namespace sonvira
