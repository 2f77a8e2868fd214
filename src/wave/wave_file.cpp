#include "wave/wave_file.h"

#include <array>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <span>

#include "wave/file_io.h"
#include "wave/large_buffer.h"
#include "wave/numeric.h"
#include "wave/play_file.h"

namespace sonvira {

static_assert(std::endian::native == std::endian::little, "samples are moved as little-endian blocks");

namespace {

constexpr const char* kInvalidFile = "Invalid File";
constexpr size_t kLargeGrowth = size_t{1} << 20;

int32_t Le32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
int16_t Le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
void PutLe32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
bool IdIs(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// A chunk body of odd size is followed by one pad byte.
int64_t PaddedSize(int64_t size) { return size + (size & 1); }

// Walks the chunks from `start` to the first "data" id. Returns its position, or -1 when the
// walk leaves the file or the 32-bit range, or meets a negative size: the file is rejected.
int64_t FindDataChunk(const ReadOnlyFile& file, int64_t start) {
    int64_t p = start;
    for (;;) {
        if (p < 0 || p > INT32_MAX - 8 || p + 8 > file.Length()) return -1;
        uint8_t head[8];
        if (file.ReadAt(p, head, 8) != 8) return -1;
        if (IdIs(head, "data")) return p;
        const int32_t z = Le32(head + 4);
        if (z < 0) return -1;
        p = p + 8 + PaddedSize(z);  // strictly increasing: the walk always ends
    }
}

// floor((b - 128) / 127 * 32767) for every byte value.
const std::array<double, 256>& ScaledBytes() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int b = 0; b < 256; ++b) t[b] = std::floor(static_cast<double>(b - 128) / 127.0 * 32767.0);
        return t;
    }();
    return table;
}

template <class T>
void ResizeForLoad(std::vector<T>& v, size_t n) {
    ReserveLarge(v, n);
    v.resize(n);
}

// Reads `count` bytes at `at` in blocks, bytes past the end of the file counting as 0, and hands
// each block to `use(block, size, offset)`.
template <class F>
void ForEachBlock(const ReadOnlyFile& file, int64_t at, size_t count, std::vector<uint8_t>& block, F use) {
    for (size_t done = 0; done < count;) {
        const size_t k = std::min(block.size(), count - done);
        const size_t got = file.ReadAt(at + static_cast<int64_t>(done), block.data(), k);
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.begin() + static_cast<std::ptrdiff_t>(k), 0);
        use(block.data(), k, done);
        done += k;
    }
}

// Bytes read through a table of samples, for filling a vector in one pass.
struct MappedBytes {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = int16_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const int16_t*;
    using reference = int16_t;
    const uint8_t* p;
    const std::array<int16_t, 256>* table;
    int16_t operator*() const { return (*table)[*p]; }
    MappedBytes& operator++() { ++p; return *this; }
    MappedBytes operator++(int) { MappedBytes t = *this; ++p; return t; }
    MappedBytes& operator+=(difference_type n) { p += n; return *this; }
    MappedBytes operator+(difference_type n) const { return {p + n, table}; }
    MappedBytes& operator--() { --p; return *this; }
    difference_type operator-(const MappedBytes& o) const { return p - o.p; }
    int16_t operator[](difference_type n) const { return (*table)[p[n]]; }
    bool operator==(const MappedBytes& o) const { return p == o.p; }
    bool operator!=(const MappedBytes& o) const { return p != o.p; }
    bool operator<(const MappedBytes& o) const { return p < o.p; }
};

