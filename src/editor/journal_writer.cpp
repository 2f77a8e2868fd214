// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <utility>

#include "editor/journal_format.h"
#include "wave/error.h"
#include "wave/fd_io.h"
#include "wave/large_buffer.h"

namespace sonvira {

using namespace journal_format;

namespace {

bool WriteAll(int fd, const uint8_t* p, size_t n, int& err) { return WriteFully(fd, p, n, -1, err); }

std::string ErrorText(int err) { return std::strerror(err); }

}  // namespace

JournalWriter::JournalWriter(int folderFd, std::string name) : folderFd_(folderFd), name_(std::move(name)) {
    worker_ = std::thread([this] { Run(); });
}

JournalWriter::~JournalWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
    if (fd_ >= 0) ::close(fd_);
}

void JournalWriter::Append(uint32_t kind, std::vector<uint8_t> payload) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) return;
        queue_.push_back({kind, std::move(payload)});
    }
    wake_.notify_all();
}

void JournalWriter::Rewrite(std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) return;
        // Whatever is still queued is folded into the new file.
        queue_.clear();
        bool firstOne = true;
        for (auto& [kind, payload] : records) {
            queue_.push_back({kind, std::move(payload), firstOne});
            firstOne = false;
        }
    }
    wake_.notify_all();
}

void JournalWriter::Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return (queue_.empty() && !busy_) || failed_; });
}

void JournalWriter::OnFailure(std::function<void(const std::string&)> told) {
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = std::move(told);
}

bool JournalWriter::Failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

int64_t JournalWriter::Bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

double JournalWriter::DiskSeconds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return diskSeconds_;
}

void JournalWriter::SetBudget(std::shared_ptr<DiskBudget> budget) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (budget_) budget_->Refund(static_cast<uint64_t>(bytes_));
    budget_ = std::move(budget);
    if (budget_) budget_->Charge(static_cast<uint64_t>(bytes_));
}

void JournalWriter::ReleaseBudget() { SetBudget(nullptr); }

bool JournalWriter::WriteRecord(int fd, const Item& item, int& err, int64_t& written) {
    const uint32_t kind = item.kind;
    const uint8_t* payload = item.payload.data();
    const uint64_t length = item.payload.size();
    const uint32_t crc = Crc(kind, length, payload, static_cast<size_t>(length));
    uint8_t head[16];
    std::memcpy(head, &kRecordMagic, 4);
    std::memcpy(head + 4, &kind, 4);
    std::memcpy(head + 8, &length, 8);
    // A small record (a named command, an edit of a few samples) goes in one write.
    constexpr uint64_t kSmall = 1 << 16;
    if (length <= kSmall) {
        std::array<uint8_t, sizeof head + kSmall + 4> whole;
        std::memcpy(whole.data(), head, sizeof head);
        if (length > 0) std::memcpy(whole.data() + sizeof head, payload, static_cast<size_t>(length));
        std::memcpy(whole.data() + sizeof head + length, &crc, 4);
        if (!WriteAll(fd, whole.data(), static_cast<size_t>(sizeof head + length + 4), err)) return false;
    } else if (!(WriteAll(fd, head, sizeof head, err) && WriteAll(fd, payload, static_cast<size_t>(length), err) &&
                 WriteAll(fd, reinterpret_cast<const uint8_t*>(&crc), 4, err))) {
        return false;
    }
    written += static_cast<int64_t>(sizeof head + length + 4);
    return true;
}

bool JournalWriter::RewriteFile(const std::deque<Item>& batch, size_t from, size_t to, int& err) {
    const std::string temp = name_ + ".tmp";
    const int fd = ::openat(folderFd_, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        err = errno;
        return false;
    }
    int64_t written = sizeof kFileMagic;
    bool ok = WriteAll(fd, reinterpret_cast<const uint8_t*>(kFileMagic), sizeof kFileMagic, err);
    for (size_t i = from; ok && i < to; ++i) ok = WriteRecord(fd, batch[i], err, written);
    if (ok && SyncToDisk(fd, SyncKind::Data) != 0) ok = false, err = errno;
    if (ok && ::renameat(folderFd_, temp.c_str(), folderFd_, name_.c_str()) != 0) ok = false, err = errno;
    if (!ok) {
        ::close(fd);
        ::unlinkat(folderFd_, temp.c_str(), 0);
        return false;
    }
    // The new name is made durable too: after a power cut the folder names one whole file.
    SyncToDisk(folderFd_, SyncKind::Folder);
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    std::lock_guard<std::mutex> lock(mutex_);
    if (budget_) {
        budget_->Refund(static_cast<uint64_t>(bytes_));
        budget_->Charge(static_cast<uint64_t>(written));
    }
    bytes_ = written;
    return true;
}

void JournalWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) break;  // stopped with nothing left
        std::deque<Item> batch;
        batch.swap(queue_);
        busy_ = true;
        lock.unlock();
        const auto start = std::chrono::steady_clock::now();
        int err = 0;
        bool ok = true;
        int64_t written = 0;
        // A rewrite makes everything queued before it moot.
        size_t from = 0;
        for (size_t i = 0; i < batch.size(); ++i)
            if (batch[i].rewrite) from = i;
        // Nothing is on disk before the first records are whole: a failed start leaves no file.
        if (batch[from].rewrite || fd_ < 0) {
            // The appends queued after it go into the new file too.
            ok = RewriteFile(batch, from, batch.size(), err);
            from = batch.size();
        }
        for (size_t i = from; ok && i < batch.size(); ++i) ok = WriteRecord(fd_, batch[i], err, written);
        // Synced after every batch: the worker is idle between edits, so this is never late.
        if (ok && written > 0 && SyncToDisk(fd_, SyncKind::Data) != 0) {
            ok = false;
            err = errno;
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        // The records' memory goes before anyone waiting for the writer is told it is idle.
        batch.clear();
        std::function<void(const std::string&)> told;
        lock.lock();
        busy_ = false;
        bytes_ += written;
        diskSeconds_ += spent.count();
        if (budget_) budget_->Charge(static_cast<uint64_t>(written));
        if (!ok && !failed_) {
            failed_ = true;
            queue_.clear();
            told = failure_;
        }
        idle_.notify_all();
        if (told) {
            lock.unlock();
            told(ErrorText(err));
            lock.lock();
        }
    }
}

DocumentJournal::DocumentJournal(const std::string& folder) : folderFd_(OpenOwnFolder(folder, &madeFolders_)) {
    try {
        TakeLock(folder);
    } catch (...) {
        ::close(folderFd_);
        throw;
    }
}

void DocumentJournal::TakeLock(const std::string& folder) {
    std::random_device rd;
    for (int attempt = 0;; ++attempt) {
        const std::string id = std::to_string(static_cast<long long>(std::time(nullptr))) + "-" +
                               std::to_string(::getpid()) + "-" + std::to_string(rd());
        journalName_ = id + ".journal";
        lockName_ = id + ".lock";
        journalPath_ = folder + "/" + journalName_;
        lockPath_ = folder + "/" + lockName_;
        lockFd_ = ::openat(folderFd_, lockName_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lockFd_ < 0) ThrowSystemError(errno, "create", lockPath_);
        if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(lockFd_);
            lockFd_ = -1;
            ThrowSystemError(err, "lock", lockPath_);
        }
        // Another window may have taken the new lock for a stale one and removed it before it
        // was locked here: a lock that is not the file of its name guards nothing.
        struct stat held {}, named {};
        if (::fstat(lockFd_, &held) == 0 && ::fstatat(folderFd_, lockName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev)
            break;
        ::close(lockFd_);
        lockFd_ = -1;
        if (attempt == 8) ThrowSystemError(EAGAIN, "lock", lockPath_);
    }
}

DocumentJournal::~DocumentJournal() {
    const bool keep = writer_ != nullptr;
    writer_.reset();
    // Without a journal the lock has nothing to guard.
    if (!keep) ::unlinkat(folderFd_, lockName_.c_str(), 0);
    if (lockFd_ >= 0) ::close(lockFd_);
    ::close(folderFd_);
    // A window that never journalled leaves no empty folders behind; one another window uses stays.
    if (!keep)
        for (auto f = madeFolders_.rbegin(); f != madeFolders_.rend(); ++f) ::rmdir(f->c_str());
}

