// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/play_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "wave/error.h"
#include "wave/file_io.h"
#include "wave/large_buffer.h"
#include "wave/numeric.h"

namespace sonvira {

namespace {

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
    buffer_->data = buffer_->owned.data();
    buffer_->total = buffer_->owned.size();
    buffer_->ready.store(buffer_->total, std::memory_order_release);
}

PlaySound PlaySound::Growing(size_t total, int channels, int32_t framesPerSecond) {
    PlaySound sound;
    sound.buffer_ = std::make_shared<Buffer>();
    sound.channels_ = std::max(1, channels);
    sound.rate_ = framesPerSecond;
    try {
        sound.buffer_->raw.reset(new int16_t[std::max<size_t>(total, 1)]);
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
    AdviseHugePages(sound.buffer_->raw.get(), total * sizeof(int16_t));
    sound.buffer_->data = sound.buffer_->raw.get();
    sound.buffer_->total = total;
    return sound;
}

std::span<const int16_t> PlaySound::Values() const {
    if (!buffer_) return {};
    return {buffer_->data, buffer_->ready.load(std::memory_order_acquire)};
}

std::span<const int16_t> PlaySound::FrameRange(int64_t first, int64_t count) const {
    const std::span<const int16_t> arrived = Values();
    const auto frames = static_cast<int64_t>(arrived.size()) / channels_;
    if (first < 0 || count <= 0 || first >= frames) return {};
    const int64_t n = std::min(count, frames - first);
    return arrived.subspan(static_cast<size_t>(first * channels_), static_cast<size_t>(n * channels_));
}

void PlaySound::Append(const int16_t* values, size_t n) {
    if (!buffer_) return;
    const size_t at = buffer_->ready.load(std::memory_order_relaxed);
    n = std::min(n, buffer_->total - at);
    std::copy_n(values, n, buffer_->raw.get() + at);
    {
        std::lock_guard lock(buffer_->mutex);
        buffer_->ready.store(at + n, std::memory_order_release);
    }
    if (at + n == buffer_->total) buffer_->arrived.notify_all();
}

size_t PlaySound::Missing() const {
    return buffer_ ? buffer_->total - buffer_->ready.load(std::memory_order_acquire) : 0;
}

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
    return buffer_->ready.load(std::memory_order_acquire) == buffer_->total;
}

void WritePlayFile(std::span<const int16_t> values, int16_t channels, int32_t samplesPerSecond,
                   const std::string& path) {
    if (values.size() > static_cast<size_t>(INT32_MAX)) ThrowOverflow();
    const auto n = static_cast<int32_t>(values.size());
    const int32_t dataBytes = CheckedMul32(2, n);
    const int32_t riffSize = CheckedAdd32(36, dataBytes);
    const int32_t bytesPerSecond = CheckedMul32(CheckedMul32(samplesPerSecond, 2), channels);
    const int32_t align = CheckedMul32(channels, 2);
    if (align > INT16_MAX) ThrowOverflow();

    uint8_t h[44];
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

    AtomicFileWriter out(path);
    out.Write(h, sizeof h);
    out.Write(values.data(), values.size() * 2);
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
                const auto channels = static_cast<int16_t>(job.sound.Channels());
                PrepareFolder(job.path);
                if (std::find(written_.begin(), written_.end(), job.path) == written_.end())
                    written_.push_back(job.path);
                WritePlayFile(job.sound.Values(), channels, job.sound.FramesPerSecond(), job.path);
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
