// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test fixture for reading WAV files into a wave object: a folder of its own, the file
// written into it, and the messages of the last open.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/wav_bytes.h"
#include "wave/wave_file.h"

namespace sonvira::test {

class WaveFileFixture : public ::testing::Test {
protected:
    // Writes `bytes` to `name` in the folder and opens it into `wave`.
    bool Open(const Bytes& bytes, const std::string& name = "in.wav") {
        path = dir.File(name);
        WriteBytes(path, bytes);
        sink.Clear();
        return wave.OpenFile(path, sink);
    }
    std::vector<int16_t> Samples() const { return std::vector<int16_t>(wave.Samples()); }
    // The file as it stands now, after a save to its path.
    Bytes Saved() const { return ReadBytes(path); }

    TempDir dir;
    RecordingSink sink;
    clsWaveFile wave;
    std::string path;
};

}  // namespace sonvira::test
