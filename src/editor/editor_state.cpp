// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/editor_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "wave/numeric.h"

namespace sonvira {

EditorState::EditorState() : messages(&nullSink_) { Initialise(); }

void EditorState::Initialise() {
    wave = clsWaveFile();
    bytPasteMode = kPasteMix;
    intClip.assign(2, 0);
    clipFormat = SampleFormat::Int(16);
    lngClipRate = 0;
    intClipChannels = 0;
    lngSelStart = 1;
    lngSelEnd = 1;
    blnChanged = false;
    intEditChannel = 0;
    history.Clear();
}

namespace {

// rounded(r X) as a position. A drag far past an edge of a long file's view can name a place
// beyond 32 bits: it stands at the end of the range, where the callers put any place past the
// file. Only a view narrower than one twip, or a pointer at no finite place, is an error that
// says so.
int32_t PositionAt(float r, float X, float W) {
    // Both factors are single precision, so the double product is exact.
    const double p = std::nearbyint(static_cast<double>(r) * static_cast<double>(X));
    if (p >= -2147483648.0 && p <= 2147483647.0) return static_cast<int32_t>(p);
    if (std::isfinite(p) && W >= 1.0f) return p < 0 ? INT32_MIN : INT32_MAX;
    const auto shown = [](float v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return std::string(text);
    };
    throw Error(kErrOverflow, Message("The pointer is too far outside the view: %1 twips in a view %2 twips wide lies "
                                      "past the positions the editor can count",
                                      shown(X), shown(W)));
}

}  // namespace

int32_t EditorState::PositionToIndex(float X, float W) const {
    const float r = static_cast<float>(static_cast<double>(wave.DLen()) / static_cast<double>(W));
    return PositionAt(r, X, W);
}

int32_t EditorState::PositionToIndex(float X, float W, VisibleRange shown) const {
    if (IsWhole(shown, wave.DLen())) return PositionToIndex(X, W);
    const float r = static_cast<float>(static_cast<double>(shown.count) / static_cast<double>(W));
    const double at = static_cast<double>(shown.first) - 1.0 + PositionAt(r, X, W);
    return static_cast<int32_t>(std::clamp(at, -2147483647.0, 2147483647.0));
}

bool EditorState::PointerPressed(MouseButton button, float X, float W, VisibleRange shown) {
    if (!wave.HasSamples()) return false;
    const int32_t L = wave.DLen();
    if (button != MouseButton::Left) return false;
    const int32_t p = PositionToIndex(X, W, shown);
    // A press past L (the single-precision ratio can overshoot on long files) starts at L, as
    // the release ends there, so the selection stays inside 1..DLen.
    lngSelStart = p <= 0 ? 1 : (p >= L ? L : p);
    lngSelEnd = p <= 0 ? 1 : (p >= L ? L : p);
    SnapSelectionToFrames();
    return false;
}

bool EditorState::PointerReleased(MouseButton button, float X, float W, VisibleRange shown) {
    if (!wave.HasSamples()) return false;
    const int32_t L = wave.DLen();
    // Another button leaves the end where it stands, but ordering and snapping still run.
    if (button == MouseButton::Left) {
        const int32_t p = PositionToIndex(X, W, shown);
        lngSelEnd = p <= 0 ? 1 : (p >= L ? L : p);
    }
    if (lngSelStart > lngSelEnd) std::swap(lngSelStart, lngSelEnd);
    SnapSelectionToFrames();
    return SelectionCounts();
}

void EditorState::SnapSelectionToFrames() {
    const Range r = FrameSelection();
    lngSelStart = r.start;
    lngSelEnd = r.end;
}

namespace {

EditorState::Range WholeFrames(const clsWaveFile& wave, int32_t s, int32_t e) {
    if (!wave.HasSamples()) return {s, e};
    const int64_t C = wave.GetNoOfChannels();
    const int64_t L = wave.DLen();
    // Testing C < 2 first also keeps a channel count of zero out of the modulo below.
    if (C < 2 || s < 1 || e < s || e > L) return {s, e};
    // With C = 2, 4..5 becomes 3..6, or 3..5 when L is 5 and the last frame is partial.
    return {static_cast<int32_t>(s - (s - 1) % C), static_cast<int32_t>(std::min(e + (C - 1 - (e - 1) % C), L))};
}

}  // namespace

EditorState::Range EditorState::FrameSelection() const { return WholeFrames(wave, lngSelStart, lngSelEnd); }

EditorState::Range EditorState::DraggedTo(float X, float W, VisibleRange shown) const {
    if (!wave.HasSamples()) return {lngSelStart, lngSelEnd};
    const int32_t L = wave.DLen();
    const int32_t p = PositionToIndex(X, W, shown);
    const int32_t end = p <= 0 ? 1 : (p >= L ? L : p);
    return WholeFrames(wave, std::min(lngSelStart, end), std::max(lngSelStart, end));
}

}  // namespace sonvira
