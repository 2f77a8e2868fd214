// The block-wise commands against straightforward per-sample loops through GetD and PutD, on
// many small random buffers and selections: the results must agree bit for bit, and so must the
// selection after the command. In stereo the loops count frames (a part frame at the end held
// aside) and work on the whole frames the selection touches.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "editor/edit_support.h"
#include "editor/edits.h"
#include "test_edits_fixture.h"
#include "wave/numeric.h"

namespace sonvira {
namespace {

using test::Doc;
using test::Samples;

// ---- the per-sample loops, step by step as the commands are described ----

int32_t Channels(const EditorState& st) { return st.wave.GetNoOfChannels(); }
// The selection widened to the frames it touches.
int32_t FirstOfFrame(const EditorState& st, int32_t i) { return (i - 1) / Channels(st) * Channels(st) + 1; }
int32_t LastOfFrame(const EditorState& st, int32_t i) {
    return std::min(((i - 1) / Channels(st) + 1) * Channels(st), st.wave.DLen());
}

void RefDelete(EditorState& st) {
    clsWaveFile& w = st.wave;
    const int32_t C = Channels(st), S = FirstOfFrame(st, st.lngSelStart);
    const int32_t n = LastOfFrame(st, st.lngSelEnd) - S + 1, L = w.DLen();
    if (n >= L) {
        w.changeSize(C);
        for (int32_t c = 1; c <= C; ++c) w.PutD(c, 0);
        st.lngSelStart = 1;
        st.lngSelEnd = C;
        return;
    }
    for (int32_t i = S; i <= L - n; ++i) w.PutD(i, w.GetD(i + n));
    w.changeSize(w.DLen() - n);
    st.lngSelStart = std::min(st.lngSelStart, FirstOfFrame(st, w.DLen()));
    st.lngSelEnd = std::min(st.lngSelEnd, w.DLen());
}

// ---- frames, in a file of two or more channels ----

// Frame k (1-based) of C values, read and written through GetD and PutD; past the whole frames
// a frame reads as zeros.
using Frame = std::vector<int16_t>;
Frame GetF(const clsWaveFile& w, int32_t k) {
    const int32_t C = w.GetNoOfChannels();
    Frame f(static_cast<size_t>(C), 0);
    if (k * C <= w.DLen())
        for (int32_t c = 0; c < C; ++c) f[static_cast<size_t>(c)] = w.GetD((k - 1) * C + c + 1);
    return f;
}
void PutF(clsWaveFile& w, int32_t k, const Frame& f) {
    const int32_t C = w.GetNoOfChannels();
    for (int32_t c = 0; c < C; ++c) w.PutD((k - 1) * C + c + 1, f[static_cast<size_t>(c)]);
}
int32_t WholeFrames(const clsWaveFile& w) { return w.DLen() / w.GetNoOfChannels(); }
Frame TailOf(const clsWaveFile& w) {
    Frame t;
    for (int32_t i = WholeFrames(w) * w.GetNoOfChannels() + 1; i <= w.DLen(); ++i) t.push_back(w.GetD(i));
    return t;
}
// Resizes to `frames` whole frames (new ones 0) and puts the part frame `tail` after them.
void ResizeFrames(clsWaveFile& w, int32_t frames, const Frame& tail) {
    const int32_t C = w.GetNoOfChannels(), keep = std::min(WholeFrames(w), frames) * C;
    w.changeSize(std::max(keep, 1));
    w.changeSize(frames * C + static_cast<int32_t>(tail.size()));
    for (int32_t i = keep + 1; i <= frames * C; ++i) w.PutD(i, 0);
    for (size_t i = 0; i < tail.size(); ++i) w.PutD(frames * C + static_cast<int32_t>(i) + 1, tail[i]);
}
// A source frame of K channels in C channels: as it is, a mono value everywhere, else the mean.
Frame MapFrame(const int16_t* v, int32_t K, int32_t C) {
    if (K == C) return Frame(v, v + C);
    double sum = 0;
    for (int32_t c = 0; c < K; ++c) sum += v[c];
    return Frame(static_cast<size_t>(C), CInt(sum / K));
}

void RefReverseFrames(EditorState& st) {
    const int32_t S = (st.lngSelStart - 1) / Channels(st) + 1;
    const int32_t E = std::min((st.lngSelEnd - 1) / Channels(st) + 1, WholeFrames(st.wave));
    for (int32_t k = 0; S + k < E - k; ++k) {
        const Frame a = GetF(st.wave, S + k), b = GetF(st.wave, E - k);
        PutF(st.wave, S + k, b);
        PutF(st.wave, E - k, a);
    }
}

void RefCompressFrames(EditorState& st, float sng) {
    clsWaveFile& w = st.wave;
    const int32_t C = Channels(st), L = WholeFrames(w);
    const int32_t S = (st.lngSelStart - 1) / C + 1, E = std::min((st.lngSelEnd - 1) / C + 1, L), d = E - S;
    if (S > E) return;
    std::vector<Frame> before(1);
    for (int32_t k = 1; k <= L; ++k) before.push_back(GetF(w, k));
    const Frame tail = TailOf(w);
    const double f = sng;
    auto old = [&](int32_t k) { return k <= L ? before[static_cast<size_t>(k)] : Frame(static_cast<size_t>(C), 0); };
    const int32_t count = CLng(f * d);
    for (int32_t i = 0; i <= count; ++i) PutF(w, S + i, old(CLng(i / f + S)));
    const int32_t newLen = CLng(L - (1 - f) * d), s = L - newLen;
    for (int32_t i = E; i <= L; ++i) PutF(w, i - s, old(i));
    ResizeFrames(w, newLen, tail);
    st.lngSelEnd = std::min(CLng(f * d + S), newLen) * C;
}

void RefExpandFrames(EditorState& st, float sng) {
    clsWaveFile& w = st.wave;
    const int32_t C = Channels(st), L = WholeFrames(w);
    const int32_t S = (st.lngSelStart - 1) / C + 1, E = std::min((st.lngSelEnd - 1) / C + 1, L), n = E - S + 1;
    if (S > E) return;
    const Frame tail = TailOf(w);
    const double f = sng;
    const int32_t newLen = CLng(L + (f - 1) * n);
    ResizeFrames(w, newLen, tail);
    const int32_t shift = newLen - L;
    for (int32_t j = L; j >= E + 1; --j) PutF(w, j + shift, GetF(w, j));
    const double e = static_cast<float>(f * n);
    for (int32_t t = 0; e - t >= 0; ++t) {
        const double j = e - t;
        const int32_t target = CLng(S + j);
        if (target <= newLen) PutF(w, target, GetF(w, CLng(j / f + S)));
    }
    st.lngSelEnd = std::min(CLng(S + e), newLen) * C;
}

void RefPasteFrames(EditorState& st) {
    clsWaveFile& w = st.wave;
    const int32_t C = Channels(st), K = std::max<int32_t>(st.intClipChannels, 1);
    const int32_t ubF = st.ClipUpper() / K, L = WholeFrames(w);
    if (L < 1) return;
    const int32_t S = std::min((st.lngSelStart - 1) / C + 1, L), E = std::max(std::min((st.lngSelEnd - 1) / C + 1, L), S);
    const double F = w.SamplesPerSecond(), Cr = static_cast<double>(st.lngClipRate) / K;
    if (st.bytPasteMode == kPasteMix)
        for (int32_t j = 1, n = w.DLen(); j <= n; ++j) w.PutD(j, CInt(w.GetD(j) / 2.0));
    if (st.bytPasteMode == kPasteInsert) {
        const Frame tail = TailOf(w);
        const int32_t g = CLng(ubF / Cr * F);
        ResizeFrames(w, L + g, tail);
        // What the old end left in frame L + 1 reads as zeros, as past mono's old end.
        const int32_t t = E + g, N = WholeFrames(w);
        for (int32_t j = N; j >= t; --j) PutF(w, j, j - g <= L ? GetF(w, j - g) : Frame(static_cast<size_t>(C), 0));
    }
    auto put = [&](int32_t p, int32_t k) {
        const Frame c = MapFrame(&st.intClip[static_cast<size_t>((k - 1) * K + 1)], K, C);
        Frame h = GetF(w, p);
        for (int32_t i = 0; i < C; ++i) {
            const size_t u = static_cast<size_t>(i);
            h[u] = st.bytPasteMode == kPasteMix ? static_cast<int16_t>(std::min(RoundHalfEven(c[u] / 2.0 + h[u]), 32767.0))
                                                : c[u];
        }
        PutF(w, p, h);
    };
    if (F >= Cr) {
        const int32_t d = CInt(F / Cr);
        for (int32_t i = 1; i <= d * ubF - 1; ++i) {
            if (S + i > WholeFrames(w)) break;
            put(S + i, static_cast<int32_t>(std::floor(static_cast<double>(i) / d + 1)));
        }
    } else {
        const int32_t d = CInt(Cr / F);
        for (int32_t i = 1; i <= ubF; i += d) {
            if (static_cast<double>(i) / d + S > WholeFrames(w)) break;
            put(static_cast<int32_t>(std::floor(static_cast<double>(i) / d)) + S, i);
        }
    }
}

void RefAddFileFrames(EditorState& st, const clsWaveFile& added) {
    clsWaveFile& w = st.wave;
    const int32_t C = Channels(st), K = added.GetNoOfChannels();
    const double F = w.SamplesPerSecond(), A = added.SamplesPerSecond();
    const int32_t M = added.DLen() / K, d = CInt(F < A ? A / F : F / A);
    bool runOut = false;
    for (int32_t i = 1; i <= WholeFrames(w); ++i) {
        int32_t k = 0;
        if (F < A) {
            runOut = runOut || static_cast<int64_t>(i) * d > M;
            k = i * d;
        } else {
            runOut = runOut || (i + 1.0) / d > M;
            k = std::max(CLng((i + 1.0) / d), 1);
        }
        Frame v = GetF(w, i);
        const Frame a = runOut ? Frame() : MapFrame(&added.Samples()[static_cast<size_t>((k - 1) * K)], K, C);
        for (size_t c = 0; c < v.size(); ++c) v[c] = runOut ? CInt(v[c] / 2.0) : CInt(a[c] / 2.0 + v[c] / 2.0);
        PutF(w, i, v);
    }
    for (int32_t i = WholeFrames(w) * C + 1; i <= w.DLen(); ++i) w.PutD(i, CInt(w.GetD(i) / 2.0));
}

void RefPaste(EditorState& st) {
    if (Channels(st) >= 2) return RefPasteFrames(st);
    clsWaveFile& w = st.wave;
    const int32_t ub = st.ClipUpper(), S = st.lngSelStart;
    const double F = w.GetSampleRate(), C = st.lngClipRate;
    if (st.bytPasteMode == kPasteMix)
        for (int32_t j = 1, L = w.DLen(); j <= L; ++j) w.PutD(j, CInt(w.GetD(j) / 2.0));
    if (st.bytPasteMode == kPasteInsert) {
        const int32_t g = CLng(ub / C * F);
        w.changeSize(w.DLen() + g);
        const int32_t t = st.lngSelEnd + g, N = w.DLen();
        for (int32_t j = N; j >= t; --j) w.PutD(j, w.GetD(j - g));
    }
    auto put = [&](int32_t p, int32_t k) {
        const int16_t c = st.intClip[static_cast<size_t>(k)];
        if (st.bytPasteMode != kPasteMix) return w.PutD(p, c);
        w.PutD(p, static_cast<int16_t>(std::min(RoundHalfEven(c / 2.0 + w.GetD(p)), 32767.0)));
    };
    if (F >= C) {
        const int32_t d = CInt(F / C);
        for (int32_t i = 1; i <= d * ub - 1; ++i) {
            if (S + i > w.DLen()) break;
            put(S + i, static_cast<int32_t>(std::floor(static_cast<double>(i) / d + 1)));
        }
    } else {
        const int32_t d = CInt(C / F);
        for (int32_t i = 1; i <= ub; i += d) {
            if (static_cast<double>(i) / d + S > w.DLen()) break;
            put(static_cast<int32_t>(std::floor(static_cast<double>(i) / d)) + S, i);
        }
    }
}

void RefAddFile(EditorState& st, const std::string& path) {
    clsWaveFile added;
    test::RecordingSink sink;
    ASSERT_TRUE(added.OpenFile(path, sink));
    if (Channels(st) >= 2) return RefAddFileFrames(st, added);
    clsWaveFile& w = st.wave;
    const double F = w.GetSampleRate(), A = added.GetSampleRate();
    bool runOut = false;
    const int32_t L = w.DLen();
    const int32_t d = CInt(F < A ? A / F : F / A);
    for (int32_t i = 1; i <= L; ++i) {
        const int32_t M = added.DLen();
        int32_t k = 0;
        if (F < A) {
            runOut = runOut || static_cast<int64_t>(i) * d > M;
            k = i * d;
        } else {
            runOut = runOut || (i + 1.0) / d > M;
            k = std::max(CLng((i + 1.0) / d), 1);
        }
        if (runOut) w.PutD(i, CInt(w.GetD(i) / 2.0));
        else w.PutD(i, CInt(added.GetD(k) / 2.0 + w.GetD(i) / 2.0));
    }
}

void RefAmplify(EditorState& st, float f) {
    for (int32_t i = FirstOfFrame(st, st.lngSelStart); i <= LastOfFrame(st, st.lngSelEnd); ++i) {
        try {
            st.wave.PutD(i, CInt(st.wave.GetD(i) * static_cast<double>(f)));
        } catch (const Error&) {
        }
    }
}

void RefReverse(EditorState& st) {
    if (Channels(st) >= 2) return RefReverseFrames(st);
    const int32_t S = st.lngSelStart, E = st.lngSelEnd, n = E - S + 1;
    for (int32_t k = 0; k <= n / 2 - 1; ++k) {
        const int16_t a = st.wave.GetD(S + k), b = st.wave.GetD(E - k);
        st.wave.PutD(S + k, b);
        st.wave.PutD(E - k, a);
    }
}

// Every read sees the buffer as it stood before; reads past the end give 0.
void RefCompress(EditorState& st, float sng) {
    if (Channels(st) >= 2) return RefCompressFrames(st, sng);
    clsWaveFile& w = st.wave;
    const Samples before = w.Samples();
    const int32_t S = st.lngSelStart, E = st.lngSelEnd, L = w.DLen(), d = E - S;
    const double f = sng;
    auto old = [&](int32_t k) { return k <= L ? before[static_cast<size_t>(k - 1)] : int16_t{0}; };
    const int32_t count = CLng(f * d);
    for (int32_t i = 0; i <= count; ++i) w.PutD(S + i, old(CLng(i / f + S)));
    const int32_t newLen = CLng(L - (1 - f) * d), s = L - newLen;
    for (int32_t i = E; i <= L; ++i) w.PutD(i - s, old(i));
    w.changeSize(newLen);
    st.lngSelEnd = std::min(CLng(f * d + S), w.DLen());
}

// In place; a target past the new end is not written.
void RefExpand(EditorState& st, float sng) {
    if (Channels(st) >= 2) return RefExpandFrames(st, sng);
    clsWaveFile& w = st.wave;
    const int32_t S = st.lngSelStart, E = st.lngSelEnd, L = w.DLen(), n = E - S + 1;
    const double f = sng;
    const int32_t newLen = CLng(L + (f - 1) * n);
    w.changeSize(newLen);
    const int32_t shift = newLen - L;
    for (int32_t j = L; j >= E + 1; --j) w.PutD(j + shift, w.GetD(j));
    const double e = static_cast<float>(f * n);
    for (int32_t t = 0; e - t >= 0; ++t) {
        const double j = e - t;
        const int32_t target = CLng(S + j);
        if (target <= w.DLen()) w.PutD(target, w.GetD(CLng(j / f + S)));
    }
    st.lngSelEnd = std::min(CLng(S + e), w.DLen());
}

// ---- the comparison ----

class Random {
public:
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
    Samples Buffer(int n) {
        Samples v(static_cast<size_t>(n));
        for (auto& x : v) x = static_cast<int16_t>(Int(0, 9) == 0 ? (Int(0, 1) ? 32767 : -32768) : Int(-32768, 32767));
        return v;
    }

private:
    std::mt19937 gen_{20240611};
};

// Runs `fast` and `ref` on two copies of one random document, many times, and compares.
template <typename Prepare, typename Fast, typename Ref>
void Compare(int runs, int maxLength, Prepare prepare, Fast fast, Ref ref) {
    Random rnd;
    const Doc mono44100({0}), stereo44100({0, 0}, 2), three44100({0, 0, 0}, 3);
    for (int run = 0; run < runs; ++run) {
        // Every fourth run in stereo, every eighth in three channels, the rest in mono.
        const Doc& file = run % 8 == 3 ? three44100 : run % 4 == 1 ? stereo44100 : mono44100;
        const int L = rnd.Int(1, maxLength);
        const int32_t s = rnd.Int(1, L), e = rnd.Int(s, std::min(L, s + rnd.Int(0, 2) * rnd.Int(0, 12)));
        EditorState a, b;
        a.wave = file.state.wave;
        a.wave.MutableSamples() = rnd.Buffer(L);
        b.wave = a.wave;
        for (EditorState* st : {&a, &b}) {
            st->lngSelStart = s;
            st->lngSelEnd = e;
        }
        prepare(rnd, a, b);
        fast(a);
        ref(b);
        ASSERT_EQ(a.wave.Samples(), b.wave.Samples()) << "run " << run << ": length " << L << ", selection " << s
                                                      << ".." << e << ", channels " << a.wave.GetNoOfChannels();
        ASSERT_EQ(a.lngSelStart, b.lngSelStart) << "run " << run;
        ASSERT_EQ(a.lngSelEnd, b.lngSelEnd) << "run " << run;
    }
}

auto NoPreparation = [](Random&, EditorState&, EditorState&) {};

TEST(AgainstPerSampleLoops, Delete) {
    Compare(500, 30, NoPreparation, [](EditorState& a) { Delete(a); }, RefDelete);
}

TEST(AgainstPerSampleLoops, Reverse) {
    Compare(300, 30, NoPreparation, [](EditorState& a) { Reverse(a); }, RefReverse);
}

TEST(AgainstPerSampleLoops, Amplify) {
    for (float f : {1.2f, 1.5f, 2.0f})
        Compare(200, 30, NoPreparation, [f](EditorState& a) { Amplify(a, f); },
                [f](EditorState& b) { RefAmplify(b, f); });
}

TEST(AgainstPerSampleLoops, CompressAndExpand) {
    for (float f : {0.25f, 0.5f, 0.75f})
        Compare(500, 40, NoPreparation, [f](EditorState& a) { Compress(a, f); },
                [f](EditorState& b) { RefCompress(b, f); });
    for (float f : {static_cast<float>(4.0 / 3.0), 2.0f, 4.0f})
        Compare(500, 40, NoPreparation, [f](EditorState& a) { Expand(a, f); },
                [f](EditorState& b) { RefExpand(b, f); });
}

TEST(AgainstPerSampleLoops, PasteInEveryModeAndRateStep) {
    // Clipboard rates per channel against the open file's 44100: equal, thinning by 1, 2, 3,
    // stretching by 2, 3, 5; from files of one to three channels.
    const std::vector<int32_t> rates = {44100, 61740, 88200, 132300, 22050, 14700, 8820};
    auto prepare = [&](Random& rnd, EditorState& a, EditorState& b) {
        Samples clip = rnd.Buffer(rnd.Int(2, 12));
        clip.insert(clip.begin(), 0);
        const auto channels = static_cast<int16_t>(rnd.Int(1, 3));
        const int32_t rate = channels * rates[static_cast<size_t>(rnd.Int(0, static_cast<int>(rates.size()) - 1))];
        const auto mode = static_cast<uint8_t>(rnd.Int(0, 2));
        for (EditorState* st : {&a, &b}) {
            st->intClip = clip;
            st->lngClipRate = rate;
            st->intClipChannels = channels;
            st->bytPasteMode = mode;
        }
    };
    Compare(1500, 40, prepare, [](EditorState& a) { Paste(a); }, RefPaste);
}

TEST(AgainstPerSampleLoops, AddFile) {
    const std::vector<uint32_t> rates = {44100, 61740, 88200, 132300, 22050, 14700, 11025, 8820};
    Random rnd;
    for (int run = 0; run < 400; ++run) {
        const Samples open = rnd.Buffer(rnd.Int(1, 40)), added = rnd.Buffer(rnd.Int(1, 30));
        const uint32_t rate = rates[static_cast<size_t>(rnd.Int(0, static_cast<int>(rates.size()) - 1))];
        const auto channels = static_cast<uint16_t>(rnd.Int(1, 3)), addedChannels = static_cast<uint16_t>(rnd.Int(1, 3));
        Doc a(open, channels), b(open, channels);
        const std::string path = a.Write("added.wav", test::Wav16(added, addedChannels, rate));
        AddFile(a.state, path);
        RefAddFile(b.state, path);
        ASSERT_EQ(a.Buffer(), b.Buffer()) << "run " << run << ", added rate " << rate << ", channels " << channels
                                          << " and " << addedChannels;
    }
}

TEST(EditRounding, FastRoundingsMatchRoundHalfEven) {
    using namespace edit_detail;
    for (int32_t v = -65536; v <= 65535; ++v) ASSERT_EQ(HalfEven(v), RoundHalfEven(v / 2.0)) << v;
    for (int64_t b = 1; b <= 40; ++b)
        for (int64_t a = 0; a <= 2000; ++a)
            ASSERT_EQ(QuotientEven(a, b), RoundHalfEven(static_cast<double>(a) / static_cast<double>(b)))
                << a << "/" << b;
    Random rnd;
    for (int k = -40000; k <= 40000; ++k) {
        const double quarter = k / 4.0, odd = k * 1.2000000476837158 + rnd.Int(-3, 3) / 7.0;
        ASSERT_EQ(RoundSmall(quarter), RoundHalfEven(quarter)) << quarter;
        ASSERT_EQ(RoundSmall(odd), RoundHalfEven(odd)) << odd;
    }
    EXPECT_EQ(RoundSmall(2147483647.5), 2147483648.0);
    EXPECT_EQ(RoundSmall(-2147483648.5), -2147483648.0);
}

}  // namespace
}  // namespace sonvira