void DocumentJournal::Attach(EditorState& state) {
    state.onSamplesChanged = [this, &state](const SampleChange& change) { Note(state, change); };
}

void DocumentJournal::Align(const History& history) {
    journal_detail::AlignSteps(shapes_, shapePos_, history.UndoCount(), history.RedoCount());
}

void DocumentJournal::ForgetSteps() {
    for (auto& sh : shapes_)
        if (sh) sh->serial = 0;
}

void DocumentJournal::Track(const EditorState& state, const SampleChange& change) {
    exchanged_.reset();
    exchangedStep_ = 0;
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    switch (change.origin) {
        case SampleChange::Command:
            shapes_.erase(shapes_.begin() + static_cast<std::ptrdiff_t>(std::min(shapePos_, shapes_.size())),
                          shapes_.end());
            if (change.splices.empty()) shapes_.emplace_back();
            else shapes_.push_back(Shape{change.splices, change.oldLength, len});
            shapePos_ = shapes_.size();
            break;
        case SampleChange::Undo:
            if (shapePos_ == 0 || shapePos_ > shapes_.size()) {
                shapes_.clear();  // out of step with the history: every step is unknown
                shapePos_ = 0;
                break;
            }
            --shapePos_;
            if (const auto& sh = shapes_[shapePos_]; sh && sh->after == change.oldLength && sh->before == len)
                exchangedStep_ = sh->serial;
            if (const auto& sh = shapes_[shapePos_];
                sh && sh->after == change.oldLength && sh->before == len && len != change.oldLength) {
                // Undo puts the removed samples back where the inserted ones stood.
                std::vector<SampleSplice> back;
                int64_t shift = 0;
                for (const SampleSplice& r : sh->splices) {
                    back.push_back({r.at + shift, r.inserted, r.removed});
                    shift += r.inserted - r.removed;
                }
                exchanged_ = std::move(back);
            }
            break;
        case SampleChange::Redo:
            if (shapePos_ >= shapes_.size()) {
                shapes_.clear();
                shapePos_ = 0;
                break;
            }
            if (const auto& sh = shapes_[shapePos_]; sh && sh->before == change.oldLength && sh->after == len) {
                exchangedStep_ = sh->serial;
                if (len != change.oldLength) exchanged_ = sh->splices;
            }
            ++shapePos_;
            break;
    }
    Align(state.history);
}

std::vector<SampleSplice> DocumentJournal::SplicesFor(const EditorState& state, const SampleChange& change) const {
    if (change.origin == SampleChange::Command && !change.splices.empty()) return change.splices;
    if (change.origin != SampleChange::Command && exchanged_) return *exchanged_;
    // What the history says it wrote: a range, or everything from its first sample on.
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    const int64_t first = std::clamp<int64_t>(change.first, 1, len + 1);
    if (change.resize || len != change.oldLength) {
        const int64_t from = std::min(first, change.oldLength + 1);
        return {{from, change.oldLength - from + 1, len - from + 1}};
    }
    const int64_t last = std::clamp<int64_t>(change.last, first - 1, len);
    return {{first, last - first + 1, last - first + 1}};
}

