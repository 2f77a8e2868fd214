// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recovery journal: the unsaved state of one window's document, written to disk as it
// changes so that a crash, a kill or a power cut loses nothing but the edit being written.
//
// A journal is a file of records appended one after another: first the document's origin
// (path, identity, format, kept chunks), then one record per command, Undo or Redo with what it
// changed (runs of "these samples replaced those n at i", so that a change of length writes only
// what it removed or inserted), the selection, the paste mode and, when they changed, the
// clipboard and the markers. A large command that can run again, and an Undo or Redo of a step
// that recovery rebuilds too, is named instead of copied. Every record carries its length and a
// CRC-32; the reader stops at the first record that is short or does not check, so a torn tail
// costs only the edit being written. The file is written by a worker thread and synced after
// every batch, never more than a moment after the edit. Once it holds a few copies of the
// document it is replaced, by rename, with a file of one whole copy.
//
// Beside every journal `ID.journal` lies `ID.lock`, locked by the window for its lifetime; a
// journal whose lock is free belongs to no running window.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editor/disk_budget.h"
#include "editor/editor_state.h"
#include "wave/markers.h"
#include "wave/file_io.h"

namespace sonvira {

struct JournalOrigin {
    std::string path;
    FileIdentity identity;
    int32_t samplesPerSecond = 0;  // per channel
    int16_t bitsPerSample = 0;
    int16_t channels = 0;
    std::vector<uint8_t> header;
    std::vector<uint8_t> trailer;
    std::string convertedFrom;
    EightBitOrigin origin8;
    SampleFormat format;  // held when the journal began
};

// One run of a journaled change: the samples at..at+removed-1 of the document before it (1-based)
// were replaced by `samples`. A removed count of kToTheEnd (written by the first version of the
// journal) means everything from `at` on when the length changed, else as many as it holds.
struct JournalSplice {
    static constexpr int64_t kToTheEnd = -1;
    int64_t at = 1;
    int64_t removed = 0;
    std::vector<int16_t> samples;
};

struct JournalEdit {
    SampleChange::Origin origin = SampleChange::Command;
    int64_t length = 0;  // of the buffer after the edit
    // In ascending order, apart, each `at` counted in the document before the edit.
    std::vector<JournalSplice> splices;
    int32_t selStart = 1;
    int32_t selEnd = 1;
    uint8_t pasteMode = kPasteMix;
    bool changed = true;
    int64_t time = 0;  // seconds since the epoch
    // Counts the edits of the journal's window up to this one; a compacted journal keeps the
    // count of the edits it folded.
    uint64_t serial = 0;
    // A compacted journal's whole copy of the document: recovery starts from here, and Undo
    // goes back no further.
    bool base = false;
    bool hasClip = false;
    std::vector<int16_t> clip;
    int32_t clipRate = 0;
    int16_t clipChannels = 0;
    bool hasMarkers = false;
    MarkerSet markers;
    // The held format after the edit; none in a journal of the first versions (the origin's).
    std::optional<SampleFormat> format;
    // A piece of a take while it was recorded: `splices[0]` holds its values at the take's place;
    // with them the take holds `takeTotal` values, in a document `takeBefore` long without it.
    // Growing: the take went on; Kept: it stays as it is (no command of its own follows);
    // Dropped: it was thrown away. A take's command, when it ends normally, holds all of it.
    enum class Take : uint8_t { None, Growing, Kept, Dropped };
    Take take = Take::None;
    int64_t takeBefore = 0, takeTotal = 0;
    // A command to run again over the state before it, in place of its samples.
    std::optional<ReplayableCommand> command;
    // An Undo or Redo named by the step it exchanges, in place of its samples: the serial of the
    // record that made that step (0: the record holds its samples).
    uint64_t step = 0;
    // Holds the whole buffer: the document can be rebuilt from here without the original.
    bool Whole() const {
        return take == Take::None && splices.size() == 1 && splices[0].at == 1 &&
               static_cast<int64_t>(splices[0].samples.size()) == length;
    }
};

struct JournalContents {
    JournalOrigin origin;
    std::vector<JournalEdit> edits;
};

// What a journal file holds up to its last good record, and what could not be read after it.
struct JournalReading {
    std::optional<JournalContents> contents;  // nothing when not even the origin is whole
    // Records after the last good one (those that still check, and the one that ended the
    // reading); 0 when the whole file was read.
    size_t unread = 0;
    // Whether that is damage, rather than the record cut short when its window ended.
    bool damaged = false;
};

// Reads the journal open as `fd`. Every length is checked against what the file holds before
// anything is allocated for it.
JournalReading ReadJournalFile(int fd);
// The same for the journal at `path` (not followed when it is a symbolic link).
JournalReading InspectJournal(const std::string& path);
// What the journal at `path` holds up to its last complete record; nothing when not even the
// origin is whole (or the file cannot be read).
std::optional<JournalContents> ReadJournal(const std::string& path);

// The recovery folder: $XDG_STATE_HOME/sonvira/recovery, else .local/state/sonvira/recovery in
// the home folder ($HOME, else the password database's); empty when there is no home folder.
std::string RecoveryFolder();
// Creates `path` (each missing part 0700) and opens it. Fails with an Error saying why when it
// is not a folder of the user's own that only the user may write: a symbolic link, another
// user's folder, one others may write. The journals hold the documents' samples. The parts it
// made go to `made`, outermost first.
int OpenOwnFolder(const std::string& path, std::vector<std::string>* made = nullptr);

// Appends records to one journal file from a worker thread.
class JournalWriter {
public:
    // Writes the file `name` in the folder open as `folderFd` (which outlives the writer). Nothing
    // is created before the first records, which must come as a Rewrite, are whole.
    JournalWriter(int folderFd, std::string name);
    ~JournalWriter();  // writes what is queued, then closes
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    void Append(uint32_t kind, std::vector<uint8_t> payload);
    // Replaces the whole file by `records` (kind, payload) at once: written beside it, synced,
    // then renamed over it, so that a kill leaves either the old file or the new one.
    void Rewrite(std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records);
    // Waits until everything queued is written and synced.
    void Flush();
    // Told once, on the worker thread, when the file cannot be written (disk full ...).
    void OnFailure(std::function<void(const std::string&)> told);
    bool Failed() const;
    // Bytes written so far, and the time spent writing and syncing them (benchmarks).
    int64_t Bytes() const;
    double DiskSeconds() const;
    // The document's disk budget, charged with every byte of the file from now on (those
    // written so far at once) and refunded what a rewrite saves; Release gives back all of it.
    void SetBudget(std::shared_ptr<DiskBudget> budget);
    void ReleaseBudget();

private:
    void Run();

