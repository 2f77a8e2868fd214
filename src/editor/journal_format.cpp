// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/journal_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "editor/journal.h"
#include "editor/tools.h"
#include "wave/fd_io.h"

namespace sonvira {

namespace journal_format {

uint32_t Crc(uint32_t kind, uint64_t length, const uint8_t* payload, size_t n) {
    uLong c = crc32(0L, Z_NULL, 0);
    c = crc32(c, reinterpret_cast<const Bytef*>(&kind), sizeof kind);
    c = crc32(c, reinterpret_cast<const Bytef*>(&length), sizeof length);
    // zlib takes lengths as uInt: long payloads go in pieces.
    for (size_t done = 0; done < n;) {
        const size_t piece = std::min<size_t>(n - done, size_t{1} << 30);
        c = crc32(c, payload + done, static_cast<uInt>(piece));
        done += piece;
    }
    return static_cast<uint32_t>(c);
}

bool CanReplay(const ReplayableCommand& c, int64_t values, int channels) {
    using K = ReplayableCommand;
    if (c.kind == K::None || c.kind > K::Last || !std::isfinite(c.factor) || c.channel < 0 || c.channel > channels)
        return false;
    const bool inFile = c.selStart >= 1 && c.selStart <= c.selEnd && c.selEnd <= values;
    const bool tenths = c.factor == std::nearbyint(c.factor);
    switch (c.kind) {
        case K::Amplify: return inFile;
        case K::Fade: return inFile && (c.factor == 0 || c.factor == 1);
        case K::Gain: return inFile && tenths && c.factor >= kGainMinDb * 10 && c.factor <= kGainMaxDb * 10;
        case K::Normalize:
            return inFile && tenths && c.factor >= kNormalizeMinDb * 10 && c.factor <= kNormalizeMaxDb * 10;
        case K::Reverse:
        case K::Silence: return inFile && c.factor == 0;
        // The channel tools take every frame, whatever the selection.
        default: return channels >= 2 && c.factor == 0;
    }
}

int64_t LengthAfter(const ReplayableCommand& c, int64_t units, int channels, int unitsPerValue) {
    if (c.kind != ReplayableCommand::MixToMono || channels < 1 || unitsPerValue < 1) return units;
    // A frame cut short at the end still becomes one value.
    return (units / unitsPerValue + channels - 1) / channels * unitsPerValue;
}

void PutMarkers(Out& o, const MarkerSet& m) {
    o.Put<uint64_t>(m.points.size());
    for (const Marker& p : m.points) {
        o.Put(p.frame);
        o.PutString(p.name);
        o.PutString(p.note);
    }
    o.Put<uint64_t>(m.loops.size());
    for (const Loop& l : m.loops) {
        o.Put(l.start);
        o.Put(l.end);
        o.Put(l.id);
        o.Put(l.type);
        o.Put(l.fraction);
        o.Put(l.playCount);
    }
    o.PutVector(m.samplerHead);
    o.PutVector(m.samplerData);
    o.PutVector(m.otherAdtl);
    // After what older journals hold: the cue ids, kept empty texts and regions.
    for (const Marker& p : m.points) {
        o.Put(p.cue);
        o.Put(static_cast<uint8_t>((p.labelled ? 1 : 0) | (p.noted ? 2 : 0)));
        o.Put<uint64_t>(p.regions.size());
        for (const Region& r : p.regions) {
            o.Put(r.length);
            o.PutVector(r.rest);
        }
    }
}

uint8_t FormatCode(const SampleFormat& f) {
    if (f.IsFloat()) return 5;
    return f.bits == 8 ? 1 : f.bits == 24 ? 3 : f.bits == 32 ? 4 : 2;
}

std::optional<SampleFormat> FormatOfCode(uint8_t code) {
    switch (code) {
        case 1: return SampleFormat::Int(8);
        case 2: return SampleFormat::Int(16);
        case 3: return SampleFormat::Int(24);
        case 4: return SampleFormat::Int(32);
        case 5: return SampleFormat::Float32();
        default: return std::nullopt;
    }
}

}  // namespace journal_format

namespace {

using namespace journal_format;

// The 8-bit mean and bytes, after what older journals hold.
bool GetEightBitOrigin(In& in, EightBitOrigin& e) {
    if (in.AtEnd()) return true;
    std::array<uint64_t, 4> words{};
    if (!(in.Get(e.mean) && in.Get(words))) return false;
    for (size_t b = 0; b < 256; ++b) e.bytes[b] = (words[b / 64] >> (b % 64)) & 1;
    return true;
}

bool ParseOrigin(In in, JournalOrigin& o) {
    if (!(in.GetString(o.path) && in.Get(o.identity.device) && in.Get(o.identity.inode) &&
          in.Get(o.identity.size) && in.Get(o.identity.mtimeNs) && in.Get(o.samplesPerSecond) &&
          in.Get(o.bitsPerSample) && in.Get(o.channels) && in.GetVector(o.header) &&
          in.GetVector(o.trailer) && in.GetString(o.convertedFrom) && GetEightBitOrigin(in, o.origin8) && o.channels >= 1 &&
          o.samplesPerSecond >= 1))
        return false;
    // A journal of the first versions ends here: its document is 8- or 16-bit.
    uint8_t code = FormatCode(SampleFormat::Int(o.bitsPerSample));
    if (!in.AtEnd() && !(in.Get(code) && in.AtEnd())) return false;
    const auto f = FormatOfCode(code);
    if (!f || f->bits != o.bitsPerSample) return false;
    o.format = *f;
    return true;
}

bool ParseEdit(In in, JournalEdit& e) {
    uint8_t origin = 0, changed = 0, hasClip = 0;
    int64_t first = 1;
    JournalSplice run;
    if (!(in.Get(origin) && in.Get(e.length) && in.Get(first) && in.GetVector(run.samples) &&
          in.Get(e.selStart) && in.Get(e.selEnd) && in.Get(e.pasteMode) && in.Get(changed) &&
          in.Get(e.time) && in.Get(hasClip)))
        return false;
    if (origin > SampleChange::Redo) return false;
    e.origin = static_cast<SampleChange::Origin>(origin);
    e.changed = changed != 0;
    e.hasClip = hasClip != 0;
    if (e.hasClip && !(in.GetVector(e.clip) && in.Get(e.clipRate) && in.Get(e.clipChannels))) return false;
    if (!in.AtEnd()) return false;
    run.at = first;
    run.removed = JournalSplice::kToTheEnd;
    e.splices.push_back(std::move(run));
    // An edit that cannot describe a buffer is damage that happened to check.
    return e.length >= 1 && e.length <= INT32_MAX && first >= 1 && first <= e.length &&
           first - 1 + static_cast<int64_t>(e.splices[0].samples.size()) <= e.length;
}

bool GetMarkers(In& in, MarkerSet& m) {
    uint64_t n = 0;
    if (!in.Get(n)) return false;
    for (uint64_t i = 0; i < n; ++i) {
        Marker p;
        if (!(in.Get(p.frame) && in.GetString(p.name) && in.GetString(p.note))) return false;
        m.points.push_back(std::move(p));
    }
    if (!in.Get(n)) return false;
    for (uint64_t i = 0; i < n; ++i) {
        Loop l;
        if (!(in.Get(l.start) && in.Get(l.end) && in.Get(l.id) && in.Get(l.type) && in.Get(l.fraction) &&
              in.Get(l.playCount)))
            return false;
        m.loops.push_back(l);
    }
    if (!(in.GetVector(m.samplerHead) && in.GetVector(m.samplerData) && in.GetVector(m.otherAdtl))) return false;
    if (in.AtEnd()) return true;  // written before markers had cue ids and regions
    for (Marker& p : m.points) {
        uint8_t flags = 0;
        if (!(in.Get(p.cue) && in.Get(flags) && in.Get(n))) return false;
        p.labelled = (flags & 1) != 0;
        p.noted = (flags & 2) != 0;
        for (uint64_t i = 0; i < n; ++i) {
            Region r;
            if (!(in.Get(r.length) && in.GetVector(r.rest))) return false;
            p.regions.push_back(std::move(r));
        }
    }
    return true;
}

// `before` is the length the previous record left, 0 when not known (the first edit after the
// origin, whose document is the original file).
bool ParseChange(In in, JournalEdit& e, int64_t before) {
    uint8_t origin = 0, flags = 0;
    uint64_t runs = 0;
    if (!(in.Get(origin) && in.Get(flags) && in.Get(e.length) && in.Get(e.serial) && in.Get(e.time) &&
          in.Get(e.selStart) && in.Get(e.selEnd) && in.Get(e.pasteMode) && in.Get(runs)))
        return false;
    if (origin > SampleChange::Redo || e.length < 1 || e.length > INT32_MAX) return false;
    e.origin = static_cast<SampleChange::Origin>(origin);
    e.changed = (flags & kChanged) != 0;
    e.base = (flags & kBase) != 0;
    e.hasClip = (flags & kHasClip) != 0;
    e.hasMarkers = (flags & kHasMarkers) != 0;
    if ((flags >> 4) != 0 && !FormatOfCode(static_cast<uint8_t>(flags >> 4))) return false;
    e.format = FormatOfCode(static_cast<uint8_t>(flags >> 4));
    int64_t end = 1, grown = 0;  // where the previous run ended (before), the length it added
    for (uint64_t k = 0; k < runs; ++k) {
        JournalSplice run;
        if (!(in.Get(run.at) && in.Get(run.removed) && in.GetVector(run.samples))) return false;
        if (run.at < end || run.at > int64_t{INT32_MAX} + 1 || run.removed < 0 || run.removed > INT32_MAX) return false;
        end = run.at + run.removed;
        grown += static_cast<int64_t>(run.samples.size()) - run.removed;
        e.splices.push_back(std::move(run));
    }
    if (e.hasClip && !(in.GetVector(e.clip) && in.Get(e.clipRate) && in.Get(e.clipChannels))) return false;
    if (e.hasMarkers && !GetMarkers(in, e.markers)) return false;
    if (!in.AtEnd()) return false;
    // An edit that cannot describe a buffer is damage that happened to check.
    if (e.base) return e.Whole() && e.hasClip && e.hasMarkers;
    return before == 0 || (end - 1 <= before && before + grown == e.length);
}

// The command's fields are checked against the document only when it is replayed.
bool ParseCommand(const uint8_t* p, size_t n, JournalEdit& e, int64_t before) {
    if (n < kCommandHead) return false;
    In in(p, kCommandHead);
    uint8_t kind = 0;
    ReplayableCommand c;
    if (!(in.Get(kind) && in.Get(c.factor) && in.Get(c.selStart) && in.Get(c.selEnd) && in.Get(c.channel))) return false;
    if (kind == ReplayableCommand::None || kind > ReplayableCommand::Last || !std::isfinite(c.factor)) return false;
    c.kind = static_cast<ReplayableCommand::Kind>(kind);
    // Mix to Mono's length is checked against the channels when it runs again.
    if (!ParseChange(In(p + kCommandHead, n - kCommandHead), e, c.kind == ReplayableCommand::MixToMono ? 0 : before))
        return false;
    e.command = c;
    return e.origin == SampleChange::Command && !e.base && e.splices.empty();
}

// The length may change with the step: it is checked when the step is exchanged.
bool ParseStep(const uint8_t* p, size_t n, JournalEdit& e) {
    if (n < kStepHead) return false;
    In in(p, kStepHead);
    if (!in.Get(e.step) || e.step == 0 || !ParseChange(In(p + kStepHead, n - kStepHead), e, 0)) return false;
    return e.origin != SampleChange::Command && !e.base && e.splices.empty();
}

// `previous` is the record before, none when it is the first after the origin.
bool ParseTake(In in, JournalEdit& e, const JournalEdit* previous) {
    uint8_t how = 0;
    int32_t position = 0;
    JournalSplice piece;
    if (!(in.Get(how) && in.Get(e.time) && in.Get(e.serial) && in.Get(position) && in.Get(e.takeBefore) &&
          in.Get(e.takeTotal) && in.GetVector(piece.samples) && in.AtEnd()))
        return false;
    using Take = JournalEdit::Take;
    if (how < static_cast<uint8_t>(Take::Growing) || how > static_cast<uint8_t>(Take::Dropped)) return false;
    e.take = static_cast<Take>(how);
    const auto n = static_cast<int64_t>(piece.samples.size());
    if (position < 1 || e.takeBefore < 1 || e.takeBefore > INT32_MAX || position - 1 > e.takeBefore ||
        e.takeTotal < n || e.takeTotal > INT32_MAX - e.takeBefore)
        return false;
    if (previous && previous->length != e.takeBefore) return false;
    piece.at = position;
    e.splices.push_back(std::move(piece));
    e.length = e.take == Take::Kept ? e.takeBefore + e.takeTotal : e.takeBefore;
    e.selStart = position;
    e.selEnd = static_cast<int32_t>(std::max<int64_t>(position, position + e.takeTotal - 1));
    e.pasteMode = previous ? previous->pasteMode : static_cast<decltype(e.pasteMode)>(kPasteMix);
    return true;
}

}  // namespace

namespace {

// Reads `n` bytes at `at`; false when the file holds fewer.
bool ReadAt(int fd, void* into, size_t n, int64_t at) {
    int err = 0;
    return ReadFully(fd, into, n, at, err);
}

struct Head {
    uint32_t magic = 0, kind = 0;
    uint64_t length = 0;
};
constexpr int64_t kHeadBytes = 16, kCrcBytes = 4;

// The record at `at` when its header holds and its length fits the file's `size`.
std::optional<Head> HeadAt(int fd, int64_t at, int64_t size) {
    Head h;
    uint8_t b[kHeadBytes];
    if (size - at < kHeadBytes + kCrcBytes || !ReadAt(fd, b, sizeof b, at)) return std::nullopt;
    std::memcpy(&h.magic, b, 4);
    std::memcpy(&h.kind, b + 4, 4);
    std::memcpy(&h.length, b + 8, 8);
    if (h.magic != kRecordMagic || h.length > kMaxPayload ||
        h.length > static_cast<uint64_t>(size - at - kHeadBytes - kCrcBytes))
        return std::nullopt;
    return h;
}

// Whether the record `h` at `at` checks, read a piece at a time so that a record that is not
// kept costs no more memory than the piece.
bool ChecksAt(int fd, const Head& h, int64_t at) {
    uLong c = crc32(0L, Z_NULL, 0);
    c = crc32(c, reinterpret_cast<const Bytef*>(&h.kind), sizeof h.kind);
    c = crc32(c, reinterpret_cast<const Bytef*>(&h.length), sizeof h.length);
    std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(h.length, 1 << 20)));
    for (uint64_t done = 0; done < h.length;) {
        const auto n = static_cast<size_t>(std::min<uint64_t>(h.length - done, piece.size()));
        if (!ReadAt(fd, piece.data(), n, at + kHeadBytes + static_cast<int64_t>(done))) return false;
        c = crc32(c, piece.data(), static_cast<uInt>(n));
        done += n;
    }
    uint32_t crc = 0;
    return ReadAt(fd, &crc, 4, at + kHeadBytes + static_cast<int64_t>(h.length)) && crc == static_cast<uint32_t>(c);
}

