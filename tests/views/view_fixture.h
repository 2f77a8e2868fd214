// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An editor state holding a file loaded from WAV bytes, for the view tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "editor/editor_state.h"
#include "support/wav_bytes.h"

namespace sonvira::test {

class LoadedFile {
public:
    struct FromWav {};
    // A failed load is recorded as a test failure, but construction still completes.
    LoadedFile(FromWav, const Bytes& wav) {
        const std::string path = dir_.File("in.wav");
        WriteBytes(path, wav);
        NullMessageSink sink;
        EXPECT_TRUE(state.wave.OpenFile(path, sink));
    }
    explicit LoadedFile(const std::vector<int16_t>& samples, uint16_t channels = 1, uint32_t rate = 44100)
        : LoadedFile(FromWav{}, Wav16(samples, channels, rate)) {}

    EditorState state;

    // Positions count single samples from 1, both ends included: in stereo, 9 to 20 covers
    // zero-based frames 4 to 9. Nothing is clamped, so tests can select past the end.
    LoadedFile& Select(int32_t s, int32_t e) {
        state.lngSelStart = s;
        state.lngSelEnd = e;
        return *this;
    }

private:
    TempDir dir_;
};

}  // namespace sonvira::test
