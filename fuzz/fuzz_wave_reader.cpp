// Feeds arbitrary bytes to clsWaveFile::OpenFile through a file. The reader's decision and the
// loaded state are compared with a plain reading of the acceptance rules; an accepted file is
// saved, the written bytes are checked against the writer's rules and reopened; a rejected one
// must leave the object exactly as the previously loaded file left it.

#include <unistd.h>

#include <algorithm>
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

// The reader zero-fills a data chunk that claims more bytes than the file has, so a tiny input
// can ask for gigabytes. Larger claims only cost time and memory; the zero fill is still covered.
constexpr int64_t kMaxClaimedData = 1 << 16;

[[noreturn]] void Fail(const char* what, int line) {
    std::fprintf(stderr, "fuzz_wave_reader: broken at line %d: %s\n", line, what);
    std::abort();
}
#define CHECK(cond)                             \
    do {                                        \
        if (!(cond)) Fail(#cond, __LINE__);     \
    } while (0)

// Bytes past the end count as 0, as the reader's blocks do.
uint8_t At(const Bytes& b, int64_t i) { return i >= 0 && i < static_cast<int64_t>(b.size()) ? b[i] : 0; }
int32_t Le32(const Bytes& b, int64_t i) {
    return static_cast<int32_t>(At(b, i) | At(b, i + 1) << 8 | At(b, i + 2) << 16 |
                                static_cast<uint32_t>(At(b, i + 3)) << 24);
}
int16_t Le16(const Bytes& b, int64_t i) { return static_cast<int16_t>(At(b, i) | At(b, i + 1) << 8); }
bool IdAt(const Bytes& b, int64_t i, const char* id) {
    for (int k = 0; k < 4; ++k)
        if (At(b, i + k) != static_cast<uint8_t>(id[k])) return false;
    return true;
}

struct Expected {
    int64_t headerLength;
    int16_t channels;
    int32_t rate;
    int16_t bits;
    std::vector<int16_t> samples;
};

std::vector<int16_t> Convert8(const Bytes& file, int64_t from, int64_t count) {
    std::vector<double> v(count);
    for (int64_t i = 0; i < count; ++i) v[i] = std::floor((At(file, from + i) - 128) / 127.0 * 32767.0);
    float m = 0.0f;
    for (int64_t i = 0; i < count; ++i) m = static_cast<float>(static_cast<double>(m) + v[i] / static_cast<double>(count));
    std::vector<int16_t> out(count);
    for (int64_t i = 0; i < count; ++i) {
        const double r = std::nearbyint(v[i] - static_cast<double>(m));
        out[i] = static_cast<int16_t>(r > 32767.0 ? 32767.0 : r < -32768.0 ? -32768.0 : r);
    }
    return out;
}

// What the reader must make of `file`, read straight off the rules; nullopt for a rejection.
std::optional<Expected> Judge(const Bytes& file) {
    const auto length = static_cast<int64_t>(file.size());
    if (!IdAt(file, 0, "RIFF") || Le32(file, 4) != length - 8) return std::nullopt;
    if (!IdAt(file, 8, "WAVE") || !IdAt(file, 12, "fmt ")) return std::nullopt;
    const int32_t F = Le32(file, 16);
    if (Le32(file, 20) % 65536 != 1 || F < 0) return std::nullopt;
    int64_t p = 20 + static_cast<int64_t>(F) + (F & 1);
    for (;;) {
        if (p + 8 > length) return std::nullopt;
        if (IdAt(file, p, "data")) break;
        const int32_t z = Le32(file, p + 4);
        if (z < 0) return std::nullopt;
        p += 8 + static_cast<int64_t>(z) + (z & 1);
    }
    Expected e{p + 8, Le16(file, 22), Le32(file, 24), Le16(file, 34), {}};
    const int32_t S = Le32(file, p + 4);
    if (e.bits != 8 && e.bits != 16) return std::nullopt;
    if (e.channels < 1 || e.rate < 1 || static_cast<int64_t>(e.channels) * e.rate > INT32_MAX) return std::nullopt;
    if (S < e.bits / 8) return std::nullopt;
    if (e.bits == 8) {
        e.samples = Convert8(file, e.headerLength, S);
    } else {
        const auto n = static_cast<int64_t>(std::nearbyint(S / 2.0));
        for (int64_t k = 0; k < n; ++k) e.samples.push_back(Le16(file, e.headerLength + 2 * k));
    }
    return e;
}

struct Snapshot {
    std::string path;
    Bytes header;
    int16_t channels, bits;
    int32_t rate;
    std::vector<int16_t> samples;
    bool operator==(const Snapshot&) const = default;
};
Snapshot Take(const clsWaveFile& w) {
    return {w.Path(), w.Header(), w.GetNoOfChannels(), w.GetBitsPerSample(), w.SamplesPerSecond(), w.Samples()};
}

class CountingSink final : public sonvira::MessageSink {
public:
    void ShowMessage(const std::string& text) override {
        CHECK(text == "Invalid File");
        ++count;
    }
    int count = 0;
};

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
    CHECK(std::fclose(f) == 0);
}
void PutLe(Bytes& b, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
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
    b[4] = static_cast<uint8_t>(b.size() - 8);
    return b;
}

