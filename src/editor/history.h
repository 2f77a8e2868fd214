// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Undo and redo of the sample-changing commands. Every such command records one step before its
// first write, naming the samples it is about to change; Undo and Redo restore them bit for bit.
//
// A step holds the data of one side only: while it can be undone, the samples it is about to
// change (the state before); once undone, the same region as it stood after the command. Undo
// and Redo exchange the step's block with the buffer's region in place, so neither needs a
// second copy of it; a step that holds the whole buffer simply trades blocks with it.
//
// Past the cap in memory, steps move to a spill file in the user's cache folder (SpillTo), the
// farthest from the current state first, and come back when Undo or Redo reaches them; the
// disk's share is charged to a DiskBudget. A step larger than the memory cap goes to the file at
// once, whatever its length, and trades places with the buffer's samples there. Only when
// neither has room is a step dropped, and the user is told so once per document (a note through
// state.messages).
//
// A change of length that only moves what follows it (a splice: RecordSplice) keeps just the run
// it removes; its Undo and Redo move the rest back in place.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editor/expand_undo.h"
#include "editor/spill_file.h"
#include "wave/markers.h"
#include "wave/sample_buffer.h"
#include "wave/text.h"

namespace sonvira {

class DiskBudget;
class EditorState;

class History {
public:
    // Stored samples across the whole history, in bytes.
    static constexpr size_t kDefaultCapBytes = size_t{1} << 30;

    // The notes of a dropped step; the first that happens is told, once per document.
    static constexpr const char* kDroppedText =
        CoreKey("The undo history is full: the steps that no longer fit were dropped.");
    static constexpr const char* kUnwritableText =
        CoreKey("The undo history cannot be written to the cache folder: the steps that no longer fit in "
                "memory were dropped.");

    // Between the rounds of a step's copy of a region: (done, total) samples; may throw the cancel
    // error, which abandons the step and leaves the history as it was before the recording (less
    // any oldest steps dropped for its room).
    using CopyReport = std::function<void(int64_t done, int64_t total)>;

    History();
    ~History();
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // Steps hold the buffer's units (wave_file.h); the indices here are values.
    // Before a command that keeps the length writes samples first..last (inclusive, 1-based).
    // The range is clipped to 1..DLen; an empty range still records the step (the selection).
    // A range that leaves out only a sliver of the buffer is widened to all of it.
    void RecordKeep(EditorState& state, int32_t first, int32_t last, const CopyReport& report = {});
    // Before a command that changes the length writes anything at first or above; the samples
    // first..DLen (the old end) are stored (from 1 when only a sliver comes before first).
    void RecordResize(EditorState& state, int32_t first, const CopyReport& report = {});

    // Before a command that replaces samples first..first+removed-1 by `inserted` new ones and
    // moves everything after them along unchanged: the step keeps only the removed run, and
    // Undo and Redo move the rest back. A statement that does not fit the buffer is recorded as
    // by RecordResize.
    void RecordSplice(EditorState& state, int32_t first, int64_t removed, int64_t inserted,
                      const CopyReport& report = {});

    // Before Expand writes: a step that keeps only the few samples its stretch overwrites for
    // good (expand_undo.h); Undo gathers the rest back and Redo stretches again. With no history
    // kept (a cap of 0) it is recorded as by RecordResize from the selection's first value.
    void RecordExpand(EditorState& state, const ExpandUndo& how);
    // How far the Expand being recorded has come.
    void NoteStretchedTo(const StretchPoint& at);

    // The same steps for a command that can write its result into a new block. When the step
    // would hold the whole buffer, the buffer's block moves into it uncopied and is returned;
    // `out` then is an empty block with room for `newSize` samples, which the command fills from
    // the returned samples and installs as the buffer. Otherwise (nullptr) the step was recorded
    // as by RecordKeep / RecordResize and the command writes in place.
    const SampleBuffer* TakeKeep(EditorState& state, int32_t first, int32_t last, SampleBuffer& out,
                                 const CopyReport& report = {});
    const SampleBuffer* TakeResize(EditorState& state, int32_t first, size_t newSize, SampleBuffer& out,
                                   const CopyReport& report = {});

