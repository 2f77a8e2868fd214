// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/marker_edits.h"

#include <algorithm>
#include <functional>

#include "editor/command_runner.h"

namespace sonvira {

namespace {

// Doubles as the check for an open file. The floor of 1 on the channel count keeps the division
// from dividing by zero.
int64_t Frames(const EditorState& state) {
    if (!state.wave.HasSamples()) ThrowOutOfRange();
    return state.wave.DLen() / std::max<int16_t>(state.wave.GetNoOfChannels(), 1);
}

// A marker command: a step without samples that carries the markers.
void RunMarkerCommand(EditorState& state, const std::function<void(MarkerSet&)>& change) {
    // Called only for its throw: without samples no command is started.
    Frames(state);
    RunCommand(state, [&change](Edit& edit) {
        edit.Record(Touch::Keep(1, 0));
        change(edit.state.wave.MutableMarkers());
    });
}

// The reference points into the vector and is void once the list changes. Rename and delete use
// the call only as a range check.
Marker& At(EditorState& state, size_t index) {
    auto& points = state.wave.MutableMarkers().points;
    if (index >= points.size()) ThrowOutOfRange();
    return points[index];
}

}  // namespace

void AddMarker(EditorState& state, int64_t frame, const std::string& name) {
    const int64_t frames = Frames(state);
    if (frame < 0 || frame > frames)
        throw Error(kErrOutOfRange, Message("the frame must be 0..%1, got %2", frames, frame));
    RunMarkerCommand(state, [&](MarkerSet& set) {
        Marker m;
        m.frame = frame;
        m.name = name;
        const auto at = std::upper_bound(set.points.begin(), set.points.end(), frame,
                                         [](int64_t f, const Marker& x) { return f < x.frame; });
        set.points.insert(at, std::move(m));
    });
}

void RenameMarker(EditorState& state, size_t index, const std::string& name) {
    At(state, index);
    RunMarkerCommand(state, [&](MarkerSet& set) { set.points[index].name = name; });
}

void DeleteMarker(EditorState& state, size_t index) {
    At(state, index);
    RunMarkerCommand(state, [&](MarkerSet& set) { set.points.erase(set.points.begin() + static_cast<std::ptrdiff_t>(index)); });
}

void DeleteMarkersAt(EditorState& state, int64_t frame) {
    Frames(state);
    const auto& points = state.wave.Markers().points;
    if (std::none_of(points.begin(), points.end(), [frame](const Marker& m) { return m.frame == frame; }))
        throw Error(kErrOutOfRange, Message("No marker at frame %1", frame));
    RunMarkerCommand(state, [frame](MarkerSet& set) {
        std::erase_if(set.points, [frame](const Marker& m) { return m.frame == frame; });
    });
}

void AddMarkerAtSelection(EditorState& state) {
    // The name is the list's size plus one, not the place the marker takes: with three markers it
    // is "4", even if it lands first.
    AddMarker(state, FrameOfIndex(state, state.lngSelStart), std::to_string(state.wave.Markers().points.size() + 1));
}

namespace {

bool StartAt(EditorState& state, std::optional<int64_t> frame) {
    if (!frame || !state.wave.HasSamples()) return false;
    const int32_t C = std::max<int16_t>(state.wave.GetNoOfChannels(), 1);
    // A marker at the end selects the last frame.
    const int32_t start = std::min(IndexOfFrame(state, *frame), state.wave.DLen() - C + 1);
    state.lngSelStart = std::max(start, 1);
    // The end stays unless it would fall before the last value of the start's frame.
    state.lngSelEnd = std::max(state.lngSelEnd, state.lngSelStart + C - 1);
    state.Redraw();
    return true;
}

}  // namespace

bool GoToNextMarker(EditorState& state) {
    // The search is strictly after the current frame, so several markers on one frame count as one
    // stop.
    return StartAt(state, NextMarker(state, FrameOfIndex(state, state.lngSelStart)));
}

bool GoToPreviousMarker(EditorState& state) {
    return StartAt(state, PreviousMarker(state, FrameOfIndex(state, state.lngSelStart)));
}

std::optional<int64_t> NextMarker(const EditorState& state, int64_t frame) {
    for (const Marker& m : state.wave.Markers().points)
        if (m.frame > frame) return m.frame;
    return std::nullopt;
}

std::optional<int64_t> PreviousMarker(const EditorState& state, int64_t frame) {
    const auto& points = state.wave.Markers().points;
    for (auto m = points.rbegin(); m != points.rend(); ++m)
        if (m->frame < frame) return m->frame;
    return std::nullopt;
}

int64_t FrameOfIndex(const EditorState& state, int32_t index) {
    // In stereo, indices 5 and 6 both give frame 2.
    return (int64_t{index} - 1) / std::max<int16_t>(state.wave.GetNoOfChannels(), 1);
}

int32_t IndexOfFrame(const EditorState& state, int64_t frame) {
    return static_cast<int32_t>(frame * std::max<int16_t>(state.wave.GetNoOfChannels(), 1) + 1);
}

namespace marker_moves {

namespace {

using PositionMap = std::function<std::optional<int64_t>(int64_t)>;

// A region's end (the position after its last frame) goes where the map takes it, or where the
// sound after a removed end now starts (`gone`); its length follows. An end that comes to lie
// before its start (Reverse) leaves the length as it was.
void MoveRegions(Marker& m, int64_t oldFrame, const PositionMap& map, const std::function<int64_t(int64_t)>& gone) {
    for (Region& r : m.regions) {
        const int64_t end = oldFrame + r.length + 1;
        const auto to = map(end);
        const int64_t mapped = to ? *to : gone ? gone(end) : m.frame + 1 + r.length;
        if (mapped >= m.frame + 1) r.length = mapped - (m.frame + 1);
    }
}

// Every position p (from 1) goes to map(p), or away when that is empty. A loop goes with its
// ends, and away with either of them; a region's end moves as its sound does.
void MapAll(MarkerSet& set, const PositionMap& map, const std::function<int64_t(int64_t)>& gone = {}) {
    std::vector<Marker> kept;
    for (Marker& m : set.points)
        if (const auto p = map(m.frame + 1)) {
            const int64_t oldFrame = m.frame;
            m.frame = *p - 1;
            MoveRegions(m, oldFrame, map, gone);
            kept.push_back(std::move(m));
        }
    set.points = std::move(kept);
    set.Sort();
    std::vector<Loop> loops;
    for (Loop l : set.loops) {
        const auto a = map(l.start + 1), b = map(l.end + 1);
        if (!a || !b) continue;
        l.start = std::min(*a, *b) - 1;
        l.end = std::max(*a, *b) - 1;
        loops.push_back(l);
    }
    set.loops = std::move(loops);
}

// The first place T of lo..hi whose source src(T) is at or after p (sources rise with T); hi
// when none is.
int64_t FirstPlaceFrom(int64_t lo, int64_t hi, int64_t p, const std::function<int64_t(int64_t)>& src) {
    // Everything below lo has a source before p. With sources 1, 3, 5, 7 at places 1..4 and p = 4,
    // lo goes to 3, then hi to 3, and 3 is returned. The source of the upper limit itself is never
    // asked for.
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (src(mid) >= p) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

}  // namespace

void Remove(MarkerSet& set, int64_t first, int64_t count) {
    MapAll(
        set,
        [=](int64_t p) -> std::optional<int64_t> {
            if (p < first) return p;
            if (p < first + count) return std::nullopt;
            return p - count;
        },
        [=](int64_t) { return first; });
}

void Shift(MarkerSet& set, int64_t from, int64_t by) {
    MapAll(set, [=](int64_t p) -> std::optional<int64_t> { return p >= from ? p + by : p; });
}

void Mirror(MarkerSet& set, int64_t first, int64_t last) {
    MapAll(set, [=](int64_t p) -> std::optional<int64_t> { return p >= first && p <= last ? first + last - p : p; });
}

void Keep(MarkerSet& set, int64_t first, int64_t last) {
    MapAll(
        set,
        [=](int64_t p) -> std::optional<int64_t> {
            if (p < first || p > last) return std::nullopt;
            return p - first + 1;
        },
        [=](int64_t) { return last - first + 2; });
}

void Compress(MarkerSet& set, int64_t S, int64_t E, const edit_detail::CompressPlan& plan, float f) {
    const double fd = f;
    // Place S + i takes the sound at rounded(i / f + S), as the command's loop reads it.
    const auto src = [&](int64_t place) {
        return static_cast<int64_t>(edit_detail::RoundSmall(static_cast<double>(place - S) / fd + static_cast<double>(S)));
    };
    MapAll(set, [&](int64_t p) -> std::optional<int64_t> {
        if (p < S) return p;
        if (p >= E) return p - plan.s;  // E itself moves with the rest
        // The places before E's new one hold the selection's sound; plan.count may round to
        // fewer of them, and a marker would then land on an earlier sound than its own.
        return FirstPlaceFrom(S, E - plan.s, p, src);
    });
}

void Expand(MarkerSet& set, int64_t S, int64_t E, const edit_detail::ExpandPlan& plan) {
    const auto src = [&plan](int64_t T) { return plan.Source(T); };
    MapAll(set, [&](int64_t p) -> std::optional<int64_t> {
        if (p < S) return p;
        // Unlike in Compress, E itself still counts as inside and is searched for.
        if (p > E) return p + plan.shift;
        return FirstPlaceFrom(S, plan.hi, p, src);
    });
}

}  // namespace marker_moves

}  // namespace sonvira
