// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spectrogram drawn in the channel lanes: each lane's picture from what the cache holds,
// frequency up, its axis (linear or logarithmic) labelled in Hz, the dB colour map with its
// legend, the lanes' names, the selection and the markers. Nothing waits: a column not yet made
// shows what another zoom level holds of it, or the pending colour, and is asked for.

#include <cstdint>
#include <vector>

#include "editor/editor_state.h"
#include "views/analyser_plot.h"
#include "views/canvas.h"
#include "views/spectrogram_cache.h"

namespace sonvira {

// Not yet made: apart from every colour of the map.
inline constexpr Rgb kSpectrogramPending{56, 56, 56};

// The colour of a level: from black at kSpectrogramFloorDb and below through blue, magenta and
// orange to pale yellow at kSpectrogramTopDb and above.
Rgb SpectrogramColour(float db);

// The frequency axis of a lane for `frameSize` at `rate`: 0 (logarithmic: the first bin, at
// least 10 Hz) to half the rate.
FrequencyAxis SpectrogramAxis(int32_t rate, int32_t frameSize, bool logarithmic);

struct SpectrogramLook {
    VisibleRange shown;        // the samples shown; {1, 0}: the whole file
    int columns = 1, rows = 1; // the view's device pixels
    float top = 0.0f;          // twips at the top left to the time ruler
    bool logarithmic = false;
    int32_t frameSize = kSpectrogramDefaultFrame;
    // The selection view: no names, legend or selection tint, its own queue in the cache.
    bool magnified = false;
};

// The samples of `state` as the cache takes them.
AnyFrames FramesOfState(const EditorState& state);

// The zoom level whose columns are just finer than pixels `columns` across `frames` frames.
int SpectrogramLevel(int64_t frames, int columns);

// One lane's picture, `columns` x `rows` pixels (0xffRRGGBB, top row first), for frames `first`..
// first + count - 1 of `channel`, with the columns still missing appended to `missing`.
std::vector<uint32_t> LanePicture(const SpectrogramCache& cache, int channel, int64_t first, int64_t count,
                                  int columns, int rows, const FrequencyAxis& axis, double binHz,
                                  std::vector<SpectrogramCache::Wanted>& missing);

// Clears `view` and draws every channel of the file as a spectrogram lane; asks `cache` (after
// FramesOfState) for what the picture lacks. Nothing but a clear without a file.
void DrawSpectrogram(const EditorState& state, SpectrogramCache& cache, Canvas& view, const SpectrogramLook& look);

}  // namespace sonvira
