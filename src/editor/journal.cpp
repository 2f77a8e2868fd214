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

namespace sonvira {

namespace {

constexpr char kFileMagic[8] = {'S', 'V', 'J', 'R', 'N', 'L', '0', '1'};
constexpr uint32_t kRecordMagic = 0x43525653;  // "SVRC"
constexpr uint32_t kOrigin = 1;
constexpr uint32_t kEdit = 2;
// A record longer than this is a damaged length, not an edit (the buffer holds at most 2^31
// samples, the clipboard as many).
constexpr uint64_t kMaxPayload = uint64_t{9} << 30;

class Out {
public:
    template <typename T>
    void Put(T v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
    }
    template <typename T>
    void PutVector(const std::vector<T>& v) {
        Put<uint64_t>(v.size());
        const auto* p = reinterpret_cast<const uint8_t*>(v.data());
        bytes.insert(bytes.end(), p, p + v.size() * sizeof(T));
    }
    void PutString(const std::string& s) { PutVector(std::vector<char>(s.begin(), s.end())); }
    std::vector<uint8_t> bytes;
};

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
        if (!Get(count) || count > n_ / sizeof(T)) return false;
        v.resize(static_cast<size_t>(count));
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
    bool AtEnd() const { return n_ == 0; }

private:
    const uint8_t* p_;
    size_t n_;
};

uint32_t Crc(uint32_t kind, uint64_t length, const uint8_t* payload, size_t n) {
    uLong c = crc32(0L, Z_NULL, 0);
    c = crc32(c, reinterpret_cast<const Bytef*>(&kind), sizeof kind);
    c = crc32(c, reinterpret_cast<const Bytef*>(&length), sizeof length);
    // zlib takes lengths as uInt: long payloads go in pieces.
    for (size_t done = 0; done < n;) {
        const size_t piece = std::min<size_t>(n - done, size_t{1} << 30);
        c = crc32(c, payload + done, static_cast<uInt>(piece));
        done += piece;
    }
    return static_cast<uint32_t>(c);
}

bool WriteAll(int fd, const uint8_t* p, size_t n, int& err) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (w == 0) {
            err = ENOSPC;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool ReadAll(int fd, void* into, size_t n) {
    auto* p = static_cast<uint8_t*>(into);
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool ParseOrigin(In in, JournalOrigin& o) {
    return in.GetString(o.path) && in.Get(o.identity.device) && in.Get(o.identity.inode) &&
           in.Get(o.identity.size) && in.Get(o.identity.mtimeNs) && in.Get(o.samplesPerSecond) &&
           in.Get(o.bitsPerSample) && in.Get(o.channels) && in.GetVector(o.header) &&
           in.GetVector(o.trailer) && in.GetString(o.convertedFrom) && in.AtEnd();
}

bool ParseEdit(In in, JournalEdit& e) {
    uint8_t origin = 0, changed = 0, hasClip = 0;
    if (!(in.Get(origin) && in.Get(e.length) && in.Get(e.first) && in.GetVector(e.samples) &&
          in.Get(e.selStart) && in.Get(e.selEnd) && in.Get(e.pasteMode) && in.Get(changed) &&
          in.Get(e.time) && in.Get(hasClip)))
        return false;
    if (origin > SampleChange::Redo) return false;
    e.origin = static_cast<SampleChange::Origin>(origin);
    e.changed = changed != 0;
    e.hasClip = hasClip != 0;
    if (e.hasClip && !(in.GetVector(e.clip) && in.Get(e.clipRate) && in.Get(e.clipChannels))) return false;
    if (!in.AtEnd()) return false;
    // An edit that cannot describe a buffer is damage that happened to check.
    return e.length >= 1 && e.length <= INT32_MAX && e.first >= 1 &&
           e.first - 1 + static_cast<int64_t>(e.samples.size()) <= e.length;
}

std::string ErrorText(int err) { return std::strerror(err); }

}  // namespace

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
            if (!ReadAll(fd, &recMagic, 4) || recMagic != kRecordMagic || !ReadAll(fd, &kind, 4) ||
                !ReadAll(fd, &length, 8) || length > kMaxPayload)
                break;
            std::vector<uint8_t> payload;
            try {
                payload.resize(static_cast<size_t>(length));
            } catch (const std::bad_alloc&) {
                break;
            }
            if (!ReadAll(fd, payload.data(), payload.size()) || !ReadAll(fd, &crc, 4) ||
                crc != Crc(kind, length, payload.data(), payload.size()))
                break;
            const In in(payload.data(), payload.size());
            if (!haveOrigin) {
                if (kind != kOrigin || !ParseOrigin(in, c.origin)) break;
                haveOrigin = true;
            } else {
                JournalEdit e;
                if (kind != kEdit || !ParseEdit(in, e)) break;
                c.edits.push_back(std::move(e));
            }
        }
    }
    ::close(fd);
    if (!haveOrigin) return std::nullopt;
    return c;
}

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

