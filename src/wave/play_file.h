// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The playback file: the played values as a 16-bit WAV file with a 44-byte header (wider values
// as a 16-bit reading of them gives them). The window
// writes it on a thread of its own, so that a long selection never holds up the sound or the
// window.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "wave/sound_player.h"

namespace sonvira {

// Writes `values` (frames of `channels` at `samplesPerSecond` per channel) to `path`,
// atomically. Overflow error when a header field does not fit; an Error for a failed write.
void WritePlayFile(std::span<const int16_t> values, int16_t channels, int32_t samplesPerSecond,
                   const std::string& path);
// The same for the values of `sound` that have arrived, of any held type, each as a 16-bit
// reading of it gives it.
void WritePlayFile(const PlaySound& sound, const std::string& path);

// Writes playback files one after another on its own thread. A request waiting for its turn is
// replaced by a newer one; the file being written is finished first. A growing sound is written
// once whole: it must be completed or abandoned before Wait or the writer's end.
// The folder of a file is made (mode 0700) when the first file goes there, not before, and the
// files it wrote are deleted at its end, with the folders it made when they are left empty.
class PlayFileWriter {
public:
    PlayFileWriter();
    // Finishes the file being written; a request still waiting is dropped.
    ~PlayFileWriter();
    PlayFileWriter(const PlayFileWriter&) = delete;
    PlayFileWriter& operator=(const PlayFileWriter&) = delete;

    // Asks for `sound` to be written to `path`; returns at once.
    void Write(PlaySound sound, std::string path);
    // Returns once every file asked for so far was written (or failed).
    void Wait();

    // Told on the writer's thread why a file could not be written. Set it before the first Write.
    std::function<void(const Text& description)> onError;

private:
    struct Job {
        PlaySound sound;
        std::string path;
    };
    void Run();
    // The folder of `path`, made private to the user if it is missing; an Error when it is not
    // a folder of the user's own.
    void PrepareFolder(const std::string& path);
    void RemoveWritten();

    std::vector<std::string> written_;  // files and folders to delete at the end, on the writer's thread
    std::vector<std::string> madeFolders_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> next_;
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace sonvira
