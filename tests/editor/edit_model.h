// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one reference model of the sample-changing commands, written directly over a plain vector
// and kept deliberately naive: every step as the commands are described, per sample, in the
// order given, with no speed-up. In two or more channels the index rules run over a vector of
// frames (the part frame a file may end in held aside), and the selection counts the whole
// frames it touches. The single-command tests (test_edits_reference.cpp) and the long random
// sequences (test_edit_sequences.cpp) both compare the commands against it, bit for bit.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "editor/editor_state.h"

namespace sonvira::test {

using Frame = std::vector<int16_t>;

struct Model {
    std::vector<int16_t> a{0};  // a[0] unused; samples 1..L
    int32_t C = 1;              // channels
    int32_t perChannel = 0;
    int32_t rate = 0;           // interleaved
    int32_t S = 1, E = 1;
    uint8_t mode = 0;
    std::vector<int16_t> clip{0, 0};
    int32_t clipRate = 0;
    int16_t clipChannels = 0;
    bool changed = false;
    int chan = 0;  // the channel chosen for the length-keeping commands, 0 for all

    // Whether sample i (1-based) belongs to the chosen channel.
    bool Chosen(int32_t i) const { return chan == 0 || C < 2 || (i - 1) % C == chan - 1; }

    int32_t L() const { return static_cast<int32_t>(a.size()) - 1; }
    void Resize(int32_t n) { a.resize(static_cast<size_t>(n) + 1, 0); }
    // The start is held to the first sample of the last frame and the end to the last sample. With
    // 2 channels and 8 samples, S can be at most 7 and E at most 8.
    void KeepSelectionInside() {
        S = std::min(S, L() - (L() - 1) % C);
        E = std::min(E, L());
    }
    // In the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    static double R(double v) { return std::nearbyint(v); }

    // The selection widened to whole frames, as values.
    int32_t SnapS() const { return S - (S - 1) % C; }
    // With 2 channels a selection of 4 to 5 widens to 3 to 6. The cap matters when the file ends
    // in a part frame, whose missing channels do not exist.
    int32_t SnapE() const { return std::min(E + (C - 1 - (E - 1) % C), L()); }

    // The buffer as frames fr[1..] (fr[0] unused) and the part frame after them.
    std::vector<Frame> fr;
    Frame tail;
    // Valid only after ToFrames, since it counts fr and not a.
    int32_t Lf() const { return static_cast<int32_t>(fr.size()) - 1; }
    void ToFrames() {
        fr.assign(1, Frame());
        tail.clear();
        // Seven samples in 2 channels give three frames, and a[7] goes to the tail.
        for (int32_t k = 0; (k + 1) * C <= L(); ++k) fr.emplace_back(a.begin() + 1 + k * C, a.begin() + 1 + (k + 1) * C);
        tail.assign(a.begin() + 1 + Lf() * C, a.end());
    }
    // The tail is put back after the last frame, so it stays at the end however many frames were
    // added or removed.
    void FromFrames() {
        a.assign(1, 0);
        for (size_t k = 1; k < fr.size(); ++k) a.insert(a.end(), fr[k].begin(), fr[k].end());
        a.insert(a.end(), tail.begin(), tail.end());
    }
    void ResizeFrames(int32_t n) { fr.resize(static_cast<size_t>(n) + 1, Frame(static_cast<size_t>(C), 0)); }
    // The whole frames of the selection; fs > fe when it has none.
    int32_t Fs() const { return (S - 1) / C + 1; }
    // The cap leaves out the part frame. With 7 samples in 2 channels and only sample 7 selected,
    // Fs is 4 and Fe is 3, so there is nothing to work on.
    int32_t Fe() const { return std::min((E - 1) / C + 1, Lf()); }
    // A source frame of K channels in C channels.
    Frame Map(const int16_t* v, int32_t K) const {
        // Differing channel counts are averaged and the result goes to every channel: 1, 2, 4, 7
        // average 3.5, so each channel gets 4.
        if (K == C) return Frame(v, v + C);
        double sum = 0;
        for (int32_t c = 0; c < K; ++c) sum += v[c];
        return Frame(static_cast<size_t>(C), static_cast<int16_t>(R(sum / K)));
    }