// 8-bit samples: scale, single-precision running mean, mean removed and rounded. The file is
// read twice in blocks rather than held whole: the mean is a serial chain that bounds the speed,
// and a block read for it stays in the cache.
void Load8Bit(const ReadOnlyFile& file, int64_t at, size_t count, std::vector<int16_t>& out) {
    // The room first: a data size the memory cannot take fails before any work is done.
    ReserveLarge(out, count);
    const auto& scaled = ScaledBytes();
    const double n = static_cast<double>(count);
    std::array<double, 256> quotient{};
    for (int b = 0; b < 256; ++b) quotient[b] = scaled[b] / n;
    // Bytes past the end of the file count as 0; they need no reading.
    const size_t present = static_cast<size_t>(std::clamp<int64_t>(file.Length() - at, 0, static_cast<int64_t>(count)));
    std::vector<uint8_t> block(std::clamp<size_t>(present, 1, size_t{1} << 18));
    float m = 0.0f;
    ForEachBlock(file, at, present, block, [&](const uint8_t* bytes, size_t k, size_t) {
        for (size_t i = 0; i < k; ++i) m = static_cast<float>(static_cast<double>(m) + quotient[bytes[i]]);
    });
    // Over a run of equal bytes the mean stops changing once a step leaves it as it is.
    for (size_t i = present; i < count; ++i) {
        const float next = static_cast<float>(static_cast<double>(m) + quotient[0]);
        if (next == m) break;
        m = next;
    }
    // Full scale can leave the 16-bit range once the mean is removed; such samples are clamped.
    std::array<int16_t, 256> result{};
    for (int b = 0; b < 256; ++b) result[b] = ClampToSample(scaled[b] - static_cast<double>(m));
    // Appended into the reserved room rather than resized first: each sample is written once.
    ForEachBlock(file, at, present, block, [&](const uint8_t* bytes, size_t k, size_t) {
        out.insert(out.end(), MappedBytes{bytes, &result}, MappedBytes{bytes + k, &result});
    });
    out.insert(out.end(), count - present, result[0]);
}

struct Format {
    int16_t channels;
    int32_t rate;
    int16_t bits;
};

}  // namespace

void clsWaveFile::changeSize(int32_t length) {
    if (length < 1) ThrowOutOfRange();
    const auto n = static_cast<size_t>(length);
    try {
        if (n > intData_.capacity() && n >= kLargeGrowth) {
            // A large buffer grows into a fresh block on huge pages, with some room to spare
            // for the next insert.
            std::vector<int16_t> grown;
            ReserveLarge(grown, std::max(n, intData_.size() + intData_.size() / 8));
            grown.assign(intData_.begin(), intData_.end());
            grown.resize(n, 0);
            intData_.swap(grown);
        } else {
            intData_.resize(n, 0);
        }
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    } catch (const std::length_error&) {
        ThrowOutOfMemory();
    }
}

bool clsWaveFile::OpenFile(const std::string& Path, MessageSink& messages) {
    ReadOnlyFile file(Path);
    auto reject = [&] {
        messages.ShowMessage(kInvalidFile);
        return false;
    };

    uint8_t block[76] = {};
    file.ReadAt(0, block, sizeof block);
    if (!IdIs(block, "RIFF")) return reject();
    if (static_cast<int64_t>(Le32(block + 4)) != file.Length() - 8) return reject();
    if (!IdIs(block + 8, "WAVE") || !IdIs(block + 12, "fmt ")) return reject();
    const int32_t F = Le32(block + 16);
    const int32_t T = Le32(block + 20);
    if (T % 65536 != 1) return reject();  // format tag 1 and fewer than 32768 channels
    if (F < 0) return reject();

    const int64_t D = FindDataChunk(file, 20 + PaddedSize(F));
    if (D < 0) return reject();
    uint8_t sizeField[4] = {};
    file.ReadAt(D + 4, sizeField, 4);
    const int32_t S = Le32(sizeField);

    Format fmt{Le16(block + 22), Le32(block + 24), Le16(block + 34)};
    if (fmt.bits != 8 && fmt.bits != 16) return reject();
    // Every later command divides by the interleaved rate and needs one sample at least.
    if (fmt.channels <= 0 || fmt.rate <= 0) return reject();
    if (static_cast<int64_t>(fmt.channels) * fmt.rate > INT32_MAX) return reject();
    if (S < 1 || (fmt.bits == 16 && S < 2)) return reject();

    std::vector<uint8_t> header;
    std::vector<int16_t> samples;
    try {
        header.resize(static_cast<size_t>(D + 8));
        file.ReadAt(0, header.data(), header.size());
        if (fmt.bits == 8) {
            Load8Bit(file, D + 8, static_cast<size_t>(S), samples);
        } else {
            const auto n = static_cast<size_t>(RoundHalfEven(static_cast<double>(S) / 2.0));
            ResizeForLoad(samples, n);  // missing bytes count as 0
            file.ReadAt(D + 8, samples.data(), n * 2);
        }
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    } catch (const std::length_error&) {
        ThrowOutOfMemory();
    }

    strPath_ = Path;
    bytHeader_ = std::move(header);
    intChannels_ = fmt.channels;
    lngSampleRate_ = fmt.rate;
    intBitsPerSample_ = fmt.bits;
    intData_ = std::move(samples);
    return true;
}

