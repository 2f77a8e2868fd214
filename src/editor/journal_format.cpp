// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/journal_format.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include "editor/journal.h"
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
}

}  // namespace journal_format

namespace {

using namespace journal_format;

bool ReadAll(int fd, void* into, size_t n) {
    int err = 0;
    return ReadFully(fd, into, n, -1, err);
}

bool ParseOrigin(In in, JournalOrigin& o) {
    return in.GetString(o.path) && in.Get(o.identity.device) && in.Get(o.identity.inode) &&
           in.Get(o.identity.size) && in.Get(o.identity.mtimeNs) && in.Get(o.samplesPerSecond) &&
           in.Get(o.bitsPerSample) && in.Get(o.channels) && in.GetVector(o.header) &&
           in.GetVector(o.trailer) && in.GetString(o.convertedFrom) && in.AtEnd();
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
    return e.length >= 1 && e.length <= INT32_MAX && first >= 1 &&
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
    return in.GetVector(m.samplerHead) && in.GetVector(m.samplerData) && in.GetVector(m.otherAdtl);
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
    int64_t end = 1, grown = 0;  // where the previous run ended (before), the length it added
    for (uint64_t k = 0; k < runs; ++k) {
        JournalSplice run;
        if (!(in.Get(run.at) && in.Get(run.removed) && in.GetVector(run.samples))) return false;
        if (run.at < end || run.removed < 0 || run.removed > INT32_MAX) return false;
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

}  // namespace

std::optional<JournalContents> ReadJournal(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    JournalContents c;
    bool haveOrigin = false;
    char magic[8];
    if (ReadAll(fd, magic, sizeof magic) && std::memcmp(magic, kFileMagic, sizeof magic) == 0) {
        for (;;) {
            uint32_t recMagic = 0, kind = 0, crc = 0;
            uint64_t length = 0;
            if (!ReadAll(fd, &recMagic, 4) || recMagic != kRecordMagic || !ReadAll(fd, &kind, 4) ||
                !ReadAll(fd, &length, 8) || length > kMaxPayload)
                break;
            std::vector<uint8_t> payload;
            try {
                payload.resize(static_cast<size_t>(length));
            } catch (const std::bad_alloc&) {
                break;
            }
            if (!ReadAll(fd, payload.data(), payload.size()) || !ReadAll(fd, &crc, 4) ||
                crc != Crc(kind, length, payload.data(), payload.size()))
                break;
            const In in(payload.data(), payload.size());
            if (!haveOrigin) {
                if (kind != kOrigin || !ParseOrigin(in, c.origin)) break;
                haveOrigin = true;
            } else {
                JournalEdit e;
                const int64_t before = c.edits.empty() ? 0 : c.edits.back().length;
                if (kind == kEdit) {
                    if (!ParseEdit(in, e)) break;
                    e.serial = c.edits.size() + 1;
                } else if (kind != kChange || !ParseChange(in, e, before)) {
                    break;
                }
                c.edits.push_back(std::move(e));
            }
        }
    }
    ::close(fd);
    if (!haveOrigin) return std::nullopt;
    return c;
}

std::string RecoveryFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/state";
    }
    return base + "/sonvira/recovery";
}

}  // namespace sonvira
