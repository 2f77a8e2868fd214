// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/spectrogram_cache.h"

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <set>

namespace sonvira {

struct SpectrogramCache::Group {
    tbb::task_group group;
};

namespace {

const void* DataOf(const AnyFrames& frames) {
    return std::visit([](const auto& f) -> const void* { return f.values.data(); }, frames);
}
size_t SizeOf(const AnyFrames& frames) {
    return std::visit([](const auto& f) { return f.values.size(); }, frames);
}
int64_t FramesOf(const AnyFrames& frames) {
    return std::visit([](const auto& f) { return f.Frames(); }, frames);
}

}  // namespace

SpectrogramCache::SpectrogramCache(std::function<void()> onPiece)
    : onPiece_(std::move(onPiece)), frames_(FrameValues<int16_t>{}), group_(std::make_unique<Group>()) {}

SpectrogramCache::~SpectrogramCache() { Stop(); }

void SpectrogramCache::Use(const AnyFrames& frames, uint64_t stamp, int32_t frameSize) {
    if (stamp == stamp_ && frameSize == frameSize_ && frames.index() == frames_.index() &&
        DataOf(frames) == DataOf(frames_) && SizeOf(frames) == SizeOf(frames_))
        return;
    Drop();
    frames_ = frames;
    stamp_ = stamp;
    frameSize_ = frameSize;
}

void SpectrogramCache::Stop() {
    stop_ = true;
    {
        std::lock_guard lock(mutex_);
        for (auto& q : queue_) q.clear();
    }
    group_->group.wait();
    std::lock_guard lock(mutex_);
    std::erase_if(pieces_, [](const auto& kv) { return !kv.second->ready; });
    stop_ = false;
}

void SpectrogramCache::Drop() {
    Stop();
    std::lock_guard lock(mutex_);
    pieces_.clear();
}

const uint8_t* SpectrogramCache::Column(int channel, int level, int64_t column) const {
    if (column < 0) return nullptr;
    std::lock_guard lock(mutex_);
    const auto it = pieces_.find({channel, level, column / kSpectrogramPieceColumns});
    if (it == pieces_.end() || !it->second->ready) return nullptr;
    return it->second->levels.data() + static_cast<size_t>(column % kSpectrogramPieceColumns) * Bins();
}

void SpectrogramCache::Want(const std::vector<Wanted>& wanted, int view) {
    view = std::clamp(view, 0, kViews - 1);
    std::unique_lock lock(mutex_);
    const uint64_t ask = ++asks_;
    lastAsk_[view] = ask;
    const std::set<Key> before(queue_[view].begin(), queue_[view].end());
    const std::set<Key> other(queue_[1 - view].begin(), queue_[1 - view].end());
    std::set<Key> queued;
    std::deque<Key> next;
    for (const Wanted& w : wanted) {
        for (int64_t p = std::max<int64_t>(w.first, 0) / kSpectrogramPieceColumns;
             p <= w.last / kSpectrogramPieceColumns; ++p) {
            const Key key{w.channel, w.level, p};
            auto& piece = pieces_[key];
            if (!piece) piece = std::make_unique<Piece>();
            piece->asked = ask;
            if (!piece->ready && !piece->started && queued.insert(key).second) next.push_back(key);
        }
    }
    for (const Key& key : before)
        if (!queued.count(key) && !other.count(key)) pieces_.erase(key);
    queue_[view] = std::move(next);
    Evict();
    lock.unlock();
    StartWorkers();
}

void SpectrogramCache::Evict() {
    size_t bytes = 0;
    std::vector<std::pair<uint64_t, Key>> old;
    for (const auto& [key, piece] : pieces_) {
        if (!piece->ready) continue;
        if (piece->asked == lastAsk_[0] || piece->asked == lastAsk_[1]) continue;
        bytes += piece->levels.size();
        old.emplace_back(piece->asked, key);
    }
    std::sort(old.begin(), old.end());
    for (const auto& [asked, key] : old) {
        if (bytes <= kBudgetBytes) break;
        bytes -= pieces_[key]->levels.size();
        pieces_.erase(key);
    }
}

void SpectrogramCache::StartWorkers() {
    std::unique_lock lock(mutex_);
    const int most = std::max(1, tbb::this_task_arena::max_concurrency());
    const int more = std::min<int>(most - workers_, static_cast<int>(Queued()));
    workers_ += std::max(more, 0);
    lock.unlock();
    for (int i = 0; i < more; ++i) group_->group.run([this] { Drain(); });
}

void SpectrogramCache::Drain() {
    for (;;) {
        Key key{};
        Piece* piece = nullptr;
        {
            std::lock_guard lock(mutex_);
            // The waveform view's pieces first; one both views asked for is made once.
            auto& queue = queue_[0].empty() ? queue_[1] : queue_[0];
            if (stop_ || queue.empty()) {
                --workers_;
                return;
            }
            key = queue.front();
            queue.pop_front();
            const auto it = pieces_.find(key);
            if (it == pieces_.end() || it->second->started || it->second->ready) continue;
            piece = it->second.get();
            piece->started = true;
        }
        try {
            Make(key, *piece);
        } catch (...) {
            // Out of memory: the piece stays unmade; the view shows it as pending.
        }
        bool ready = false;
        {
            std::lock_guard lock(mutex_);
            ready = piece->ready;
            if (!ready) piece->started = false;
        }
        if (ready && onPiece_) onPiece_();
    }
}

void SpectrogramCache::Make(const Key& key, Piece& piece) {
    ColumnTransform transform(frameSize_);
    const size_t bins = transform.Bins();
    std::vector<uint8_t> levels(static_cast<size_t>(kSpectrogramPieceColumns) * bins, 0);
    std::vector<float> db(bins);
    const int64_t width = int64_t{1} << key.level, total = FramesOf(frames_);
    for (int64_t i = 0; i < kSpectrogramPieceColumns; ++i) {
        const int64_t first = (key.piece * kSpectrogramPieceColumns + i) * width;
        if (first >= total) break;  // past the end: the floor
        if (!transform.Levels(frames_, key.channel, first, width, db.data(), &stop_)) return;
        uint8_t* out = levels.data() + static_cast<size_t>(i) * bins;
        for (size_t k = 0; k < bins; ++k) out[k] = QuantizeDb(db[k]);
    }
    std::lock_guard lock(mutex_);
    piece.levels = std::move(levels);
    piece.ready = true;
}

bool SpectrogramCache::Busy() const {
    std::lock_guard lock(mutex_);
    return workers_ > 0 || Queued() > 0;
}

void SpectrogramCache::Wait() { group_->group.wait(); }

}  // namespace sonvira
