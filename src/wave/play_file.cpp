// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/play_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "wave/error.h"
#include "wave/file_io.h"
#include "wave/large_buffer.h"
#include "wave/numeric.h"

namespace sonvira {

namespace {

// Shifting the unsigned value gives low byte first whatever the machine's byte order: 44100
// (0xAC44) becomes 44 AC 00 00.
void PutLe32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
void PutLe16(uint8_t* p, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
}

}  // namespace

PlaySound::PlaySound(std::vector<int16_t> values, int channels, int32_t framesPerSecond)
    : buffer_(std::make_shared<Buffer>()), channels_(std::max(1, channels)), rate_(framesPerSecond) {
    buffer_->owned = std::move(values);
    buffer_->data = reinterpret_cast<const std::byte*>(buffer_->owned.data());
    buffer_->total = buffer_->owned.size();
    buffer_->ready.store(buffer_->total, std::memory_order_release);
}

PlaySound PlaySound::Growing(size_t total, int channels, int32_t framesPerSecond, SampleFormat format) {
    PlaySound sound;
    sound.buffer_ = std::make_shared<Buffer>();
    sound.channels_ = std::max(1, channels);
    sound.rate_ = framesPerSecond;
    sound.format_ = format;
    const size_t bytes = std::max<size_t>(total, 1) * format.ValueBytes();
    try {
        sound.buffer_->raw.reset(new std::byte[bytes]);
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
    AdviseHugePages(sound.buffer_->raw.get(), bytes);
    sound.buffer_->data = sound.buffer_->raw.get();
    sound.buffer_->total = total;
    return sound;
}

int64_t PlaySound::DeviceFrames(int64_t first, int64_t count, DeviceSample to, std::byte* out) const {
    return VisitType(format_.type, [&](auto tag) -> int64_t {
        using T = typename decltype(tag)::type;
        const std::span<const T> part = FrameRange<T>(first, count);
        ToDevice<T>(part, format_.bits, to, out);
        return static_cast<int64_t>(part.size()) / channels_;
    });
}

void PlaySound::SixteenBitValues(size_t first, size_t n, int16_t* out) const {
    VisitType(format_.type, [&](auto tag) {
        using T = typename decltype(tag)::type;
        const std::span<const T> all = Values<T>();
        const size_t a = std::min(first, all.size()), b = std::min(first + n, all.size());
        for (size_t i = a; i < b; ++i) out[i - a] = Reading16(all[i], format_.bits);
    });
}

void PlaySound::Stored(size_t at, size_t n) {
    {
        std::lock_guard lock(buffer_->mutex);
        buffer_->ready.store(at + n, std::memory_order_release);
    }
    if (at + n == buffer_->total) buffer_->arrived.notify_all();
}

size_t PlaySound::Missing() const {
    return buffer_ ? buffer_->total - buffer_->ready.load(std::memory_order_acquire) : 0;
}

// Wakes waiters without completing the sound; values that have already arrived stay readable.
void PlaySound::Abandon() {
    if (!buffer_) return;
    {
        std::lock_guard lock(buffer_->mutex);
        buffer_->abandoned = true;
    }
    buffer_->arrived.notify_all();
}

bool PlaySound::WaitComplete() const {
    if (!buffer_) return true;
    std::unique_lock lock(buffer_->mutex);
    buffer_->arrived.wait(lock, [this] {
        return buffer_->abandoned || buffer_->ready.load(std::memory_order_acquire) == buffer_->total;
    });
    // Decided by the count, not by the flag, so a sound abandoned after its last value still
    // counts as complete.
    return buffer_->ready.load(std::memory_order_acquire) == buffer_->total;
}

namespace {

// The 44-byte header of `n` 16-bit values.
std::array<uint8_t, 44> PlayFileHeader(size_t count, int16_t channels, int32_t samplesPerSecond) {
    if (count > static_cast<size_t>(INT32_MAX)) ThrowOverflow();
    const auto n = static_cast<int32_t>(count);
    const int32_t dataBytes = CheckedMul32(2, n);
    const int32_t riffSize = CheckedAdd32(36, dataBytes);
    const int32_t bytesPerSecond = CheckedMul32(CheckedMul32(samplesPerSecond, 2), channels);
    const int32_t align = CheckedMul32(channels, 2);
    if (align > INT16_MAX) ThrowOverflow();

    std::array<uint8_t, 44> header{};
    uint8_t* h = header.data();
    std::memcpy(h, "RIFF", 4);
    PutLe32(h + 4, riffSize);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 16);
    PutLe16(h + 20, 1);
    PutLe16(h + 22, channels);
    PutLe32(h + 24, samplesPerSecond);
    PutLe32(h + 28, bytesPerSecond);
    PutLe16(h + 32, static_cast<int16_t>(align));
    PutLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + 40, dataBytes);
    return header;
}

}  // namespace

