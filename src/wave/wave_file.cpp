// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/wave_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <span>

#include <sys/stat.h>

#include "wave/coding_text.h"
#include "wave/file_io.h"
#include "wave/large_buffer.h"
#include "wave/numeric.h"
#include "wave/parallel.h"
#include "wave/play_file.h"
#include "wave/riff_header.h"
#include "wave/sample_codecs.h"
#include "wave/wav_chunks.h"

namespace sonvira {

static_assert(std::endian::native == std::endian::little, "samples are moved as little-endian blocks");

namespace {

// A chunk body of odd size is followed by one pad byte.
int64_t PaddedSize(int64_t size) { return size + (size & 1); }

template <class V>
void ResizeForLoad(V& v, size_t n) {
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
// and a block read for it stays in the cache. The result is the mean removed, with the bytes seen.
EightBitOrigin Load8Bit(const ReadOnlyFile& file, int64_t at, size_t count, SampleBuffer& out) {
    // The room first: a data size the memory cannot take fails before any work is done.
    ReserveLarge(out, count);
    const auto& scaled = ScaledBytes();
    const double n = static_cast<double>(count);
    std::array<double, 256> quotient{};
    for (int b = 0; b < 256; ++b) quotient[b] = scaled[b] / n;
    // Bytes past the end of the file count as 0; they need no reading.
    const size_t present = static_cast<size_t>(std::clamp<int64_t>(file.Length() - at, 0, static_cast<int64_t>(count)));
    std::vector<uint8_t> block(std::clamp<size_t>(present, 1, size_t{1} << 21));
    float m = 0.0f;
    std::array<uint8_t, 256> seen{};  // beside the sum's chain, which bounds the speed
    ForEachBlock(file, at, present, block, [&](const uint8_t* bytes, size_t k, size_t) {
        for (size_t i = 0; i < k; ++i) {
            m = static_cast<float>(static_cast<double>(m) + quotient[bytes[i]]);
            seen[bytes[i]] = 1;
        }
    });
    if (present < count) seen[0] = 1;
    // Over a run of equal bytes the mean stops changing once a step leaves it as it is.
    for (size_t i = present; i < count; ++i) {
        const float next = static_cast<float>(static_cast<double>(m) + quotient[0]);
        if (next == m) break;
        m = next;
    }
    EightBitOrigin origin;
    origin.mean = m;
    for (int b = 0; b < 256; ++b) origin.bytes[static_cast<size_t>(b)] = seen[static_cast<size_t>(b)] != 0;
    const std::array<int16_t, 256> result = EightBitRule(origin).Values();
    // Each block read is mapped through the table on all cores into the room reserved for it.
    ForEachBlock(file, at, present, block, [&](const uint8_t* bytes, size_t k, size_t) {
        const size_t start = out.size();
        out.resize(start + k);
        int16_t* const to = out.data() + start;
        ForEachRange(static_cast<int64_t>(k), [&](int64_t b, int64_t e) {
            std::copy(MappedBytes{bytes + b, &result}, MappedBytes{bytes + e, &result}, to + b);
        });
    });
    out.insert(out.end(), count - present, result[0]);
    return origin;
}

// Samples of a converted encoding, read and decoded in blocks.
void LoadConverted(const ReadOnlyFile& file, int64_t at, SampleCoding coding, size_t count, SampleBuffer& out) {
    ResizeForLoad(out, count);
    const size_t width = static_cast<size_t>(BytesPerSample(coding));
    std::vector<uint8_t> block(std::min(count, size_t{1} << 16) * width);
    for (size_t done = 0; done < count;) {
        const size_t k = std::min(block.size() / width, count - done);
        const size_t got = file.ReadAt(at + static_cast<int64_t>(done * width), block.data(), k * width);
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.begin() + static_cast<std::ptrdiff_t>(k * width), 0);
        DecodeSamples(coding, block.data(), k, out.data() + done);
        done += k;
    }
}

// Values held in a 4-byte type, two units each: 32-bit ones read as they stand, 24-bit ones and
// 64-bit floats decoded in blocks on all cores.
void LoadWide(const ReadOnlyFile& file, int64_t at, SampleCoding coding, size_t count, SampleBuffer& out) {
    ResizeForLoad(out, 2 * count);  // values past the end of the file read 0
    const size_t width = static_cast<size_t>(BytesPerSample(coding));
    if (width == 4) {
        file.ReadAt(at, out.data(), 4 * count);
        return;
    }
    std::vector<uint8_t> block(std::min(count, size_t{1} << 20) * width);
    for (size_t done = 0; done < count;) {
        const size_t k = std::min(block.size() / width, count - done);
        const size_t got = file.ReadAt(at + static_cast<int64_t>(done * width), block.data(), k * width);
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.begin() + static_cast<std::ptrdiff_t>(k * width), 0);
        uint8_t* const to = reinterpret_cast<uint8_t*>(out.data()) + 4 * done;
        ForEachRange(static_cast<int64_t>(k), [&](int64_t b, int64_t e) {
            DecodeWide(coding, block.data() + static_cast<size_t>(b) * width, static_cast<size_t>(e - b), to + 4 * b);
        });
        done += k;
    }
}

// Appends the chunk as it stands in the file, with its pad byte (0 when the file lacks it).
void AppendChunk(const ReadOnlyFile& file, const ChunkSpan& c, std::vector<uint8_t>& to) {
    const size_t from = to.size();
    const auto whole = static_cast<size_t>(PaddedSize(8 + c.size));
    to.resize(from + whole, 0);
    file.ReadAt(c.at, to.data() + from, static_cast<size_t>(8 + c.size));
}

// An RF64 file's header, as a plain RIFF file holds it: its ds64 chunk (the first one, at 12)
// becomes padding.
void MakePlainRiff(std::vector<uint8_t>& header) {
    std::memcpy(header.data(), "RIFF", 4);
    std::memcpy(header.data() + 12, "JUNK", 4);
}

// The chunks a converted file keeps from before its samples: all but those that describe the
// old encoding.
bool KeptWhenConverted(const ChunkSpan& c) {
    for (const char* id : {"fmt ", "fact", "ds64"})
        if (std::memcmp(c.id.data(), id, 4) == 0) return false;
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// What a file keeps besides its samples: the bytes saved back around them, with the marker
// chunks (as they are, for a save with the markers unchanged) and without them (bare, for a
// save that writes the markers as they then stand), and the markers read from them.
struct KeptBytes {
    std::vector<uint8_t> header, trailer, bareHeader, bareTrailer;
    MarkerSet markers;
};

// Reads a marker chunk into `reader`; false for any other chunk.
bool ReadIfMarkers(const ReadOnlyFile& file, const ChunkSpan& c, MarkerReader& reader) {
    uint8_t head[4] = {};
    const size_t n = static_cast<size_t>(std::min<int64_t>(c.size, 4));
    if (std::memcmp(c.id.data(), "LIST", 4) == 0) file.ReadAt(c.at + 8, head, n);
    if (!IsMarkerChunk(c.id.data(), head, n)) return false;
    std::vector<uint8_t> body(static_cast<size_t>(c.size));
    file.ReadAt(c.at + 8, body.data(), body.size());
    reader.Read(c.id.data(), body);
    return true;
}

KeptBytes ReadKeptBytes(const ReadOnlyFile& file, const WavLayout& l) {
    KeptBytes k;
    MarkerReader markers;
    if (IsConverted(l.format.coding)) {
        // Written back in the held format: a fresh header, and every other chunk after the samples.
        k.header = ConvertedHeader(l.format, HeldFormat(l.format.coding));
        k.bareHeader = k.header;
        for (const ChunkSpan& c : l.before)
            if (KeptWhenConverted(c)) {
                AppendChunk(file, c, k.trailer);
                if (!ReadIfMarkers(file, c, markers)) AppendChunk(file, c, k.bareTrailer);
            }
    } else {
        k.header.resize(static_cast<size_t>(l.dataAt + 8));
        file.ReadAt(0, k.header.data(), k.header.size());
        if (l.rf64) MakePlainRiff(k.header);
        k.bareHeader = k.header;
        // Cut from the top down, so that the earlier chunks keep their places in the header.
        for (auto c = l.before.rbegin(); c != l.before.rend(); ++c) {
            if (!ReadIfMarkers(file, *c, markers)) continue;
            const auto from = k.bareHeader.begin() + static_cast<std::ptrdiff_t>(c->at);
            const auto whole = std::min<int64_t>(PaddedSize(8 + c->size), l.dataAt - c->at);
            k.bareHeader.erase(from, from + static_cast<std::ptrdiff_t>(whole));
        }
    }
    for (const ChunkSpan& c : l.after) {
        AppendChunk(file, c, k.trailer);
        if (!ReadIfMarkers(file, c, markers)) AppendChunk(file, c, k.bareTrailer);
    }
    k.markers = markers.Finish();
    return k;
}

// The samples; for 8-bit ones the result says how they were read.
EightBitOrigin LoadSamples(const ReadOnlyFile& file, const WavLayout& l, SampleBuffer& samples) {
    const auto count = static_cast<size_t>(l.sampleCount);
    if (l.format.coding == SampleCoding::kPcm8) {
        return Load8Bit(file, l.dataAt + 8, count, samples);
    } else if (l.format.coding == SampleCoding::kPcm16) {
        ResizeForLoad(samples, count);  // the last byte of odd-sized data may be missing: 0
        file.ReadAt(l.dataAt + 8, samples.data(), count * 2);
    } else if (HeldFormat(l.format.coding).type != SampleType::kInt16) {
        LoadWide(file, l.dataAt + 8, l.format.coding, count, samples);
    } else {
        LoadConverted(file, l.dataAt + 8, l.format.coding, count, samples);
    }
    return {};
}

// 16-bit samples as 8-bit bytes, converted on all cores a chunk at a time, each chunk written
// while the next waits.
void WriteEightBit(const SampleBuffer& samples, const EightBitOrigin& origin, AtomicFileWriter& out) {
    const EightBitRule rule(origin);
    std::vector<uint8_t> chunk(std::min<size_t>(samples.size(), size_t{1} << 22));
    for (size_t at = 0; at < samples.size(); at += chunk.size()) {
        const size_t count = std::min(chunk.size(), samples.size() - at);
        const int16_t* const from = samples.data() + at;
        ForEachRange(static_cast<int64_t>(count), [&](int64_t b, int64_t e) {
            for (int64_t k = b; k < e; ++k) chunk[static_cast<size_t>(k)] = rule.Byte(from[k]);
        });
        out.Write(chunk.data(), count);
    }
}

// 32-bit held values as the file's 3-byte ones, packed on all cores a chunk at a time.
void WritePacked24(const SampleBuffer& units, AtomicFileWriter& out) {
    const size_t values = units.size() / 2;
    std::vector<uint8_t> chunk(3 * std::min<size_t>(values, size_t{1} << 21));
    for (size_t at = 0; at < values; at += chunk.size() / 3) {
        const size_t count = std::min(chunk.size() / 3, values - at);
        const uint8_t* const from = reinterpret_cast<const uint8_t*>(units.data()) + 4 * at;
        ForEachRange(static_cast<int64_t>(count), [&](int64_t b, int64_t e) {
            for (int64_t k = b; k < e; ++k) std::memcpy(&chunk[3 * static_cast<size_t>(k)], from + 4 * k, 3);
        });
        out.Write(chunk.data(), 3 * count);
    }
}

}  // namespace

int16_t clsWaveFile::GetWide(int32_t Index) const {
    if (Index < 1 || Index > DLen()) ThrowOutOfRange();
    return VisitValues([&](auto v) { return Reading16(v[static_cast<size_t>(Index) - 1], format_.bits); });
}

void clsWaveFile::PutWide(int32_t Index, int16_t Data) {
    if (Index < 1 || Index > DLen()) ThrowOutOfRange();
    VisitValues([&](auto v) {
        using T = typename decltype(v)::value_type;
        v[static_cast<size_t>(Index) - 1] = FromDouble<T>(ConvertValue(Data, SampleFormat::Int(16), format_), format_);
    });
}

uint64_t clsWaveFile::NewStamp() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void clsWaveFile::changeSize(int32_t length) {
    if (length < 1) ThrowOutOfRange();
    stamp_ = 0;
    const auto n = static_cast<size_t>(length) * static_cast<size_t>(format_.UnitsPerValue());
    try {
        // A large buffer grows in place, its pages kept (see SampleBuffer).
        intData_.resize(n);
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    } catch (const std::length_error&) {
        ThrowOutOfMemory();
    }
}

void clsWaveFile::NewFile(int32_t rate, int16_t channels, int16_t bits, int32_t samples) {
    if (bits != 8 && bits != 16) ThrowOutOfRange();
    NewFile(rate, channels, SampleFormat::Int(bits), samples);
}

void clsWaveFile::NewFile(int32_t rate, int16_t channels, const SampleFormat& format, int32_t samples) {
    const bool known = format.IsFloat() ? format.bits == 32
                                        : format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32;
    if (rate < 1 || channels < 1 || !known || samples < 1) ThrowOutOfRange();
    if (static_cast<int64_t>(rate) * channels * (format.bits / 8) > INT32_MAX) ThrowOverflow();
    SampleBuffer silence;
    try {
        silence.assign(static_cast<size_t>(samples) * static_cast<size_t>(format.UnitsPerValue()), 0);
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    } catch (const std::length_error&) {
        ThrowOutOfMemory();
    }
    strPath_.clear();
    identity_ = FileIdentity();
    WavFormat plain;
    plain.channels = channels;
    plain.rate = rate;
    plain.tag = 1;
    bytHeader_ = format.bits <= 16 ? PlainHeader(channels, rate, format.bits, 0) : ConvertedHeader(plain, format);
    headerFormat_ = format;
    bytTrailer_.clear();
    strConvertedFrom_.clear();
    intChannels_ = channels;
    lngSampleRate_ = rate;
    format_ = format;
    intData_ = std::move(silence);
    origin8_ = EightBitOrigin();
    blnPadAfterData_ = false;
    lngFramesRead_ = -1;
}

bool clsWaveFile::OpenFile(const std::string& Path, MessageSink& messages) {
    ReadOnlyFile file(Path);
    const WavParse parsed = ParseWav(file);
    if (!parsed.layout) {
        messages.ShowInvalidFile(parsed.reason);
        return false;
    }
    const WavLayout& l = *parsed.layout;
    const WavFormat& fmt = l.format;
    const bool converted = IsConverted(fmt.coding);
    KeptBytes kept;
    SampleBuffer samples;
    EightBitOrigin origin8;
    try {
        kept = ReadKeptBytes(file, l);
        origin8 = LoadSamples(file, l, samples);
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    } catch (const std::length_error&) {
        ThrowOutOfMemory();
    }

    strPath_ = Path;
    identity_ = file.Identity();
    bytHeader_ = std::move(kept.header);
    bytTrailer_ = std::move(kept.trailer);
    bytBareHeader_ = std::move(kept.bareHeader);
    bytBareTrailer_ = std::move(kept.bareTrailer);
    markersRead_ = kept.markers;
    markers_ = std::move(kept.markers);
    markersRewritten_ = false;
    strConvertedFrom_ = converted ? DescribeCoding(fmt.coding) : "";
    intChannels_ = fmt.channels;
    lngSampleRate_ = fmt.rate;
    format_ = HeldFormat(fmt.coding);
    headerFormat_ = format_;
    intData_ = std::move(samples);
    origin8_ = origin8;
    blnPadAfterData_ = l.padAfterData;
    lngFramesRead_ = DLen() / std::max<int16_t>(intChannels_, 1);
    stamp_ = 0;
    if (converted) messages.ShowNote(ConvertedNote(strConvertedFrom_, format_));
    for (const Text& note : l.notes) messages.ShowNote(note);
    return true;
}

Text clsWaveFile::OverwriteLoss(const std::string& Path) const {
    if (strConvertedFrom_.empty() || !SameFile(Path.empty() ? strPath_ : Path, strPath_)) return {};
    return OverwriteLossText(strConvertedFrom_, format_);
}

void clsWaveFile::SaveFile(IfChanged ifChanged) {
    if (strPath_.empty()) throw Error(kErrPathNotFound, Message("Cannot write: the new file has no name yet"));
    try {
        WriteFile(strPath_, Target::Opened, ifChanged == IfChanged::Refuse ? identity_ : FileIdentity());
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
}

void clsWaveFile::SaveFile(const std::string& Path) {
    try {
        WriteFile(Path, Target::NewPath, FileIdentity());
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
}

bool clsWaveFile::SaveCopy(const std::string& Path) {
    const FileIdentity before = identity_;
    try {
        WriteFile(Path, Target::Copy, FileIdentity());
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
    return !(identity_ == before);
}

void clsWaveFile::WriteFile(const std::string& target, Target kind, const FileIdentity& unchangedSince) {
    const auto values = static_cast<uint64_t>(DLen());
    const uint64_t dataSize = values * static_cast<uint64_t>(format_.bits / 8);
    // A conversion since the header was read: its fmt chunk describes the samples as they are now.
    if (!(headerFormat_ == format_)) {
        RetagFormat(bytHeader_, format_);
        RetagFormat(bytBareHeader_, format_);
        headerFormat_ = format_;
    }
    // Markers as the file had them are written as the file had them, byte for byte.
    const bool rewrite = markersRewritten_ || markers_ != markersRead_;
    std::vector<uint8_t>& kept = rewrite ? bytBareHeader_ : bytHeader_;
    const std::vector<uint8_t>& trailer = rewrite ? bytBareTrailer_ : bytTrailer_;
    const std::vector<uint8_t> markerChunks =
        rewrite ? MarkerChunks(markers_, static_cast<int64_t>(values) / std::max<int16_t>(intChannels_, 1))
                : std::vector<uint8_t>();
    // Odd data at the end of the file gets its pad byte only where the file read had one.
    const bool pad = (dataSize & 1) != 0 && (blnPadAfterData_ || !(trailer.empty() && markerChunks.empty()));
    const uint64_t following = dataSize + (pad ? 1 : 0) + trailer.size() + markerChunks.size();
    std::vector<uint8_t> header =
        SizedHeader(kept, dataSize, following, values / static_cast<uint64_t>(std::max<int16_t>(intChannels_, 1)));
    // The kept fmt describes the file as read; the channel count may have changed since.
    SetFmtChannels(header, intChannels_);
    // A fact chunk (float files have one) counts the frames: kept as read while they are.
    const int64_t frames = static_cast<int64_t>(values) / std::max<int16_t>(intChannels_, 1);
    if (frames != lngFramesRead_) SetFactFrames(header, frames);
    // The kept header's data size field follows the last save, as the file now has it.
    std::copy(header.end() - 4, header.end(), kept.end() - 4);
    // Asked before the write: the rename gives the target a new identity.
    const bool overOriginal = !strConvertedFrom_.empty() && SameFile(target, strPath_);

    AtomicFileWriter out(target, unchangedSince);
    out.Write(header.data(), header.size());
    if (format_.bits == 8) WriteEightBit(intData_, origin8_, out);
    else if (format_.bits == 24) WritePacked24(intData_, out);
    else out.Write(intData_.data(), intData_.size() * 2);
    if (pad) {
        const uint8_t zero = 0;
        out.Write(&zero, 1);
    }
    out.Write(trailer.data(), trailer.size());
    out.Write(markerChunks.data(), markerChunks.size());
    out.Commit();
    if (rewrite) markersRewritten_ = true;
    // The file that was read now holds what the object holds.
    if (overOriginal) strConvertedFrom_.clear();
    if (kind == Target::NewPath) {
        // The object is the file it was saved as: Save writes there, and it holds what was written.
        strPath_ = target;
        identity_ = out.Written();
        strConvertedFrom_.clear();
    } else if (kind == Target::Opened || (identity_.Known() && out.Replaced() == identity_)) {
        // A copy onto the opened file itself counts as a save of it.
        identity_ = out.Written();
    }
}

void clsWaveFile::WritePlayFile(int32_t lngStart, int32_t lngEnd, const std::string& path) const {
    if (lngStart < 1 || lngEnd < lngStart || lngEnd > DLen()) ThrowOutOfRange();
    // Wider values go through the sound, which writes their 16-bit reading.
    if (format_.type != SampleType::kInt16) return sonvira::WritePlayFile(SoundOf(lngStart, lngEnd), path);
    const std::span<const int16_t> values(intData_.data() + (lngStart - 1), static_cast<size_t>(lngEnd - lngStart) + 1);
    sonvira::WritePlayFile(values, intChannels_, lngSampleRate_, path);
}

PlaySound clsWaveFile::SoundOf(int32_t lngStart, int32_t lngEnd) const {
    if (lngStart < 1 || lngEnd < lngStart || lngEnd > DLen()) ThrowOutOfRange();
    const size_t n = static_cast<size_t>(lngEnd - lngStart) + 1;
    PlaySound sound = PlaySound::Growing(n, intChannels_, lngSampleRate_, format_);
    VisitValues([&](auto values) { sound.Append(values.data() + (lngStart - 1), n); });
    return sound;
}

}  // namespace sonvira
