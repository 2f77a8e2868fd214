// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builds WAV files as byte arrays for the tests, and a temporary folder to put them in.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "wave/message_sink.h"

namespace sonvira::test {

// Keeps every message the core shows, in English; a refusal counts as the message "Invalid File",
// its reason is kept beside it. `unkeyed` counts the texts that came without a key, which the
// window could not translate.
struct RecordingSink final : MessageSink {
    std::vector<std::string> messages, reasons, notes;
    int unkeyed = 0;
    void ShowMessage(const Text& text) override { messages.push_back(Keep(text)); }
    void ShowInvalidFile(const Text& reason) override {
        messages.push_back("Invalid File");
        reasons.push_back(Keep(reason));
    }
    void ShowNote(const Text& text) override { notes.push_back(Keep(text)); }
    void Clear() {
        messages.clear();
        reasons.clear();
        notes.clear();
        unkeyed = 0;
    }

private:
    std::string Keep(const Text& t) {
        unkeyed += t.IsPlain();
        return t.English();
    }
};

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void PutId(Bytes& b, const char* id) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}
inline void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct WavShape {
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint16_t formatTag = 1;
    uint32_t fmtSize = 16;  // the body is padded with zeros past 16 bytes
    Bytes fmtExtension;     // when set: the bytes after the first 16 of the fmt body (fmtSize follows)
    Bytes beforeFmt;        // whole chunks placed between "WAVE" and fmt
    Bytes between;          // whole chunks placed between fmt and data
    Bytes data;             // the sample bytes
    Bytes after;            // bytes after the data chunk (inside the RIFF chunk)
};

// A complete file: RIFF header with the right size, fmt, `between`, data, `after`.
inline Bytes MakeWav(const WavShape& s) {
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, 0);
    PutId(b, "WAVE");
    b.insert(b.end(), s.beforeFmt.begin(), s.beforeFmt.end());
    const uint32_t fmtSize = s.fmtExtension.empty() ? s.fmtSize : 16 + static_cast<uint32_t>(s.fmtExtension.size());
    PutId(b, "fmt ");
    Put32(b, fmtSize);
    Put16(b, s.formatTag);
    Put16(b, s.channels);
    Put32(b, s.rate);
    Put32(b, s.rate * s.channels * (s.bits / 8));
    Put16(b, static_cast<uint16_t>(s.channels * (s.bits / 8)));
    Put16(b, s.bits);
    b.insert(b.end(), s.fmtExtension.begin(), s.fmtExtension.end());
    for (uint32_t i = 16 + static_cast<uint32_t>(s.fmtExtension.size()); i < fmtSize; ++i) b.push_back(0);
    if (fmtSize % 2) b.push_back(0);
    b.insert(b.end(), s.between.begin(), s.between.end());
    PutId(b, "data");
    Put32(b, static_cast<uint32_t>(s.data.size()));
    b.insert(b.end(), s.data.begin(), s.data.end());
    b.insert(b.end(), s.after.begin(), s.after.end());
    Set32(b, 4, static_cast<uint32_t>(b.size() - 8));
    return b;
}

inline Bytes Samples16(const std::vector<int16_t>& v) {
    Bytes b;
    for (int16_t x : v) Put16(b, static_cast<uint16_t>(x));
    return b;
}

// A 16-bit file holding `samples`.
inline Bytes Wav16(const std::vector<int16_t>& samples, uint16_t channels = 1, uint32_t rate = 44100) {
    WavShape s;
    s.channels = channels;
    s.rate = rate;
    s.data = Samples16(samples);
    return MakeWav(s);
}

inline Bytes Wav8(const Bytes& bytes, uint16_t channels = 1, uint32_t rate = 11025) {
    WavShape s;
    s.channels = channels;
    s.rate = rate;
    s.bits = 8;
    s.data = bytes;
    return MakeWav(s);
}

// The 24 bytes that make a fmt body of the extensible form: cbSize 22, valid bits, channel
// mask, and the sub-format GUID of `tag` (1 PCM, 3 float ...).
inline Bytes Extensible(uint16_t tag, uint16_t validBits, uint32_t mask = 0) {
    Bytes b;
    Put16(b, 22);
    Put16(b, validBits);
    Put32(b, mask);
    Put16(b, tag);
    for (uint8_t x : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) b.push_back(x);
    return b;
}

// A chunk with an id and a body, padded to even length.
inline Bytes Chunk(const char* id, const Bytes& body) {
    Bytes b;
    PutId(b, id);
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2) b.push_back(0);
    return b;
}

// A folder of its own under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "sonvira-test-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace sonvira::test