void clsWaveFile::SaveFile(const std::string& Path) {
    const int64_t dataSize = static_cast<int64_t>(
        RoundHalfEven(static_cast<double>(static_cast<int64_t>(DLen()) * intBitsPerSample_) / 8.0));
    if (dataSize > INT32_MAX) ThrowOverflow();
    if (bytHeader_.size() < 12) ThrowOutOfRange();
    PutLe32(bytHeader_.data() + bytHeader_.size() - 4, static_cast<int32_t>(dataSize));
    const std::string& target = Path.empty() ? strPath_ : Path;
    if (target.empty()) ThrowSystemError(ENOENT, "write", target);
    const int64_t sampleBytes = intBitsPerSample_ == 16 ? 2 * static_cast<int64_t>(intData_.size())
                                                        : static_cast<int64_t>(intData_.size());
    const int64_t riffSize = static_cast<int64_t>(bytHeader_.size()) + sampleBytes - 8;
    if (riffSize > INT32_MAX) ThrowOverflow();

    AtomicFileWriter out(target);
    out.Write(bytHeader_.data(), bytHeader_.size());
    if (intBitsPerSample_ == 16) {
        out.Write(intData_.data(), intData_.size() * 2);
    } else {
        std::vector<uint8_t> chunk(1 << 16);
        for (size_t at = 0; at < intData_.size(); at += chunk.size()) {
            const size_t count = std::min(chunk.size(), intData_.size() - at);
            for (size_t k = 0; k < count; ++k) {
                const double s = intData_[at + k];
                chunk[k] = static_cast<uint8_t>(RoundHalfEven(s / 32767.0 * 127.0 + 128.0));
            }
            out.Write(chunk.data(), count);
        }
    }
    uint8_t riff[4];
    PutLe32(riff, static_cast<int32_t>(riffSize));
    out.WriteAt(4, riff, 4);
    out.Commit();
}

void clsWaveFile::WritePlayFile(int32_t lngStart, int32_t lngEnd, const std::string& path) const {
    if (lngStart < 1 || lngEnd < lngStart || lngEnd > DLen()) ThrowOutOfRange();
    const std::span<const int16_t> values(intData_.data() + (lngStart - 1), static_cast<size_t>(lngEnd - lngStart) + 1);
    sonvira::WritePlayFile(values, intChannels_, lngSampleRate_, path);
}

PlaySound clsWaveFile::SoundOf(int32_t lngStart, int32_t lngEnd) const {
    if (lngStart < 1 || lngEnd < lngStart || lngEnd > DLen()) ThrowOutOfRange();
    const size_t n = static_cast<size_t>(lngEnd - lngStart) + 1;
    std::vector<int16_t> values;
    ReserveLarge(values, n);
    const auto first = intData_.begin() + (lngStart - 1);
    values.insert(values.end(), first, first + static_cast<std::ptrdiff_t>(n));
    return PlaySound(std::move(values), intChannels_, lngSampleRate_);
}

}  // namespace sonvira
