// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to clsWaveFile::OpenFile through a file. The reader's decision and the
// loaded state are compared with a plain reading of the rules (chunks walked from offset 12 to
// "data", the format from the first fmt chunk, sizes that do not match the file read as far as
// it goes, 24-bit, 32-bit and float samples held as they are in 4 bytes, 64-bit floats as 32-bit
// ones, A-law and mu-law converted to 16 bits, the chunks after the samples kept); an accepted
// file is saved, the written bytes are checked against the writer's rules and reopened; a
// rejected one must leave the object exactly as the previously loaded file left it.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "wave/error.h"
#include "wave/message_sink.h"
#include "wave/wave_file.h"

namespace {

using sonvira::clsWaveFile;
using Bytes = std::vector<uint8_t>;

// Aborting, rather than returning an error, is what makes the fuzzer stop and keep the input that
// led here.
[[noreturn]] void Fail(const char* what, int line) {
    std::fprintf(stderr, "fuzz_wave_reader: broken at line %d: %s\n", line, what);
    std::abort();
}
// The do/while makes one statement, so the macro can follow a bare if. Unlike assert it does not
// depend on NDEBUG. A condition written as !"text" is false by construction, so it fails with the
// text as its message.
#define CHECK(cond)                             \
    do {                                        \
        if (!(cond)) Fail(#cond, __LINE__);     \
    } while (0)

// Bytes past the end count as 0, as the reader's blocks do.
uint8_t At(const Bytes& b, int64_t i) { return i >= 0 && i < static_cast<int64_t>(b.size()) ? b[i] : 0; }
// The top byte is shifted as unsigned, so a set high bit does not overflow an int; the cast then
// gives the signed value, FF FF FF FF becoming -1.
int32_t Le32(const Bytes& b, int64_t i) {
    return static_cast<int32_t>(At(b, i) | At(b, i + 1) << 8 | At(b, i + 2) << 16 |
                                static_cast<uint32_t>(At(b, i + 3)) << 24);
}
int16_t Le16(const Bytes& b, int64_t i) { return static_cast<int16_t>(At(b, i) | At(b, i + 1) << 8); }
// Lowest byte first: 22050 (0x5622) at width 4 appends 22 56 00 00.
void PutLe(Bytes& b, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
bool IdAt(const Bytes& b, int64_t i, const char* id) {
    for (int k = 0; k < 4; ++k)
        if (At(b, i + k) != static_cast<uint8_t>(id[k])) return false;
    return true;
}

// Chunk sizes go through this so that 0x80000000 and above stay positive when widened to int64_t;
// a negative size would move the chunk walk backwards.
uint32_t U32(const Bytes& b, int64_t i) { return static_cast<uint32_t>(Le32(b, i)); }
uint16_t U16(const Bytes& b, int64_t i) { return static_cast<uint16_t>(Le16(b, i)); }

// kPcm8 and kPcm16 keep their header and sample width; the other codings are turned into 16-bit
// PCM under a new header.
enum class Coding { kPcm8, kPcm16, kInt24, kInt32, kFloat32, kFloat64, kALaw, kMuLaw };

struct Expected {
    Bytes header;   // the kept header as the object must hold it
    Bytes trailer;  // the chunks to be written after the samples
    int16_t channels;
    int32_t rate;
    int16_t bits;
    bool converted;
    std::vector<int16_t> samples;  // the held values as 16-bit units, two for a 4-byte value
    bool padAfterData = false;  // odd data whose pad byte the file has: a save keeps it
};

std::vector<int16_t> Convert8(const Bytes& file, int64_t from, int64_t count) {
    std::vector<double> v(count);
    for (int64_t i = 0; i < count; ++i) v[i] = std::floor((At(file, from + i) - 128) / 127.0 * 32767.0);
    float m = 0.0f;
    for (int64_t i = 0; i < count; ++i) m = static_cast<float>(static_cast<double>(m) + v[i] / static_cast<double>(count));
    // Each byte's value; a byte of the file whose value falls outside the range takes the
    // nearest value that no other byte of the file has, so that every byte stays apart.
    std::array<double, 256> r{};
    std::array<bool, 256> present{};
    for (int64_t i = 0; i < count; ++i) present[At(file, from + i)] = true;
    std::vector<bool> taken(65536, false);
    for (int b = 0; b < 256; ++b) {
        r[b] = std::nearbyint(std::floor((b - 128) / 127.0 * 32767.0) - static_cast<double>(m));
        if (present[b] && r[b] >= -32768.0 && r[b] <= 32767.0) taken[static_cast<size_t>(r[b] + 32768)] = true;
    }
    int low = 0, high = 65535;
    for (int b = 0; b < 256 && r[b] < -32768.0; ++b) {
        if (!present[b]) continue;
        while (taken[static_cast<size_t>(low)]) ++low;
        taken[static_cast<size_t>(low)] = true;
        r[b] = low - 32768;
    }
    for (int b = 255; b >= 0 && r[b] > 32767.0; --b) {
        if (!present[b]) continue;
        while (taken[static_cast<size_t>(high)]) --high;
        taken[static_cast<size_t>(high)] = true;
        r[b] = high - 32768;
    }
    std::vector<int16_t> out(count);
    for (int64_t i = 0; i < count; ++i) {
        const double x = r[At(file, from + i)];
        out[i] = static_cast<int16_t>(x > 32767.0 ? 32767.0 : x < -32768.0 ? -32768.0 : x);
    }
    return out;
}

// NaN is caught first because it passes both range tests and its cast to an integer is undefined.
// Under the default rounding mode ties go to even: 0.5 gives 0 and 1.5 gives 2.
int16_t Clamped(double x) {
    if (std::isnan(x)) return 0;
    const double r = std::nearbyint(x);
    return static_cast<int16_t>(r > 32767.0 ? 32767.0 : r < -32768.0 ? -32768.0 : r);
}

// G.711 by its segments: a magnitude of (2m + 33) << (e + 2) for segment e > 0 (A-law), and
// (((2m + 33) << e) - 33) * 4 for mu-law.
int16_t ALaw(uint8_t code) {
    // The XOR undoes the inversion of alternate bits in stored A-law. Code 0xD5 becomes 0x80,
    // segment 0, and gives 8; code 0x2A becomes 0x7F, segment 7 with m = 15, and gives -(63 << 9)
    // = -32256.
    const int a = code ^ 0x55, e = (a >> 4) & 7, m = a & 15;
    const int mag = e == 0 ? (2 * m + 1) * 8 : (2 * m + 33) << (e + 2);
    return static_cast<int16_t>(a & 0x80 ? mag : -mag);
}
// Mu-law is stored complemented, hence 255 - code, and there a set top bit means negative. Code
// 0xFF gives 0; code 0x00 gives -((63 << 7) - 33) * 4 = -32124.
int16_t MuLaw(uint8_t code) {
    const int u = 255 - code, e = (u >> 4) & 7, m = u & 15;
    const int mag = (((2 * m + 33) << e) - 33) * 4;
    return static_cast<int16_t>(u & 0x80 ? -mag : mag);
}

// The held units of the value at `at`: a 16-bit one, or the two halves of a 4-byte one.
void Decode(Coding c, const Bytes& f, int64_t at, std::vector<int16_t>& out) {
    uint32_t held = 0;
    switch (c) {
        case Coding::kPcm16: return out.push_back(Le16(f, at));
        case Coding::kALaw: return out.push_back(ALaw(At(f, at)));
        case Coding::kMuLaw: return out.push_back(MuLaw(At(f, at)));
        case Coding::kInt24: {
            int32_t v = At(f, at) | At(f, at + 1) << 8 | At(f, at + 2) << 16;
            if (v & 0x800000) v -= 0x1000000;
            held = static_cast<uint32_t>(v);
            break;
        }
        case Coding::kFloat64: {
            const uint64_t u = U32(f, at) | static_cast<uint64_t>(U32(f, at + 4)) << 32;
            double x;
            std::memcpy(&x, &u, 8);
            const float y = static_cast<float>(x);
            std::memcpy(&held, &y, 4);
            break;
        }
        default: held = U32(f, at);  // 32-bit integers and floats as they stand
    }
    out.push_back(static_cast<int16_t>(held & 0xFFFF));
    out.push_back(static_cast<int16_t>(held >> 16));
}

// Bytes one sample of one channel takes in the file; a frame is this times the channel count.
int Width(Coding c) {
    switch (c) {
        case Coding::kPcm16: return 2;
        case Coding::kInt24: return 3;
        case Coding::kInt32:
        case Coding::kFloat32: return 4;
        case Coding::kFloat64: return 8;
        default: return 1;
    }
}

// Appends the chunk at `at` whole: header, body, pad byte (0 where the file has none).
void TakeChunk(const Bytes& f, int64_t at, Bytes& to) {
    // A body of 3 bytes yields 12: header, body and a pad written as 0. Callers pass chunks whose
    // body ends inside the file, so a huge size field cannot inflate the copy.
    const int64_t size = U32(f, at + 4);
    for (int64_t i = 0; i < 8 + size + (size & 1); ++i) to.push_back(i < 8 + size ? At(f, at + i) : 0);
}

// What the reader must make of `file`, read straight off the rules; nullopt for a rejection.
std::optional<Expected> Judge(const Bytes& file) {
    const auto length = static_cast<int64_t>(file.size());
    const bool rf64 = IdAt(file, 0, "RF64");
    if ((!IdAt(file, 0, "RIFF") && !rf64) || !IdAt(file, 8, "WAVE")) return std::nullopt;
    uint64_t riff64 = 0, data64 = 0;
    if (rf64) {
        if (length < 36 || !IdAt(file, 12, "ds64") || U32(file, 16) < 16) return std::nullopt;
        riff64 = U32(file, 20) | static_cast<uint64_t>(U32(file, 24)) << 32;
        data64 = U32(file, 28) | static_cast<uint64_t>(U32(file, 32)) << 32;
    }
    const uint32_t riffSize = U32(file, 4);
    int64_t claimedEnd = static_cast<int64_t>(riffSize) + 8;
    if (rf64 && riffSize == 0xFFFFFFFFu) claimedEnd = riff64 > (1ull << 62) ? (1ll << 62) : static_cast<int64_t>(riff64) + 8;
    else if (riffSize == 0 || riffSize == 0xFFFFFFFFu) claimedEnd = -1;

    std::vector<int64_t> before;  // chunk positions before data
    int64_t p = 12;
    for (;;) {
        if (p + 8 > length || before.size() == 65536) return std::nullopt;
        if (IdAt(file, p, "data")) break;
        before.push_back(p);
        p += 8 + static_cast<int64_t>(U32(file, p + 4)) + (U32(file, p + 4) & 1);
    }
    const int64_t D = p;
    int64_t fmt = -1;
    for (int64_t c : before)
        if (fmt < 0 && IdAt(file, c, "fmt ")) fmt = c;
    if (fmt < 0) return std::nullopt;

    const uint16_t tag = U16(file, fmt + 8), channels = U16(file, fmt + 10);
    const int32_t rate = Le32(file, fmt + 12);
    const int16_t bits = Le16(file, fmt + 22);
    unsigned kind = tag;
    if (tag == 0xFFFE) {
        static const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        if (U32(file, fmt + 4) < 40) return std::nullopt;
        for (int i = 0; i < 14; ++i)
            if (At(file, fmt + 8 + 26 + i) != tail[i]) return std::nullopt;
        kind = U16(file, fmt + 8 + 24);
    }
    if (channels < 1 || channels > 32767 || rate < 1 || static_cast<int64_t>(channels) * rate > INT32_MAX)
        return std::nullopt;
    Coding coding;
    if (kind == 1 && bits == 8) coding = Coding::kPcm8;
    else if (kind == 1 && bits == 16) coding = Coding::kPcm16;
    else if (kind == 1 && bits == 24) coding = Coding::kInt24;
    else if (kind == 1 && bits == 32) coding = Coding::kInt32;
    else if (kind == 3 && bits == 32) coding = Coding::kFloat32;
    else if (kind == 3 && bits == 64) coding = Coding::kFloat64;
    else if (kind == 6 && bits == 8) coding = Coding::kALaw;
    else if (kind == 7 && bits == 8) coding = Coding::kMuLaw;
    else return std::nullopt;
    const bool converted = coding == Coding::kFloat64 || coding == Coding::kALaw || coding == Coding::kMuLaw;
    const bool floats = coding == Coding::kFloat32 || coding == Coding::kFloat64;
    const int16_t heldBits = coding == Coding::kPcm8 ? 8 : coding == Coding::kInt24 ? 24 : coding == Coding::kInt32 || floats ? 32 : 16;

    uint64_t S = U32(file, D + 4);
    if (rf64 && S == 0xFFFFFFFFu) S = data64;
    const bool sizesMatch = claimedEnd == length;
    const int64_t available = length - (D + 8);
    const bool unset = (!rf64 && S == 0xFFFFFFFFu) || (S == 0 && !sizesMatch);
    const bool cut = unset || S > static_cast<uint64_t>(available);
    const int64_t bytes = cut ? available : static_cast<int64_t>(S);
    const int w = Width(coding);
    int64_t count;
    if (!cut && !rf64 && !converted && w <= 2) count = coding == Coding::kPcm8 ? bytes : static_cast<int64_t>(std::nearbyint(bytes / 2.0));
    else count = bytes / (static_cast<int64_t>(channels) * w) * channels;
    if (count < 1 || count > INT32_MAX) return std::nullopt;

    Expected e{{}, {}, static_cast<int16_t>(channels), rate, heldBits, converted, {}};
    if (coding == Coding::kPcm8) {
        e.samples = Convert8(file, D + 8, count);
    } else {
        for (int64_t k = 0; k < count; ++k) Decode(coding, file, D + 8 + w * k, e.samples);
    }
    if (converted) {
        // A fresh header of the held format: 16-bit PCM, or 32-bit floats for 64-bit ones.
        const uint8_t heldTag = floats ? 3 : 1;
        const uint32_t bytes = heldBits / 8u;
        e.header = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, heldTag, 0};
        PutLe(e.header, channels, 2);
        PutLe(e.header, static_cast<uint32_t>(rate), 4);
        PutLe(e.header, static_cast<uint32_t>(rate) * channels * bytes, 4);
        PutLe(e.header, channels * bytes, 2);
        PutLe(e.header, static_cast<uint32_t>(heldBits), 2);
        e.header.insert(e.header.end(), {'d', 'a', 't', 'a', 0, 0, 0, 0});
        if (tag == 0xFFFE || channels > 2) {  // the layout is kept: an extensible fmt with the mask
            const uint32_t mask = tag == 0xFFFE ? U32(file, fmt + 8 + 20) : 0;
            Bytes ext = {22, 0, static_cast<uint8_t>(heldBits), 0};
            for (int i = 0; i < 4; ++i) ext.push_back(static_cast<uint8_t>(mask >> (8 * i)));
            ext.insert(ext.end(), {heldTag, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71});
            e.header.insert(e.header.begin() + 36, ext.begin(), ext.end());
            e.header[16] = 40;
            e.header[20] = 0xFE;
            e.header[21] = 0xFF;
            e.header[4] = 60;
        }
        for (int64_t c : before)
            if (!IdAt(file, c, "fmt ") && !IdAt(file, c, "fact") && !IdAt(file, c, "ds64")) TakeChunk(file, c, e.trailer);
    } else {
        e.header.assign(file.begin(), file.begin() + D + 8);
        if (rf64) {
            std::memcpy(e.header.data(), "RIFF", 4);
            std::memcpy(e.header.data() + 12, "JUNK", 4);
        }
    }
    int64_t dataEnd = cut ? length : D + 8 + static_cast<int64_t>(S) + static_cast<int64_t>(S & 1);
    // A writer that left out the pad byte: the chunk id stands one byte early.
    auto printable = [&](int64_t at) {
        for (int k = 0; k < 4; ++k)
            if (at + k >= length || At(file, at + k) < 0x20 || At(file, at + k) > 0x7E) return false;
        return true;
    };
    if (!cut && (S & 1) && dataEnd + 4 <= length && !printable(dataEnd) && printable(dataEnd - 1)) --dataEnd;
    int64_t riffEnd = length;
    if (claimedEnd >= 0) riffEnd = std::min(length, std::max(claimedEnd, std::min(dataEnd, length)));
    const int64_t padded = D + 8 + static_cast<int64_t>(S) + 1;
    e.padAfterData = !cut && (S & 1) && dataEnd == padded && riffEnd >= padded;
    for (p = dataEnd; p + 8 <= riffEnd && p + 8 + static_cast<int64_t>(U32(file, p + 4)) <= riffEnd;
         p += 8 + static_cast<int64_t>(U32(file, p + 4)) + (U32(file, p + 4) & 1))
        TakeChunk(file, p, e.trailer);
    return e;
}

struct Snapshot {
    std::string path;
    Bytes header, trailer;
    std::string convertedFrom;
    int16_t channels, bits;
    int32_t rate;
    sonvira::SampleBuffer samples;
    bool operator==(const Snapshot&) const = default;
};
// Values go in by position: channels, then bits, then rate. Channels and bits share a type, so
// swapping them would still compile.
Snapshot Take(const clsWaveFile& w) {
    return {w.Path(),           w.Header(),          w.Trailer(),          w.ConvertedFrom(),
            w.GetNoOfChannels(), w.GetBitsPerSample(), w.SamplesPerSecond(), w.Samples()};
}

// Counts refusals; each must carry a reason, by key so that the window can translate it. Notes
// only come with a loaded file.
class CountingSink final : public sonvira::MessageSink {
public:
    void ShowMessage(const sonvira::Text&) override { CHECK(!"a message other than a refusal"); }
    void ShowInvalidFile(const sonvira::Text& reason) override {
        CHECK(!reason.Empty() && !reason.IsPlain());
        ++count;
    }
    void ShowNote(const sonvira::Text& text) override {
        CHECK(!text.Empty() && !text.IsPlain());
        ++notes;
    }
    int count = 0, notes = 0;
};

// A file that cannot be opened comes back empty, which then fails the length check in CheckSaved.
Bytes ReadFile(const std::string& path) {
    Bytes b;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[1 << 14];
        for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) b.insert(b.end(), buf, buf + got);
        std::fclose(f);
    }
    return b;
}
void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    CHECK(f != nullptr);
    CHECK(std::fwrite(data, 1, size, f) == size);
    // Buffered bytes may reach the disk as late as the close, so its result counts as part of the
    // write.
    CHECK(std::fclose(f) == 0);
}