    int fd_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    struct Item {
        uint32_t kind;
        std::vector<uint8_t> payload;
        bool rewrite = false;  // the first record of a rewritten file
    };
    bool WriteRecord(int fd, const Item& item, int& err, int64_t& written);
    bool RewriteFile(const std::deque<Item>& batch, size_t from, size_t to, int& err);

    int folderFd_;
    std::string name_;
    std::deque<Item> queue_;
    bool stop_ = false, busy_ = false, failed_ = false;
    int64_t bytes_ = 0;
    double diskSeconds_ = 0;
    std::function<void(const std::string&)> failure_;
    std::shared_ptr<DiskBudget> budget_;
    std::thread worker_;
};

namespace journal_detail {

// Keeps `steps`, one entry a step of the history and `pos` its current state, in line with a
// history of `undo` and `redo` steps: the history drops its oldest steps at the front and its
// farthest redo steps at the back; steps it holds that were never told are unknown (T{}).
template <class T>
void AlignSteps(std::deque<T>& steps, size_t& pos, size_t undo, size_t redo) {
    pos = std::min(pos, steps.size());
    while (pos > undo) {
        steps.pop_front();
        --pos;
    }
    while (pos < undo) {
        steps.emplace_front();
        ++pos;
    }
    while (steps.size() - pos > redo) steps.pop_back();
    while (steps.size() - pos < redo) steps.emplace_back();
}

}  // namespace journal_detail

// One window's journal: its lock, and the journal file while the document has unsaved changes.
class DocumentJournal {
public:
    // Takes a new lock in `folder` (created when missing); an Error when that fails or the folder
    // is not the user's own (OpenOwnFolder).
    explicit DocumentJournal(const std::string& folder);
    ~DocumentJournal();  // the journal stays on disk while it holds unsaved work
    DocumentJournal(const DocumentJournal&) = delete;
    DocumentJournal& operator=(const DocumentJournal&) = delete;

