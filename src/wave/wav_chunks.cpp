// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/wav_chunks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "wave/file_io.h"
#include "wave/length_limit.h"

namespace sonvira {

namespace {

constexpr uint32_t kUnsetSize = 0xFFFFFFFFu;
constexpr int kMaxChunksBeforeData = 1 << 16;
// Bytes 2..15 of every sub-format GUID of the extensible form; bytes 0..1 hold the format tag.
constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return static_cast<uint32_t>(U16(p)) | static_cast<uint32_t>(U16(p + 2)) << 16; }
uint64_t U64(const uint8_t* p) { return static_cast<uint64_t>(U32(p)) | static_cast<uint64_t>(U32(p + 4)) << 32; }
bool IdIs(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }
bool IdIs(const ChunkSpan& c, const char* id) { return std::memcmp(c.id.data(), id, 4) == 0; }
// A chunk body of odd size is followed by one pad byte.
int64_t Padded(int64_t size) { return size + (size & 1); }

std::string Hex4(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%04X", v & 0xFFFF);
    return s;
}

Text UnsupportedFormat(unsigned tag) {
    struct Named {
        unsigned tag;
        const char* name;
    };
    static constexpr Named kCompressed[] = {
        {0x0002, "Microsoft ADPCM"}, {0x0011, "IMA ADPCM"}, {0x0020, "Yamaha ADPCM"},
        {0x0031, "GSM 6.10"},        {0x0040, "G.721 ADPCM"}, {0x0045, "G.726 ADPCM"},
        {0x0050, "MPEG"},            {0x0055, "MP3"},        {0x0160, "WMA"},
        {0x0161, "WMA"},             {0x0162, "WMA Pro"},    {0x00FF, "AAC"},
        {0x1610, "AAC"},             {0x2000, "AC-3"},       {0x2001, "DTS"},
        {0xF1AC, "FLAC"},
    };
    for (const Named& n : kCompressed)
        if (n.tag == tag) return Message("the file uses compressed format %1 (%2), which is not supported", Hex4(tag), n.name);
    return Message("the file uses format %1, which is not supported", Hex4(tag));
}

struct RiffHeader {
    bool rf64 = false;
    uint32_t size = 0;      // the RIFF size field
    uint64_t ds64Riff = 0;  // RF64: the real sizes, from the ds64 chunk
    uint64_t ds64Data = 0;
};

// "RIFF" or "RF64", then "WAVE".
Text ReadRiffHeader(const ReadOnlyFile& file, RiffHeader& h) {
    uint8_t b[12] = {};
    file.ReadAt(0, b, sizeof b);
    if (IdIs(b, "RF64")) h.rf64 = true;
    else if (IdIs(b, "RIFX")) return Message("big-endian (RIFX) WAV files are not supported");
    else if (!IdIs(b, "RIFF")) return Message("the file is not a WAV file (it does not start with RIFF)");
    if (!IdIs(b + 8, "WAVE")) return Message("the file is a RIFF file but not a WAV file");
    h.size = U32(b + 4);
    return {};
}

// RF64 keeps its sizes in a ds64 chunk, which must come first.
Text ReadDs64(const ReadOnlyFile& file, RiffHeader& h) {
    uint8_t b[24] = {};
    if (file.ReadAt(12, b, sizeof b) != sizeof b || !IdIs(b, "ds64") || U32(b + 4) < 16)
        return Message("the RF64 file has no ds64 chunk");
    h.ds64Riff = U64(b + 8);
    h.ds64Data = U64(b + 16);
    return {};
}

// Where the RIFF chunk claims to end; -1 when its size was never filled in.
int64_t ClaimedEnd(const RiffHeader& h, int64_t length) {
    if (h.rf64 && h.size == kUnsetSize) return static_cast<int64_t>(std::min<uint64_t>(h.ds64Riff, INT64_MAX - 8)) + 8;
    if (h.size == 0 || h.size == kUnsetSize) return -1;
    (void)length;
    return static_cast<int64_t>(h.size) + 8;
}

// Whether stepping over odd chunks without their pad byte would reach a data chunk: a writer
// that left the pad bytes out.
bool DataWithoutPadBytes(const ReadOnlyFile& file) {
    int64_t p = 12;
    for (int n = 0; n < kMaxChunksBeforeData && p + 8 <= file.Length(); ++n) {
        uint8_t head[8];
        if (file.ReadAt(p, head, 8) != 8) return false;
        if (IdIs(head, "data")) return true;
        p += 8 + static_cast<int64_t>(U32(head + 4));
    }
    return false;
}

// Steps from offset 12 over every chunk up to the first "data" chunk, which ends the list.
Text WalkToData(const ReadOnlyFile& file, std::vector<ChunkSpan>& chunks) {
    int64_t p = 12;
    for (int n = 0;; ++n) {
        if (p + 8 > file.Length())
            return DataWithoutPadBytes(file) ? Message("the chunk sizes do not add up: a chunk of odd size before the "
                                                       "samples lacks its pad byte")
                                             : Message("the file has no data chunk");
        if (n == kMaxChunksBeforeData) return Message("the file has too many chunks before its samples");
        uint8_t head[8];
        if (file.ReadAt(p, head, 8) != 8) return Message("the file has no data chunk");
        ChunkSpan c;
        std::memcpy(c.id.data(), head, 4);
        c.at = p;
        c.size = U32(head + 4);
        chunks.push_back(c);
        if (IdIs(head, "data")) return {};
        p += 8 + Padded(c.size);  // strictly increasing: the walk always ends
    }
}

// The format values, from the fields at their fixed places in the fmt chunk's body (bytes past
// the end of the file count as 0, as with a fmt chunk shorter than 16 bytes at offset 12).
Text DecodeFormat(const ReadOnlyFile& file, const ChunkSpan& fmt, WavFormat& f) {
    uint8_t b[40] = {};
    file.ReadAt(fmt.at + 8, b, sizeof b);
    f.tag = U16(b);
    const uint16_t channels = U16(b + 2);
    f.channelMask = U32(b + 20);
    const auto rate = static_cast<int32_t>(U32(b + 4));
    f.bits = static_cast<int16_t>(U16(b + 14));
    unsigned kind = f.tag;
    if (f.tag == 0xFFFE) {
        if (fmt.size < 40) return Message("the extensible fmt chunk is too short");
        if (!std::equal(b + 26, b + 40, kGuidTail)) return Message("the file uses an unknown extensible sub-format");
        kind = U16(b + 24);
    }
    if (channels == 0) return Message("the file has no channels");
    if (channels > 32767)
        return Message("the file has %1 channels; at most %2 are supported", channels, 32767);
    if (rate <= 0) return Message("the sample rate %1 is not valid", U32(b + 4));
    if (static_cast<int64_t>(channels) * rate > INT32_MAX)
        return Message("the sample rate %1 is too high for %2 channels", rate, channels);
    f.channels = static_cast<int16_t>(channels);
    f.rate = rate;
    const auto bits = static_cast<uint16_t>(f.bits);
    switch (kind) {
        case 1:
            if (f.bits == 8) f.coding = SampleCoding::kPcm8;
            else if (f.bits == 16) f.coding = SampleCoding::kPcm16;
            else if (f.bits == 24) f.coding = SampleCoding::kInt24;
            else if (f.bits == 32) f.coding = SampleCoding::kInt32;
            else return Message("PCM samples of %1 bits are not supported", bits);
            return {};
        case 3:
            if (f.bits == 32) f.coding = SampleCoding::kFloat32;
            else if (f.bits == 64) f.coding = SampleCoding::kFloat64;
            else return Message("floating-point samples of %1 bits are not supported", bits);
            return {};
        case 6:
        case 7:
            if (f.bits != 8)
                return kind == 6 ? Message("A-law samples of %1 bits are not supported", bits)
                                 : Message("mu-law samples of %1 bits are not supported", bits);
            f.coding = kind == 6 ? SampleCoding::kALaw : SampleCoding::kMuLaw;
            return {};
        default: return UnsupportedFormat(kind);
    }
}

// How many samples the data chunk holds, and how many of its bytes the file really has.
Text MeasureData(const ReadOnlyFile& file, const RiffHeader& h, bool sizesMatch, uint64_t claimed,
                        WavLayout& l, bool& cut) {
    const WavFormat& f = l.format;
    const int64_t available = file.Length() - (l.dataAt + 8);
    // A size never filled in: 0xFFFFFFFF, or 0 in a file whose RIFF size is not right either.
    const bool unset = (!h.rf64 && claimed == kUnsetSize) || (claimed == 0 && !sizesMatch);
    cut = unset || claimed > static_cast<uint64_t>(available);
    const int64_t bytes = cut ? available : static_cast<int64_t>(claimed);
    l.wholeFrames = cut || h.rf64 || BytesPerSample(f.coding) > 2 || IsConverted(f.coding);
    const int width = BytesPerSample(f.coding);
    if (!l.wholeFrames) {
        l.sampleBytes = bytes;
        l.sampleCount = f.coding == SampleCoding::kPcm8 ? bytes : (bytes + ((bytes >> 1) & 1)) / 2;
        if (f.coding == SampleCoding::kPcm16 && 2 * l.sampleCount < bytes)
            l.notes.push_back(Message("the last %1 bytes of sample data are no whole frame and were left out",
                                      bytes - 2 * l.sampleCount));
    } else {
        const int64_t frame = static_cast<int64_t>(f.channels) * width;
        const int64_t frames = bytes / frame;
        l.sampleCount = frames * f.channels;
        l.sampleBytes = l.sampleCount * width;
        if (bytes != l.sampleBytes && sizesMatch && !cut)
            l.notes.push_back(Message("the last %1 bytes of sample data are no whole frame and were left out",
                                      bytes - l.sampleBytes));
    }
    if (l.sampleCount == 0) return Message("the file holds no samples");
    if (l.sampleCount > kMaxDocumentValues)
        return Message("the file is longer than the editor can hold (%1)", LongestText(f.rate, f.channels, f.bits));
    return {};
}

bool PrintableId(const uint8_t* id) {
    return std::all_of(id, id + 4, [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

// Where the first chunk after sample data of odd size starts: after the pad byte, or at the
// pad byte's place when the writer left it out and a chunk id stands there.
int64_t FirstChunkAfterOddData(const ReadOnlyFile& file, int64_t padded) {
    uint8_t ids[5] = {};
    if (file.ReadAt(padded - 1, ids, 5) != 5) return padded;
    return !PrintableId(ids + 1) && PrintableId(ids) ? padded - 1 : padded;
}

// Whole chunks from `from` to `to`; what is left over forms no chunk and is dropped.
int64_t WalkAfterData(const ReadOnlyFile& file, int64_t from, int64_t to, std::vector<ChunkSpan>& chunks) {
    int64_t p = from;
    while (p + 8 <= to) {
        uint8_t head[8];
        if (file.ReadAt(p, head, 8) != 8) break;
        ChunkSpan c;
        std::memcpy(c.id.data(), head, 4);
        c.at = p;
        c.size = U32(head + 4);
        if (p + 8 + c.size > to) break;
        chunks.push_back(c);
        p += 8 + Padded(c.size);
    }
    return std::max<int64_t>(0, to - p);
}

}  // namespace

std::vector<uint8_t> PlainHeader16(int16_t channels, int32_t rate, uint32_t dataBytes) {
    return PlainHeader(channels, rate, 16, dataBytes);
}

std::vector<uint8_t> PlainHeader(int16_t channels, int32_t rate, int16_t bits, uint32_t dataBytes) {
    std::vector<uint8_t> h(44);
    const auto bytes = static_cast<uint32_t>(bits / 8);
    auto put = [&h](size_t at, uint32_t v, int width) {
        for (int i = 0; i < width; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const auto ch = static_cast<uint32_t>(channels);
    std::memcpy(h.data(), "RIFF", 4);
    put(4, 36 + dataBytes, 4);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, ch, 2);
    put(24, static_cast<uint32_t>(rate), 4);
    put(28, static_cast<uint32_t>(rate) * ch * bytes, 4);  // channels x rate fits 31 bits
    put(32, ch * bytes, 2);
    put(34, static_cast<uint32_t>(bits), 2);
    std::memcpy(h.data() + 36, "data", 4);
    put(40, dataBytes, 4);
    return h;
}

std::vector<uint8_t> ConvertedHeader16(const WavFormat& source) { return ConvertedHeader(source, SampleFormat::Int(16)); }

std::vector<uint8_t> ConvertedHeader(const WavFormat& source, const SampleFormat& to) {
    std::vector<uint8_t> h = PlainHeader(source.channels, source.rate, to.bits, 0);
    const uint8_t tag = to.IsFloat() ? 3 : 1;
    h[20] = tag;
    if (source.tag != 0xFFFE && source.channels <= 2) return h;
    const uint32_t mask = source.tag == 0xFFFE ? source.channelMask : 0;
    // fmt grows by 24 bytes: cbSize 22, valid bits, the mask and the sub-format GUID.
    std::vector<uint8_t> ext = {22, 0, static_cast<uint8_t>(to.bits), 0};
    for (int i = 0; i < 4; ++i) ext.push_back(static_cast<uint8_t>(mask >> (8 * i)));
    ext.push_back(tag);
    ext.push_back(0x00);
    ext.insert(ext.end(), kGuidTail, kGuidTail + 14);
    h.insert(h.begin() + 36, ext.begin(), ext.end());
    h[16] = 40;
    h[20] = 0xFE;
    h[21] = 0xFF;
    const uint32_t riff = 60;
    for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    return h;
}

void SetFactFrames(std::vector<uint8_t>& header, int64_t frames) {
    for (size_t p = 12; p + 8 <= header.size();) {
        const uint32_t size = U32(header.data() + p + 4);
        if (std::memcmp(header.data() + p, "fact", 4) == 0 && size >= 4 && p + 12 <= header.size()) {
            const auto n = static_cast<uint32_t>(std::min<int64_t>(frames, 0xFFFFFFFF));
            for (int i = 0; i < 4; ++i) header[p + 8 + static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
            return;
        }
        p += 8 + static_cast<size_t>(Padded(size));
    }
}

void RetagFormat(std::vector<uint8_t>& header, const SampleFormat& to) {
    const auto put = [&header](size_t at, uint32_t v, int width) {
        for (int i = 0; i < width; ++i) header[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    for (size_t p = 12; p + 8 <= header.size();) {
        const uint32_t size = U32(header.data() + p + 4);
        if (std::memcmp(header.data() + p, "fmt ", 4) == 0 && size >= 16 && p + 8 + size <= header.size()) {
            const size_t b = p + 8;
            const uint32_t channels = U16(header.data() + b + 2), rate = U32(header.data() + b + 4);
            const uint32_t align = channels * static_cast<uint32_t>(to.bits / 8);
            const uint16_t tag = to.IsFloat() ? 3 : 1;
            if (U16(header.data() + b) == 0xFFFE && size >= 40) {
                put(b + 18, static_cast<uint32_t>(to.bits), 2);  // valid bits
                put(b + 24, tag, 2);                             // the sub-format's tag
            } else {
                put(b, tag, 2);
            }
            put(b + 8, rate * align, 4);
            put(b + 12, align, 2);
            put(b + 14, static_cast<uint32_t>(to.bits), 2);
            return;
        }
        p += 8 + static_cast<size_t>(Padded(size));
    }
}

void SetFmtChannels(std::vector<uint8_t>& head, int16_t channels) {
    auto put = [&head](size_t at, uint32_t v, int width) {
        for (int i = 0; i < width; ++i) head[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    for (size_t at = 12; at + 8 <= head.size();) {
        const uint32_t size = U32(head.data() + at + 4);
        const size_t body = at + 8;
        if (!IdIs(head.data() + at, "fmt ")) {
            at = body + static_cast<size_t>(Padded(size));
            continue;
        }
        const auto old = static_cast<uint32_t>(U16(head.data() + body + 2));
        const auto ch = static_cast<uint32_t>(std::max<int16_t>(channels, 1));
        if (size < 16 || body + size > head.size() || old == 0 || old == ch) return;
        const uint32_t align = U16(head.data() + body + 12) / old * ch;
        put(body + 2, ch, 2);
        put(body + 8, U32(head.data() + body + 4) * align, 4);
        put(body + 12, align, 2);
        if (U16(head.data() + body) == 0xFFFE && size >= 24) {
            // Speaker positions that named the old channels cannot name the new ones.
            const bool named = U32(head.data() + body + 20) != 0;
            put(body + 20, named && ch == 1 ? 0x4u : 0u, 4);
        }
        return;
    }
}

WavParse ParseWav(const ReadOnlyFile& file) {
    WavParse r;
    WavLayout l;
    const int64_t length = file.Length();
    RiffHeader h;
    if (!(r.reason = ReadRiffHeader(file, h)).Empty()) return r;
    if (h.rf64 && !(r.reason = ReadDs64(file, h)).Empty()) return r;
    l.rf64 = h.rf64;
    const int64_t claimedEnd = ClaimedEnd(h, length);
    const bool sizesMatch = claimedEnd == length;

    if (!(r.reason = WalkToData(file, l.before)).Empty()) return r;
    const ChunkSpan data = l.before.back();
    l.before.pop_back();
    l.dataAt = data.at;
    const auto fmt = std::find_if(l.before.begin(), l.before.end(), [](const ChunkSpan& c) { return IdIs(c, "fmt "); });
    if (fmt == l.before.end()) {
        r.reason = Message("the file has no fmt chunk before its samples");
        return r;
    }
    if (!(r.reason = DecodeFormat(file, *fmt, l.format)).Empty()) return r;

    uint64_t claimed = static_cast<uint64_t>(data.size);
    if (h.rf64 && claimed == kUnsetSize) claimed = h.ds64Data;
    bool cut = false;
    if (!(r.reason = MeasureData(file, h, sizesMatch, claimed, l, cut)).Empty()) return r;

    const int64_t padded = l.dataAt + 8 + Padded(static_cast<int64_t>(claimed));
    int64_t dataEnd = cut ? length : padded;
    if (!cut && (claimed & 1)) dataEnd = FirstChunkAfterOddData(file, dataEnd);
    // A RIFF chunk that ends before the file does leaves the rest unread, unless it would not
    // even hold the samples.
    const int64_t riffEnd = claimedEnd < 0 ? length : std::clamp(claimedEnd, std::min(dataEnd, length), length);
    l.padAfterData = !cut && (claimed & 1) && dataEnd == padded && riffEnd >= padded;
    if (!cut && dataEnd < padded)
        l.notes.push_back(Message("the sample data lacks its pad byte before the next chunk; Save writes it"));
    if (cut || (!sizesMatch && riffEnd != claimedEnd))
        l.notes.insert(l.notes.begin(), Message("the sizes in the header do not match the file (it was cut short or "
                                                "written as a stream); what the file holds was read"));
    if (const int64_t left = WalkAfterData(file, dataEnd, riffEnd, l.after); left > 0)
        l.notes.push_back(Message("%1 bytes after the samples form no whole chunk and were dropped", left));
    if (riffEnd < length)
        l.notes.push_back(Message("%1 bytes after the end of the RIFF chunk were ignored", length - riffEnd));
    if (h.rf64 && !IsConverted(l.format.coding))
        l.notes.push_back(Message("an RF64 file: Save writes it as a plain WAV file while it fits in %1 GiB", 4));
    r.layout = std::move(l);
    return r;
}

}  // namespace sonvira
