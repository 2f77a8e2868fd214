// SPDX-License-Identifier: GPL-3.0-or-later
// Expand's undo step keeps no copy of the samples: Undo gathers the old ones back from the
// stretched buffer and Redo stretches again. Every selection of every small buffer, in mono and
// by frames, must come back bit for bit, with its selection and markers, and a cancel at any of
// its reports must leave everything as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/command_runner.h"
#include "editor/edit_support.h"
#include "editor/edits.h"
#include "editor/test_edits_fixture.h"
#include "editor/test_history_snapshot.h"

namespace sonvira::test {
namespace {

const float kFactors[] = {edit_detail::kFourThirds, 2.0f, 4.0f};

// Distinct values, so that a sample gathered from the wrong place shows; past 65536 of them, no
// pattern that repeats at the stretch's distances.
Samples Distinct(int64_t n, int salt) {
    Samples v(static_cast<size_t>(n));
    uint32_t x = static_cast<uint32_t>(salt) + 1;
    for (int64_t i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<int16_t>(n <= 4096 ? 1 + i * 7 + salt * 1000 : (x = x * 1664525u + 1013904223u) >> 16);
    return v;
}

struct Loaded : Doc {
    explicit Loaded(int channels) : Doc(Distinct(8, 0), static_cast<uint16_t>(channels)) {}
    void Load(int64_t L, int salt, int32_t s, int32_t e) {
        state.history.Clear();
        const Samples v = Distinct(L, salt);
        state.wave.MutableSamples().assign(v.begin(), v.end());
        // Before, inside and after the selection (and past a short buffer's end).
        state.wave.MutableMarkers().points = {{1, "start", ""}, {(s + e) / 2, "in", ""}, {e + 1, "after", ""}};
        Select(s, e);
        state.blnChanged = false;
    }
};

// Stops the command at its n-th report.
class CancelAt final : public Progress {
public:
    explicit CancelAt(int n) : n_(n) {}

protected:
    bool Report(int64_t, int64_t) override { return ++calls_ < n_; }

private:
    int n_;
    int calls_ = 0;
};

// False when `run` ended before its n-th report.
template <class Run>
bool CancelledAt(int n, Run run) {
    CancelAt cancel(n);
    ProgressScope scope(cancel);
    try {
        run();
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), kErrCancel);
        return true;
    }
    return false;
}

bool ExpandCancelledAt(EditorState& state, float f, int n) {
    return CancelledAt(n, [&] { Expand(state, f); });
}

// Undo (or Redo) of the one Expand step, stopped at every report in turn until it runs to its
// end: each stop leaves everything as it was, the step on the same side. The reports seen.
::testing::AssertionResult CancelEveryReport(EditorState& state, bool undo, const Snapshot& want, int* seen = nullptr) {
    const bool changed = state.blnChanged;
    const size_t stored = state.history.StoredBytes();
    int at = 1;
    for (; CancelledAt(at, [&] { ASSERT_TRUE(undo ? Undo(state) : Redo(state)); }); ++at) {
        if (::testing::AssertionResult same = Same(Snap(state), want); !same)
            return same << " (" << (undo ? "undo" : "redo") << " cancelled at report " << at << ")";
        if (state.blnChanged != changed || state.history.UndoCount() != (undo ? 1u : 0u) ||
            state.history.RedoCount() != (undo ? 0u : 1u) || state.history.StoredBytes() != stored)
            return ::testing::AssertionFailure() << "history or blnChanged moved at report " << at;
    }
    if (seen) *seen = at - 1;
    return ::testing::AssertionSuccess();
}

TEST(ExpandUndo, EverySelectionOfSmallBuffersComesBackBitForBitAndRedoesTheSame) {
    for (const int C : {1, 2, 3}) {
        Loaded doc(C);
        // Whole frames and, by frames, a part frame at the end.
        for (int64_t L = 1; L <= (C == 1 ? 40 : 14 * C + C - 1); ++L) {
            for (int32_t s = 1; s <= L; ++s) {
                for (int32_t e = s; e <= L; ++e) {
                    for (const float f : kFactors) {
                        SCOPED_TRACE(::testing::Message() << C << " channels, " << L << " values, selection " << s
                                                          << ".." << e << ", factor " << f);
                        doc.Load(L, static_cast<int>(L % 5), s, e);
                        const Snapshot before = Snap(doc.state);
                        Expand(doc.state, f);
                        const Snapshot after = Snap(doc.state);
                        // What the step keeps: the top step's few places, never the selection.
                        ASSERT_LE(doc.state.history.StoredBytes(), static_cast<size_t>(8 * C) * sizeof(int16_t));
                        ASSERT_TRUE(Undo(doc.state));
                        ASSERT_TRUE(Same(Snap(doc.state), before));
                        EXPECT_FALSE(doc.state.blnChanged);
                        ASSERT_TRUE(Redo(doc.state));
                        ASSERT_TRUE(Same(Snap(doc.state), after));
                        // The step holds the same kept values on either side.
                        ASSERT_TRUE(Undo(doc.state));
                        ASSERT_TRUE(Same(Snap(doc.state), before));
                        // A cancel at each report: before the rest moves, before the stretch,
                        // after it (fewer when there is no rest, or no whole frame).
                        for (const int at : {1, 2, 3}) {
                            if (!ExpandCancelledAt(doc.state, f, at)) {
                                ASSERT_TRUE(Undo(doc.state));
                            }
                            ASSERT_TRUE(Same(Snap(doc.state), before)) << "cancelled at report " << at;
                            ASSERT_EQ(doc.state.history.RedoCount(), 1u);
                        }
                        // Redo and Undo stopped at each of their reports, then run through.
                        ASSERT_TRUE(CancelEveryReport(doc.state, false, before));
                        ASSERT_TRUE(Same(Snap(doc.state), after));
                        ASSERT_TRUE(CancelEveryReport(doc.state, true, after));
                        ASSERT_TRUE(Same(Snap(doc.state), before));
                    }
                }
            }
        }
    }
}

// Long enough for the stretch to go in several waves, or for the rest after a short selection to
// move in several pieces: each is a point where a cancel is seen.
TEST(ExpandUndo, ACancelAtEveryPointOfALongExpandPutsBackEverything) {
    struct Case {
        const char* what;
        int64_t frames;
        int64_t first, last;  // frames
    };
    const Case cases[] = {{"a long stretch", 200001, 335, 197001}, {"a long rest", 2200001, 4, 1500}};
    for (const Case& c : cases) {
        for (const int C : {1, 3}) {
            for (const float f : kFactors) {
                SCOPED_TRACE(::testing::Message() << c.what << ", " << C << " channels, factor " << f);
                Loaded doc(C);
                doc.Load(c.frames * C, 1, static_cast<int32_t>((c.first - 1) * C + 1), static_cast<int32_t>(c.last * C));
                const Snapshot before = Snap(doc.state);
                Expand(doc.state, f);
                const Snapshot after = Snap(doc.state);
                ASSERT_TRUE(Undo(doc.state));
                int at = 1;
                for (; ExpandCancelledAt(doc.state, f, at); ++at)
                    ASSERT_TRUE(Same(Snap(doc.state), before)) << "cancelled at report " << at;
                EXPECT_GE(at, 4) << "reports";
                ASSERT_TRUE(Same(Snap(doc.state), after));
            }
        }
    }
}

// Undo gathers in waves and moves the rest back down in pieces, Redo stretches again: with small
// rounds each has many points to stop at, in the gather, in the move and between them.
TEST(ExpandUndo, UndoAndRedoOfALongExpandStopAtEveryReportWithEverythingAsBefore) {
    struct Case {
        const char* what;
        int64_t frames;
        int64_t first, last;  // frames
    };
    const Case cases[] = {{"a long stretch", 1300001, 335, 1297001}, {"a long rest", 1200001, 4, 1500}};
    for (const Case& c : cases) {
        for (const int C : {1, 2}) {
            for (const float f : {edit_detail::kFourThirds, 2.0f}) {
                SCOPED_TRACE(::testing::Message() << c.what << ", " << C << " channels, factor " << f);
                Loaded doc(C);
                doc.Load(c.frames * C, 3, static_cast<int32_t>((c.first - 1) * C + 1), static_cast<int32_t>(c.last * C));
                const Snapshot before = Snap(doc.state);
                Expand(doc.state, f);
                const Snapshot after = Snap(doc.state);
                WithReportRound(kParallelBlock, [&] {
                    int undos = 0, redos = 0;
                    ASSERT_TRUE(CancelEveryReport(doc.state, true, after, &undos));
                    ASSERT_TRUE(Same(Snap(doc.state), before));
                    EXPECT_FALSE(doc.state.blnChanged);
                    ASSERT_TRUE(CancelEveryReport(doc.state, false, before, &redos));
                    ASSERT_TRUE(Same(Snap(doc.state), after));
                    EXPECT_GE(undos, 4) << "reports of the undo";
                    EXPECT_GE(redos, 4) << "reports of the redo";
                });
                // The step is whole after all those stops: the walk gives the same buffers.
                ASSERT_TRUE(Undo(doc.state));
                ASSERT_TRUE(Same(Snap(doc.state), before));
                ASSERT_TRUE(Redo(doc.state));
                ASSERT_TRUE(Same(Snap(doc.state), after));
            }
        }
    }
}

// Past the size where e stays in single precision, e = 4/3 n is a double and the stretch's top
// step may land on the moved rest or past the end.
TEST(ExpandUndo, SelectionsBeyondSinglePrecisionComeBackBitForBit) {
    const int64_t n = edit_detail::SingleLimit(4, 3) + 1;
    for (const int64_t after : {int64_t{0}, int64_t{1}, int64_t{1000}, int64_t{1200000}}) {
        SCOPED_TRACE(::testing::Message() << after << " samples after the selection");
        Loaded doc(1);
        doc.Load(n + 2 + after, 2, 3, static_cast<int32_t>(n + 2));
        const Snapshot before = Snap(doc.state);
        Expand(doc.state, edit_detail::kFourThirds);
        const Snapshot expanded = Snap(doc.state);
        ASSERT_TRUE(Undo(doc.state));
        ASSERT_TRUE(Same(Snap(doc.state), before));
        ASSERT_TRUE(Redo(doc.state));
        ASSERT_TRUE(Same(Snap(doc.state), expanded));
        // Stopped part-way, the moved rest and the top step's targets go back as they stood.
        WithReportRound(kParallelBlock, [&] {
            ASSERT_TRUE(CancelEveryReport(doc.state, true, expanded));
            ASSERT_TRUE(Same(Snap(doc.state), before));
            ASSERT_TRUE(CancelEveryReport(doc.state, false, before));
            ASSERT_TRUE(Same(Snap(doc.state), expanded));
        });
    }
}

}  // namespace
}  // namespace sonvira::test
