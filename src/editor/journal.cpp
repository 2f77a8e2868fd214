#include "editor/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#include "editor/command_runner.h"
#include "editor/document.h"
#include "wave/error.h"
#include "wave/fd_io.h"
#include "wave/large_buffer.h"

namespace sonvira {

namespace {

// Both the JournalWriter constructor and RewriteFile write these bytes first, and ReadJournal
// reads no record unless they match.
constexpr char kFileMagic[8] = {'S', 'V', 'J', 'R', 'N', 'L', '0', '1'};
constexpr uint32_t kRecordMagic = 0x43525653;  // "SVRC"
// The kinds are stored in the file, so their numbers must not change. Note writes kOrigin and
// kChange; kEdit is only read.
constexpr uint32_t kOrigin = 1;
constexpr uint32_t kEdit = 2;  // the first version's edit: one range, or everything from it on
constexpr uint32_t kChange = 3;

// Stored as one byte of each kChange record. kHasClip and kHasMarkers tell ParseChange whether
// those optional parts follow the runs.
enum ChangeFlags : uint8_t { kChanged = 1, kBase = 2, kHasClip = 4, kHasMarkers = 8 };
// A record longer than this is a damaged length, not an edit (the buffer holds at most 2^31
// samples, the clipboard as many).
constexpr uint64_t kMaxPayload = uint64_t{9} << 30;

// Values are laid down as raw bytes in the machine's own byte order with nothing between them. The
// reader must therefore take the same types in the same order.
class Out {
public:
    // The type of the argument decides the width on disk, so changing the type of a field passed
    // here changes the file format. T must be trivially copyable.
    template <typename T>
    void Put(T v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
    }
    // The count is in elements, not bytes: three 16-bit samples take 8 + 6 = 14 bytes.
    template <typename T>
    void PutVector(const std::vector<T>& v) {
        Put<uint64_t>(v.size());
        const auto* p = reinterpret_cast<const uint8_t*>(v.data());
        bytes.insert(bytes.end(), p, p + v.size() * sizeof(T));
    }
    void PutString(const std::string& s) { PutVector(std::vector<char>(s.begin(), s.end())); }
    std::vector<uint8_t> bytes;
};

// A bounded reader over a payload it does not own. The parsers mostly take it by value, so that
// each starts at the payload's beginning and leaves the caller's copy alone.
class In {
public:
    In(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    template <typename T>
    bool Get(T& v) {
        if (n_ < sizeof v) return false;
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        n_ -= sizeof v;
        return true;
    }
    template <typename T>
    bool GetVector(std::vector<T>& v) {
        uint64_t count = 0;
        // Dividing what is left, rather than multiplying the count, keeps a damaged count from
        // overflowing or causing a huge resize. With 10 bytes left, a vector of 16-bit samples may
        // hold at most 5.
        if (!Get(count) || count > n_ / sizeof(T)) return false;
        v.resize(static_cast<size_t>(count));
        // An empty vector may have a null data pointer, which memcpy must not be given.
        if (!v.empty()) std::memcpy(v.data(), p_, v.size() * sizeof(T));
        p_ += v.size() * sizeof(T);
        n_ -= v.size() * sizeof(T);
        return true;
    }
    bool GetString(std::string& s) {
        std::vector<char> v;
        if (!GetVector(v)) return false;
        s.assign(v.begin(), v.end());
        return true;
    }
    // Parsers end with this test: bytes left over mean the payload has another layout than the one
    // just read.
    bool AtEnd() const { return n_ == 0; }

private:
    const uint8_t* p_;
    size_t n_;
};

// The kind and the length are summed along with the payload, so damage to either is noticed as
// well. The record magic is left out because ReadJournal compares it directly.
uint32_t Crc(uint32_t kind, uint64_t length, const uint8_t* payload, size_t n) {
    uLong c = crc32(0L, Z_NULL, 0);
    c = crc32(c, reinterpret_cast<const Bytef*>(&kind), sizeof kind);
    c = crc32(c, reinterpret_cast<const Bytef*>(&length), sizeof length);
    // zlib takes lengths as uInt: long payloads go in pieces.
    for (size_t done = 0; done < n;) {
        // A piece of 2^30 bytes fits zlib's 32-bit length: a payload of 2.5 GiB is summed as 1, 1
        // and 0.5 GiB, with the same result as in one go.
        const size_t piece = std::min<size_t>(n - done, size_t{1} << 30);
        c = crc32(c, payload + done, static_cast<uInt>(piece));
        done += piece;
    }
    return static_cast<uint32_t>(c);
}

bool WriteAll(int fd, const uint8_t* p, size_t n, int& err) { return WriteFully(fd, p, n, -1, err); }

// The error number is dropped, since ReadJournal treats a failed read of any sort as the end of
// the usable records.
bool ReadAll(int fd, void* into, size_t n) {
    int err = 0;
    return ReadFully(fd, into, n, -1, err);
}

// The order of the fields is the one in which Note puts them into the origin record; the two must
// change together.
bool ParseOrigin(In in, JournalOrigin& o) {
    return in.GetString(o.path) && in.Get(o.identity.device) && in.Get(o.identity.inode) &&
           in.Get(o.identity.size) && in.Get(o.identity.mtimeNs) && in.Get(o.samplesPerSecond) &&
           in.Get(o.bitsPerSample) && in.Get(o.channels) && in.GetVector(o.header) &&
           in.GetVector(o.trailer) && in.GetString(o.convertedFrom) && in.AtEnd();
}

// This older layout has one run and no serial, base flag or markers; ReadJournal numbers such
// edits by their place in the file.
bool ParseEdit(In in, JournalEdit& e) {
    uint8_t origin = 0, changed = 0, hasClip = 0;
    int64_t first = 1;
    JournalSplice run;
    if (!(in.Get(origin) && in.Get(e.length) && in.Get(first) && in.GetVector(run.samples) &&
          in.Get(e.selStart) && in.Get(e.selEnd) && in.Get(e.pasteMode) && in.Get(changed) &&
          in.Get(e.time) && in.Get(hasClip)))
        return false;
    // Relies on Redo being the highest origin value; a new origin placed after it would be refused
    // here and in ParseChange.
    if (origin > SampleChange::Redo) return false;
    e.origin = static_cast<SampleChange::Origin>(origin);
    e.changed = changed != 0;
    e.hasClip = hasClip != 0;
    if (e.hasClip && !(in.GetVector(e.clip) && in.Get(e.clipRate) && in.Get(e.clipChannels))) return false;
    if (!in.AtEnd()) return false;
    run.at = first;
    // This layout does not store how many samples the run replaced. Fit works that out during
    // replay, once the length of the document before the edit is known.
    run.removed = JournalSplice::kToTheEnd;
    e.splices.push_back(std::move(run));
    // An edit that cannot describe a buffer is damage that happened to check.
    return e.length >= 1 && e.length <= INT32_MAX && first >= 1 &&
           first - 1 + static_cast<int64_t>(e.splices[0].samples.size()) <= e.length;
}

// Each marker and loop is written field by field, so padding inside the structs cannot reach the
// file. GetMarkers reads the same order back.
void PutMarkers(Out& o, const MarkerSet& m) {
    o.Put<uint64_t>(m.points.size());
    for (const Marker& p : m.points) {
        o.Put(p.frame);
        o.PutString(p.name);
        o.PutString(p.note);
    }
    o.Put<uint64_t>(m.loops.size());
    for (const Loop& l : m.loops) {
        o.Put(l.start);
        o.Put(l.end);
        o.Put(l.id);
        o.Put(l.type);
        o.Put(l.fraction);
        o.Put(l.playCount);
    }
    o.PutVector(m.samplerHead);
    o.PutVector(m.samplerData);
    o.PutVector(m.otherAdtl);
}

// Takes the reader by reference because ParseChange goes on to test AtEnd after it. Nothing is
// reserved from the stored counts: a damaged count fails at the first entry that is not there.
// Entries are appended, so `m` must come in empty.
bool GetMarkers(In& in, MarkerSet& m) {
    uint64_t n = 0;
    if (!in.Get(n)) return false;
    for (uint64_t i = 0; i < n; ++i) {
        Marker p;
        if (!(in.Get(p.frame) && in.GetString(p.name) && in.GetString(p.note))) return false;
        m.points.push_back(std::move(p));
    }
    if (!in.Get(n)) return false;
    for (uint64_t i = 0; i < n; ++i) {
        Loop l;
        if (!(in.Get(l.start) && in.Get(l.end) && in.Get(l.id) && in.Get(l.type) && in.Get(l.fraction) &&
              in.Get(l.playCount)))
            return false;
        m.loops.push_back(l);
    }
    return in.GetVector(m.samplerHead) && in.GetVector(m.samplerData) && in.GetVector(m.otherAdtl);
}

// `before` is the length the previous record left, 0 when not known (the first edit after the
// origin, whose document is the original file).
bool ParseChange(In in, JournalEdit& e, int64_t before) {
    // The fields come in the order in which DocumentJournal::Record puts them; a change to one
    // side needs the same change to the other.
    uint8_t origin = 0, flags = 0;
    uint64_t runs = 0;
    if (!(in.Get(origin) && in.Get(flags) && in.Get(e.length) && in.Get(e.serial) && in.Get(e.time) &&
          in.Get(e.selStart) && in.Get(e.selEnd) && in.Get(e.pasteMode) && in.Get(runs)))
        return false;
    // The upper limit matters later: replay hands positions to calls that take 32-bit sample
    // numbers.
    if (origin > SampleChange::Redo || e.length < 1 || e.length > INT32_MAX) return false;
    e.origin = static_cast<SampleChange::Origin>(origin);
    e.changed = (flags & kChanged) != 0;
    // Recovery can start at a base record, skipping the edits before it. That is why the end of
    // this function refuses one without a whole copy, the clipboard and the markers.
    e.base = (flags & kBase) != 0;
    e.hasClip = (flags & kHasClip) != 0;
    e.hasMarkers = (flags & kHasMarkers) != 0;
    int64_t end = 1, grown = 0;  // where the previous run ended (before), the length it added
    for (uint64_t k = 0; k < runs; ++k) {
        JournalSplice run;
        if (!(in.Get(run.at) && in.Get(run.removed) && in.GetVector(run.samples))) return false;
        // Positions count in the document as it was before the change, so the runs must ascend
        // without overlapping. A run may begin right where the previous one ended.
        if (run.at < end || run.removed < 0 || run.removed > INT32_MAX) return false;
        end = run.at + run.removed;
        grown += static_cast<int64_t>(run.samples.size()) - run.removed;
        e.splices.push_back(std::move(run));
    }
    if (e.hasClip && !(in.GetVector(e.clip) && in.Get(e.clipRate) && in.Get(e.clipChannels))) return false;
    if (e.hasMarkers && !GetMarkers(in, e.markers)) return false;
    if (!in.AtEnd()) return false;
    // An edit that cannot describe a buffer is damage that happened to check.
    if (e.base) return e.Whole() && e.hasClip && e.hasMarkers;
    // With 100 samples before, a run at 11 that removes 5 and inserts 8 gives end = 16 and grown =
    // 3, so the stored length has to be 103. When `before` is 0 this is left to Fit, which knows
    // the real length at replay.
    return before == 0 || (end - 1 <= before && before + grown == e.length);
}

std::string ErrorText(int err) { return std::strerror(err); }

}  // namespace

// Reading stops at the first record that is cut short or does not check, and the records before it
// are kept. A crash in the middle of an append thus costs that record, not the journal. Nothing is
// returned only when there is no readable origin.
std::optional<JournalContents> ReadJournal(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    JournalContents c;
    bool haveOrigin = false;
    char magic[8];
    if (ReadAll(fd, magic, sizeof magic) && std::memcmp(magic, kFileMagic, sizeof magic) == 0) {
        for (;;) {
            uint32_t recMagic = 0, kind = 0, crc = 0;
            uint64_t length = 0;
            // The normal end of the file also leaves the loop here, as the read of the next magic
            // fails. The length is tested before memory is taken for it.
            if (!ReadAll(fd, &recMagic, 4) || recMagic != kRecordMagic || !ReadAll(fd, &kind, 4) ||
                !ReadAll(fd, &length, 8) || length > kMaxPayload)
                break;
            std::vector<uint8_t> payload;
            try {
                payload.resize(static_cast<size_t>(length));
            } catch (const std::bad_alloc&) {
                // A payload too large for the memory at hand ends the journal like a damaged one,
                // keeping the edits already read.
                break;
            }
            if (!ReadAll(fd, payload.data(), payload.size()) || !ReadAll(fd, &crc, 4) ||
                crc != Crc(kind, length, payload.data(), payload.size()))
                break;
            const In in(payload.data(), payload.size());
            if (!haveOrigin) {
                // The origin has to come first, since the edits mean nothing without it. A second
                // one is refused by the kind tests below.
                if (kind != kOrigin || !ParseOrigin(in, c.origin)) break;
                haveOrigin = true;
            } else {
                JournalEdit e;
                // Both parsers refuse a length below 1, so 0 can stand for "not known" without
                // being mistaken for a real length.
                const int64_t before = c.edits.empty() ? 0 : c.edits.back().length;
                if (kind == kEdit) {
                    if (!ParseEdit(in, e)) break;
                    e.serial = c.edits.size() + 1;
                } else if (kind != kChange || !ParseChange(in, e, before)) {
                    break;
                }
                c.edits.push_back(std::move(e));
            }
        }
    }
    ::close(fd);
    if (!haveOrigin) return std::nullopt;
    return c;
}

// XDG_STATE_HOME counts only when it is an absolute path; otherwise the folder lies under
// $HOME/.local/state, or under /tmp/.local/state when HOME is unset or empty. Writer and recovery
// must agree on the folder for a journal to be found.
std::string RecoveryFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/state";
    }
    return base + "/sonvira/recovery";
}