    // The values the last Undo or Redo wrote, 1-based: first..last, or from first on with a
    // change of length (`resize`).
    struct Written {
        bool resize = true;
        int64_t first = 1;
        int64_t last = 0;
    };
    Written LastWritten() const;
    // The same in units of the buffer (the journal's count).
    const Written& LastWrittenUnits() const { return written_; }

    bool CanUndo() const { return pos_ > 0; }
    bool CanRedo() const { return pos_ < steps_.size(); }
    // Restore the state before / after the step; false when there is none. Both set
    // blnChanged by whether the document is back at its last opened or saved state. The
    // runner's Undo and Redo (command_runner.h) add the redraw.
    bool Undo(EditorState& state);
    bool Redo(EditorState& state);

    // The command whose step was recorded last was cancelled before it ended: the samples and
    // the selection go back to the step's and the step is dropped; the redo steps its recording
    // set aside come back (those the cap made it drop, farthest first, and the oldest steps it
    // dropped stay gone). False (nothing changed) when that command recorded no step.
    bool RevertCommand(EditorState& state);

    // A command has ended: the selection it left is the one Redo gives back.
    void NoteCommandEnd(const EditorState& state);

    // Open: a new, empty history whose current state is the saved one.
    void Clear();
    // Save / Save As: the current state becomes the saved one.
    void MarkSaved();

    // The cap on stored bytes; a smaller cap drops the oldest steps at once. A cap of 0 keeps
    // no step with data: every edit then runs without recording its samples.
    void SetCapBytes(size_t bytes);
    size_t CapBytes() const { return cap_; }
    // Bytes held by the steps (the allocated blocks), never above the cap.
    size_t StoredBytes() const { return stored_; }
    size_t UndoCount() const { return pos_; }
    size_t RedoCount() const { return steps_.size() - pos_; }
    // Whether the saved point is still in the history (false once dropped or discarded).
    bool SavedPointReachable() const { return saved_ >= 0; }
    // The state on disk is none of the history's (a document rebuilt from a copy of its own):
    // no Undo or Redo makes it unchanged.
    void ForgetSavedPoint() { saved_ = -1; }

    // Steps past the cap move to a spill file made in `folder` when first needed, their blocks
    // charged to `budget`. An empty folder (the default) keeps every step in memory.
    void SpillTo(std::string folder, std::shared_ptr<DiskBudget> budget);
    // Bytes of the steps on disk (whole blocks of the file, with the room the last trade left
    // for the next), and how many steps are there.
    uint64_t DiskBytes() const { return diskStored_; }
    size_t SpilledCount() const;
    // The spill file, while there is one (tests).
    const SpillFile* Spill() const { return spill_.get(); }


private:
    struct Step {
        bool resize = false;
        int64_t first = 1;  // first stored index, 1-based
        // A splice step (RecordSplice): how many samples the buffer's side holds at `first` in
        // place of the step's run; -1 for every other step.
        int64_t other = -1;
        // Length and selection of the side whose samples the step holds.
        int64_t length = 0;
        int32_t selStart = 1;
        int32_t selEnd = 1;
        // The selection of the other side (the one in the buffer), once known: the selection a
        // command left, or the one an exchange put into the buffer's side.
        int32_t otherSelStart = 1;
        int32_t otherSelEnd = 1;
        bool otherKnown = false;
        // The markers, the channel count and the format of the side the step holds: every step
        // carries them whole (Mix to Mono changes the count, Convert the format).
        MarkerSet markers;
        int16_t channels = 0;
        SampleFormat format;
        // The stored block: data followed by extra (extra only holds what grew beyond data's
        // allocation, so that the larger block is never reallocated and copied).
        SampleBuffer data;
        SampleBuffer extra;
        size_t Bytes() const { return (data.capacity() + extra.capacity()) * sizeof(int16_t); }
        // On disk, data and extra lie one after the other at `disk`, and both blocks are empty.
        bool onDisk = false;
        SpillFile::Extent disk;
        // Written into the file's room when it was recorded: a cancel gives it back as the room.
        bool inRoom = false;
        // An Expand step: data holds only the kept values, the same on either side; `applied`
        // while the buffer holds the expanded side; until its command ends, how far it came.
        std::optional<ExpandUndo> expand;
        bool applied = true;
        StretchPoint stretched{};
    };

