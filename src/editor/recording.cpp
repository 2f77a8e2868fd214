// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/recording.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "editor/command_runner.h"
#include "editor/journal.h"
#include "editor/tools.h"
#include "wave/error.h"

namespace sonvira {

RecordingTake::RecordingTake(EditorState& state)
    : state_(state),
      position_(WholeFrameSelection(state).first),
      channels_(std::max<int32_t>(state.wave.GetNoOfChannels(), 1)),
      unitsPerValue_(state.wave.UnitsPerValue()) {
    // Out of range without samples; refused at once when not one more frame would fit.
    state.wave.CheckLength(static_cast<double>(state.wave.DLen()) + channels_);
}

RecordingTake::~RecordingTake() {
    if (active_) Abandon();
}

void RecordingTake::Append(std::span<const int16_t> units) {
    if (!active_ || units.empty()) return;
    std::vector<int16_t> joined;
    if (!partial_.empty()) {
        joined.assign(partial_.begin(), partial_.end());
        joined.insert(joined.end(), units.begin(), units.end());
        units = joined;
    }
    const auto k = static_cast<size_t>(unitsPerValue_);
    const size_t whole = units.size() - units.size() % (static_cast<size_t>(channels_) * k);
    state_.wave.CheckLength(static_cast<double>(state_.wave.DLen()) + static_cast<double>(whole / k));
    SampleBuffer& samples = state_.wave.MutableUnits();
    try {
        const auto at = samples.begin() + static_cast<std::ptrdiff_t>((position_ - 1 + recorded_) * unitsPerValue_);
        samples.insert(at, units.begin(), units.begin() + static_cast<std::ptrdiff_t>(whole));
        partial_.assign(units.begin() + static_cast<std::ptrdiff_t>(whole), units.end());
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    } catch (const std::length_error&) {
        ThrowOutOfMemory();
    }
    recorded_ += static_cast<int64_t>(whole / k);
}

void RecordingTake::Journal() {
    if (!journal_ || !active_ || recorded_ == journaled_) return;
    const auto before = static_cast<int64_t>(state_.wave.DLen()) - recorded_;
    journal_->NoteTake(state_, position_, before, journaled_, recorded_, JournalEdit::Take::Growing);
    journaled_ = recorded_;
}

void RecordingTake::RemoveShown(std::vector<int16_t>* into) {
    SampleBuffer& samples = state_.wave.MutableUnits();
    const auto first = samples.begin() + static_cast<std::ptrdiff_t>((position_ - 1) * unitsPerValue_);
    const auto last = first + static_cast<std::ptrdiff_t>(recorded_ * unitsPerValue_);
    if (into) into->assign(first, last);
    samples.erase(first, last);
    recorded_ = 0;
}

void RecordingTake::KeepAsShown(int64_t n) {
    state_.blnChanged = true;
    state_.history.Clear();
    if (journal_) {
        const auto before = static_cast<int64_t>(state_.wave.DLen()) - n;
        journal_->NoteTake(state_, position_, before, journaled_, n, JournalEdit::Take::Kept);
    }
    state_.lngSelStart = position_;
    state_.lngSelEnd = position_ + static_cast<int32_t>(n) - 1;
    state_.Redraw();
}

int64_t RecordingTake::Finish() {
    if (!active_) return 0;
    active_ = false;
    partial_.clear();
    const int64_t n = recorded_;
    if (n == 0) return 0;
    // The take is moved out of the file and back in by a command, so that the history holds
    // the file as it was before the take.
    std::vector<int16_t> take;
    try {
        RemoveShown(&take);
    } catch (const std::bad_alloc&) {
        // No room for a copy: the take stays in the file, kept without an undo step of its own.
        KeepAsShown(n);
        return n / channels_;
    }
    const int32_t P = position_;
    const int64_t k = unitsPerValue_;
    try {
        RunCommand(state_, [&take, P, k](Edit& edit) {
            EditorState& state = edit.state;
            const int32_t L = state.wave.DLen();
            const auto count = static_cast<int32_t>(static_cast<int64_t>(take.size()) / k);
            edit.Rearrange(Touch::Splice(P, 0, count),
                           {Piece::Copied(0, P - 1), Piece::ZeroRun(count), Piece::Copied(P - 1, L - P + 1)});
            std::memcpy(state.wave.MutableUnits().data() + (P - 1) * k, take.data(), take.size() * sizeof(int16_t));
            edit.Select(P, P + count - 1);
        });
    } catch (const Error& e) {
        if (e.Number() != kErrOutOfMemory) throw;
        // The command found no room: the take goes back where it was shown (into the room it
        // left), and stays so.
        SampleBuffer& samples = state_.wave.MutableUnits();
        samples.insert(samples.begin() + (P - 1) * k, take.begin(), take.end());
        KeepAsShown(n);
    }
    return n / channels_;
}

void RecordingTake::Abandon() {
    if (!active_) return;
    active_ = false;
    partial_.clear();
    if (journal_ && journaled_ > 0) {
        const auto before = static_cast<int64_t>(state_.wave.DLen()) - recorded_;
        journal_->NoteTake(state_, position_, before, journaled_, journaled_, JournalEdit::Take::Dropped);
    }
    RemoveShown(nullptr);
    state_.Redraw();
}

}  // namespace sonvira