    // Journals every change of `state` from now on.
    void Attach(EditorState& state);
    // Writes the change (the window calls it through state.onSamplesChanged).
    void Note(const EditorState& state, const SampleChange& change);
    // Writes the values `from`..`total`-1 of a take shown in the document at `position` (1-based)
    // while it is recorded; the document was `before` values long without it. (The record holds
    // them as units of the buffer.)
    void NoteTake(const EditorState& state, int32_t position, int64_t before, int64_t from, int64_t total,
                  JournalEdit::Take how);
    // Save, Save As, a No at the close prompt, Open: the journal is deleted.
    void End();
    void Flush();
    bool Active() const { return writer_ != nullptr; }
    const std::string& JournalPath() const { return journalPath_; }
    int64_t DiskBytes() const { return writer_ ? writer_->Bytes() : 0; }
    double DiskSeconds() const { return writer_ ? writer_->DiskSeconds() : 0; }
    // The journal's bytes count in the document's disk budget (shared with the undo history's
    // spill file): charged as they are written, refunded when the journal ends.
    void SetBudget(std::shared_ptr<DiskBudget> budget);
    // Told once per journal (on the writer's thread) when it cannot be written, and why.
    std::function<void(const Text&)> onFailure;

    // A journal that grows past this many whole copies of the document is rewritten as one.
    static constexpr int64_t kCompactCopies = 2;
    // The bytes of a command's samples copied into its record between two reports (tests make
    // it small).
    static inline int64_t copyRoundBytes = int64_t{8} << 20;
    // A command that can run again is named instead of copied when it changed at least this many
    // bytes: below, its samples cost less to write than to compute again on recovery, and spare
    // it the original (tests make it small).
    static inline int64_t nameCommandsFrom = int64_t{1} << 20;

private:
    // The runs a command changed, kept for its Undo and Redo (whose steps the history holds as
    // everything from their first sample on). Aligned with the history's steps at the current
    // position; a step nobody told the journal about is unknown.
    struct Shape {
        std::vector<SampleSplice> splices;
        int64_t before = 0, after = 0;  // lengths
        // The serial of the record that made the step, while recovery from this file rebuilds
        // the step too (0: it does not, such as a step made before the file's base).
        uint64_t serial = 0;
    };
    void TakeLock(const std::string& folder);
    // Makes the writer when there is none (true then: the next record is the file's first).
    bool Start(const EditorState& state);
    void Write(uint32_t kind, std::vector<uint8_t> record, bool fresh, bool compact);
    void Track(const EditorState& state, const SampleChange& change);
    void Align(const History& history);
    std::vector<SampleSplice> SplicesFor(const EditorState& state, const SampleChange& change) const;
    std::vector<uint8_t> Record(const EditorState& state, SampleChange::Origin origin,
                                const std::vector<SampleSplice>& splices, bool base,
                                const std::function<void(int64_t, int64_t)>& between = {});
    void NoteChange(const EditorState& state, const SampleChange& change);
    std::vector<uint8_t> CommandRecord(const EditorState& state, const ReplayableCommand& command);
    std::vector<uint8_t> StepRecord(const EditorState& state, SampleChange::Origin origin, uint64_t step);
    // The kind of record that names the change (kCommand, kStep), 0 when it must be copied.
    uint32_t NameFor(const EditorState& state, const SampleChange& change, bool fresh, bool ownCopy,
                     int64_t inserted) const;
    void WriteNamed(const EditorState& state, const SampleChange& change, uint32_t name, bool fresh);
    // Recovery from the file rebuilds none of the steps there are now.
    void ForgetSteps();