std::vector<uint8_t> DocumentJournal::Record(const EditorState& state, SampleChange::Origin origin,
                                             const std::vector<SampleSplice>& splices, bool base,
                                             const std::function<void(int64_t, int64_t)>& between) {
    const SampleBuffer& buf = state.wave.Samples();
    const bool clip = base || state.clipGeneration != clipWritten_;
    const MarkerSet& markers = state.wave.Markers();
    const bool withMarkers = base || !markersKnown_ || !(markers == markersWritten_);
    // Room for all of it, so that the one large block is never moved: a move would be a second
    // copy of a whole-file record.
    size_t size = 256 + (clip ? state.intClip.size() * 2 : 0);
    if (withMarkers) {
        size += markers.loops.size() * 64 + markers.samplerHead.size() + markers.samplerData.size() +
                markers.otherAdtl.size();
        for (const Marker& m : markers.points) {
            size += 64 + m.name.size() + m.note.size();
            for (const Region& r : m.regions) size += 32 + r.rest.size();
        }
    }
    for (const SampleSplice& r : splices) size += 24 + static_cast<size_t>(r.inserted) * 2;
    Out o;
    ReserveLarge(o.bytes, size);  // a whole-file edit's record is a copy of the file
    o.Put(static_cast<uint8_t>(origin));
    o.Put(static_cast<uint8_t>((state.blnChanged ? kChanged : 0) | (base ? kBase : 0) | (clip ? kHasClip : 0) |
                               (withMarkers ? kHasMarkers : 0) | FormatCode(state.wave.Format()) << 4));
    o.Put(static_cast<int64_t>(buf.size()));
    o.Put(serial_);
    o.Put(static_cast<int64_t>(std::time(nullptr)));
    o.Put(state.lngSelStart);
    o.Put(state.lngSelEnd);
    o.Put(state.bytPasteMode);
    o.Put<uint64_t>(splices.size());
    int64_t shift = 0;  // where the runs' new samples stand in the buffer after the change
    // In rounds, so that a cancel can stop a long copy (before anything of the record is kept).
    const int64_t kRound = copyRoundBytes;
    int64_t total = 0, copied = 0;
    for (const SampleSplice& r : splices) total += r.inserted * 2;
    for (const SampleSplice& r : splices) {
        o.Put(r.at);
        o.Put(r.removed);
        o.Put<uint64_t>(static_cast<uint64_t>(r.inserted));
        const auto* p = reinterpret_cast<const uint8_t*>(buf.data() + (r.at - 1 + shift));
        for (int64_t off = 0; off < r.inserted * 2; off += kRound) {
            if (between && copied > 0) between(copied, total);
            const int64_t n = std::min(r.inserted * 2 - off, kRound);
            o.bytes.insert(o.bytes.end(), p + off, p + off + n);
            copied += n;
        }
        shift += r.inserted - r.removed;
    }
    if (clip) {
        o.PutVector(state.intClip);
        o.Put(state.lngClipRate);
        o.Put(state.intClipChannels);
        clipWritten_ = state.clipGeneration;
    }
    if (withMarkers) {
        PutMarkers(o, markers);
        markersWritten_ = markers;
        markersKnown_ = true;
    }
    return std::move(o.bytes);
}

std::vector<uint8_t> DocumentJournal::CommandRecord(const EditorState& state, const ReplayableCommand& command) {
    Out o;
    o.Put(static_cast<uint8_t>(command.kind));
    o.Put(command.factor);
    o.Put(command.selStart);
    o.Put(command.selEnd);
    o.Put(command.channel);
    const std::vector<uint8_t> change = Record(state, SampleChange::Command, {}, false);
    o.bytes.insert(o.bytes.end(), change.begin(), change.end());
    return std::move(o.bytes);
}

std::vector<uint8_t> DocumentJournal::StepRecord(const EditorState& state, SampleChange::Origin origin, uint64_t step) {
    Out o;
    o.Put(step);
    const std::vector<uint8_t> change = Record(state, origin, {}, false);
    o.bytes.insert(o.bytes.end(), change.begin(), change.end());
    return std::move(o.bytes);
}

namespace {

// Of the document in `w`, or of the same file as it was with `channels` (when not 0).
std::vector<uint8_t> OriginRecord(const clsWaveFile& w, int16_t channels = 0) {
    Out o;
    o.PutString(w.Path());
    o.Put(w.Identity().device);
    o.Put(w.Identity().inode);
    o.Put(w.Identity().size);
    o.Put(w.Identity().mtimeNs);
    o.Put(w.SamplesPerSecond());
    o.Put(w.GetBitsPerSample());
    o.Put(channels > 0 ? channels : w.GetNoOfChannels());
    o.PutVector(w.Header());
    o.PutVector(w.Trailer());
    o.PutString(w.ConvertedFrom());
    std::array<uint64_t, 4> words{};
    for (size_t b = 0; b < 256; ++b) words[b / 64] |= static_cast<uint64_t>(w.Origin8().bytes[b]) << (b % 64);
    o.Put(w.Origin8().mean);
    o.Put(words);
    o.Put(FormatCode(w.Format()));
    return std::move(o.bytes);
}

}  // namespace