// Counts the records that check from `at` on, found by their magic after damage of unknown
// extent; each one found is skipped whole.
size_t CountRecordsFrom(int fd, int64_t at, int64_t size) {
    size_t found = 0;
    std::vector<uint8_t> block(1 << 20);
    while (at + kHeadBytes + kCrcBytes <= size) {
        const auto n = static_cast<size_t>(std::min<int64_t>(size - at, static_cast<int64_t>(block.size())));
        if (!ReadAt(fd, block.data(), n, at)) break;
        int64_t next = at + static_cast<int64_t>(n) - 3;  // a magic may straddle the blocks
        for (size_t k = 0; k + 4 <= n; ++k) {
            uint32_t m = 0;
            std::memcpy(&m, block.data() + k, 4);
            if (m != kRecordMagic) continue;
            const int64_t where = at + static_cast<int64_t>(k);
            const auto h = HeadAt(fd, where, size);
            if (!h || !ChecksAt(fd, *h, where)) continue;
            ++found;
            next = where + kHeadBytes + static_cast<int64_t>(h->length) + kCrcBytes;
            break;
        }
        if (next <= at) break;
        at = next;
    }
    return found;
}

// The record at `at` parsed into `c`; false when it is short, does not check or cannot be.
bool ReadRecord(int fd, int64_t at, int64_t size, JournalContents& c, bool& haveOrigin, int64_t& end) {
    const auto h = HeadAt(fd, at, size);
    if (!h) return false;
    // The length is within the file: what is allocated is never more than the file holds.
    std::vector<uint8_t> payload(static_cast<size_t>(h->length));
    uint32_t crc = 0;
    if (!ReadAt(fd, payload.data(), payload.size(), at + kHeadBytes) ||
        !ReadAt(fd, &crc, 4, at + kHeadBytes + static_cast<int64_t>(h->length)) ||
        crc != Crc(h->kind, h->length, payload.data(), payload.size()))
        return false;
    const In in(payload.data(), payload.size());
    if (!haveOrigin) {
        if (h->kind != kOrigin || !ParseOrigin(in, c.origin)) return false;
        haveOrigin = true;
    } else {
        JournalEdit e;
        const int64_t before = c.edits.empty() ? 0 : c.edits.back().length;
        if (h->kind == kEdit) {
            if (!ParseEdit(in, e)) return false;
            e.serial = c.edits.size() + 1;
        } else if (h->kind == kCommand) {
            if (!ParseCommand(payload.data(), payload.size(), e, before)) return false;
        } else if (h->kind == kStep) {
            if (!ParseStep(payload.data(), payload.size(), e)) return false;
        } else if (h->kind == kTake) {
            if (!ParseTake(in, e, c.edits.empty() ? nullptr : &c.edits.back())) return false;
        } else if (h->kind != kChange || !ParseChange(in, e, before)) {
            return false;
        }
        c.edits.push_back(std::move(e));
    }
    end = at + kHeadBytes + static_cast<int64_t>(h->length) + kCrcBytes;
    return true;
}