struct Paths {
    std::filesystem::path dir;
    std::string good[2], input, saved;
};
Paths* g_paths = nullptr;

void RemoveDir() {
    std::error_code ec;
    if (g_paths) std::filesystem::remove_all(g_paths->dir, ec);
}

bool ClaimsHugeData(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 8 <= size; ++i) {
        if (std::memcmp(data + i, "data", 4) != 0) continue;
        const int32_t s = static_cast<int32_t>(data[i + 4] | data[i + 5] << 8 | data[i + 6] << 16 |
                                               static_cast<uint32_t>(data[i + 7]) << 24);
        if (s > kMaxClaimedData) return true;
    }
    return false;
}

// The object must describe `file` exactly as the rules say, loaded from `path`.
void CheckLoaded(const clsWaveFile& w, const Bytes& file, const Expected& e, const std::string& path) {
    CHECK(w.Path() == path);
    CHECK(w.HasSamples() && w.DLen() >= 1);
    CHECK(static_cast<int64_t>(w.Header().size()) == e.headerLength);
    CHECK(std::equal(w.Header().begin(), w.Header().end(), file.begin()));
    CHECK(w.GetNoOfChannels() == e.channels && w.SamplesPerSecond() == e.rate && w.GetBitsPerSample() == e.bits);
    CHECK(w.GetSampleRate() == e.channels * e.rate);
    CHECK(w.Samples() == e.samples);
}

// The saved bytes: the kept header with both size fields brought up to date, then the samples.
void CheckSaved(const Bytes& out, const Bytes& file, const clsWaveFile& w) {
    const auto& s = w.Samples();
    const bool wide = w.GetBitsPerSample() == 16;
    const int64_t n = static_cast<int64_t>(s.size()) * (wide ? 2 : 1);
    const auto h = static_cast<int64_t>(w.Header().size());
    CHECK(static_cast<int64_t>(out.size()) == h + n);
    CHECK(Le32(out, 4) == h + n - 8 && Le32(out, h - 4) == n);
    CHECK(std::equal(out.begin(), out.begin() + 4, file.begin()));
    CHECK(std::equal(out.begin() + 8, out.begin() + h - 4, file.begin() + 8));
    for (size_t k = 0; k < s.size(); ++k) {
        if (wide) {
            CHECK(Le16(out, h + 2 * k) == s[k]);
        } else {
            CHECK(out[h + k] == static_cast<uint8_t>(std::nearbyint(s[k] / 32767.0 * 127.0 + 128.0)));
        }
    }
    CHECK(Le32(w.Header(), h - 4) == n);  // the object keeps the new data size
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Paths paths;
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
    std::atexit(RemoveDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ClaimsHugeData(data, size)) return -1;  // not added to the corpus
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
        CHECK(sink.count == 1);
        CHECK(Take(wave) == before);
        return 0;
    }
    CHECK(sink.count == 0);
    CheckLoaded(wave, file, *expected, p.input);

    try {
        wave.SaveFile(p.saved);
    } catch (const sonvira::Error& e) {
        std::fprintf(stderr, "SaveFile raised %d %s\n", e.Number(), e.what());
        CHECK(!"SaveFile raised an error on an accepted small file");
    }
    CHECK(wave.Path() == p.input);
    CHECK(wave.Samples() == expected->samples);
    const Bytes saved = ReadFile(p.saved);
    CheckSaved(saved, file, wave);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(p.dir)) ++files;
    CHECK(files == 4);  // no temporary file left beside the target

    clsWaveFile again;
    const std::optional<Expected> reloaded = Judge(saved);
    CHECK(reloaded.has_value());
    CHECK(again.OpenFile(p.saved, sink) && sink.count == 0);
    CheckLoaded(again, saved, *reloaded, p.saved);
    if (wave.GetBitsPerSample() == 16) CHECK(again.Samples() == wave.Samples());
    return 0;
}