    // Done: exchanged. Lost: the buffer was restored but there was no room to keep what it
    // held, so the step is spent. Failed: the buffer does not fit the step (the history is
    // then dropped) or memory ran out; nothing changed.
    enum class Outcome { Done, Lost, Failed };

    void Record(EditorState& state, bool resize, int64_t first, int64_t count, const CopyReport& report,
                int64_t other = -1);
    // Moves the whole buffer into a new step; false (nothing changed but dropped steps) when its
    // block cannot be kept that way.
    bool Take(EditorState& state, bool resize, size_t newSize, SampleBuffer& out);
    // Exchanges step `index` with the buffer and the selection. Steps dropped to make room
    // move `index` along.
    Outcome Exchange(EditorState& state, size_t& index);
    Outcome ExchangeTail(SampleBuffer& buf, size_t& index);
    // The room ExchangeTail needs, allocated before anything moves: the grown block for the
    // stored tail, or none needed (intoData), or none to be had (keepTail false: the step is
    // spent). False when memory ran out.
    struct TailRoom {
        SampleBuffer grown;
        bool intoData = false;
        bool keepTail = true;
    };
    bool ReserveTail(SampleBuffer& buf, size_t& index, TailRoom& room);
    Outcome ExchangeExpand(EditorState& state, Step& s);
    // The buffer's side takes the selection and the markers the step held, the step those of
    // the side it now holds.
    void TradeSides(EditorState& state, Step& s);
    // The step takes the markers and the channel count of the document as it stands.
    static void HoldSide(Step& s, const EditorState& state);
    // The document and the step exchange them; a channel choice the new count lacks goes back
    // to all channels.
    static void SwapSide(Step& s, EditorState& state);
    void Finish(EditorState& state);
    // A step beyond the memory cap, kept in the spill file only.
    bool RecordOnDisk(EditorState& state, bool resize, int64_t first, int64_t count, const CopyReport& report,
                      int64_t other);
    Outcome ExchangeOnDisk(EditorState& state, size_t index);
    // A splice step in memory: the buffer's run comes into a block of its own, the rest moves,
    // the step's run goes between.
    Outcome ExchangeSplice(EditorState& state, size_t& index);
    // A change of length through the file: the buffer's run goes there, the rest moves, and the
    // step's run is read (or copied from memory) into its place.
    Outcome ExchangeRunOnDisk(EditorState& state, size_t index);
    // A change of length whose run on either side is larger than the memory cap: it goes
    // through the spill file.
    bool RunTooLarge(const SampleBuffer& buf, const Step& s) const;
    // The step lets go of what it held and keeps the buffer's former run: at `to` (`fresh`
    // bytes charged) when it was `written`, else nothing.
    void HoldWritten(Step& s, bool written, const SpillFile::Extent& to, uint64_t fresh);
    // The samples a step holds in memory, data then extra, to `at`.
    static void PutHeld(const Step& s, int16_t* at);
    // Writes `count` samples to new blocks of the file (`fresh` of them charged), in pieces that
    // may stop; false (nothing kept) without room or when the write fails.
    bool WriteRun(const int16_t* run, size_t count, SpillFile::Extent& to, uint64_t& fresh);
    // The step's run back into a buffer that a cancelled command left with its moves undone or
    // all done; false (nothing changed) when it fits neither.
    bool PutSpliceBack(SampleBuffer& buf, const Step& s);
    // Moves everything after base + from to base + to, the buffer growing or shrinking with it;
    // false (nothing changed) when there is no memory to grow.
    static bool Respace(SampleBuffer& buf, size_t base, size_t from, size_t to);