// Whether the record at `at` is whole as far as the file goes but ends past it.
bool CutShortAt(int fd, int64_t at, int64_t size) {
    if (size - at < kHeadBytes) return true;
    uint8_t b[kHeadBytes];
    if (!ReadAt(fd, b, sizeof b, at)) return false;
    uint32_t m = 0;
    uint64_t length = 0;
    std::memcpy(&m, b, 4);
    std::memcpy(&length, b + 8, 8);
    return m == kRecordMagic && length <= kMaxPayload &&
           length > static_cast<uint64_t>(size - at - kHeadBytes - kCrcBytes);
}

}  // namespace

JournalReading ReadJournalFile(int fd) {
    JournalReading r;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return r;
    const int64_t size = st.st_size;
    JournalContents c;
    bool haveOrigin = false;
    char magic[8];
    int64_t at = 0;
    if (ReadAt(fd, magic, sizeof magic, 0) && std::memcmp(magic, kFileMagic, sizeof magic) == 0) {
        at = sizeof magic;
        try {
            for (int64_t end = 0; at < size && ReadRecord(fd, at, size, c, haveOrigin, end);) at = end;
        } catch (const std::bad_alloc&) {
            // A record the memory cannot hold ends the reading like damage.
        }
    }
    if (at < size) {
        const size_t later = CountRecordsFrom(fd, at + 1, size);
        r.unread = 1 + later;
        // A record cut short at the end is the one being written when the window ended; anything
        // else past the last good record is damage.
        r.damaged = later > 0 || at < static_cast<int64_t>(sizeof magic) || !CutShortAt(fd, at, size);
    }
    if (haveOrigin) r.contents = std::move(c);
    return r;
}

JournalReading InspectJournal(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    JournalReading r = ReadJournalFile(fd);
    ::close(fd);
    return r;
}

std::optional<JournalContents> ReadJournal(const std::string& path) { return InspectJournal(path).contents; }

}  // namespace sonvira
