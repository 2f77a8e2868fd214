// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The journal's file format, shared by its writer and its reader: the magic numbers, the record
// kinds and the encoding of fields (in the machine's byte order).

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "wave/markers.h"
#include "wave/sample_format.h"

namespace sonvira::journal_format {

constexpr char kFileMagic[8] = {'S', 'V', 'J', 'R', 'N', 'L', '0', '1'};
constexpr uint32_t kRecordMagic = 0x43525653;  // "SVRC"
constexpr uint32_t kOrigin = 1;
constexpr uint32_t kEdit = 2;  // the first version's edit: one range, or everything from it on
constexpr uint32_t kChange = 3;
constexpr uint32_t kTake = 4;  // a piece of a take while it is recorded
// A command named with its arguments, then a change without runs: recovery runs it again.
constexpr uint32_t kCommand = 5;
constexpr size_t kCommandHead = 15;
// An Undo or Redo named by the serial of the record that made its step, then a change without
// runs: recovery exchanges the step it rebuilt from that record.
constexpr uint32_t kStep = 6;
constexpr size_t kStepHead = 8;

enum ChangeFlags : uint8_t { kChanged = 1, kBase = 2, kHasClip = 4, kHasMarkers = 8 };
// The upper four bits of a change's flags (and the origin's last byte) name the document's held
// format after it: 0 in a journal written before there were others (the origin's format, taken
// from its bits), else FormatCode's. Every run counts units of the buffer (wave_file.h).
uint8_t FormatCode(const SampleFormat& f);
std::optional<SampleFormat> FormatOfCode(uint8_t code);
// A record longer than this is a damaged length, not an edit (the buffer holds at most 2^31
// samples, the clipboard as many).
constexpr uint64_t kMaxPayload = uint64_t{9} << 30;

class Out {
public:
    template <typename T>
    void Put(T v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
    }
    template <typename T>
    void PutVector(const std::vector<T>& v) {
        Put<uint64_t>(v.size());
        const auto* p = reinterpret_cast<const uint8_t*>(v.data());
        bytes.insert(bytes.end(), p, p + v.size() * sizeof(T));
    }
    void PutString(const std::string& s) { PutVector(std::vector<char>(s.begin(), s.end())); }
    std::vector<uint8_t> bytes;
};

class In {
public:
    In(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    template <typename T>
    bool Get(T& v) {
        if (n_ < sizeof v) return false;
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        n_ -= sizeof v;
        return true;
    }
    template <typename T>
    bool GetVector(std::vector<T>& v) {
        uint64_t count = 0;
        if (!Get(count) || count > n_ / sizeof(T)) return false;
        v.resize(static_cast<size_t>(count));
        if (!v.empty()) std::memcpy(v.data(), p_, v.size() * sizeof(T));
        p_ += v.size() * sizeof(T);
        n_ -= v.size() * sizeof(T);
        return true;
    }
    bool GetString(std::string& s) {
        std::vector<char> v;
        if (!GetVector(v)) return false;
        s.assign(v.begin(), v.end());
        return true;
    }
    bool AtEnd() const { return n_ == 0; }

private:
    const uint8_t* p_;
    size_t n_;
};

uint32_t Crc(uint32_t kind, uint64_t length, const uint8_t* payload, size_t n);
// Whether `c` runs again as it ran over a document of `values` values in `channels`: the writer
// names only such a command, and recovery runs only such a record.
bool CanReplay(const ReplayableCommand& c, int64_t values, int channels);
// The length in units such a command leaves in a buffer of `units`.
int64_t LengthAfter(const ReplayableCommand& c, int64_t units, int channels, int unitsPerValue);
void PutMarkers(Out& o, const MarkerSet& m);

}  // namespace sonvira::journal_format
