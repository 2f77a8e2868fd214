// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The markers of a WAV file: cue points with their names and notes from the associated-data
// list, and the sampler's loops. Positions are frames from 0. Read from and written back as the
// `cue `, `LIST`/`adtl` and `smpl` chunks; names are kept as the bytes the file held.

#include <cstdint>
#include <string>
#include <vector>

namespace sonvira {

// A labelled region of the `adtl` list (`ltxt`) that starts at its cue point.
struct Region {
    int64_t length = 0;         // frames
    std::vector<uint8_t> rest;  // the entry after its length: purpose, country ... and the text
    bool operator==(const Region&) const = default;
};

struct Marker {
    int64_t frame = 0;
    std::string name;  // the label's bytes without the closing zero
    std::string note;  // the same for a `note` chunk; empty when there was none
    // The file's id of the cue point (0 for a marker added here): what its loops name. Cue points
    // are written numbered 1..n in frame order, and everything naming them follows.
    uint32_t cue = 0;
    // The file had a label or note for it, which an empty one keeps.
    bool labelled = false, noted = false;
    std::vector<Region> regions;
    bool operator==(const Marker&) const = default;
};

struct Loop {
    int64_t start = 0, end = 0;  // frames, both inclusive
    uint32_t id = 0, type = 0, fraction = 0, playCount = 0;
    bool operator==(const Loop&) const = default;
};

struct MarkerSet {
    std::vector<Marker> points;  // in order of frame; equal frames keep their file order
    std::vector<Loop> loops;
    // The `smpl` chunk's fields before its loops (36 bytes) and the sampler data after them, so
    // that a rewritten chunk keeps what the sampler wrote; empty when the file had none.
    std::vector<uint8_t> samplerHead, samplerData;
    // The `adtl` list's other entries (ltxt, file ...) as the file held them.
    std::vector<uint8_t> otherAdtl;
    bool Empty() const { return points.empty() && loops.empty(); }
    bool operator==(const MarkerSet&) const = default;
    // Puts points in frame order, keeping the order of equal ones.
    void Sort();
};

// Whether the chunk `id` whose body begins with `head` (its first 4 bytes, or fewer) holds
// markers: `cue `, `smpl`, or a `LIST` of type `adtl`.
bool IsMarkerChunk(const char* id, const uint8_t* head, size_t headSize);

// Gathers the marker chunks of one file, in any order, then joins points with their names.
class MarkerReader {
public:
    void Read(const char* id, const std::vector<uint8_t>& body);
    // The set, points in frame order. Positions past the end stay as the file had them.
    MarkerSet Finish();

private:
    std::vector<std::pair<uint32_t, int64_t>> cues_;
    std::vector<std::pair<uint32_t, std::string>> labels_, notes_;
    std::vector<std::pair<uint32_t, Region>> regions_;
    MarkerSet set_;
};

// The chunks that store `set` (each whole, padded): `cue ` and `LIST`/`adtl` for points, `smpl`
// for loops (or for a sampler chunk the file had). Nothing for an empty set without sampler. An
// overflow Error, naming the marker, for a frame past the chunks' 32-bit fields. Regions are cut
// to the file's `frames`.
std::vector<uint8_t> MarkerChunks(const MarkerSet& set, int64_t frames);

}  // namespace sonvira