    bool Spilling() const { return !spillFolder_.empty(); }
    // Brings a step on disk back into memory; false (nothing changed, or the step and every step
    // beyond it dropped when its file cannot be read) on failure.
    bool Load(size_t& index);
    // Load by trading places with step v, of the same size, through the file.
    bool LoadByTrade(size_t& index, size_t v);
    bool LoadByRead(size_t& index);
    // The step Load spills to make room for step `index` of n samples, written to `at` (its new
    // blocks `fresh`, charged) but still in memory; null when none is.
    Step* SpillForLoad(size_t index, size_t n, SpillFile::Extent& at, uint64_t& fresh);
    // Moves step v's samples to the spill file. Without room in the budget, the steps beyond v on
    // its side (the older undo steps, the farther redo steps), all on disk already, are dropped
    // first. False when it cannot be written; v and keep move along with the drops.
    bool SpillStep(size_t& v, size_t& keep, bool undoSide, bool keepBlock);
    // Writes a step's samples to the spill file and frees its blocks (the data's kept as the
    // spare when `keepBlock`).
    enum class SpillResult { Done, NoRoom, Unwritable };
    SpillResult WriteOut(Step& s, bool keepBlock);
    // Frees memory by the farthest step set aside that holds some (spilled when a spill file is
    // in use, else dropped); false when none holds memory.
    bool EvictAside();
    // Frees memory by the oldest undo step that holds some (spilled, or dropped with every step
    // before it), never step `keep`; false when there is none.
    bool EvictOldest(size_t& keep, bool keepBlock);
    // The same with the farthest redo step.
    bool EvictFarthest(size_t& keep);
    // The step MakeRoom would spill first (never `keep`); kNone when none holds memory.
    size_t FirstVictim(size_t keep) const;
    // Drops a step that cannot come back from disk with every step beyond it on its side; false.
    bool DropUnreadable(size_t index);
    void FreeDisk(Step& step);
    // The disk a cancelled command's step took goes back as it was before its recording.
    void UnrecordDisk(Step& step);
    // Gives the spill file's room for trades back to the disk; false when there was none.
    bool DropRoom();
    void ForgetDisk();
    // A step was dropped for room; told once per document by Tell.
    void NoteDropped(const char* why);
    void Tell(const EditorState& state);

    // Makes room for `bytes` more, dropping the oldest undo steps and then the farthest redo
    // steps but never step `keep` (which moves along); false when that is not enough.
    bool MakeRoom(size_t bytes, size_t& keep);
    // Dropping a step may keep its block as the spare, for the step being recorded to reuse.
    void DropFront(bool keepBlock);
    void DropBack(bool keepBlock);
    void DiscardRedo(bool keepBlock);
    // A command's recording keeps the redo steps aside until it ends, for a cancel to put back;
    // they still count in stored_, and go first (farthest first) when room is needed.
    void SetRedoAside();
    // The recording of a step did not go ahead (or its step was taken back): the redo steps set
    // aside follow again.
    void RestoreAside();
    void DropAsideBack(bool keepBlock);
    void DropAside();
    void Retire(Step& step, bool keepBlock);
    void ReleaseSpare();
    // Empties the history; the saved point stays reachable only if it is the current state.
    void DropAll();
    // DropAll, and no state left is the one on disk: the buffer is about to change, or no longer
    // fits what the history held.
    void Forget();
    // The step being recorded cannot be kept: the history goes (told, unless `note` is false).
    void KeepNothing(EditorState& state, bool note = true);

    std::deque<Step> steps_;
    std::deque<Step> aside_;       // the redo steps of the command being recorded, in order
    size_t asideAt_ = 0;           // pos_ when they were set aside
    int64_t savedBeforeAside_ = -1;  // saved_ then
    SampleBuffer spare_;  // only ever held while a step is being recorded; counted
    size_t pos_ = 0;       // steps before pos_ can be undone, the others redone
    Written written_;      // in units of the buffer
    int writtenPer_ = 1;   // units per value after that Undo or Redo
    bool awaitingEnd_ = false;  // a step was recorded and its command has not ended yet
    int64_t saved_ = 0;    // the position of the saved state, -1 when it cannot be reached
    size_t stored_ = 0;
    size_t cap_ = kDefaultCapBytes;

    std::string spillFolder_;
    std::shared_ptr<DiskBudget> budget_;
    std::unique_ptr<SpillFile> spill_;
    uint64_t diskStored_ = 0;
    const char* dropped_ = nullptr;  // the note of a drop not told yet
    bool told_ = false;
};

}  // namespace sonvira
