// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What undo has to bring back: the samples, the length, the selection, the markers and the
// channel count, compared bit for bit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_state.h"

namespace sonvira::test {

struct Snapshot {
    SampleBuffer samples;
    int32_t selStart = 0, selEnd = 0;
    MarkerSet markers;
    int16_t channels = 0;
};

inline Snapshot Snap(const EditorState& s) {
    return {s.wave.Samples(), s.lngSelStart, s.lngSelEnd, s.wave.Markers(), s.wave.GetNoOfChannels()};
}

// Names the first difference rather than dumping two buffers.
inline ::testing::AssertionResult Same(const Snapshot& got, const Snapshot& want) {
    if (got.samples.size() != want.samples.size())
        return ::testing::AssertionFailure()
               << "length " << got.samples.size() << ", expected " << want.samples.size();
    for (size_t i = 0; i < got.samples.size(); ++i)
        if (got.samples[i] != want.samples[i])
            return ::testing::AssertionFailure() << "sample " << i + 1 << " is " << got.samples[i]
                                                 << ", expected " << want.samples[i];
    if (got.selStart != want.selStart || got.selEnd != want.selEnd)
        return ::testing::AssertionFailure() << "selection " << got.selStart << ".." << got.selEnd
                                             << ", expected " << want.selStart << ".." << want.selEnd;
    if (!(got.markers == want.markers)) return ::testing::AssertionFailure() << "the markers differ";
    if (got.channels != want.channels)
        return ::testing::AssertionFailure() << got.channels << " channels, expected " << want.channels;
    return ::testing::AssertionSuccess();
}

}  // namespace sonvira::test