    void Copy() {
        clip.assign(1, 0);
        for (int32_t i = SnapS(); i <= SnapE(); ++i) clip.push_back(a[i]);
        clipRate = rate;
        clipChannels = static_cast<int16_t>(C);
    }
    void Delete() {
        changed = true;
        const int32_t s = SnapS(), n = SnapE() - s + 1, L0 = L();
        if (n >= L0) {
            a.assign(static_cast<size_t>(C) + 1, 0);
            S = 1;
            E = C;
            return;
        }
        for (int32_t i = s; i <= L0 - n; ++i) a[i] = a[i + n];
        Resize(L0 - n);
        KeepSelectionInside();
    }
    void Put(int64_t p, int16_t v, bool mix) {
        if (!mix) {
            a[p] = v;
            return;
        }
        const double sum = R(v / 2.0 + a[p]);
        a[p] = static_cast<int16_t>(std::min(sum, 32767.0));
    }
    void PasteFrames() {
        const int32_t K = std::max<int32_t>(clipChannels, 1);
        const int32_t ub = static_cast<int32_t>(clip.size()) - 1, ubF = ub / K;
        const double F = perChannel, Cr = static_cast<double>(clipRate) / K;
        if (L() < C) return;  // no whole frame: nothing changes
        if (mode == 0)
            for (int32_t j = 1; j <= L(); ++j) a[j] = static_cast<int16_t>(R(a[j] / 2.0));
        ToFrames();
        std::vector<Frame> cf(1);
        for (int32_t k = 0; k < ubF; ++k) cf.push_back(Map(&clip[static_cast<size_t>(1 + k * K)], K));
        const int32_t fs = std::min(Fs(), Lf()), fe = std::max(Fe(), fs);
        if (mode == 1) {
            const auto g = static_cast<int32_t>(R(ubF / Cr * F));
            const int32_t L0 = Lf();
            ResizeFrames(L0 + g);
            const int32_t t = fe + g;
            for (int32_t j = Lf(); j >= t; --j) fr[j] = fr[j - g];
        }
        auto put = [&](int64_t p, const Frame& v) {
            for (int32_t c = 0; c < C; ++c) {
                int16_t& x = fr[p][c];
                x = mode == 0 ? static_cast<int16_t>(std::min(R(v[c] / 2.0 + x), 32767.0)) : v[c];
            }
        };
        if (F >= Cr) {
            const auto d = static_cast<int64_t>(R(F / Cr));
            for (int64_t i = 1; i <= d * ubF - 1; ++i) {
                if (fs + i > Lf()) break;
                put(fs + i, cf[static_cast<size_t>(std::floor(static_cast<double>(i) / d + 1))]);
            }
        } else {
            const auto d = static_cast<int64_t>(R(Cr / F));
            for (int64_t i = 1; i <= ubF; i += d) {
                if (static_cast<double>(i) / d + fs > Lf()) break;
                put(static_cast<int64_t>(std::floor(static_cast<double>(i) / d)) + fs, cf[i]);
            }
        }
        FromFrames();
    }
    void Paste() {
        changed = true;
        const int32_t ub = static_cast<int32_t>(clip.size()) - 1;
        if (ub < 2) return;
        // A clipboard of several channels goes into a mono file by frames, each as its mean.
        if (C >= 2 || clipChannels >= 2) return PasteFrames();
        const double F = rate, C = clipRate;
        if (mode == 0)
            for (int32_t j = 1; j <= L(); ++j) a[j] = static_cast<int16_t>(R(a[j] / 2.0));
        if (mode == 1) {
            const auto g = static_cast<int32_t>(R(ub / C * F));
            Resize(L() + g);
            const int32_t t = E + g;
            for (int32_t j = L(); j >= t; --j) a[j] = a[j - g];
        }
        const bool mix = mode == 0;
        if (F >= C) {
            const auto d = static_cast<int64_t>(R(F / C));
            for (int64_t i = 1; i <= d * ub - 1; ++i) {
                if (S + i > L()) break;
                Put(S + i, clip[static_cast<size_t>(std::floor(static_cast<double>(i) / d + 1))], mix);
            }
        } else {
            const auto d = static_cast<int64_t>(R(C / F));
            for (int64_t i = 1; i <= ub; i += d) {
                if (static_cast<double>(i) / d + S > L()) break;
                Put(static_cast<int64_t>(std::floor(static_cast<double>(i) / d)) + S, clip[i], mix);
            }
        }
    }
    // Add File's index into the added file (of M samples or frames) for position i of the open
    // one; `out` is the run-out flag, which stays set once set.
    static int64_t AddedIndex(int64_t i, double F, double A, int64_t M, bool& out) {
        if (F < A) {
            const auto d = static_cast<int64_t>(R(A / F));
            if (i * d > M) out = true;
            return i * d;
        }
        const double d = R(F / A);
        if ((i + 1) / d > M) out = true;
        return std::max<int64_t>(1, static_cast<int64_t>(R((i + 1) / d)));
    }
    void AddFrames(const std::vector<int16_t>& b, int32_t K, int32_t A) {
        const double F = perChannel;
        const auto M = static_cast<int64_t>(b.size()) / K;
        ToFrames();
        bool out = false;
        for (int32_t i = 1; i <= Lf(); ++i) {
            const int64_t k = AddedIndex(i, F, A, M, out);
            const Frame v = out ? Frame() : Map(&b[static_cast<size_t>((k - 1) * K)], K);
            for (int32_t c = 0; c < C; ++c)
                fr[i][c] = static_cast<int16_t>(out ? R(fr[i][c] / 2.0) : R(v[c] / 2.0 + fr[i][c] / 2.0));
        }
        for (int16_t& x : tail) x = static_cast<int16_t>(R(x / 2.0));
        FromFrames();
    }
    // A = the added file's samples per second per channel.
    void AddFile(const std::vector<int16_t>& b, int32_t K, int32_t A) {
        changed = true;
        if (C >= 2 || K >= 2) return AddFrames(b, K, A);
        A *= K;  // mono compares interleaved rates
        const double F = rate;
        const auto M = static_cast<int64_t>(b.size());
        bool out = false;
        for (int32_t i = 1; i <= L(); ++i) {
            const int64_t k = AddedIndex(i, F, A, M, out);
            a[i] = static_cast<int16_t>(out ? R(a[i] / 2.0) : R(b[k - 1] / 2.0 + a[i] / 2.0));
        }
    }
    void Amplify(float f) {
        changed = true;
        for (int32_t i = SnapS(); i <= SnapE(); ++i) {
            if (!Chosen(i)) continue;
            const double r = R(a[i] * static_cast<double>(f));
            if (r >= -32768 && r <= 32767) a[i] = static_cast<int16_t>(r);
        }
    }
    void Fade(int in) {
        changed = true;
        const int32_t S = SnapS(), n = SnapE() - S + 1;
        for (int32_t i = 0; i < n; ++i) {
            const double e1 = std::exp(1.0);
            const double q = static_cast<double>(n - i) / n;
            const double ratio = (std::exp(q) - 1) / (e1 - 1);
            const float g = static_cast<float>(std::fabs(ratio - in));
            if (Chosen(S + i)) a[S + i] = static_cast<int16_t>(R(a[S + i] * static_cast<double>(g)));
        }
    }
    // The channel tools over every whole frame: frame k's channel 1 and 2 as `to` says.
    template <class To>
    void EveryFrame(To to) {
        changed = true;
        for (int32_t k = 0; (k + 1) * C <= L(); ++k) to(a[1 + k * C], a[2 + k * C]);
    }
    void SwapLeftRight() { EveryFrame([](int16_t& l, int16_t& r) { std::swap(l, r); }); }
    void LeftToBoth() { EveryFrame([](int16_t& l, int16_t& r) { r = l; }); }
    void RightToBoth() { EveryFrame([](int16_t& l, int16_t& r) { l = r; }); }
    // Each frame (and a part frame at the end) becomes the rounded mean of its values, halves
    // to even; the selection keeps its frames, the choice of channel goes back to all.
    void MixToMono() {
        changed = true;
        ToFrames();
        if (!tail.empty()) fr.push_back(tail);
        a.assign(1, 0);
        for (size_t k = 1; k < fr.size(); ++k) {
            double sum = 0;
            for (int16_t v : fr[k]) sum += v;
            a.push_back(static_cast<int16_t>(R(sum / static_cast<double>(fr[k].size()))));
        }
        S = (S - 1) / C + 1;
        E = (E - 1) / C + 1;
        rate /= C;
        C = 1;
        chan = 0;
    }
    void Reverse() {
        changed = true;
        if (C >= 2) {
            ToFrames();
            for (int32_t x = Fs(), y = Fe(); x < y; ++x, --y) std::swap(fr[x], fr[y]);
            return FromFrames();
        }
        const int32_t n = E - S + 1;
        for (int32_t k = 0; k < n / 2; ++k) std::swap(a[S + k], a[E - k]);
    }
    void CompressFrames(float f) {
        ToFrames();
        const int32_t S = Fs(), E = Fe(), L0 = Lf();
        if (S > E) return;
        const std::vector<Frame> old = fr;
        auto at = [&](double idx) { return idx <= L0 ? old[static_cast<size_t>(idx)] : Frame(static_cast<size_t>(C), 0); };
        const int32_t d = E - S;
        const auto count = static_cast<int32_t>(R(static_cast<double>(f) * d));
        for (int32_t i = 0; i <= count; ++i) fr[S + i] = at(R(i / static_cast<double>(f) + S));
        const auto newlen = static_cast<int32_t>(R(L0 - (1 - static_cast<double>(f)) * d));
        const int32_t s = L0 - newlen;
        for (int32_t i = E; i <= L0; ++i) fr[i - s] = old[i];
        ResizeFrames(newlen);
        this->E = std::min(static_cast<int32_t>(R(static_cast<double>(f) * d + S)), newlen) * C;
        FromFrames();
    }
    void ExpandFrames(float f) {
        ToFrames();
        const int32_t S = Fs(), E = Fe(), L0 = Lf(), n = E - S + 1;
        if (S > E) return;
        const auto newlen = static_cast<int32_t>(R(L0 + (static_cast<double>(f) - 1) * n));
        ResizeFrames(newlen);
        const int32_t shift = newlen - L0;
        for (int32_t j = L0; j >= E + 1; --j) fr[j + shift] = fr[j];
        const double e = static_cast<float>(static_cast<double>(f) * n);
        for (int32_t t = 0; e - t >= 0; ++t) {
            const double j = e - t;
            const auto target = static_cast<int32_t>(R(S + j));
            if (target > newlen) continue;
            fr[target] = fr[static_cast<size_t>(R(j / f + S))];
        }
        this->E = std::min(static_cast<int32_t>(R(S + e)), newlen) * C;
        FromFrames();
    }
    void Compress(float f) {
        changed = true;
        if (C >= 2) return CompressFrames(f);
        const std::vector<int16_t> old = a;
        auto at = [&](double idx) { return idx < old.size() ? old[static_cast<size_t>(idx)] : int16_t{0}; };
        const int32_t d = E - S, L0 = L();
        const auto count = static_cast<int32_t>(R(static_cast<double>(f) * d));
        for (int32_t i = 0; i <= count; ++i) a[S + i] = at(R(i / static_cast<double>(f) + S));
        const auto newlen = static_cast<int32_t>(R(L0 - (1 - static_cast<double>(f)) * d));
        const int32_t s = L0 - newlen;
        for (int32_t i = E; i <= L0; ++i) a[i - s] = old[i];
        Resize(newlen);
        E = static_cast<int32_t>(R(static_cast<double>(f) * d + S));
        KeepSelectionInside();
    }
    void Expand(float f) {
        changed = true;
        if (C >= 2) return ExpandFrames(f);
        const int32_t L0 = L(), n = E - S + 1;
        const auto newlen = static_cast<int32_t>(R(L0 + (static_cast<double>(f) - 1) * n));
        Resize(newlen);
        const int32_t shift = newlen - L0;
        for (int32_t j = L0; j >= E + 1; --j) a[j + shift] = a[j];
        const double e = static_cast<float>(static_cast<double>(f) * n);
        for (int32_t t = 0; e - t >= 0; ++t) {
            const double j = e - t;
            const auto target = static_cast<int32_t>(R(S + j));
            if (target > newlen) continue;
            a[target] = a[static_cast<size_t>(R(j / f + S))];
        }
        E = std::min(static_cast<int32_t>(R(S + e)), newlen);
    }
};

// The model of the document `st` holds.
inline Model ModelOf(const EditorState& st) {
    Model m;
    const auto& v = st.wave.Samples();
    // The leading 0 shifts the samples to positions 1 to L.
    m.a.assign(1, 0);
    m.a.insert(m.a.end(), v.begin(), v.end());
    // At least 1, as the model divides by it throughout.
    m.C = std::max<int32_t>(st.wave.GetNoOfChannels(), 1);
    m.rate = st.wave.GetSampleRate();
    m.perChannel = m.rate / m.C;
    m.S = st.lngSelStart;
    m.E = st.lngSelEnd;
    m.mode = st.bytPasteMode;
    // Taken over without a shift, so the state's clipboard must already leave element 0 unused.
    m.clip = st.intClip;
    m.clipRate = st.lngClipRate;
    m.clipChannels = st.intClipChannels;
    m.changed = st.blnChanged;
    return m;
}

}  // namespace sonvira::test