JournalWriter::JournalWriter(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0) ThrowSystemError(errno, "create", path);
    int err = 0;
    if (!WriteAll(fd_, reinterpret_cast<const uint8_t*>(kFileMagic), sizeof kFileMagic, err)) {
        ::close(fd_);
        ThrowSystemError(err, "write", path);
    }
    bytes_ = sizeof kFileMagic;
    worker_ = std::thread([this] { Run(); });
}

JournalWriter::~JournalWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
    ::close(fd_);
}

void JournalWriter::Append(uint32_t kind, std::vector<uint8_t> payload) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) return;
        queue_.push_back({kind, std::move(payload)});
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
        for (const auto& item : batch) {
            const uint32_t kind = item.kind;
            const uint8_t* payload = item.payload.data();
            const uint64_t length = item.payload.size();
            const uint32_t crc = Crc(kind, length, payload, static_cast<size_t>(length));
            uint8_t head[16];
            std::memcpy(head, &kRecordMagic, 4);
            std::memcpy(head + 4, &kind, 4);
            std::memcpy(head + 8, &length, 8);
            ok = WriteAll(fd_, head, sizeof head, err) && WriteAll(fd_, payload, static_cast<size_t>(length), err) &&
                 WriteAll(fd_, reinterpret_cast<const uint8_t*>(&crc), 4, err);
            if (!ok) break;
            written += static_cast<int64_t>(sizeof head + length + 4);
        }
        // Synced after every batch: the worker is idle between edits, so this is never late.
        if (ok && ::fdatasync(fd_) != 0) {
            ok = false;
            err = errno;
        }
        std::function<void(const std::string&)> told;
        lock.lock();
        busy_ = false;
        bytes_ += written;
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

DocumentJournal::DocumentJournal(const std::string& folder) {
    // Private to the user: the journals hold the documents' samples.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    std::random_device rd;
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
}

DocumentJournal::~DocumentJournal() {
    const bool keep = writer_ != nullptr;
    writer_.reset();
    // Without a journal the lock has nothing to guard.
    if (!keep) ::unlink(lockPath_.c_str());
    if (lockFd_ >= 0) ::close(lockFd_);
}

void DocumentJournal::Attach(EditorState& state) {
    state.onSamplesChanged = [this, &state](const SampleChange& change) { Note(state, change); };
}

void DocumentJournal::Note(const EditorState& state, const SampleChange& change) {
    if (failedOnce_ || !state.wave.HasSamples()) return;
    try {
        const bool fresh = !writer_;
        if (fresh) {
            writer_ = std::make_unique<JournalWriter>(journalPath_);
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
            writer_->Append(kOrigin, std::move(o.bytes));
            clipWritten_ = 0;
        }
        const SampleBuffer& buf = state.wave.Samples();
        const int64_t len = static_cast<int64_t>(buf.size());
        int64_t first = std::clamp<int64_t>(change.first, 1, len + 1);
        int64_t last = std::clamp<int64_t>(change.last, first - 1, len);
        // A document with no file behind it (File > New) can only be rebuilt from a copy of its
        // own: the first record holds all of it.
        if (fresh && !state.wave.Identity().Known()) first = 1, last = len;
        const bool clip = state.clipGeneration != clipWritten_;
        Out o;
        o.bytes.reserve(96 + static_cast<size_t>(last - first + 1) * 2 + (clip ? state.intClip.size() * 2 : 0));
        o.Put(static_cast<uint8_t>(change.origin));
        o.Put(len);
        o.Put(first);
        o.Put<uint64_t>(static_cast<uint64_t>(last - first + 1));
        const auto* p = reinterpret_cast<const uint8_t*>(buf.data() + (first - 1));
        o.bytes.insert(o.bytes.end(), p, p + (last - first + 1) * 2);
        o.Put(state.lngSelStart);
        o.Put(state.lngSelEnd);
        o.Put(state.bytPasteMode);
        o.Put(static_cast<uint8_t>(state.blnChanged));
        o.Put(static_cast<int64_t>(std::time(nullptr)));
        o.Put(static_cast<uint8_t>(clip));
        if (clip) {
            o.PutVector(state.intClip);
            o.Put(state.lngClipRate);
            o.Put(state.intClipChannels);
            clipWritten_ = state.clipGeneration;
        }
        writer_->Append(kEdit, std::move(o.bytes));
    } catch (const std::exception& e) {
        // The edit itself stands; only its journal is lost, and the window is told once.
        failedOnce_ = true;
        if (onFailure) onFailure(e.what());
    }
}

void DocumentJournal::End() {
    writer_.reset();
    ::unlink(journalPath_.c_str());
    failedOnce_ = false;
}

void DocumentJournal::Flush() {
    if (writer_) writer_->Flush();
}

OrphanJournal::OrphanJournal(std::string journalPath, std::string lockPath, int lockFd)
    : journalPath_(std::move(journalPath)), lockPath_(std::move(lockPath)), lockFd_(lockFd) {}

