// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// clsWaveFile: one WAV file in memory. Values are interleaved, indexed 1..DLen, of the type
// Format() names (sample_format.h): 16-bit signed for 8- and 16-bit files (8-bit ones held
// converted), 32-bit integers or floats for wider ones, in one buffer of 16-bit units. The
// header bytes up to the data chunk's size field are kept so that saving writes the file's own
// header back, and so are the chunks after the samples. Files of the encodings held only after
// a conversion (64-bit float as 32-bit float, A-law and mu-law as 16-bit) get a fresh header.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "wave/error.h"
#include "wave/file_io.h"
#include "wave/length_limit.h"
#include "wave/markers.h"
#include "wave/message_sink.h"
#include "wave/numeric.h"
#include "wave/sample_buffer.h"
#include "wave/sample_codecs.h"
#include "wave/sample_format.h"
#include "wave/sound_player.h"

namespace sonvira {

class clsWaveFile {
public:
    // Resizes to indices 1..length, keeping the prefix and padding with zeros; creates the array
    // on an object without samples. Out-of-range error for length < 1 (samples unchanged), out
    // of memory when the array cannot grow (samples unchanged).
    void changeSize(int32_t length);

    // The sample at Index; out-of-range error outside 1..DLen or without samples. A wider
    // document gives the value's 16-bit reading.
    int16_t GetD(int32_t Index) const {
        if (format_.type != SampleType::kInt16) return GetWide(Index);
        // Signed bounds the optimiser can prove from a loop over 1..DLen, so such loops vectorise.
        if (Index < 1 || Index > static_cast<int32_t>(intData_.size())) ThrowOutOfRange();
        return intData_[static_cast<size_t>(Index) - 1];
    }
    // Stores Data at Index; out-of-range error outside 1..DLen or without samples. A wider
    // document stores the 16-bit value widened to its format.
    void PutD(int32_t Index, int16_t Data) {
        if (format_.type != SampleType::kInt16) return PutWide(Index, Data);
        if (Index < 1 || Index > static_cast<int32_t>(intData_.size())) ThrowOutOfRange();
        intData_[static_cast<size_t>(Index) - 1] = Data;
        stamp_ = 0;
    }
    // The number of values (the array's upper bound); out-of-range error without samples.
    int32_t DLen() const {
        if (intData_.empty()) ThrowOutOfRange();
        return static_cast<int32_t>(intData_.size() / static_cast<size_t>(format_.UnitsPerValue()));
    }

    // DLen, or 0 without samples.
    size_t ValueCount() const { return intData_.size() / static_cast<size_t>(format_.UnitsPerValue()); }
    // The held type and the file's bits per value.
    const SampleFormat& Format() const { return format_; }
    // 16-bit units per value: 1, or 2 for a 4-byte type.
    int UnitsPerValue() const { return format_.UnitsPerValue(); }

    // f(std::span<T>) over the DLen values, T the held type (int16_t, int32_t, float); the
    // result is f's. The spans alias the unit buffer.
    template <class F>
    decltype(auto) VisitValues(F&& f) const {
        return VisitType(format_.type, [&](auto tag) -> decltype(auto) {
            using T = typename decltype(tag)::type;
            return f(std::span<const T>(reinterpret_cast<const T*>(intData_.data()), ValueCount()));
        });
    }
    template <class F>
    decltype(auto) VisitValues(F&& f) {
        stamp_ = 0;
        return VisitType(format_.type, [&](auto tag) -> decltype(auto) {
            using T = typename decltype(tag)::type;
            return f(std::span<T>(reinterpret_cast<T*>(intData_.data()), ValueCount()));
        });
    }

    int16_t GetNoOfChannels() const { return intChannels_; }
    // The samples now stand in frames of `channels` values (Mix to Mono and its Undo); Save
    // writes the kept header with a fmt chunk to match.
    void SetChannelCount(int16_t channels) { intChannels_ = channels; }
    int16_t GetBitsPerSample() const { return format_.bits; }
    // Channels times samples per second per channel; overflow error when that leaves 32 bits.
    int32_t GetSampleRate() const { return CheckedMul32(intChannels_, lngSampleRate_); }

