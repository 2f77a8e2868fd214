// Copy, Cut, Delete, the paste modes, Paste and Add File.

#include "editor/edits.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "editor/command_runner.h"
#include "editor/edit_frames.h"
#include "editor/edit_support.h"
#include "editor/marker_edits.h"
#include "wave/numeric.h"
#include "wave/parallel.h"

namespace sonvira {

using edit_detail::Block;
using edit_detail::HalfEven;
using edit_detail::QuotientEven;

void Copy(EditorState& state) {
    edit_detail::RequireSelection(state);
    const auto [S, E] = state.FrameSelection();
    const int32_t n = E - S + 1;
    std::vector<int16_t> clip;
    try {
        clip.resize(static_cast<size_t>(n) + 1, 0);  // index 0 unused
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
    const auto from = Block(state.wave, S, E);
    std::memcpy(clip.data() + 1, from.data(), from.size_bytes());
    const int32_t rate = state.wave.GetSampleRate();
    // Nothing of the old clipboard survives, and a failure above leaves it whole.
    state.intClip = std::move(clip);
    ++state.clipGeneration;
    state.lngClipRate = rate;
    state.intClipChannels = state.wave.GetNoOfChannels();
    if (state.onPasteAvailable) state.onPasteAvailable();
}

namespace {

void DeleteBody(Edit& edit) {
    EditorState& state = edit.state;
    edit_detail::RequireSelection(state);
    const auto [S, E] = state.FrameSelection();
    const int32_t n = E - S + 1;
    const int32_t L = state.wave.DLen();
    if (n >= L) {
        // The buffer never becomes empty: deleting everything leaves one silent frame.
        const int32_t C = std::max<int32_t>(state.wave.GetNoOfChannels(), 1);
        edit.Record(Touch::ResizeFrom(1));
        state.wave.changeSize(1);
        state.wave.PutD(1, 0);
        state.wave.changeSize(C);
        marker_moves::Remove(state.wave.MutableMarkers(), 1, L / C);
        state.lngSelStart = 1;
        state.lngSelEnd = C;
        return;
    }
    // Everything before the selection, then everything after it (the ascending per-sample move
    // from n places above, which in place is exactly memmove).
    edit.Rearrange(Touch::Splice(S, n, 0), {Piece::Copied(0, S - 1), Piece::Copied(S - 1 + n, L - (S - 1 + n))});
    const int32_t C = std::max<int32_t>(state.wave.GetNoOfChannels(), 1);
    marker_moves::Remove(state.wave.MutableMarkers(), (S - 1) / C + 1, n / C);
    edit_detail::KeepSelectionInside(state);
}

}  // namespace

void Cut(EditorState& state) {
    RunCommand(state, [](Edit& edit) {
        EditorState& s = edit.state;
        // A cancelled Cut leaves the clipboard as it was too.
        edit.OnCancel([&s, clip = s.intClip, rate = s.lngClipRate, channels = s.intClipChannels]() mutable {
            s.intClip.swap(clip);
            ++s.clipGeneration;
            s.lngClipRate = rate;
            s.intClipChannels = channels;
        });
        Copy(s);
        DeleteBody(edit);
    });
}

void Delete(EditorState& state) { RunCommand(state, DeleteBody); }

void SetPasteMode(EditorState& state, uint8_t mode) {
    if (mode > kPasteOverwrite) ThrowOutOfRange();
    state.bytPasteMode = mode;
}

namespace {

// Where Paste writes: the rate step and which pass goes where.
struct PastePlan {
    bool stretching;  // the open file's rate F is at least the clipboard's C
    int64_t d;        // rate step, 1..32767
    int64_t ub;       // clipboard upper index

    // Last target the writing can reach in a buffer of `len` samples from S.
    int64_t LastTarget(int64_t S, int64_t len) const {
        const int64_t last = stretching ? S + d * ub - 1 : (1 + (ub - 1) / d * d) / d + S;
        return std::min(last, len);
    }
};

// Writes the clipboard from lngSelStart as the plan says, plain or mixed onto the (halved)
// buffer. The stop test comes first in each pass and ends the whole loop.
void WriteClip(Edit& edit, const PastePlan& plan, bool mix) {
    EditorState& state = edit.state;
    clsWaveFile& w = state.wave;
    const int64_t S = state.lngSelStart;
    const std::vector<int16_t>& clip = state.intClip;
    auto put = [&](int64_t p, int64_t k) {
        const int16_t c = clip[static_cast<size_t>(k)];
        if (!mix) {
            w.PutD(static_cast<int32_t>(p), c);
            return;
        }
        const int32_t h = w.GetD(static_cast<int32_t>(p));
        // rounded(c / 2 + h); only 32767 / 2 + 16384 leaves the range, and stays at the top.
        w.PutD(static_cast<int32_t>(p), static_cast<int16_t>(std::min(HalfEven(c + 2 * h), 32767)));
    };
    const int64_t d = plan.d;
    // A long clipboard reports between rounds of targets.
    const int64_t round = RoundOf();
    if (plan.stretching) {
        const int64_t passes = d * plan.ub - 1;
        for (int64_t i = 1; i <= passes; ++i) {
            if (S + i > w.DLen()) break;
            if (i % round == 0) edit.progress.Advance(i, passes);
            put(S + i, i / d + 1);
        }
    } else {
        for (int64_t i = 1; i <= plan.ub; i += d) {
            if (i > (w.DLen() - S) * d) break;  // i / d + S > DLen, exactly
            if ((i / d) % round == 0) edit.progress.Advance(i, plan.ub);
            put(i / d + S, i);
        }
    }
}

}  // namespace

namespace {

void PasteBody(Edit& edit) {
    EditorState& state = edit.state;
    const int32_t ub = state.ClipUpper();
    if (ub < 2) return edit.Skip();
    clsWaveFile& w = state.wave;
    edit_detail::RequireSelection(state);
    // A clipboard of several channels goes in by frames too: each frame as its rounded mean.
    if (edit_detail::ByFrames(state) || state.intClipChannels >= 2) return frame_edits::Paste(edit);
    const int32_t F = w.GetSampleRate();
    const int32_t C = state.lngClipRate;
    if (C <= 0 || F <= 0) ThrowOverflow();
    // Everything that can fail is worked out before the first write.
    PastePlan plan;
    plan.stretching = F >= C;
    plan.d = edit_detail::RateStep(plan.stretching ? static_cast<double>(F) / C : static_cast<double>(C) / F, "the clipboard");
    plan.ub = ub;
    const int32_t S = state.lngSelStart;
    const int32_t L = w.DLen();

    switch (state.bytPasteMode) {
    case kPasteMix: {
        auto halve = [](std::span<int16_t> piece, int64_t) {
            for (int16_t& v : piece) v = static_cast<int16_t>(HalfEven(v));
        };
        edit.MapEach(1, L, halve);
        WriteClip(edit, plan, true);
        break;
    }
    case kPasteInsert: {
        w.CheckLength(L + std::nearbyint(static_cast<double>(ub) / C * F));  // so does t below
        const int32_t g = CLng(static_cast<double>(ub) / C * F);
        const int32_t t = state.lngSelEnd + g;
        // The old samples to t - 1, padded with zeros past the old end, then the old samples
        // from the selection's end on: the descending per-sample move g places up, which in
        // place is exactly memmove.
        const int32_t kept = std::min(t - 1, L);
        // The clipboard's writes end at S + d * ub at the latest and may reach into the moved
        // samples; from there on the old samples follow unchanged.
        const int64_t changedTo = std::min<int64_t>(int64_t{L} + g, std::max<int64_t>(t - 1, S + plan.d * ub));
        edit.Rearrange(Touch::Splice(S, changedTo - S + 1 - g, changedTo - S + 1),
                       {Piece::Copied(0, kept), Piece::ZeroRun(t - 1 - kept), Piece::Copied(t - 1 - g, L - (t - 1 - g))});
        // The old sound from the selection's end on is what moves up.
        marker_moves::Shift(state.wave.MutableMarkers(), state.lngSelEnd, g);
        WriteClip(edit, plan, false);
        break;
    }
    case kPasteOverwrite:
        edit.Record(Touch::Keep(S, static_cast<int32_t>(plan.LastTarget(S, L))));
        WriteClip(edit, plan, false);
        break;
    default:
        ThrowOutOfRange();
    }
}

}  // namespace

void Paste(EditorState& state) { RunCommand(state, PasteBody); }

namespace {

void AddFileBody(Edit& edit, const std::string& path, bool& opened) {
    EditorState& state = edit.state;
    clsWaveFile added;
    if (!added.OpenFile(path, *state.messages)) return edit.Skip();
    opened = true;
    if (edit_detail::ByFrames(state) || added.GetNoOfChannels() >= 2) return frame_edits::AddFile(edit, added);
    clsWaveFile& w = state.wave;
    const int32_t L = w.DLen();
    const int32_t M = added.DLen();
    const int32_t F = w.GetSampleRate();
    const int32_t A = added.GetSampleRate();
    const bool thinning = F < A;
    const int64_t d = edit_detail::RateStep(thinning ? static_cast<double>(A) / F : static_cast<double>(F) / A, "the added file");
    const SampleBuffer& in = added.Samples();
    // The run-out test is monotone in i: the mixed positions are a prefix 1..mixed, the rest is
    // only halved. Products are formed in 64 bits so that long files never overflow.
    const int64_t mixed = std::min<int64_t>(L, thinning ? M / d : M * d - 1);
    // Samples at + 1.. of the buffer, in `out`.
    auto mix = [&](std::span<int16_t> out, int64_t at) {
        const int64_t end = at + static_cast<int64_t>(out.size());
        for (int64_t i = at + 1; i <= std::min(mixed, end); ++i) {
            int64_t k = thinning ? i * d : QuotientEven(i + 1, d);
            if (k == 0) k = 1;  // d >= 4 rounds the first positions to 0: take the first sample
            int16_t& c = out[static_cast<size_t>(i - 1 - at)];
            c = static_cast<int16_t>(HalfEven(in[static_cast<size_t>(k - 1)] + c));
        }
        for (size_t i = static_cast<size_t>(std::clamp(mixed - at, int64_t{0}, end - at)); i < out.size(); ++i)
            out[i] = static_cast<int16_t>(HalfEven(out[i]));
    };
    edit.MapEach(1, L, mix);
}

}  // namespace

bool AddFile(EditorState& state, const std::string& path) {
    bool opened = false;
    RunCommand(state, [&path, &opened](Edit& edit) { AddFileBody(edit, path, opened); });
    return opened;
}

}  // namespace sonvira
