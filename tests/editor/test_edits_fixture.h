// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A loaded document for the edit tests: an editor state opened from a WAV file built in a
// temporary folder, with the redraw and paste-available callbacks counted.

#include <numeric>
#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "support/wav_bytes.h"

namespace sonvira::test {

using Samples = std::vector<int16_t>;

// Samples first, first + 1, ..., first + n - 1.
inline Samples Ramp(int n, int first = 1) {
    Samples v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), static_cast<int16_t>(first));
    return v;
}

struct Doc {
    explicit Doc(const Samples& samples, uint16_t channels = 1, uint32_t rate = 44100) {
        state.messages = &sink;
        state.onRedraw = [this] { ++redraws; };
        state.onPasteAvailable = [this] { ++pasteAvailable; };
        const std::string path = dir.File("open.wav");
        WriteBytes(path, Wav16(samples, channels, rate));
        state.wave.OpenFile(path, sink);
    }
    // A second file in the same folder, for Add File.
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }
    Doc& Select(int32_t s, int32_t e) {
        state.lngSelStart = s;
        state.lngSelEnd = e;
        return *this;
    }
    void SetClip(const Samples& values, int32_t rate) {
        state.intClip = {0};
        state.intClip.insert(state.intClip.end(), values.begin(), values.end());
        state.lngClipRate = rate;
    }
    const SampleBuffer& Buffer() const { return state.wave.Samples(); }

    TempDir dir;
    RecordingSink sink;
    EditorState state;
    int redraws = 0;
    int pasteAvailable = 0;
};

}  // namespace sonvira::test