bool DocumentJournal::Start(const EditorState& state) {
    if (writer_) return false;
    writer_ = std::make_unique<JournalWriter>(folderFd_, journalName_);
    writer_->SetBudget(budget_);
    // The system's reason, in its own language.
    writer_->OnFailure([this](const std::string& why) {
        if (onFailure) onFailure(Text::Plain(why));
    });
    originRecord_ = OriginRecord(state.wave);
    clipWritten_ = 0;
    markersKnown_ = false;
    serial_ = 0;
    appended_ = 0;
    return true;
}

void DocumentJournal::Write(uint32_t kind, std::vector<uint8_t> record, bool fresh, bool compact) {
    appended_ = (compact ? 0 : appended_) + static_cast<int64_t>(record.size());
    if (compact || fresh) {
        // A new file holds its origin and first record whole, or nothing.
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> file;
        file.emplace_back(kOrigin, originRecord_);
        file.emplace_back(kind, std::move(record));
        writer_->Rewrite(std::move(file));
    } else {
        writer_->Append(kind, std::move(record));
    }
}

void DocumentJournal::Note(const EditorState& state, const SampleChange& change) {
    if (!change.between) return NoteChange(state, change);
    // A cancel while the samples are copied leaves the journal as it was before the change.
    const auto shapes = shapes_;
    const size_t shapePos = shapePos_;
    const auto exchanged = exchanged_;
    const uint64_t serial = serial_;
    const auto origin = originRecord_;
    const bool fresh = !writer_;
    try {
        NoteChange(state, change);
    } catch (const Error& e) {
        if (e.Number() != kErrCancel) throw;
        shapes_ = shapes;
        shapePos_ = shapePos;
        exchanged_ = exchanged;
        serial_ = serial;
        originRecord_ = origin;
        if (fresh) writer_.reset();
        throw;
    }
}

namespace {

int16_t ChannelsBefore(const EditorState& state, const SampleChange& change) {
    return change.oldChannels > 0 ? change.oldChannels : state.wave.GetNoOfChannels();
}

}  // namespace

// A large command that can run again is named, not copied: no second copy of the file. So is an
// Undo or Redo of a step that recovery makes too: it exchanges its own. (A recovery's restart
// names no command.)
uint32_t DocumentJournal::NameFor(const EditorState& state, const SampleChange& change, bool fresh, bool ownCopy,
                                  int64_t inserted) const {
    if (inserted * 2 < nameCommandsFrom || ownCopy) return 0;
    if (change.origin != SampleChange::Command) return !fresh && exchangedStep_ != 0 ? kStep : 0;
    const int16_t before = ChannelsBefore(state, change);
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    const int unit = state.wave.UnitsPerValue();
    return CanReplay(change.command, change.oldLength / unit, before) &&
                   LengthAfter(change.command, change.oldLength, before, unit) == len
               ? kCommand
               : 0;
}

void DocumentJournal::WriteNamed(const EditorState& state, const SampleChange& change, uint32_t name, bool fresh) {
    // A new file's origin is the file as it was before the command (Mix to Mono replays over the
    // stereo file); later copies take the channels as they now stand.
    std::vector<uint8_t> now;
    if (fresh && change.restart)
        now = std::exchange(originRecord_, OriginRecord(state.wave, ChannelsBefore(state, change)));
    Write(name, name == kStep ? StepRecord(state, change.origin, exchangedStep_) : CommandRecord(state, change.command),
          fresh, false);
    if (!now.empty()) originRecord_ = std::move(now);
}