    // Becomes a new file that has no path yet: plain PCM of `bits` (8 or 16) bits, `channels`
    // and `rate`, holding `samples` silent values (at least one). Out-of-range error, the
    // object unchanged, for another format; out of memory when the samples do not fit.
    void NewFile(int32_t rate, int16_t channels, int16_t bits, int32_t samples);
    // The same in any held format: 8, 16, 24 or 32-bit integers, or 32-bit floats.
    void NewFile(int32_t rate, int16_t channels, const SampleFormat& format, int32_t samples);

    // Reads the WAV file at Path. True when it was loaded, after a note went to `messages` for
    // each conversion or repair; false after "Invalid File" and its reason went to `messages`,
    // the object unchanged. A file that cannot be opened or read is an Error to the caller, the
    // object unchanged as well.
    bool OpenFile(const std::string& Path, MessageSink& messages);

    // What Save does when another program wrote the opened file since it was read or saved.
    enum class IfChanged { Refuse, Replace };

    // Writes the object as a WAV file to the path it was read from, atomically: on any error
    // the file that stood there is left whole. A plain RIFF file while its sizes fit their
    // unsigned 32-bit fields, RF64 beyond (riff_header.h). Out-of-range error without samples,
    // an Error for a failed write, out of memory when memory ran out. A file there that is no longer the one read or last saved is
    // kErrFileChanged, nothing written, unless `ifChanged` says Replace; a missing one is
    // written anew.
    void SaveFile(IfChanged ifChanged = IfChanged::Refuse);
    // Save As: the same to Path, which an empty text cannot stand for (that is an error). Once
    // written, Path is the object's file: the one a later SaveFile() writes, with its identity.
    void SaveFile(const std::string& Path);
    // Save a Copy: writes the object to Path and changes nothing else, so that a later SaveFile()
    // still writes the opened file. True when Path is the opened file itself, which the copy has
    // then saved.
    bool SaveCopy(const std::string& Path);

    // What saving to Path (empty: the path it was read from) would lose of the file there: the
    // sentence for the user when Path is the file that was read and its samples were converted as
    // they were read (64-bit float, A-law, mu-law); empty when nothing is lost.
    Text OverwriteLoss(const std::string& Path = std::string()) const;
    // The encoding the samples were converted from ("24-bit", "A-law" ...); empty when they are
    // held as the file stores them.
    const std::string& ConvertedFrom() const { return strConvertedFrom_; }
    // The mean removed from 8-bit samples as they were read and the bytes they were read from
    // (none for other files): Save adds the mean back, so that unchanged samples keep their bytes.
    const EightBitOrigin& Origin8() const { return origin8_; }

    // Writes samples lngStart..lngEnd as a 16-bit WAV file with a 44-byte header to `path`.
    // Out-of-range error (nothing written) for a range outside 1..DLen; overflow error when a
    // header field does not fit.
    void WritePlayFile(int32_t lngStart, int32_t lngEnd, const std::string& path) const;

    // Samples lngStart..lngEnd as a sound to play, with the file's channels and rate: what
    // WritePlayFile writes. Out-of-range error for a range outside 1..DLen.
    PlaySound SoundOf(int32_t lngStart, int32_t lngEnd) const;