// An existing file at `path` is emptied. The thread starts last, when the descriptor and the byte
// count are set, and a throw before that leaves no thread to join.
JournalWriter::JournalWriter(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0) ThrowSystemError(errno, "create", path);
    int err = 0;
    // The destructor does not run when a constructor throws, so the descriptor has to be closed by
    // hand here.
    if (!WriteAll(fd_, reinterpret_cast<const uint8_t*>(kFileMagic), sizeof kFileMagic, err)) {
        ::close(fd_);
        ThrowSystemError(err, "write", path);
    }
    bytes_ = sizeof kFileMagic;
    worker_ = std::thread([this] { Run(); });
}

// Run leaves its loop only once the queue is empty, so records queued before this point are still
// written unless the writer has failed. The lock is let go before the join, because the worker
// needs it to finish, and the descriptor is closed only after it.
JournalWriter::~JournalWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
    ::close(fd_);
}

// Returns without waiting for the disk; call Flush to wait. Once a write has failed, later records
// are dropped, as they would follow a gap.
void JournalWriter::Append(uint32_t kind, std::vector<uint8_t> payload) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) return;
        queue_.push_back({kind, std::move(payload)});
    }
    wake_.notify_all();
}

// The records replace the whole file, so the first has to be the origin and the next a base edit
// that needs nothing from before.
void JournalWriter::Rewrite(std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) return;
        // Whatever is still queued is folded into the new file.
        queue_.clear();
        // Only the first record carries the rewrite mark. Run takes the last mark in a batch and
        // puts everything from there on into the new file.
        bool firstOne = true;
        for (auto& [kind, payload] : records) {
            queue_.push_back({kind, std::move(payload), firstOne});
            firstOne = false;
        }
    }
    wake_.notify_all();
}