    std::vector<std::string> madeFolders_;  // gone again at the end when no journal was written
    int folderFd_ = -1;
    std::string journalPath_, lockPath_, journalName_, lockName_;
    int lockFd_ = -1;
    std::unique_ptr<JournalWriter> writer_;
    std::shared_ptr<DiskBudget> budget_;
    std::vector<uint8_t> originRecord_;
    uint64_t clipWritten_ = 0;
    bool failedOnce_ = false;
    MarkerSet markersWritten_;
    bool markersKnown_ = false;
    uint64_t serial_ = 0;
    int64_t appended_ = 0;  // payload bytes since the file's first record
    std::deque<std::optional<Shape>> shapes_;
    size_t shapePos_ = 0;
    // What the last Undo or Redo used (set by Track for SplicesFor), and the serial of the step
    // it exchanged (0 when recovery could not exchange it).
    std::optional<std::vector<SampleSplice>> exchanged_;
    uint64_t exchangedStep_ = 0;
};

// A journal whose window is gone, locked for this process while it is looked at.
class OrphanJournal {
public:
    // `folderFd` (the folder `folder` open) and `lockFd` are its own from now on.
    OrphanJournal(int folderFd, std::string folder, std::string stem, int lockFd);
    ~OrphanJournal();
    OrphanJournal(OrphanJournal&&) noexcept;
    OrphanJournal(const OrphanJournal&) = delete;
    OrphanJournal& operator=(const OrphanJournal&) = delete;
    OrphanJournal& operator=(OrphanJournal&&) = delete;

    const std::string& Path() const { return journalPath_; }
    // The journal, when it is still a file of the user's own.
    JournalReading Read() const;
    // Deletes the journal and its lock (Discard, or after a recovery).
    void Remove();
    // Renames the journal to `stem`.journal.kept, where it stays but is offered no more, and
    // gives its new path (empty when it could not be renamed: it stays where it is).
    std::string SetAside();

private:
    int folderFd_ = -1;
    std::string folder_, stem_, journalPath_;
    int lockFd_ = -1;
};

// The journals in `folder` whose lock is free, oldest first: only files of the user's own, in a
// folder of the user's own (none otherwise). Locks and half-written rewrites that no running
// window holds and no journal needs are removed on the way.
std::vector<OrphanJournal> FindOrphanJournals(const std::string& folder);

// Whether the journal's original file is still as it was read.
bool OriginalUnchanged(const JournalOrigin& origin);
// Whether the journal holds a whole copy of the document, so that it needs no original.
bool HasOwnCopy(const JournalContents& contents);

struct RecoveryResult {
    // Records whose state the document holds (the copy it started from counts as one).
    size_t applied = 0;
    // Records, from the first one that does not fit the document rebuilt so far, left out.
    size_t rejected = 0;
    int64_t lastTime = 0;  // when the last applied record was written (seconds since the epoch)
    explicit operator bool() const { return applied > 0; }
};

// Rebuilds the document in `state`: from the original file when `fromOriginal` (which must be
// unchanged), else from the journal's own copy. Each edit runs as a command, Undo or Redo, so
// that Undo gives back the recovered steps; the original is never written. Every field of a
// record is checked against the document rebuilt so far before it is applied: the first one that
// does not fit ends the replay at the last good state. Nothing applied (the state then holds the
// original or nothing recoverable) when not even the first record fits.
RecoveryResult RecoverDocument(EditorState& state, const JournalContents& contents, bool fromOriginal);

}  // namespace sonvira
