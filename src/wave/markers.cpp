// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/markers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "wave/error.h"

namespace sonvira {

namespace {

uint32_t Le32(const uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a high byte of 0x80 or more would
    // overflow at << 24.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

// Opens a chunk; Close writes its size and pad byte.
size_t Open(std::vector<uint8_t>& out, const char* id) {
    PutId(out, id);
    Put32(out, 0);
    return out.size();
}

// `bodyAt` must be what Open returned, since the size field is the four bytes before it. The pad
// is not counted: a body of 5 bytes stores size 5 and takes 6. An inner chunk must be closed
// first, so that its pad counts in the outer size.
void Close(std::vector<uint8_t>& out, size_t bodyAt) {
    const auto size = static_cast<uint32_t>(out.size() - bodyAt);
    for (int i = 0; i < 4; ++i) out[bodyAt - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
    if (size & 1) out.push_back(0);
}

// A text entry's bytes up to its first zero.
std::string ChunkText(const uint8_t* p, size_t n) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(p, 0, n));
    return std::string(reinterpret_cast<const char*>(p), end ? static_cast<size_t>(end - p) : n);
}

void PutText(std::vector<uint8_t>& out, const char* id, uint32_t cue, const std::string& text) {
    const size_t at = Open(out, id);
    Put32(out, cue);
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    Close(out, at);
}

}  // namespace

void MarkerSet::Sort() {
    std::stable_sort(points.begin(), points.end(), [](const Marker& a, const Marker& b) { return a.frame < b.frame; });
}

// `id` needs four readable bytes; `head` is looked at only for a LIST with at least four.
bool IsMarkerChunk(const char* id, const uint8_t* head, size_t headSize) {
    if (std::memcmp(id, "cue ", 4) == 0 || std::memcmp(id, "smpl", 4) == 0) return true;
    return std::memcmp(id, "LIST", 4) == 0 && headSize >= 4 && std::memcmp(head, "adtl", 4) == 0;
}

void MarkerReader::Read(const char* id, const std::vector<uint8_t>& body) {
    const uint8_t* p = body.data();
    const size_t n = body.size();
    if (std::memcmp(id, "cue ", 4) == 0) {
        if (n < 4) return;
        const size_t count = std::min<size_t>(Le32(p), (n - 4) / 24);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* c = p + 4 + 24 * i;
            // The sample offset is the frame; the position field is often left 0 by writers.
            cues_.emplace_back(Le32(c), int64_t{Le32(c + 20)});
        }
    } else if (std::memcmp(id, "smpl", 4) == 0) {
        if (n < 36) return;
        set_.samplerHead.assign(p, p + 36);
        const size_t loops = std::min<size_t>(Le32(p + 28), (n - 36) / 24);
        for (size_t i = 0; i < loops; ++i) {
            const uint8_t* l = p + 36 + 24 * i;
            Loop loop;
            loop.id = Le32(l);
            loop.type = Le32(l + 4);
            loop.start = Le32(l + 8);
            loop.end = Le32(l + 12);
            loop.fraction = Le32(l + 16);
            loop.playCount = Le32(l + 20);
            set_.loops.push_back(loop);
        }
        const size_t tail = 36 + 24 * loops;
        const size_t data = std::min<size_t>(Le32(p + 32), n - tail);
        set_.samplerData.assign(p + tail, p + tail + data);
        set_.samplerHead[28] = set_.samplerHead[29] = set_.samplerHead[30] = set_.samplerHead[31] = 0;
    } else if (n >= 4) {  // LIST adtl
        for (size_t at = 4; at + 8 <= n;) {
            const uint8_t* c = p + at;
            const size_t size = std::min<size_t>(Le32(c + 4), n - at - 8);
            const size_t whole = std::min(8 + size + (size & 1), n - at);
            const bool label = std::memcmp(c, "labl", 4) == 0, note = std::memcmp(c, "note", 4) == 0;
            const bool region = std::memcmp(c, "ltxt", 4) == 0 && size >= 8;
            if ((label || note) && size >= 4) {
                (label ? labels_ : notes_).emplace_back(Le32(c + 8), ChunkText(c + 12, size - 4));
            } else if (region) {
                Region r;
                r.length = Le32(c + 12);
                r.rest.assign(c + 16, c + 8 + size);
                regions_.emplace_back(Le32(c + 8), std::move(r));
            } else if (!label && !note) {
                set_.otherAdtl.insert(set_.otherAdtl.end(), c, c + whole);
            }
            at += whole;
        }
    }
}

MarkerSet MarkerReader::Finish() {
    MarkerSet set = std::move(set_);
    for (const auto& [id, frame] : cues_) {
        Marker m;
        m.frame = frame;
        m.cue = id;
        for (const auto& [lid, text] : labels_)
            if (lid == id) m.name = text, m.labelled = true;
        for (const auto& [nid, text] : notes_)
            if (nid == id) m.note = text, m.noted = true;
        for (const auto& [rid, region] : regions_)
            if (rid == id) m.regions.push_back(region);
        set.points.push_back(std::move(m));
    }
    set.Sort();
    return set;
}