// An empty queue is not enough: the worker takes the records out before it writes them, and busy_
// covers that time. A failure ends the wait too, so returning does not prove that the records are
// on disk; Failed tells.
void JournalWriter::Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return (queue_.empty() && !busy_) || failed_; });
}

// The callback runs on the worker's thread, once at most, with the mutex released.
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

// The bytes already in the file move from the old budget to the new one. Holding the mutex keeps
// the worker from charging a batch in between. A null budget just refunds.
void JournalWriter::SetBudget(std::shared_ptr<DiskBudget> budget) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (budget_) budget_->Refund(static_cast<uint64_t>(bytes_));
    budget_ = std::move(budget);
    if (budget_) budget_->Charge(static_cast<uint64_t>(bytes_));
}

void JournalWriter::ReleaseBudget() { SetBudget(nullptr); }

// A record is a 16-byte head, the payload and a 4-byte checksum: 100 bytes of payload take 120 on
// disk. `written` grows only when the whole record went out.
bool JournalWriter::WriteRecord(int fd, const Item& item, int& err, int64_t& written) {
    const uint32_t kind = item.kind;
    const uint8_t* payload = item.payload.data();
    const uint64_t length = item.payload.size();
    const uint32_t crc = Crc(kind, length, payload, static_cast<size_t>(length));
    uint8_t head[16];
    std::memcpy(head, &kRecordMagic, 4);
    std::memcpy(head + 4, &kind, 4);
    std::memcpy(head + 8, &length, 8);
    if (!(WriteAll(fd, head, sizeof head, err) && WriteAll(fd, payload, static_cast<size_t>(length), err) &&
          WriteAll(fd, reinterpret_cast<const uint8_t*>(&crc), 4, err)))
        return false;
    written += static_cast<int64_t>(sizeof head + length + 4);
    return true;
}