    bool HasSamples() const { return !intData_.empty(); }
    // Refuses a result of `values` values that the editor cannot hold (length_limit.h).
    void CheckLength(double values) const {
        CheckResultLength(values, lngSampleRate_, intChannels_, format_.bits);
    }
    // Of the file at Path() as last read or written.
    const FileIdentity& Identity() const { return identity_; }
    // The wave object as a recovery journal kept it, for a file that is no longer as it was:
    // the path, identity, format and chunks it was read with, and the samples.
    void Restore(const std::string& path, const FileIdentity& identity, int32_t samplesPerSecond,
                 int16_t bitsPerSample, int16_t channels, std::vector<uint8_t> header,
                 std::vector<uint8_t> trailer, std::string convertedFrom, SampleBuffer&& samples,
                 EightBitOrigin origin8 = {}, SampleType type = SampleType::kInt16) {
        ReplaceSamples(std::move(samples),
                       type == SampleType::kFloat32 ? SampleFormat::Float32() : SampleFormat::Int(bitsPerSample));
        strPath_ = path;
        identity_ = identity;
        lngSampleRate_ = samplesPerSecond;
        intChannels_ = channels;
        bytHeader_ = std::move(header);
        headerFormat_ = {};  // taken as 16-bit: a save of a wider document writes its fmt chunk anew
        lngFramesRead_ = -1;
        bytTrailer_ = std::move(trailer);
        strConvertedFrom_ = std::move(convertedFrom);
        origin8_ = origin8;
    }
    const std::string& Path() const { return strPath_; }
    int32_t SamplesPerSecond() const { return lngSampleRate_; }
    const std::vector<uint8_t>& Header() const { return bytHeader_; }
    // The chunks written after the samples, each whole with its pad byte.
    const std::vector<uint8_t>& Trailer() const { return bytTrailer_; }
    // The markers, read from the file's marker chunks and written in their place on save.
    const MarkerSet& Markers() const { return markers_; }
    MarkerSet& MutableMarkers() { return markers_; }
    // Whole-buffer access for block moves (undo, benchmarks); index 0 is sample 1. For a wider
    // document this is its units (UnitsPerValue per value): the same buffer as Units().
    const SampleBuffer& Samples() const { return intData_; }
    SampleBuffer& MutableSamples() {
        stamp_ = 0;
        return intData_;
    }
    // The units taken as values of another format: the history's exchange of a conversion's step.
    SampleFormat& MutableFormat() {
        stamp_ = 0;
        return format_;
    }
    const SampleBuffer& Units() const { return intData_; }
    SampleBuffer& MutableUnits() { return MutableSamples(); }
    // Installs a whole new buffer of units (a command that wrote its result out of place);
    // out-of-range error, samples unchanged, unless it holds 1..2^31-1 whole values.
    void ReplaceSamples(SampleBuffer&& samples) {
        const auto k = static_cast<size_t>(format_.UnitsPerValue());
        if (samples.empty() || samples.size() % k != 0 || samples.size() / k > static_cast<size_t>(INT32_MAX))
            ThrowOutOfRange();
        intData_ = std::move(samples);
        stamp_ = 0;
    }
    // The same with the document's format changed to `format` (a conversion).
    void ReplaceSamples(SampleBuffer&& samples, const SampleFormat& format) {
        const SampleFormat old = format_;
        format_ = format;
        try {
            ReplaceSamples(std::move(samples));
        } catch (...) {
            format_ = old;
            throw;
        }
    }

    // A number that names the samples as they stand: it changes with every access that may
    // write them, and no other object's samples ever had it (a copy shares it with its source
    // until one of them is written). What was worked out from the samples under one stamp
    // still holds while the stamp is the same.
    uint64_t Stamp() const {
        if (stamp_ == 0) stamp_ = NewStamp();
        return stamp_;
    }

private:
    enum class Target { Opened, NewPath, Copy };
    int16_t GetWide(int32_t Index) const;
    void PutWide(int32_t Index, int16_t Data);
    void WriteFile(const std::string& target, Target kind, const FileIdentity& unchangedSince);
    static uint64_t NewStamp();

    std::string strPath_;
    FileIdentity identity_;  // of the file at strPath_ as last read or written
    int32_t lngSampleRate_ = 0;
    SampleFormat format_{SampleType::kInt16, 0};
    SampleFormat headerFormat_{SampleType::kInt16, 0};  // what the kept header's fmt chunk describes
    int16_t intChannels_ = 0;
    SampleBuffer intData_;
    std::vector<uint8_t> bytHeader_;
    std::vector<uint8_t> bytTrailer_;
    // The same without the marker chunks, for a save that writes the markers anew.
    std::vector<uint8_t> bytBareHeader_;
    std::vector<uint8_t> bytBareTrailer_;
    MarkerSet markers_;
    MarkerSet markersRead_;   // as the file held them
    bool markersRewritten_ = false;  // a save wrote them anew: later saves do too
    std::string strConvertedFrom_;
    bool blnPadAfterData_ = false;  // the file read had odd data ending in its pad byte
    int64_t lngFramesRead_ = -1;    // the frames of the file read; -1 for another document
    EightBitOrigin origin8_;  // how 8-bit samples were read, for a save that writes their bytes again
    mutable uint64_t stamp_ = 0;  // 0: not yet named since the last write
};

}  // namespace sonvira
