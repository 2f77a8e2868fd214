// SPDX-License-Identifier: GPL-3.0-or-later
// Marker moves against a model of their own over every small case: mono and stereo, 3 to 25
// frames, every selection, a marker on every frame and at the end. The model follows each frame's
// sound through the samples the command left (every frame holds values of its own), so it knows
// nothing of the marker code; then the marker commands at their edges.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/command_runner.h"
#include "editor/edits.h"
#include "editor/marker_edits.h"
#include "editor/test_edits_fixture.h"
#include "editor/tools.h"

namespace sonvira {
namespace {

using test::Doc;

constexpr int kBase = 1000;  // frame k holds kBase + k * C + c in channel c; pasted values lie below

// How a command moves the sound, as the model sees it.
enum class Kind {
    Values,    // changes values in place: markers stay
    Follow,    // moves, inserts or removes sound: a marker goes with its sound, or away with it
    Insert,    // an Insert-paste: the sound from the selection's last frame on moves up, and the
               // clipboard is written over what stays before it, markers and all
    Trim,      // keeps the selection: markers inside it, from 0
    Compress,  // a marker inside goes to the first place that takes its sound or a later one
               // (else the last place); the last frame of the selection moves with the rest
    Expand,    // a marker inside, the last frame too, goes to the first place that takes its
               // sound or a later one; the rest moves by the change of length
};

struct Command {
    std::string what;
    Kind kind;
    std::function<void(EditorState&)> run;
};

std::vector<Command> Commands() {
    const auto paste = [](uint8_t mode) {
        return [mode](EditorState& s) {
            const int C = s.wave.GetNoOfChannels();
            s.intClip = {0};
            for (int i = 0; i < 3 * C; ++i) s.intClip.push_back(static_cast<int16_t>(100 + i));
            s.lngClipRate = 44100 * C;
            s.intClipChannels = static_cast<int16_t>(C);
            SetPasteMode(s, mode);
            Paste(s);
        };
    };
    std::vector<Command> c = {
        {"delete", Kind::Follow, [](EditorState& s) { Delete(s); }},
        {"cut", Kind::Follow, [](EditorState& s) { Cut(s); }},
        {"insert paste", Kind::Insert, paste(kPasteInsert)},
        {"mix paste", Kind::Values, paste(kPasteMix)},
        {"overwrite paste", Kind::Values, paste(kPasteOverwrite)},
        {"reverse", Kind::Follow, [](EditorState& s) { Reverse(s); }},
        {"insert silence", Kind::Follow, [](EditorState& s) { InsertSilence(s, 2); }},
        {"trim", Kind::Trim, [](EditorState& s) { TrimToSelection(s); }},
        {"amplify", Kind::Values, [](EditorState& s) { Amplify(s, 2.0f); }},
        {"fade in", Kind::Values, [](EditorState& s) { Fade(s, 1); }},
        {"normalize", Kind::Values, [](EditorState& s) { Normalize(s, -1.0); }},
        {"silence", Kind::Values, [](EditorState& s) { SilenceSelection(s); }},
    };
    for (const float f : {0.25f, 0.5f, 0.75f})
        c.push_back({"compress " + std::to_string(f), Kind::Compress, [f](EditorState& s) { Compress(s, f); }});
    for (const float f : {4.0f / 3.0f, 2.0f, 4.0f})
        c.push_back({"expand " + std::to_string(f), Kind::Expand, [f](EditorState& s) { Expand(s, f); }});
    return c;
}

// The frame whose sound each frame of `out` holds, if any.
std::vector<std::optional<int64_t>> Sources(const SampleBuffer& out, int C, int64_t frames) {
    std::vector<std::optional<int64_t>> src(out.size() / static_cast<size_t>(C));
    for (size_t q = 0; q < src.size(); ++q) {
        const int v = out[q * static_cast<size_t>(C)] - kBase;
        if (v < 0 || v % C != 0 || v / C >= frames) continue;
        bool whole = true;
        for (int c = 1; c < C; ++c) whole = whole && out[q * static_cast<size_t>(C) + static_cast<size_t>(c)] == kBase + v + c;
        if (whole) src[q] = v / C;
    }
    return src;
}

// Where the model puts a marker at frame p (0..L, L the end) of a file of L frames, selected
// on frames S..E (from 0), after the command left `src` (L2 frames).
std::optional<int64_t> Model(Kind kind, int64_t p, int64_t L, int64_t S, int64_t E,
                             const std::vector<std::optional<int64_t>>& src) {
    const auto L2 = static_cast<int64_t>(src.size());
    const int64_t grown = L2 - L;
    // The first frame of first..last whose sound is that of p or a later one.
    auto firstFrom = [&](int64_t first, int64_t last) -> std::optional<int64_t> {
        for (int64_t q = first; q <= last; ++q)
            if (src[static_cast<size_t>(q)] && *src[static_cast<size_t>(q)] >= p) return q;
        return std::nullopt;
    };
    switch (kind) {
        case Kind::Values: return p;
        case Kind::Insert:
            if (p < E) return p;
            [[fallthrough]];
        case Kind::Follow:
            // Deleting everything leaves one silent frame, which is no sound of the file's.
            if (p == L) return L2 == 1 && !src[0] ? 0 : L2;
            // The last frame with its sound: an Insert-paste's first written value may copy it.
            for (int64_t q = L2 - 1; q >= 0; --q)
                if (src[static_cast<size_t>(q)] == p) return q;
            return std::nullopt;
        case Kind::Trim:
            if (p < S || p > E) return std::nullopt;
            return p - S;
        case Kind::Compress:
            if (p < S) return p;
            if (p >= E) return p + grown;
            return firstFrom(S, E + grown).value_or(E + grown);
        case Kind::Expand:
            if (p < S) return p;
            if (p > E) return p + grown;
            return firstFrom(S, E + grown);
    }
    return std::nullopt;
}

TEST(MarkerModel, EveryCommandMovesMarkersAsTheirSoundOverEverySmallCase) {
    const std::vector<Command> commands = Commands();
    int cases = 0;
    std::map<std::string, int> wrong;
    std::map<std::string, std::string> first;
    for (const int C : {1, 2}) {
        for (int64_t L = 3; L <= 25; ++L) {
            std::vector<int16_t> ramp(static_cast<size_t>(L * C));
            for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(kBase + static_cast<int>(i));
            Doc doc(ramp, static_cast<uint16_t>(C));
            MarkerSet every;
            for (int64_t p = 0; p <= L; ++p) every.points.push_back({p, std::to_string(p), ""});
            doc.state.wave.MutableMarkers() = every;
            for (int64_t S = 0; S < L; ++S) {
                for (int64_t E = S; E < L; ++E) {
                    for (const Command& c : commands) {
                        ++cases;
                        doc.Select(static_cast<int32_t>(S * C + 1), static_cast<int32_t>((E + 1) * C));
                        c.run(doc.state);
                        const auto src = Sources(doc.Buffer(), C, L);
                        std::vector<std::pair<int64_t, std::string>> want, got;
                        for (int64_t p = 0; p <= L; ++p)
                            if (const auto q = Model(c.kind, p, L, S, E, src)) want.emplace_back(*q, std::to_string(p));
                        std::stable_sort(want.begin(), want.end(),
                                         [](const auto& a, const auto& b) { return a.first < b.first; });
                        for (const Marker& m : doc.state.wave.Markers().points) got.emplace_back(m.frame, m.name);
                        if (got != want) {
                            std::ostringstream o;
                            o << C << " channels, " << L << " frames, frames " << S << ".." << E << " selected: got";
                            for (const auto& [f, n] : got) o << " " << n << "@" << f;
                            o << ", want";
                            for (const auto& [f, n] : want) o << " " << n << "@" << f;
                            if (wrong[c.what]++ == 0) first[c.what] = o.str();
                        }
                        ASSERT_TRUE(Undo(doc.state));
                        ASSERT_EQ(doc.state.wave.Markers(), every) << c.what << ": Undo";
                        ASSERT_EQ(doc.Buffer(), ramp) << c.what << ": Undo";
                    }
                }
            }
        }
    }
    EXPECT_GT(cases, 100000);
    for (const auto& [what, n] : wrong) ADD_FAILURE() << what << ": " << n << " cases differ, first " << first[what];
}

TEST(MarkerModel, AddMarkerTakesTheFrameOfTheSelectionsFirstSample) {
    const struct {
        int C;
        int32_t index;
        int64_t frame;
    } cases[] = {{1, 1, 0}, {1, 2, 1}, {1, 7, 6}, {1, 20, 19}, {2, 1, 0}, {2, 3, 1}, {2, 7, 3}, {2, 39, 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.C) + " channels, sample " + std::to_string(c.index));
        Doc doc(test::Ramp(20 * c.C), static_cast<uint16_t>(c.C));
        doc.Select(c.index, c.index + c.C - 1);
        AddMarkerAtSelection(doc.state);
        ASSERT_EQ(doc.state.wave.Markers().points.size(), 1u);
        EXPECT_EQ(doc.state.wave.Markers().points[0].frame, c.frame);
        EXPECT_EQ(FrameOfIndex(doc.state, c.index), c.frame);
        EXPECT_EQ(IndexOfFrame(doc.state, c.frame), (c.index - 1) / c.C * c.C + 1);
    }
}

TEST(MarkerModel, NextMarkerOntoTheEndMarkerSelectsTheLastFrame) {
    for (const int C : {1, 2}) {
        SCOPED_TRACE(std::to_string(C) + " channels");
        Doc doc(test::Ramp(20 * C), static_cast<uint16_t>(C));
        doc.state.wave.MutableMarkers().points = {{3, "three", ""}, {20, "end", ""}};
        doc.Select(3 * C + 1, 3 * C + C);
        ASSERT_TRUE(GoToNextMarker(doc.state));
        EXPECT_EQ(doc.state.lngSelStart, 19 * C + 1);
        EXPECT_EQ(doc.state.lngSelEnd, 20 * C);
        ASSERT_TRUE(GoToPreviousMarker(doc.state));
        EXPECT_EQ(doc.state.lngSelStart, 3 * C + 1);
    }
}

TEST(MarkerModel, ALoopUnderReverseKeepsItsStartBeforeItsEnd) {
    for (const int C : {1, 2}) {
        SCOPED_TRACE(std::to_string(C) + " channels");
        Doc doc(test::Ramp(20 * C), static_cast<uint16_t>(C));
        // Inside the selection, across its start, and outside it.
        doc.state.wave.MutableMarkers().loops = {{5, 6}, {2, 6}, {12, 15}};
        doc.Select(5 * C + 1, 10 * C);  // frames 5..9
        Reverse(doc.state);
        std::vector<std::pair<int64_t, int64_t>> got;
        for (const Loop& l : doc.state.wave.Markers().loops) got.emplace_back(l.start, l.end);
        EXPECT_EQ(got, (std::vector<std::pair<int64_t, int64_t>>{{8, 9}, {2, 8}, {12, 15}}));
        doc.state.wave.MutableMarkers().loops = {{5, 7}};
        Reverse(doc.state);
        ASSERT_EQ(doc.state.wave.Markers().loops.size(), 1u);
        EXPECT_EQ(doc.state.wave.Markers().loops[0].start, 7);
        EXPECT_EQ(doc.state.wave.Markers().loops[0].end, 9);
    }
}

}  // namespace
}  // namespace sonvira