void DocumentJournal::NoteChange(const EditorState& state, const SampleChange& change) {
    Track(state, change);
    if (failedOnce_ || !state.wave.HasSamples()) return;
    try {
        const bool fresh = Start(state);
        // Recovery from a new file starts with no steps: those made before it are not in it.
        if (fresh) ForgetSteps();
        if (change.restart) originRecord_ = OriginRecord(state.wave);
        const auto len = static_cast<int64_t>(state.wave.Samples().size());
        ++serial_;
        std::vector<SampleSplice> splices = SplicesFor(state, change);
        // A document with no file behind it (File > New) can only be rebuilt from a copy of its
        // own: the first record holds all of it.
        const bool ownCopy = fresh && !state.wave.Identity().Known();
        if (ownCopy) splices = {{1, change.oldLength, len}};
        int64_t inserted = 0;
        for (const SampleSplice& r : splices) inserted += r.inserted;
        const uint32_t name = NameFor(state, change, fresh, ownCopy, inserted);
        const bool named = name != 0;
        if (named) inserted = 0;
        // Past a few copies of the document the journal becomes one copy: many whole-file edits
        // must not grow it without end. A document that starts over from a copy, or changed its
        // channel count unnamed, starts its journal over from it too.
        const int64_t copy = len * 2 + 4096;
        const bool compact =
            (change.restart && !named) || (!fresh && appended_ + inserted * 2 > kCompactCopies * copy);
        // Recovery from a copy starts with no steps; otherwise a command's step is rebuilt too.
        if (compact || ownCopy) ForgetSteps();
        else if (change.origin == SampleChange::Command && shapePos_ > 0 && shapes_[shapePos_ - 1])
            shapes_[shapePos_ - 1]->serial = serial_;
        if (named && !compact) return WriteNamed(state, change, name, fresh);
        Write(kChange,
              compact ? Record(state, change.origin, {{1, change.oldLength, len}}, true, change.between)
                      : Record(state, change.origin, splices, false, change.between),
              fresh, compact);
    } catch (const Error& e) {
        if (e.Number() == kErrCancel) throw;  // Note takes it back
        failedOnce_ = true;
        if (onFailure) onFailure(e.GetText());
    } catch (const std::exception& e) {
        // The edit itself stands; only its journal is lost, and the window is told once.
        failedOnce_ = true;
        if (onFailure) onFailure(Text::Plain(e.what()));
    }
}

void DocumentJournal::NoteTake(const EditorState& state, int32_t position, int64_t before, int64_t from,
                               int64_t total, JournalEdit::Take how) {
    // A document with no file behind it needs a copy of its own first: its take is journaled
    // when it ends.
    if (failedOnce_ || (!writer_ && !state.wave.Identity().Known())) return;
    // The record counts units of the buffer, as every record does.
    const int64_t k = state.wave.UnitsPerValue();
    position = static_cast<int32_t>((position - 1) * k + 1), before *= k, from *= k, total *= k;
    try {
        const bool fresh = Start(state);
        const int16_t* values = state.wave.Units().data() + (position - 1) + from;
        Out o;
        ReserveLarge(o.bytes, 64 + static_cast<size_t>(total - from) * 2);
        o.Put(static_cast<uint8_t>(how));
        o.Put(static_cast<int64_t>(std::time(nullptr)));
        o.Put(serial_);
        o.Put(position);
        o.Put(before);
        o.Put(total);
        o.Put<uint64_t>(static_cast<uint64_t>(total - from));
        const auto* p = reinterpret_cast<const uint8_t*>(values);
        o.bytes.insert(o.bytes.end(), p, p + (total - from) * 2);
        Write(kTake, std::move(o.bytes), fresh, false);
    } catch (const Error& e) {
        failedOnce_ = true;
        if (onFailure) onFailure(e.GetText());
    } catch (const std::exception& e) {
        failedOnce_ = true;
        if (onFailure) onFailure(Text::Plain(e.what()));
    }
}

void DocumentJournal::SetBudget(std::shared_ptr<DiskBudget> budget) {
    budget_ = std::move(budget);
    if (writer_) writer_->SetBudget(budget_);
}

void DocumentJournal::End() {
    if (writer_) {
        writer_->Flush();
        writer_->ReleaseBudget();  // the file goes
    }
    writer_.reset();
    ::unlinkat(folderFd_, journalName_.c_str(), 0);
    ::unlinkat(folderFd_, (journalName_ + ".tmp").c_str(), 0);
    failedOnce_ = false;
}

void DocumentJournal::Flush() {
    if (writer_) writer_->Flush();
}

}  // namespace sonvira
