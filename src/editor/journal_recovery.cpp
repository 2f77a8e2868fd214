// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <stdexcept>
#include <utility>

#include "editor/command_runner.h"
#include "editor/document.h"
#include "editor/channels.h"
#include "editor/edits.h"
#include "editor/journal_format.h"
#include "editor/tools.h"
#include "wave/error.h"
#include "wave/fd_io.h"

namespace sonvira {

using journal_format::CanReplay;
using journal_format::LengthAfter;

OrphanJournal::OrphanJournal(int folderFd, std::string folder, std::string stem, int lockFd)
    : folderFd_(folderFd), folder_(std::move(folder)), stem_(std::move(stem)),
      journalPath_(folder_ + "/" + stem_ + ".journal"), lockFd_(lockFd) {}

OrphanJournal::OrphanJournal(OrphanJournal&& o) noexcept
    : folderFd_(std::exchange(o.folderFd_, -1)), folder_(std::move(o.folder_)), stem_(std::move(o.stem_)),
      journalPath_(std::move(o.journalPath_)), lockFd_(std::exchange(o.lockFd_, -1)) {}

OrphanJournal::~OrphanJournal() {
    if (lockFd_ >= 0) ::close(lockFd_);
    if (folderFd_ >= 0) ::close(folderFd_);
}

JournalReading OrphanJournal::Read() const {
    const int fd = ::openat(folderFd_, (stem_ + ".journal").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    JournalReading r;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) r = ReadJournalFile(fd);
    ::close(fd);
    return r;
}

void OrphanJournal::Remove() {
    ::unlinkat(folderFd_, (stem_ + ".journal").c_str(), 0);
    ::unlinkat(folderFd_, (stem_ + ".journal.tmp").c_str(), 0);
    ::unlinkat(folderFd_, (stem_ + ".lock").c_str(), 0);
}

std::string OrphanJournal::SetAside() {
    const std::string kept = stem_ + ".journal.kept";
    if (::renameat(folderFd_, (stem_ + ".journal").c_str(), folderFd_, kept.c_str()) != 0) return {};
    SyncToDisk(folderFd_, SyncKind::Folder);
    ::unlinkat(folderFd_, (stem_ + ".lock").c_str(), 0);
    return folder_ + "/" + kept;
}

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The lock `stem`.lock of a window that ended without a journal, and a rewrite it left half
// written: removed while locked here, so that no running window's files go.
void RemoveStale(int dir, const std::string& stem) {
    const std::string lock = stem + ".lock";
    const int fd = ::openat(dir, lock.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat st {};
        if (::fstatat(dir, (stem + ".journal").c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
            ::unlinkat(dir, (stem + ".journal.tmp").c_str(), 0);
            ::unlinkat(dir, lock.c_str(), 0);
        }
    }
    ::close(fd);
}

// The stems of the user's own journals in the folder open as `dir`, oldest first, and of its locks.
void ListFolder(int dir, std::vector<std::pair<int64_t, std::string>>& names, std::vector<std::string>& locks) {
    const int listed = ::dup(dir);
    DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!d) {
        if (listed >= 0) ::close(listed);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        const std::string ext = ".journal";
        if (EndsWith(n, ".lock")) locks.push_back(n.substr(0, n.size() - 5));
        if (!EndsWith(n, ext)) continue;
        struct stat st {};
        // Another user's file is no work of this user's, whoever put it here.
        if (::fstatat(dir, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        names.emplace_back(static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                           n.substr(0, n.size() - ext.size()));
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
}

}  // namespace

std::vector<OrphanJournal> FindOrphanJournals(const std::string& folder) {
    // No folder, no journals: looking makes none.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 && errno == ENOENT) return {};
    int dir = -1;
    try {
        dir = OpenOwnFolder(folder);
    } catch (const Error&) {
        return {};  // the window says once that it keeps no journal
    }
    std::vector<std::pair<int64_t, std::string>> names;
    std::vector<std::string> locks;
    ListFolder(dir, names, locks);
    for (const std::string& stem : locks) RemoveStale(dir, stem);
    std::vector<OrphanJournal> found;
    for (const auto& [when, stem] : names) {
        const int fd = ::openat(dir, (stem + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        const int own = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
        if (own < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            if (own >= 0) ::close(own);
            continue;
        }
        found.emplace_back(own, folder, stem, fd);
    }
    ::close(dir);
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
        if (r.at < end || r.at > len + 1 || removed < 0 || r.at - 1 + removed > len) return std::nullopt;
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

// Whether the fields of a record that checked can stand in a document `channels` wide: a
// checksum catches damage, not a record that was written wrong or made to check.
bool Valid(const JournalEdit& e, int16_t channels) {
    if (channels < 1 || e.length < 1 || e.length % channels != 0 || e.pasteMode > kPasteOverwrite) return false;
    if (e.selStart < 1 || e.selStart > e.length || e.selEnd < 1 || e.selEnd > e.length) return false;
    if (e.hasClip && (e.clipRate < 0 || e.clipChannels < 0 || e.clip.size() > size_t{INT32_MAX})) return false;
    if (!e.hasMarkers) return true;
    const MarkerSet& m = e.markers;
    return std::all_of(m.points.begin(), m.points.end(), [](const Marker& p) { return p.frame >= 0; }) &&
           std::all_of(m.loops.begin(), m.loops.end(), [](const Loop& l) { return l.start >= 0 && l.end >= 0; }) &&
           std::is_sorted(m.points.begin(), m.points.end(),
                          [](const Marker& a, const Marker& b) { return a.frame < b.frame; });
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

// A conversion's record holds the whole buffer in its new format: one command, one undo step.
void ApplyConversion(EditorState& state, const JournalEdit& e, const std::vector<SampleSplice>& runs, int64_t len) {
    if (runs.size() != 1 || runs[0].at != 1 || runs[0].removed != len) throw std::runtime_error("not a whole copy");
    RunCommand(state, [&](Edit& edit) {
        edit.Reformat(*e.format, [&e](const SampleBuffer&, SampleBuffer& out) {
            out.assign(e.splices[0].samples.begin(), e.splices[0].samples.end());
        });
        edit.Select(e.selStart, e.selEnd);
        if (e.hasMarkers) edit.state.wave.MutableMarkers() = e.markers;
    });
}

// Runs the edit, whose `runs` fit the document, as a command, so that it is one undo step.
void ApplyAsCommand(EditorState& state, const JournalEdit& e, const std::optional<std::vector<SampleSplice>>& runs) {
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    if (e.format && !(*e.format == state.wave.Format())) return ApplyConversion(state, e, *runs, len);
    // The runs count units of the buffer; the command states values, k units each.
    const int64_t k = state.wave.UnitsPerValue();
    std::vector<SampleSplice> inValues(*runs);
    for (SampleSplice& r : inValues) r = {(r.at - 1) / k + 1, r.removed / k, r.inserted / k};
    RunCommand(state, [&](Edit& edit) {
        EditorState& s = edit.state;
        const Touch touch = TouchFor(inValues, len / k);
        if (touch.resize) {
            // The samples between the runs are laid out anew; the runs' own go into the gaps.
            std::vector<Piece> pieces;
            int64_t from = 0;
            for (const SampleSplice& r : inValues) {
                if (r.at - 1 > from) pieces.push_back(Piece::Copied(from, r.at - 1 - from));
                if (r.inserted > 0) pieces.push_back(Piece::ZeroRun(r.inserted));
                from = r.at - 1 + r.removed;
            }
            if (len / k > from) pieces.push_back(Piece::Copied(from, len / k - from));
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
        edit.Select(e.selStart, e.selEnd);
        // Inside the command, so that the window's new journal has them with the samples.
        if (e.hasMarkers) s.wave.MutableMarkers() = e.markers;
    });
}

void SetClip(EditorState& state, const JournalEdit& e) {
    state.intClip = e.clip;
    // Copied in the document as the record left it (the journal keeps no format of its own for it).
    const SampleFormat f = e.format.value_or(state.wave.Format());
    state.clipFormat = e.clip.size() % static_cast<size_t>(f.UnitsPerValue()) == 0 ? f : SampleFormat::Int(16);
    state.lngClipRate = e.clipRate;
    state.intClipChannels = e.clipChannels;
    ++state.clipGeneration;
}

// Starts the document over at the journal's copy `from`: the clipboard and the markers as the
// records up to it left them, and an empty history. False when the copy cannot stand.
bool StartFromCopy(EditorState& state, const JournalContents& c, std::vector<JournalEdit>::const_iterator from,
                   bool fromOriginal, bool& clipSet) {
    const JournalOrigin& o = c.origin;
    if (!Valid(*from, o.channels)) return false;
    SampleBuffer samples(from->splices[0].samples);
    const SampleFormat f = from->format.value_or(o.format);
    state.wave.Restore(o.path, o.identity, o.samplesPerSecond, f.bits, o.channels, o.header, o.trailer,
                       o.convertedFrom, std::move(samples), o.origin8, f.type);
    state.wave.MutableMarkers() = MarkerSet{};
    for (auto it = c.edits.begin(); it != from + 1; ++it) {
        if (it->hasMarkers && Valid(*it, o.channels)) state.wave.MutableMarkers() = it->markers;
        if (it->hasClip && Valid(*it, o.channels)) SetClip(state, *it), clipSet = true;
    }
    state.history.Clear();
    // The copy is the saved state only when it says so of a file that is still as it was read.
    const bool saved = fromOriginal && !from->changed;
    if (saved) state.history.MarkSaved();
    else state.history.ForgetSavedPoint();
    state.blnChanged = !saved;
    SetSelection(state, *from);
    state.bytPasteMode = from->pasteMode;
    // The window's new journal starts from this copy too: it holds all it needs by itself, so
    // that a crash after the recovery recovers again.
    if (state.onSamplesChanged) {
        SampleChange whole;
        whole.first = 1;
        whole.last = from->length;
        whole.oldLength = from->length;
        whole.splices = {{1, from->length, from->length}};
        whole.restart = true;
        state.onSamplesChanged(whole);
    }
    return true;
}

bool Fits(const EditorState& state, const JournalEdit& e) {
    // A named step's length and channels are checked once it is exchanged, a named command's
    // when it runs again; Mix to Mono leaves one channel.
    if (e.step != 0) return Valid(e, 1);
    if (e.command) return Valid(e, e.command->kind == ReplayableCommand::MixToMono ? 1 : state.wave.GetNoOfChannels());
    return Valid(e, state.wave.GetNoOfChannels()) && Fit(e, static_cast<int64_t>(state.wave.Samples().size()));
}

// The record that made each step of the rebuilt history, kept in line with it as the writer
// keeps its own: a named Undo or Redo exchanges only the step of the record it names.
class RebuiltSteps {
public:
    explicit RebuiltSteps(const History& history) : history_(history) {}
    // A command made a step; 0 for one no named record can name (a take's).
    void Made(uint64_t serial) {
        serials_.resize(std::min(pos_, serials_.size()));
        serials_.push_back(serial);
        pos_ = serials_.size();
        Align();
    }
    void Exchanged(bool undo) {
        if (undo && pos_ > 0) --pos_;
        else if (!undo && pos_ < serials_.size()) ++pos_;
        Align();
    }
    // Whether the next Undo (or Redo) exchanges the step the record `serial` made.
    bool Next(bool undo, uint64_t serial) const {
        if (undo) return pos_ > 0 && pos_ <= serials_.size() && serials_[pos_ - 1] == serial;
        return pos_ < serials_.size() && serials_[pos_] == serial;
    }

private:
    void Align() { journal_detail::AlignSteps(serials_, pos_, history_.UndoCount(), history_.RedoCount()); }
    const History& history_;
    std::deque<uint64_t> serials_;
    size_t pos_ = 0;
};

void RunNamed(EditorState& state, const ReplayableCommand& c) {
    using K = ReplayableCommand;
    switch (c.kind) {
        case K::Amplify: return Amplify(state, c.factor);
        case K::Fade: return Fade(state, static_cast<int16_t>(c.factor));
        case K::Reverse: return Reverse(state);
        case K::Gain: Gain(state, c.factor / 10.0); return;
        case K::Normalize: return Normalize(state, c.factor / 10.0);
        case K::Silence: return SilenceSelection(state);
        case K::SwapLeftRight: return SwapLeftRight(state);
        case K::LeftToBoth: return LeftToBoth(state);
        case K::RightToBoth: return RightToBoth(state);
        case K::MixToMono: return MixToMono(state);
        case K::None: break;
    }
    ThrowOutOfRange();
}

// Runs a named command again over the state before it, with the selection and the channel
// choice it had; false, with the document as it was, when its fields cannot stand.
bool ReplayCommand(EditorState& state, const JournalEdit& e) {
    const ReplayableCommand& c = *e.command;
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    const int channels = state.wave.GetNoOfChannels();
    const int unit = state.wave.UnitsPerValue();
    if (e.length != LengthAfter(c, len, channels, unit) || !CanReplay(c, len / unit, channels)) return false;
    const int16_t channel = state.intEditChannel;
    state.lngSelStart = c.selStart;
    state.lngSelEnd = c.selEnd;
    state.intEditChannel = c.channel;
    bool ran = true;
    try {
        // They refuse what they cannot do before they write anything. The markers move with the
        // command (Reverse mirrors them) as they moved when it ran.
        RunNamed(state, c);
    } catch (const std::exception&) {
        ran = false;
    }
    state.intEditChannel = channel;
    if (!ran) return false;
    SetSelection(state, e);
    if (e.hasMarkers) state.wave.MutableMarkers() = e.markers;
    return true;
}

// A named Undo or Redo: the step rebuilt from the record it names, exchanged again.
bool ExchangeStep(EditorState& state, const JournalEdit& e, RebuiltSteps& steps) {
    const bool undo = e.origin == SampleChange::Undo;
    if (!steps.Next(undo, e.step) || !(undo ? Undo(state) : Redo(state))) return false;
    if (static_cast<int64_t>(state.wave.Samples().size()) != e.length) {
        // Not the step the journal named after all: back to the document before it.
        if (undo) Redo(state);
        else Undo(state);
        return false;
    }
    steps.Exchanged(undo);
    SetSelection(state, e);
    if (e.hasMarkers) state.wave.MutableMarkers() = e.markers;
    return true;
}

// Replays one edit: an Undo or Redo as one when the history gives what the journal holds, else
// as a command. False, with the document as it was, when the edit does not fit it.
bool Replay(EditorState& state, const JournalEdit& e, RebuiltSteps& steps) {
    if (e.step != 0) return ExchangeStep(state, e, steps);
    if (e.command) {
        if (!ReplayCommand(state, e)) return false;
        steps.Made(e.serial);
        return true;
    }
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    const auto runs = Fit(e, len);
    if (!runs) return false;
    const bool undo = e.origin == SampleChange::Undo && state.history.CanUndo();
    const bool redo = e.origin == SampleChange::Redo && state.history.CanRedo();
    if (undo || redo) {
        if (undo) Undo(state);
        else Redo(state);
        if (Matches(state, e, *runs)) {
            steps.Exchanged(undo);
            SetSelection(state, e);
            if (e.hasMarkers) state.wave.MutableMarkers() = e.markers;
            return true;
        }
        // Not what the journal holds: back to the document before it, and the edit as a command.
        if (undo) Redo(state);
        else Undo(state);
    }
    try {
        ApplyAsCommand(state, e, runs);
    } catch (const std::exception&) {
        return false;
    }
    steps.Made(e.serial);
    return true;
}

struct PendingTake {
    int64_t at = 0;
    std::vector<int16_t> values;
};

// Puts the take in as one command, as its end would have.
bool ApplyTake(EditorState& state, PendingTake& take, RebuiltSteps& steps) {
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    const auto n = static_cast<int64_t>(take.values.size());
    if (n == 0) return true;
    JournalEdit e;
    e.length = len + n;
    // The take counts units; the selection values.
    const int64_t k = state.wave.UnitsPerValue();
    e.selStart = static_cast<int32_t>((take.at - 1) / k + 1);
    e.selEnd = static_cast<int32_t>((take.at - 1 + n) / k);
    e.pasteMode = state.bytPasteMode;
    e.splices.push_back({take.at, 0, std::move(take.values)});
    if (!Fits(state, e)) return false;
    try {
        ApplyAsCommand(state, e, Fit(e, len));
    } catch (const std::exception&) {
        return false;
    }
    steps.Made(0);
    return true;
}

// A piece of a take joins the take it continues; a take kept as it stands goes in at once.
bool ReplayTake(EditorState& state, const JournalEdit& e, std::optional<PendingTake>& pending, bool& applied,
                RebuiltSteps& steps) {
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    const int64_t channels = std::max<int16_t>(state.wave.GetNoOfChannels(), 1);
    const JournalSplice& piece = e.splices[0];
    if (e.takeBefore != len || (piece.at - 1) % channels != 0 || piece.samples.size() % channels != 0) return false;
    if (!pending || pending->at != piece.at) pending = PendingTake{piece.at, {}};
    pending->values.insert(pending->values.end(), piece.samples.begin(), piece.samples.end());
    if (static_cast<int64_t>(pending->values.size()) != e.takeTotal) return false;
    if (e.take == JournalEdit::Take::Dropped) {
        pending.reset();
    } else if (e.take == JournalEdit::Take::Kept) {
        applied = ApplyTake(state, *pending, steps);
        pending.reset();
        return applied;
    }
    return true;
}

// Replays the records from `start` on until one does not fit; the last ordinary one applied,
// and whether a take went in after it.
const JournalEdit* ReplayFrom(EditorState& state, const JournalContents& c, size_t start, RecoveryResult& result,
                              bool& clipSet, bool& takeLast) {
    const JournalEdit* last = start > 0 ? &c.edits[start - 1] : nullptr;
    std::optional<PendingTake> pending;
    RebuiltSteps steps(state.history);
    for (size_t i = start; i < c.edits.size(); ++i) {
        const JournalEdit& e = c.edits[i];
        bool ok = true;
        if (e.take != JournalEdit::Take::None) {
            bool applied = false;
            ok = ReplayTake(state, e, pending, applied, steps);
            takeLast = takeLast || applied;
        } else {
            // A take that ends normally is one command of its own, which holds all of it.
            pending.reset();
            const uint8_t mode = state.bytPasteMode;
            ok = Fits(state, e);
            if (ok) {
                state.bytPasteMode = e.pasteMode;
                // Before the edit, so that the window's new journal writes the clipboard with it.
                if (e.hasClip) SetClip(state, e), clipSet = true;
                ok = Replay(state, e, steps);
            }
            if (!ok) state.bytPasteMode = mode;
            else last = &e, takeLast = false;
        }
        if (!ok) {
            // The replay ends at the last edit that stood.
            result.rejected = c.edits.size() - i;
            return last;
        }
        ++result.applied;
        result.lastTime = e.time;
    }
    // A take the program was killed in: what was journaled of it.
    if (pending && !pending->values.empty()) takeLast = ApplyTake(state, *pending, steps) || takeLast;
    return last;
}

}  // namespace

RecoveryResult RecoverDocument(EditorState& state, const JournalContents& c, bool fromOriginal) {
    RecoveryResult result;
    // A compacted journal starts over at its last whole copy; without the original, recovery
    // starts at the first one.
    auto from = c.edits.end();
    for (auto it = c.edits.begin(); it != c.edits.end(); ++it)
        if (it->base) from = it;
    if (from == c.edits.end() && !fromOriginal)
        from = std::find_if(c.edits.begin(), c.edits.end(), [](const JournalEdit& e) { return e.Whole(); });
    if (from == c.edits.end() && !fromOriginal) return result;
    size_t start = 0;
    bool clipSet = false, takeLast = false;
    if (from != c.edits.end()) {
        if (!StartFromCopy(state, c, from, fromOriginal, clipSet)) return result;
        start = static_cast<size_t>(from - c.edits.begin()) + 1;
        result.applied = start;
        result.lastTime = from->time;
    } else if (!OpenDocument(state, c.origin.path)) {
        return result;
    }
    const JournalEdit* last = ReplayFrom(state, c, start, result, clipSet, takeLast);
    if (clipSet && state.onPasteAvailable) state.onPasteAvailable();
    if (last) {
        // A take after the last edit selected itself.
        if (!takeLast) SetSelection(state, *last);
        state.bytPasteMode = last->pasteMode;
        // Rebuilt without the original, the document differs from what is on disk.
        state.blnChanged = fromOriginal ? last->changed : true;
    }
    if (takeLast) state.blnChanged = true;
    state.Redraw();
    return result;
}

}  // namespace sonvira