namespace {

// The cue and smpl chunks hold frames in 32 bits: a frame past them is refused, never wrapped
// to a place inside the audio.
void RequireStorable(const MarkerSet& set) {
    constexpr int64_t kLast = UINT32_MAX;
    const auto refuse = [kLast](Text what, int64_t frame) {
        throw Error(kErrOverflow, Message("%1 at frame %2 lies past frame %3, the last a WAV file's markers can "
                                          "hold: move or delete it, then save again.",
                                          std::move(what), frame, kLast));
    };
    for (const Marker& m : set.points)
        if (m.frame < 0 || m.frame > kLast) refuse(m.name.empty() ? Message("A marker") : Message("The marker \"%1\"", m.name), m.frame);
    for (const Loop& l : set.loops)
        if (l.start < 0 || l.end < 0 || l.start > kLast || l.end > kLast) refuse(Message("A loop"), std::max(l.start, l.end));
}

}  // namespace

namespace {

void PutCues(std::vector<uint8_t>& out, const MarkerSet& set) {
    const size_t at = Open(out, "cue ");
    Put32(out, static_cast<uint32_t>(set.points.size()));
    for (size_t i = 0; i < set.points.size(); ++i) {
        const auto frame = static_cast<uint32_t>(set.points[i].frame);
        Put32(out, static_cast<uint32_t>(i + 1));
        Put32(out, frame);
        PutId(out, "data");
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, frame);
    }
    Close(out, at);
}

// Every label first, then the notes, then the regions: readers that stop taking labels at the
// first note still find them all.
void PutTexts(std::vector<uint8_t>& out, const MarkerSet& set, int64_t frames) {
    bool texts = !set.otherAdtl.empty();
    for (const Marker& m : set.points)
        texts = texts || m.labelled || m.noted || !m.name.empty() || !m.note.empty() || !m.regions.empty();
    if (!texts) return;
    const size_t at = Open(out, "LIST");
    PutId(out, "adtl");
    const auto id = [](size_t i) { return static_cast<uint32_t>(i + 1); };
    for (size_t i = 0; i < set.points.size(); ++i)
        if (set.points[i].labelled || !set.points[i].name.empty()) PutText(out, "labl", id(i), set.points[i].name);
    for (size_t i = 0; i < set.points.size(); ++i)
        if (set.points[i].noted || !set.points[i].note.empty()) PutText(out, "note", id(i), set.points[i].note);
    for (size_t i = 0; i < set.points.size(); ++i) {
        for (const Region& r : set.points[i].regions) {
            const size_t entry = Open(out, "ltxt");
            Put32(out, id(i));
            Put32(out, static_cast<uint32_t>(std::clamp<int64_t>(r.length, 0, frames - set.points[i].frame)));
            out.insert(out.end(), r.rest.begin(), r.rest.end());
            Close(out, entry);
        }
    }
    out.insert(out.end(), set.otherAdtl.begin(), set.otherAdtl.end());
    Close(out, at);
}

// A loop that names a cue point names it by its new number; one that names none keeps its id
// unless a cue point now has it.
uint32_t LoopId(const MarkerSet& set, uint32_t id, uint32_t& spare) {
    for (size_t i = 0; i < set.points.size(); ++i)
        if (set.points[i].cue != 0 && set.points[i].cue == id) return static_cast<uint32_t>(i + 1);
    return id >= 1 && id <= set.points.size() ? spare++ : id;
}

void PutSampler(std::vector<uint8_t>& out, const MarkerSet& set) {
    const size_t at = Open(out, "smpl");
    std::vector<uint8_t> head = set.samplerHead;
    head.resize(36, 0);
    out.insert(out.end(), head.begin(), head.begin() + 28);
    Put32(out, static_cast<uint32_t>(set.loops.size()));
    Put32(out, static_cast<uint32_t>(set.samplerData.size()));
    uint32_t spare = static_cast<uint32_t>(set.points.size()) + 1;
    for (const Loop& l : set.loops) {
        Put32(out, LoopId(set, l.id, spare));
        Put32(out, l.type);
        Put32(out, static_cast<uint32_t>(l.start));
        Put32(out, static_cast<uint32_t>(l.end));
        Put32(out, l.fraction);
        Put32(out, l.playCount);
    }
    out.insert(out.end(), set.samplerData.begin(), set.samplerData.end());
    Close(out, at);
}

}  // namespace

std::vector<uint8_t> MarkerChunks(const MarkerSet& set, int64_t frames) {
    RequireStorable(set);
    std::vector<uint8_t> out;
    if (!set.points.empty()) PutCues(out, set);
    PutTexts(out, set, frames);
    if (!set.loops.empty() || !set.samplerHead.empty()) PutSampler(out, set);
    return out;
}

}  // namespace sonvira