bool JournalWriter::RewriteFile(const std::deque<Item>& batch, size_t from, size_t to, int& err) {
    const std::string temp = path_ + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        err = errno;
        return false;
    }
    int64_t written = sizeof kFileMagic;
    bool ok = WriteAll(fd, reinterpret_cast<const uint8_t*>(kFileMagic), sizeof kFileMagic, err);
    for (size_t i = from; ok && i < to; ++i) ok = WriteRecord(fd, batch[i], err, written);
    if (ok && SyncToDisk(fd, SyncKind::Data) != 0) ok = false, err = errno;
    if (ok && ::rename(temp.c_str(), path_.c_str()) != 0) ok = false, err = errno;
    if (!ok) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // The new name is made durable too: after a power cut the folder names one whole file.
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        SyncToDisk(dir, SyncKind::Folder);
        ::close(dir);
    }
    ::close(fd_);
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
        int err = 0;
        bool ok = true;
        int64_t written = 0;
        // A rewrite makes everything queued before it moot.
        size_t from = 0;
        for (size_t i = 0; i < batch.size(); ++i)
            if (batch[i].rewrite) from = i;
        if (batch[from].rewrite) {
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
        std::function<void(const std::string&)> told;
        lock.lock();
        busy_ = false;
        bytes_ += written;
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

// Takes only the lock; the journal itself is created by Note at the first change, so a document
// that is merely opened leaves no journal.
DocumentJournal::DocumentJournal(const std::string& folder) {
    // Private to the user: the journals hold the documents' samples.
    std::error_code ec;
    // An error is not looked at here: without the folder, opening the lock file below fails and
    // throws.
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    std::random_device rd;
    for (int attempt = 0;; ++attempt) {
        // Time, process id and a random number make up the name, and each attempt draws a new
        // number, so a retry does not meet the lock file it just lost.
        const std::string id = std::to_string(static_cast<long long>(std::time(nullptr))) + "-" +
                               std::to_string(::getpid()) + "-" + std::to_string(rd());
        journalPath_ = folder + "/" + id + ".journal";
        lockPath_ = folder + "/" + id + ".lock";
        lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
        // The descriptor and the name must lead to the same inode on the same device. If the name
        // is gone or belongs to another file, others could lock that one, so a fresh pair is
        // tried.
        if (::fstat(lockFd_, &held) == 0 && ::stat(lockPath_.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            break;
        ::close(lockFd_);
        lockFd_ = -1;
        // Attempts count from 0, so nine are made before giving up.
        if (attempt == 8) ThrowSystemError(EAGAIN, "lock", lockPath_);
    }
}

// A journal still being written is left on disk with its lock file, and closing the descriptor
// lets go of the lock, so the next search finds it. A caller that wants it gone must call End
// first, which clears writer_.
DocumentJournal::~DocumentJournal() {
    const bool keep = writer_ != nullptr;
    writer_.reset();
    // Without a journal the lock has nothing to guard.
    if (!keep) ::unlink(lockPath_.c_str());
    if (lockFd_ >= 0) ::close(lockFd_);
}

// The callback keeps this object's address and a reference to the state, so it must be replaced
// before either goes away.
void DocumentJournal::Attach(EditorState& state) {
    state.onSamplesChanged = [this, &state](const SampleChange& change) { Note(state, change); };
}

// Makes shapes_ mirror the history: shapePos_ entries for the steps that can be undone, then one
// for each redo step. If shapePos_ is 5 and the history has 3 undo steps left, two shapes leave
// the front. An empty entry stands for a step whose runs are not known.
void DocumentJournal::Align(const History& history) {
    // The history drops its oldest steps at the front and its farthest redo steps at the back;
    // steps it holds that were never told here are unknown.
    const size_t undo = history.UndoCount(), redo = history.RedoCount();
    shapePos_ = std::min(shapePos_, shapes_.size());
    while (shapePos_ > undo) {
        shapes_.pop_front();
        --shapePos_;
    }
    while (shapePos_ < undo) {
        shapes_.emplace_front();
        ++shapePos_;
    }
    while (shapes_.size() - shapePos_ > redo) shapes_.pop_back();
    while (shapes_.size() - shapePos_ < redo) shapes_.emplace_back();
}

// Runs after the buffer has changed, so `len` is the new length and change.oldLength the one
// before. For an Undo or Redo of known shape it leaves the exact runs in exchanged_, which
// SplicesFor uses in place of a rewrite of the whole tail.
void DocumentJournal::Track(const EditorState& state, const SampleChange& change) {
    // The runs hold for a single change; left in place, they would be used for the next Undo or
    // Redo too.
    exchanged_.reset();
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    switch (change.origin) {
        case SampleChange::Command:
            // A new command ends the redo steps, so their shapes go before its own is added.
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
            // The runs are trusted only if both lengths fit the shape. Exchanges that keep the
            // length are left to the range the history reports.
            if (const auto& sh = shapes_[shapePos_];
                sh && sh->after == change.oldLength && sh->before == len && len != change.oldLength) {
                // Undo puts the removed samples back where the inserted ones stood.
                std::vector<SampleSplice> back;
                // The shape's positions count before the command, while Undo starts from the
                // document after it. Say one run removed 5 at 11 and a second inserted 2 at 31:
                // undoing inserts 5 at 11, then removes 2 at 31 - 5 = 26.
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
            // Redo starts from the very document the command started from, so the runs apply as
            // they stand.
            if (const auto& sh = shapes_[shapePos_];
                sh && sh->before == change.oldLength && sh->after == len && len != change.oldLength)
                exchanged_ = sh->splices;
            ++shapePos_;
            break;
    }
    Align(state.history);
}

// The runs a command states come first, then those Track worked out for this Undo or Redo, and
// last the plain range, which covers more than may have changed but is still correct.
std::vector<SampleSplice> DocumentJournal::SplicesFor(const EditorState& state, const SampleChange& change) const {
    if (change.origin == SampleChange::Command && !change.splices.empty()) return change.splices;
    if (change.origin != SampleChange::Command && exchanged_) return *exchanged_;
    // What the history says it wrote: a range, or everything from its first sample on.
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    const int64_t first = std::clamp<int64_t>(change.first, 1, len + 1);
    if (change.resize || len != change.oldLength) {
        // The start may not lie more than one past the old end, or the removed count would be
        // negative. Growing from 80 to 100 samples with first = 95 gives from = 81: nothing
        // removed, 20 inserted.
        const int64_t from = std::min(first, change.oldLength + 1);
        return {{from, change.oldLength - from + 1, len - from + 1}};
    }
    // A last of first - 1 makes an empty run, so a change that wrote no samples still gets its
    // record.
    const int64_t last = std::clamp<int64_t>(change.last, first - 1, len);
    return {{first, last - first + 1, last - first + 1}};
}

// Building a record also marks the clipboard and the markers as written, so each result must be
// handed to the writer; dropping one would leave later records without them.
std::vector<uint8_t> DocumentJournal::Record(const EditorState& state, SampleChange::Origin origin,
                                             const std::vector<SampleSplice>& splices, bool base) {
    const SampleBuffer& buf = state.wave.Samples();
    const bool clip = base || state.clipGeneration != clipWritten_;
    const MarkerSet& markers = state.wave.Markers();
    const bool withMarkers = base || !markersKnown_ || !(markers == markersWritten_);
    // An estimate to avoid regrowing a large block. Markers are not counted, so the vector may
    // still grow.
    size_t size = 96 + (clip ? state.intClip.size() * 2 : 0);
    for (const SampleSplice& r : splices) size += 24 + static_cast<size_t>(r.inserted) * 2;
    Out o;
    ReserveLarge(o.bytes, size);  // a whole-file edit's record is a copy of the file
    o.Put(static_cast<uint8_t>(origin));
    o.Put(static_cast<uint8_t>((state.blnChanged ? kChanged : 0) | (base ? kBase : 0) | (clip ? kHasClip : 0) |
                               (withMarkers ? kHasMarkers : 0)));
    o.Put(static_cast<int64_t>(buf.size()));
    o.Put(serial_);
    o.Put(static_cast<int64_t>(std::time(nullptr)));
    o.Put(state.lngSelStart);
    o.Put(state.lngSelEnd);
    o.Put(state.bytPasteMode);
    o.Put<uint64_t>(splices.size());
    int64_t shift = 0;  // where the runs' new samples stand in the buffer after the change
    for (const SampleSplice& r : splices) {
        o.Put(r.at);
        o.Put(r.removed);
        o.Put<uint64_t>(static_cast<uint64_t>(r.inserted));
        // If an earlier run removed 5 and inserted 8, shift is 3, and the samples of a run at 31
        // begin at offset 30 + 3 = 33.
        const auto* p = reinterpret_cast<const uint8_t*>(buf.data() + (r.at - 1 + shift));
        o.bytes.insert(o.bytes.end(), p, p + r.inserted * 2);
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
        // A full copy is kept, against which the next change's markers are compared.
        markersWritten_ = markers;
        markersKnown_ = true;
    }
    return std::move(o.bytes);
}

// Called after each change of the samples. Track comes before the early return, so the shapes keep
// step with the history even while nothing is being journalled.
void DocumentJournal::Note(const EditorState& state, const SampleChange& change) {
    Track(state, change);
    if (failedOnce_ || !state.wave.HasSamples()) return;
    try {
        const bool fresh = !writer_;
        const auto len = static_cast<int64_t>(state.wave.Samples().size());
        if (fresh) {
            writer_ = std::make_unique<JournalWriter>(journalPath_);
            writer_->SetBudget(budget_);
            // This call of onFailure comes from the writer's thread, while the one in the handler
            // below comes from the thread of the edit; the receiver has to cope with both.
            writer_->OnFailure([this](const std::string& why) {
                if (onFailure) onFailure(why);
            });
            const clsWaveFile& w = state.wave;
            Out o;
            o.PutString(w.Path());
            o.Put(w.Identity().device);
            o.Put(w.Identity().inode);
            o.Put(w.Identity().size);
            o.Put(w.Identity().mtimeNs);
            o.Put(w.SamplesPerSecond());
            o.Put(w.GetBitsPerSample());
            o.Put(w.GetNoOfChannels());
            o.PutVector(w.Header());
            o.PutVector(w.Trailer());
            o.PutString(w.ConvertedFrom());
            // Kept because a compacted file must begin with the same origin, even if the state has
            // changed since.
            originRecord_ = std::move(o.bytes);
            writer_->Append(kOrigin, originRecord_);
            // A new file knows nothing of the last one, so the records of clipboard and markers
            // start over and the first edit carries them again.
            clipWritten_ = 0;
            markersKnown_ = false;
            serial_ = 0;
            appended_ = 0;
        }
        ++serial_;
        std::vector<SampleSplice> splices = SplicesFor(state, change);
        // A document with no file behind it (File > New) can only be rebuilt from a copy of its
        // own: the first record holds all of it.
        if (fresh && !state.wave.Identity().Known()) splices = {{1, change.oldLength, len}};
        int64_t inserted = 0;
        for (const SampleSplice& r : splices) inserted += r.inserted;
        // Past a few copies of the document the journal becomes one copy: many whole-file edits
        // must not grow it without end.
        const int64_t copy = len * 2 + 4096;
        // For a document of 1,000,000 samples one copy counts as 2,004,096 bytes. The fixed 4096
        // keeps very short documents from being compacted at almost every edit.
        if (!fresh && appended_ + inserted * 2 > kCompactCopies * copy) {
            std::vector<uint8_t> base = Record(state, change.origin, {{1, change.oldLength, len}}, true);
            // Counting restarts at the size of the copy, so the next compaction comes only after
            // further growth.
            appended_ = static_cast<int64_t>(base.size());
            std::vector<std::pair<uint32_t, std::vector<uint8_t>>> file;
            file.emplace_back(kOrigin, originRecord_);
            file.emplace_back(kChange, std::move(base));
            writer_->Rewrite(std::move(file));
        } else {
            std::vector<uint8_t> record = Record(state, change.origin, splices, false);
            appended_ += static_cast<int64_t>(record.size());
            writer_->Append(kChange, std::move(record));
        }
    } catch (const std::exception& e) {
        // The edit itself stands; only its journal is lost, and the window is told once.
        failedOnce_ = true;
        if (onFailure) onFailure(e.what());
    }
}

void DocumentJournal::SetBudget(std::shared_ptr<DiskBudget> budget) {
    budget_ = std::move(budget);
    if (writer_) writer_->SetBudget(budget_);
}

// Order matters: the writer is gone before the files are unlinked, so no late rewrite can bring
// the name back. The lock stays held, and a later change starts a new journal under the same name.
void DocumentJournal::End() {
    if (writer_) {
        writer_->Flush();
        writer_->ReleaseBudget();  // the file goes
    }
    writer_.reset();
    ::unlink(journalPath_.c_str());
    ::unlink((journalPath_ + ".tmp").c_str());
    failedOnce_ = false;
}

void DocumentJournal::Flush() {
    if (writer_) writer_->Flush();
}

OrphanJournal::OrphanJournal(std::string journalPath, std::string lockPath, int lockFd)
    : journalPath_(std::move(journalPath)), lockPath_(std::move(lockPath)), lockFd_(lockFd) {}

// The source is left with -1, so its destructor does not close the descriptor and thereby give up
// the lock.
OrphanJournal::OrphanJournal(OrphanJournal&& o) noexcept
    : journalPath_(std::move(o.journalPath_)), lockPath_(std::move(o.lockPath_)), lockFd_(std::exchange(o.lockFd_, -1)) {}

// Closing lets go of the lock but leaves the files, so a journal that was not removed is found
// again next time.
OrphanJournal::~OrphanJournal() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

// Meant to run while the lock is still held. The lock file goes last, so the journal is already
// gone when its name becomes free.
void OrphanJournal::Remove() {
    ::unlink(journalPath_.c_str());
    ::unlink((journalPath_ + ".tmp").c_str());
    ::unlink(lockPath_.c_str());
}

namespace {

// The name must be longer than the ending: a file called just ".lock" has no stem and is passed
// over.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The lock `stem`.lock of a window that ended without a journal, and a rewrite it left half
// written: removed while locked here, so that no running window's files go.
void RemoveStale(const std::string& folder, const std::string& stem) {
    const std::string lock = folder + "/" + stem + ".lock";
    const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat st {};
        // Only ENOENT shows that there is no journal; with any other error the files stay.
        if (::stat((folder + "/" + stem + ".journal").c_str(), &st) != 0 && errno == ENOENT) {
            ::unlink((folder + "/" + stem + ".journal.tmp").c_str());
            ::unlink(lock.c_str());
        }
    }
    ::close(fd);
}

}  // namespace

// Returns the journals of windows no longer running, oldest change first, each with its lock held
// by the returned object. Until that object goes, no other window can take the same journal.
std::vector<OrphanJournal> FindOrphanJournals(const std::string& folder) {
    std::vector<std::pair<int64_t, std::string>> names;
    std::vector<std::string> locks;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            const std::string ext = ".journal";
            if (EndsWith(n, ".lock")) locks.push_back(n.substr(0, n.size() - 5));
            if (!EndsWith(n, ext)) continue;
            struct stat st {};
            if (::stat((folder + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            names.emplace_back(static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                               n.substr(0, n.size() - ext.size()));
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    // Done after the listing is closed, and only for locks that have no journal, so the stems
    // gathered above are not affected.
    for (const std::string& stem : locks) RemoveStale(folder, stem);
    std::vector<OrphanJournal> found;
    for (const auto& [when, stem] : names) {
        const std::string lock = folder + "/" + stem + ".lock";
        // O_CREAT lets a journal be claimed even when its lock file has been lost.
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        // A lock held through any other descriptor refuses this one, so the journal of a window in
        // this same process is passed over too.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        found.emplace_back(folder + "/" + stem + ".journal", lock, fd);
    }
    return found;
}

// A file that cannot be opened counts as changed, and so does an origin whose identity was not
// known.
bool OriginalUnchanged(const JournalOrigin& origin) {
    try {
        const ReadOnlyFile f(origin.path);
        return origin.identity.Known() && f.Identity() == origin.identity;
    } catch (const Error&) {
        return false;
    }
}

bool HasOwnCopy(const JournalContents& contents) {
    return std::any_of(contents.edits.begin(), contents.edits.end(), [](const JournalEdit& e) { return e.Whole(); });
}

namespace {

// The runs of `e` over a document of `len` samples, the first version's open-ended ones made
// whole; nothing when they do not fit it.
std::optional<std::vector<SampleSplice>> Fit(const JournalEdit& e, int64_t len) {
    std::vector<SampleSplice> runs;
    int64_t end = 1, grown = len;
    for (const JournalSplice& r : e.splices) {
        const auto n = static_cast<int64_t>(r.samples.size());
        int64_t removed = r.removed;
        // When the length stayed the same, the run replaced as many samples as it brought;
        // otherwise it replaced everything from `at` on. With len = 100, a run of 10 at 81 and a
        // new length of 90 gives 20 removed, and 100 + 10 - 20 = 90 checks.
        if (removed == JournalSplice::kToTheEnd) removed = e.length == len ? n : len - r.at + 1;
        if (r.at < end || removed < 0 || r.at - 1 + removed > len) return std::nullopt;
        end = r.at + removed;
        grown += n - removed;
        runs.push_back({r.at, removed, n});
    }
    if (grown != e.length) return std::nullopt;
    return runs;
}

// Whether the buffer holds what `e` left: its length, and its runs' new samples where they stand.
bool Matches(const EditorState& state, const JournalEdit& e, const std::vector<SampleSplice>& runs) {
    // Only the length and the runs' own samples are compared; the samples between the runs are not
    // recorded, so nothing can be said of them here.
    const SampleBuffer& buf = state.wave.Samples();
    if (static_cast<int64_t>(buf.size()) != e.length) return false;
    int64_t shift = 0;
    for (size_t k = 0; k < runs.size(); ++k) {
        const auto at = buf.begin() + (runs[k].at - 1 + shift);
        if (!std::equal(e.splices[k].samples.begin(), e.splices[k].samples.end(), at)) return false;
        shift += runs[k].inserted - runs[k].removed;
    }
    return true;
}

void SetSelection(EditorState& state, const JournalEdit& e) {
    state.lngSelStart = e.selStart;
    state.lngSelEnd = e.selEnd;
}

// What a command replaying `runs` over `len` samples states: as little as the runs allow, so
// that the window's new journal writes no more than the old one held.
Touch TouchFor(const std::vector<SampleSplice>& runs, int64_t len) {
    const bool keep = std::all_of(runs.begin(), runs.end(), [](const SampleSplice& r) { return r.removed == r.inserted; });
    // Must come before the uses of front() and back(). The empty range still makes an undo step,
    // so the history counts as many steps as it did when the edit was recorded.
    if (runs.empty()) return Touch::Keep(1, 0);
    // One range from the first run to the end of the last: runs of 5 at 11 and 2 at 31 give
    // 11..32.
    if (keep) return Touch::Keep(static_cast<int32_t>(runs.front().at), static_cast<int32_t>(runs.back().at + runs.back().removed - 1));
    if (runs.size() == 1)
        return Touch::Splice(static_cast<int32_t>(runs[0].at), runs[0].removed, runs[0].inserted);
    // Cutting away both ends: with 100 samples, runs that remove 10 at 1 and 10 at 91 leave
    // 11..90.
    if (runs.size() == 2 && runs[0].at == 1 && runs[0].inserted == 0 && runs[1].inserted == 0 &&
        runs[1].at + runs[1].removed - 1 == len)
        return Touch::KeepOnly(static_cast<int32_t>(runs[0].removed + 1), static_cast<int32_t>(runs[1].at - 1));
    return Touch::ResizeFrom(static_cast<int32_t>(runs.front().at));
}

// Runs the edit as a command, so that it is one undo step; false when it does not fit.
bool ApplyAsCommand(EditorState& state, const JournalEdit& e) {
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    // Checked before the command starts, so a misfit returns with the document untouched.
    const auto runs = Fit(e, len);
    if (!runs) return false;
    RunCommand(state, [&](Edit& edit) {
        EditorState& s = edit.state;
        const Touch touch = TouchFor(*runs, len);
        if (touch.resize) {
            // The samples between the runs are laid out anew; the runs' own go into the gaps.
            std::vector<Piece> pieces;
            // Counts the old samples already dealt with. With 100 samples and a run at 11 that
            // removes 5 and inserts 8, the pieces are 10 copied from 0, 8 zeros, and 85 copied
            // from 15: 103 in all.
            int64_t from = 0;
            for (const SampleSplice& r : *runs) {
                if (r.at - 1 > from) pieces.push_back(Piece::Copied(from, r.at - 1 - from));
                if (r.inserted > 0) pieces.push_back(Piece::ZeroRun(r.inserted));
                from = r.at - 1 + r.removed;
            }
            if (len > from) pieces.push_back(Piece::Copied(from, len - from));
            edit.Rearrange(touch, pieces);
        } else {
            edit.Record(touch);
        }
        // Fetched only now, since laying out the pieces may give the buffer another block and
        // leave an earlier pointer dangling.
        int16_t* const buf = s.wave.MutableSamples().data();
        int64_t shift = 0;
        for (size_t k = 0; k < runs->size(); ++k) {
            const SampleSplice& r = (*runs)[k];
            std::copy(e.splices[k].samples.begin(), e.splices[k].samples.end(), buf + (r.at - 1 + shift));
            shift += r.inserted - r.removed;
        }
        SetSelection(s, e);
        // Inside the command, so that the window's new journal has them with the samples.
        if (e.hasMarkers) s.wave.MutableMarkers() = e.markers;
    });
    return true;
}

// The new generation makes the window's own journal write this clipboard with its next record.
void SetClip(EditorState& state, const JournalEdit& e) {
    state.intClip = e.clip;
    state.lngClipRate = e.clipRate;
    state.intClipChannels = e.clipChannels;
    ++state.clipGeneration;
}

}  // namespace

// Starts from a whole copy in the journal or from the original file, then replays the later edits
// in order. False can come after some edits were already applied, so the caller must not use the
// state as recovered then.
bool RecoverDocument(EditorState& state, const JournalContents& c, bool fromOriginal) {
    // A compacted journal starts over at its last whole copy; without the original, recovery
    // starts at the first one.
    auto from = c.edits.end();
    for (auto it = c.edits.begin(); it != c.edits.end(); ++it)
        if (it->base) from = it;
    // With the original at hand and no base record, `from` stays at the end and the file is opened
    // instead.
    if (from == c.edits.end() && !fromOriginal)
        from = std::find_if(c.edits.begin(), c.edits.end(), [](const JournalEdit& e) { return e.Whole(); });
    if (from == c.edits.end() && !fromOriginal) return false;
    size_t start = 0;
    bool clipSet = false;
    if (from != c.edits.end()) {
        const JournalOrigin& o = c.origin;
        SampleBuffer samples(from->splices[0].samples);
        state.wave.Restore(o.path, o.identity, o.samplesPerSecond, o.bitsPerSample, o.channels, o.header,
                           o.trailer, o.convertedFrom, std::move(samples));
        // The clipboard and the markers as the records up to here left them.
        state.wave.MutableMarkers() = MarkerSet{};
        // Edits may leave out an unchanged clipboard or marker set, so the last ones given up to
        // and including the copy are the ones in force.
        for (auto it = c.edits.begin(); it != from + 1; ++it) {
            if (it->hasMarkers) state.wave.MutableMarkers() = it->markers;
            if (it->hasClip) SetClip(state, *it), clipSet = true;
        }
        // Steps from before the copy cannot be rebuilt. A recorded Undo that reaches back past it
        // finds nothing to undo below and is applied as a command instead.
        state.history.Clear();
        // The copy is the saved state only when it says so of a file that is still as it was read.
        if (fromOriginal && !from->changed) state.history.MarkSaved();
        else state.history.ForgetSavedPoint();
        SetSelection(state, *from);
        state.bytPasteMode = from->pasteMode;
        start = static_cast<size_t>(from - c.edits.begin()) + 1;
        // Journalled as one whole edit, so that the window's new journal has its own copy too.
        if (state.onSamplesChanged) {
            // The buffer already holds the copy, so old and new length are the same and the single
            // run covers all of it.
            SampleChange whole;
            whole.first = 1;
            whole.last = from->length;
            whole.oldLength = from->length;
            whole.splices = {{1, from->length, from->length}};
            state.onSamplesChanged(whole);
        }
    } else if (!OpenDocument(state, c.origin.path)) {
        return false;
    }
    for (size_t i = start; i < c.edits.size(); ++i) {
        const JournalEdit& e = c.edits[i];
        state.bytPasteMode = e.pasteMode;
        if (e.hasClip) SetClip(state, e), clipSet = true;
        bool done = false;
        // Taken before Undo or Redo runs, because the runs of the edit are positioned in the
        // document it started from.
        const auto len = static_cast<int64_t>(state.wave.Samples().size());
        // Replaying through the history rebuilds the undo and redo steps as the user had them. The
        // result is then checked against the recorded samples, since a step may restore something
        // else than it did in the lost window.
        if (e.origin == SampleChange::Undo && state.history.CanUndo()) {
            Undo(state);
            const auto runs = Fit(e, len);
            done = runs && Matches(state, e, *runs);
        } else if (e.origin == SampleChange::Redo && state.history.CanRedo()) {
            Redo(state);
            const auto runs = Fit(e, len);
            done = runs && Matches(state, e, *runs);
        }
        if (done) {
            // The recorded selection wins over the one the step restored, because the record tells
            // what the window really showed.
            SetSelection(state, e);
            if (e.hasMarkers) state.wave.MutableMarkers() = e.markers;
        } else if (!ApplyAsCommand(state, e)) {
            return false;
        }
    }
    // Told once at the end, however many edits changed the clipboard.
    if (clipSet && state.onPasteAvailable) state.onPasteAvailable();
    if (!c.edits.empty()) {
        const JournalEdit& last = c.edits.back();
        // Set again from the last edit, which also covers a journal whose only edit is the copy
        // itself.
        SetSelection(state, last);
        state.bytPasteMode = last.pasteMode;
        // Rebuilt without the original, the document differs from what is on disk.
        state.blnChanged = fromOriginal ? last.changed : true;
    }
    state.Redraw();
    return true;
}

}  // namespace sonvira
