// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spectrogram's columns, made on all cores in pieces as a view asks for them and kept. A
// column of level k stands for the 2^k frames from c * 2^k on, so that the pieces of one zoom
// serve every scroll position, and a view shows the level just finer than its pixels (or what
// another level holds, until its own pieces arrive). Pieces are made on oneTBB's workers; the
// window never waits for one, except in Stop, which waits only for the columns under way.
//
// The samples are read while the pieces are made: whoever changes them calls Stop first, and
// Use with the new samples before asking again (a new stamp drops every piece).

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "views/spectrogram.h"

namespace sonvira {

inline constexpr int64_t kSpectrogramPieceColumns = 64;

class SpectrogramCache {
public:
    // `onPiece` is called on a worker thread each time a piece is ready.
    explicit SpectrogramCache(std::function<void()> onPiece = {});
    ~SpectrogramCache();
    SpectrogramCache(const SpectrogramCache&) = delete;
    SpectrogramCache& operator=(const SpectrogramCache&) = delete;

    // The samples (named by `stamp`) and the frame size the pieces are made from: when either
    // differs from the last, the work stops and every piece is dropped.
    void Use(const AnyFrames& frames, uint64_t stamp, int32_t frameSize);
    // Stops the work under way and waits for it; nothing is read of the samples until asked again.
    void Stop();
    // Stop, and every piece dropped.
    void Drop();

    int32_t FrameSize() const { return frameSize_; }
    size_t Bins() const { return static_cast<size_t>(frameSize_ / 2 + 1); }

    // The levels (QuantizeDb) of column `column` at `level` of `channel`, or null while its piece
    // is not ready. Valid until the next Use, Drop or Want.
    const uint8_t* Column(int channel, int level, int64_t column) const;
    // The pieces holding columns first..last of `level` that are not ready are made next, in
    // this order; those an earlier call for the same view asked for and not yet begun are
    // forgotten. Each view (0: the waveform view, whose pieces come first; 1: the selection view)
    // asks for itself. Pieces beyond the budget that neither view's last call asked for go.
    struct Wanted {
        int channel, level;
        int64_t first, last;
    };
    static constexpr int kViews = 2;
    void Want(const std::vector<Wanted>& wanted, int view = 0);
    // Whether a piece is being made or waits to be.
    bool Busy() const;
    // Waits until no piece is being made or waits (tests, benchmarks).
    void Wait();

    // The bytes of ready pieces kept beyond what the views' last calls asked for.
    static constexpr size_t kBudgetBytes = size_t{256} << 20;

private:
    struct Key {
        int channel, level;
        int64_t piece;
        auto operator<=>(const Key&) const = default;
    };
    struct Piece {
        std::vector<uint8_t> levels;  // kSpectrogramPieceColumns * Bins()
        bool ready = false, started = false;
        uint64_t asked = 0;           // the Want call that last asked for it
    };
    void Drain();
    void Make(const Key& key, Piece& piece);
    void Evict();
    void StartWorkers();

    std::function<void()> onPiece_;
    AnyFrames frames_;
    uint64_t stamp_ = 0;
    int32_t frameSize_ = kSpectrogramDefaultFrame;
    mutable std::mutex mutex_;
    std::map<Key, std::unique_ptr<Piece>> pieces_;
    std::deque<Key> queue_[kViews];
    uint64_t asks_ = 0;
    uint64_t lastAsk_[kViews] = {};
    size_t Queued() const { return queue_[0].size() + queue_[1].size(); }
    int workers_ = 0;
    std::atomic<bool> stop_{false};
    struct Group;  // the workers' task group
    std::unique_ptr<Group> group_;
};

}  // namespace sonvira
