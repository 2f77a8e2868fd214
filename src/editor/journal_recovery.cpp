// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "editor/command_runner.h"
#include "editor/document.h"
#include "wave/error.h"

namespace sonvira {

OrphanJournal::OrphanJournal(std::string journalPath, std::string lockPath, int lockFd)
    : journalPath_(std::move(journalPath)), lockPath_(std::move(lockPath)), lockFd_(lockFd) {}

OrphanJournal::OrphanJournal(OrphanJournal&& o) noexcept
    : journalPath_(std::move(o.journalPath_)), lockPath_(std::move(o.lockPath_)), lockFd_(std::exchange(o.lockFd_, -1)) {}

OrphanJournal::~OrphanJournal() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

void OrphanJournal::Remove() {
    ::unlink(journalPath_.c_str());
    ::unlink((journalPath_ + ".tmp").c_str());
    ::unlink(lockPath_.c_str());
}

namespace {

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
        if (::stat((folder + "/" + stem + ".journal").c_str(), &st) != 0 && errno == ENOENT) {
            ::unlink((folder + "/" + stem + ".journal.tmp").c_str());
            ::unlink(lock.c_str());
        }
    }
    ::close(fd);
}

}  // namespace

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
    for (const std::string& stem : locks) RemoveStale(folder, stem);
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

// The runs of `e` over a document of `len` samples, the first version's open-ended ones made
// whole; nothing when they do not fit it.
std::optional<std::vector<SampleSplice>> Fit(const JournalEdit& e, int64_t len) {
    std::vector<SampleSplice> runs;
    int64_t end = 1, grown = len;
    for (const JournalSplice& r : e.splices) {
        const auto n = static_cast<int64_t>(r.samples.size());
        int64_t removed = r.removed;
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
    if (runs.empty()) return Touch::Keep(1, 0);
    if (keep) return Touch::Keep(static_cast<int32_t>(runs.front().at), static_cast<int32_t>(runs.back().at + runs.back().removed - 1));
    if (runs.size() == 1)
        return Touch::Splice(static_cast<int32_t>(runs[0].at), runs[0].removed, runs[0].inserted);
    if (runs.size() == 2 && runs[0].at == 1 && runs[0].inserted == 0 && runs[1].inserted == 0 &&
        runs[1].at + runs[1].removed - 1 == len)
        return Touch::KeepOnly(static_cast<int32_t>(runs[0].removed + 1), static_cast<int32_t>(runs[1].at - 1));
    return Touch::ResizeFrom(static_cast<int32_t>(runs.front().at));
}

// Runs the edit as a command, so that it is one undo step; false when it does not fit.
bool ApplyAsCommand(EditorState& state, const JournalEdit& e) {
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    const auto runs = Fit(e, len);
    if (!runs) return false;
    RunCommand(state, [&](Edit& edit) {
        EditorState& s = edit.state;
        const Touch touch = TouchFor(*runs, len);
        if (touch.resize) {
            // The samples between the runs are laid out anew; the runs' own go into the gaps.
            std::vector<Piece> pieces;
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

void SetClip(EditorState& state, const JournalEdit& e) {
    state.intClip = e.clip;
    state.lngClipRate = e.clipRate;
    state.intClipChannels = e.clipChannels;
    ++state.clipGeneration;
}

// Starts the document over at the journal's copy `from`: the clipboard and the markers as the
// records up to it left them, and an empty history.
void StartFromCopy(EditorState& state, const JournalContents& c, std::vector<JournalEdit>::const_iterator from,
                   bool fromOriginal, bool& clipSet) {
    const JournalOrigin& o = c.origin;
    SampleBuffer samples(from->splices[0].samples);
    state.wave.Restore(o.path, o.identity, o.samplesPerSecond, o.bitsPerSample, o.channels, o.header, o.trailer,
                       o.convertedFrom, std::move(samples));
    state.wave.MutableMarkers() = MarkerSet{};
    for (auto it = c.edits.begin(); it != from + 1; ++it) {
        if (it->hasMarkers) state.wave.MutableMarkers() = it->markers;
        if (it->hasClip) SetClip(state, *it), clipSet = true;
    }
    state.history.Clear();
    // The copy is the saved state only when it says so of a file that is still as it was read.
    if (fromOriginal && !from->changed) state.history.MarkSaved();
    else state.history.ForgetSavedPoint();
    SetSelection(state, *from);
    state.bytPasteMode = from->pasteMode;
    // Journalled as one whole edit, so that the window's new journal has its own copy too.
    if (state.onSamplesChanged) {
        SampleChange whole;
        whole.first = 1;
        whole.last = from->length;
        whole.oldLength = from->length;
        whole.splices = {{1, from->length, from->length}};
        state.onSamplesChanged(whole);
    }
}

// Replays one edit: an Undo or Redo as one when the history gives what the journal holds, else
// as a command; false when it does not fit.
bool Replay(EditorState& state, const JournalEdit& e) {
    bool done = false;
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    if (e.origin == SampleChange::Undo && state.history.CanUndo()) {
        Undo(state);
        const auto runs = Fit(e, len);
        done = runs && Matches(state, e, *runs);
    } else if (e.origin == SampleChange::Redo && state.history.CanRedo()) {
        Redo(state);
        const auto runs = Fit(e, len);
        done = runs && Matches(state, e, *runs);
    }
    if (!done) return ApplyAsCommand(state, e);
    SetSelection(state, e);
    if (e.hasMarkers) state.wave.MutableMarkers() = e.markers;
    return true;
}

}  // namespace

bool RecoverDocument(EditorState& state, const JournalContents& c, bool fromOriginal) {
    // A compacted journal starts over at its last whole copy; without the original, recovery
    // starts at the first one.
    auto from = c.edits.end();
    for (auto it = c.edits.begin(); it != c.edits.end(); ++it)
        if (it->base) from = it;
    if (from == c.edits.end() && !fromOriginal)
        from = std::find_if(c.edits.begin(), c.edits.end(), [](const JournalEdit& e) { return e.Whole(); });
    if (from == c.edits.end() && !fromOriginal) return false;
    size_t start = 0;
    bool clipSet = false;
    if (from != c.edits.end()) {
        StartFromCopy(state, c, from, fromOriginal, clipSet);
        start = static_cast<size_t>(from - c.edits.begin()) + 1;
    } else if (!OpenDocument(state, c.origin.path)) {
        return false;
    }
    for (size_t i = start; i < c.edits.size(); ++i) {
        const JournalEdit& e = c.edits[i];
        state.bytPasteMode = e.pasteMode;
        if (e.hasClip) SetClip(state, e), clipSet = true;
        if (!Replay(state, e)) return false;
    }
    if (clipSet && state.onPasteAvailable) state.onPasteAvailable();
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