void WritePlayFile(std::span<const int16_t> values, int16_t channels, int32_t samplesPerSecond,
                   const std::string& path) {
    const auto h = PlayFileHeader(values.size(), channels, samplesPerSecond);
    AtomicFileWriter out(path);
    out.Write(h.data(), h.size());
    out.Write(values.data(), values.size() * 2);
    out.Commit();
}

void WritePlayFile(const PlaySound& sound, const std::string& path) {
    const auto channels = static_cast<int16_t>(sound.Channels());
    if (sound.Format().type == SampleType::kInt16) return WritePlayFile(sound.Values(), channels, sound.FramesPerSecond(), path);
    const size_t n = sound.Arrived();
    const auto h = PlayFileHeader(n, channels, sound.FramesPerSecond());
    AtomicFileWriter out(path);
    out.Write(h.data(), h.size());
    // In pieces, so that a long selection of wider values never needs a 16-bit copy of itself.
    constexpr size_t kPiece = size_t{1} << 16;
    std::vector<int16_t> piece(kPiece);
    for (size_t at = 0; at < n; at += kPiece) {
        const size_t m = std::min(kPiece, n - at);
        sound.SixteenBitValues(at, m, piece.data());
        out.Write(piece.data(), m * 2);
    }
    out.Commit();
}

PlayFileWriter::PlayFileWriter() : thread_([this] { Run(); }) {}

PlayFileWriter::~PlayFileWriter() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        next_.reset();
    }
    changed_.notify_all();
    thread_.join();
    RemoveWritten();
}

void PlayFileWriter::PrepareFolder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return;
    const std::string folder = path.substr(0, slash);
    // Only the last part is the program's own; the user's cache folder above it may be missing too.
    PrepareFolder(folder);
    if (::mkdir(folder.c_str(), 0700) == 0) {
        madeFolders_.push_back(folder);
        return;
    }
    const int made = errno;
    struct stat st {};
    if (made == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    errno = made;
    ThrowSystemError(errno == EEXIST ? ENOTDIR : errno, "create", folder);
}

void PlayFileWriter::RemoveWritten() {
    for (const std::string& file : written_) ::unlink(file.c_str());
    // Innermost first; a folder something else put files in stays.
    for (auto f = madeFolders_.rbegin(); f != madeFolders_.rend(); ++f) ::rmdir(f->c_str());
}

void PlayFileWriter::Write(PlaySound sound, std::string path) {
    {
        std::lock_guard lock(mutex_);
        next_ = Job{std::move(sound), std::move(path)};
    }
    // Notifies all, because a single wake-up could go to a caller of Wait instead of the writer's
    // thread.
    changed_.notify_all();
}

void PlayFileWriter::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !next_ && !busy_; });
}

void PlayFileWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || next_; });
        if (quit_) return;
        Job job = std::move(*next_);
        next_.reset();
        busy_ = true;
        lock.unlock();
        Text failure;
        // A sound still arriving is written once whole; one given up on is not written at all.
        if (job.sound.WaitComplete()) {
            try {
                PrepareFolder(job.path);
                if (std::find(written_.begin(), written_.end(), job.path) == written_.end())
                    written_.push_back(job.path);
                WritePlayFile(job.sound, job.path);
            } catch (const Error& e) {
                failure = e.GetText();
            } catch (const std::exception& e) {
                failure = Text::Plain(e.what());
            }
        }
        job = Job{};  // the samples are let go before the next wait
        if (!failure.Empty() && onError) onError(failure);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace sonvira