OrphanJournal::OrphanJournal(OrphanJournal&& o) noexcept
    : journalPath_(std::move(o.journalPath_)), lockPath_(std::move(o.lockPath_)), lockFd_(std::exchange(o.lockFd_, -1)) {}

OrphanJournal::~OrphanJournal() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

void OrphanJournal::Remove() {
    ::unlink(journalPath_.c_str());
    ::unlink(lockPath_.c_str());
}

std::vector<OrphanJournal> FindOrphanJournals(const std::string& folder) {
    std::vector<std::pair<int64_t, std::string>> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            const std::string ext = ".journal";
            if (n.size() <= ext.size() || n.compare(n.size() - ext.size(), ext.size(), ext) != 0) continue;
            struct stat st {};
            if (::stat((folder + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            names.emplace_back(static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                               n.substr(0, n.size() - ext.size()));
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<OrphanJournal> found;
    for (const auto& [when, stem] : names) {
        const std::string lock = folder + "/" + stem + ".lock";
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        found.emplace_back(folder + "/" + stem + ".journal", lock, fd);
    }
    return found;
}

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

bool Matches(const EditorState& state, const JournalEdit& e) {
    const SampleBuffer& buf = state.wave.Samples();
    return static_cast<int64_t>(buf.size()) == e.length &&
           std::equal(e.samples.begin(), e.samples.end(), buf.begin() + (e.first - 1));
}

void SetSelection(EditorState& state, const JournalEdit& e) {
    state.lngSelStart = e.selStart;
    state.lngSelEnd = e.selEnd;
}

// Runs the edit as a command, so that it is one undo step; false when it does not fit.
bool ApplyAsCommand(EditorState& state, const JournalEdit& e) {
    const int64_t len = static_cast<int64_t>(state.wave.Samples().size());
    const auto n = static_cast<int64_t>(e.samples.size());
    const bool resize = e.length != len;
    // A resize keeps every sample below first and writes all above it.
    if (resize ? (e.first - 1 > len || e.first - 1 + n != e.length) : (e.first - 1 + n > len)) return false;
    RunCommand(state, [&](Edit& edit) {
        EditorState& s = edit.state;
        if (resize) {
            edit.Record(Touch::ResizeFrom(static_cast<int32_t>(e.first)));
            s.wave.MutableSamples().resize(static_cast<size_t>(e.length));
        } else {
            edit.Record(Touch::Keep(static_cast<int32_t>(e.first), static_cast<int32_t>(e.first - 1 + n)));
        }
        std::copy(e.samples.begin(), e.samples.end(), s.wave.MutableSamples().begin() + (e.first - 1));
        SetSelection(s, e);
    });
    return true;
}

}  // namespace

bool RecoverDocument(EditorState& state, const JournalContents& c, bool fromOriginal) {
    size_t start = 0;
    if (fromOriginal) {
        if (!OpenDocument(state, c.origin.path)) return false;
    } else {
        const auto whole = std::find_if(c.edits.begin(), c.edits.end(), [](const JournalEdit& e) { return e.Whole(); });
        if (whole == c.edits.end()) return false;
        const JournalOrigin& o = c.origin;
        SampleBuffer samples(whole->samples);
        state.wave.Restore(o.path, o.identity, o.samplesPerSecond, o.bitsPerSample, o.channels, o.header,
                           o.trailer, o.convertedFrom, std::move(samples));
        state.history.Clear();
        state.history.MarkSaved();
        SetSelection(state, *whole);
        start = static_cast<size_t>(whole - c.edits.begin()) + 1;
        // Journalled as one whole edit, so that the window's new journal has its own copy too.
        if (state.onSamplesChanged) state.onSamplesChanged({SampleChange::Command, false, 1, whole->length});
    }
    const JournalEdit* clip = nullptr;
    for (size_t i = start; i < c.edits.size(); ++i) {
        const JournalEdit& e = c.edits[i];
        state.bytPasteMode = e.pasteMode;
        if (e.hasClip) {
            state.intClip = e.clip;
            state.lngClipRate = e.clipRate;
            state.intClipChannels = e.clipChannels;
            ++state.clipGeneration;
            clip = &e;
        }
        bool done = false;
        if (e.origin == SampleChange::Undo && state.history.CanUndo()) {
            Undo(state);
            done = Matches(state, e);
        } else if (e.origin == SampleChange::Redo && state.history.CanRedo()) {
            Redo(state);
            done = Matches(state, e);
        }
        if (done) SetSelection(state, e);
        else if (!ApplyAsCommand(state, e)) return false;
    }
    if (clip && state.onPasteAvailable) state.onPasteAvailable();
    if (!c.edits.empty()) {
        const JournalEdit& last = c.edits.back();
        SetSelection(state, last);
        state.bytPasteMode = last.pasteMode;
        // Rebuilt without the original, the document differs from what is on disk.
        state.blnChanged = fromOriginal ? last.changed : true;
    }
    state.Redraw();
    return true;
}

}  // namespace sonvira