// A valid file that the object holds before each input: 16-bit stereo with a LIST chunk of odd
// size, or 8-bit mono.
Bytes GoodFile(int bits) {
    Bytes b{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    const uint16_t channels = bits == 16 ? 2 : 1;
    PutLe(b, 16, 4);
    PutLe(b, 1, 2);
    PutLe(b, channels, 2);
    PutLe(b, 22050, 4);
    PutLe(b, 22050 * channels * bits / 8, 4);
    PutLe(b, channels * bits / 8, 2);
    PutLe(b, bits, 2);
    if (bits == 16) b.insert(b.end(), {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
    b.insert(b.end(), {'d', 'a', 't', 'a', 12, 0, 0, 0});
    for (int k = 0; k < 12; ++k) b.push_back(static_cast<uint8_t>(k * 37 + 5));
    // One byte is enough for the RIFF size: the files are 68 and 56 bytes long, giving 60 and 48.
    b[4] = static_cast<uint8_t>(b.size() - 8);
    return b;
}

struct Paths {
    std::filesystem::path dir;
    std::string good[2], input, saved;
};
Paths* g_paths = nullptr;

void RemoveDir() {
    // The error_code overload reports failure without throwing, as an exception leaving an exit
    // handler would terminate the process.
    std::error_code ec;
    if (g_paths) std::filesystem::remove_all(g_paths->dir, ec);
}

// The object must describe `file` exactly as the rules say, loaded from `path`.
void CheckLoaded(const clsWaveFile& w, const Expected& e, const std::string& path) {
    CHECK(w.Path() == path);
    CHECK(w.HasSamples() && w.DLen() >= 1);
    CHECK(w.Header() == e.header);
    CHECK(w.Trailer() == e.trailer);
    CHECK(w.ConvertedFrom().empty() == !e.converted);
    CHECK(w.GetNoOfChannels() == e.channels && w.SamplesPerSecond() == e.rate && w.GetBitsPerSample() == e.bits);
    // GetSampleRate counts samples over all channels: 22050 stereo gives 44100.
    CHECK(w.GetSampleRate() == e.channels * e.rate);
    CHECK(w.Samples() == e.samples);
}

// The saved bytes: the kept header with both size fields brought up to date, the samples in the
// file's width, a pad byte after odd sample data when chunks follow, then the kept chunks.
void CheckSaved(const Bytes& out, const Expected& e, const clsWaveFile& w, const Bytes& in) {
    const auto& s = w.Samples();
    const int width = w.GetBitsPerSample() / 8;
    const int64_t n = static_cast<int64_t>(w.DLen()) * width;
    const auto h = static_cast<int64_t>(e.header.size());
    const int64_t pad = (n & 1) && (e.padAfterData || !e.trailer.empty()) ? 1 : 0;
    CHECK(static_cast<int64_t>(out.size()) == h + n + pad + static_cast<int64_t>(e.trailer.size()));
    CHECK(Le32(out, 4) == static_cast<int64_t>(out.size()) - 8 && Le32(out, h - 4) == n);
    CHECK(std::equal(out.begin(), out.begin() + 4, e.header.begin()));
    CHECK(std::equal(out.begin() + 8, out.begin() + h - 4, e.header.begin() + 8));
    for (size_t k = 0; k < static_cast<size_t>(w.DLen()); ++k) {
        if (width == 2) {
            CHECK(Le16(out, h + 2 * k) == s[k]);
        } else if (width > 2) {
            // The held 4 bytes, of which a 24-bit value writes its low three.
            const uint32_t held = static_cast<uint16_t>(s[2 * k]) | static_cast<uint32_t>(static_cast<uint16_t>(s[2 * k + 1])) << 16;
            for (int b = 0; b < width; ++b) CHECK(out[h + width * k + b] == static_cast<uint8_t>(held >> (8 * b)));
        } else {
            // Unedited 8-bit samples go back to the bytes they were read from.
            CHECK(h + static_cast<int64_t>(k) < static_cast<int64_t>(in.size()) && out[h + k] == in[h + k]);
        }
    }
    if (pad) CHECK(out[h + n] == 0);
    CHECK(std::equal(e.trailer.begin(), e.trailer.end(), out.begin() + h + n + pad));
    CHECK(Le32(w.Header(), h - 4) == n);  // the object keeps the new data size
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Paths paths;
    // mkdtemp writes the real name over the X's, so the string must be writable and is the
    // directory's path afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "sonvira-fuzz-XXXXXX").string();
    CHECK(::mkdtemp(tmpl.data()) != nullptr);
    paths.dir = tmpl;
    for (int k = 0; k < 2; ++k) {
        paths.good[k] = (paths.dir / (k ? "good8.wav" : "good16.wav")).string();
        const Bytes good = GoodFile(k ? 8 : 16);
        WriteFile(paths.good[k], good.data(), good.size());
    }
    paths.input = (paths.dir / "input.wav").string();
    paths.saved = (paths.dir / "saved.wav").string();
    g_paths = &paths;
    // Registered after `paths` was constructed, so it runs before that static is destroyed and can
    // still read the directory name.
    std::atexit(RemoveDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Paths& p = *g_paths;
    const Bytes file(data, data + size);
    WriteFile(p.input, data, size);

    clsWaveFile wave;
    CountingSink sink;
    CHECK(wave.OpenFile(p.good[size % 2], sink) && sink.count == 0);
    const Snapshot before = Take(wave);

    const std::optional<Expected> expected = Judge(file);
    bool accepted = false;
    try {
        accepted = wave.OpenFile(p.input, sink);
    } catch (const sonvira::Error& e) {
        std::fprintf(stderr, "OpenFile raised %d %s\n", e.Number(), e.what());
        CHECK(Take(wave) == before);
        CHECK(!"OpenFile raised an error on a small readable file");
    }
    CHECK(accepted == expected.has_value());
    if (!accepted) {
        CHECK(sink.count == 1 && sink.notes == 0);
        CHECK(Take(wave) == before);
        return 0;
    }
    CHECK(sink.count == 0);
    CHECK((sink.notes > 0) >= expected->converted);
    CheckLoaded(wave, *expected, p.input);

    try {
        wave.SaveFile(p.saved);
    } catch (const sonvira::Error& e) {
        std::fprintf(stderr, "SaveFile raised %d %s\n", e.Number(), e.what());
        CHECK(!"SaveFile raised an error on an accepted small file");
    }
    CHECK(wave.Path() == p.saved);  // Save As makes the new file the object's own
    CHECK(wave.Samples() == expected->samples);
    const Bytes saved = ReadFile(p.saved);
    CheckSaved(saved, *expected, wave, ReadFile(p.input));
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(p.dir)) ++files;
    CHECK(files == 4);  // no temporary file left beside the target

    clsWaveFile again;
    const std::optional<Expected> reloaded = Judge(saved);
    CHECK(reloaded.has_value());
    // What was saved is a plain file: it opens without a note, as it was written.
    const int notes = sink.notes;
    CHECK(again.OpenFile(p.saved, sink) && sink.count == 0 && sink.notes == notes);
    CheckLoaded(again, *reloaded, p.saved);
    CHECK(again.Trailer() == wave.Trailer());
    if (wave.GetBitsPerSample() != 8) CHECK(again.Samples() == wave.Samples());
    return 0;
}
