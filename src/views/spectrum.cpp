// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum plot. The arithmetic of every butterfly is fixed (single-precision results,
// twiddle products formed in double), the loop order is not: within a stage every point takes
// part in exactly one butterfly, so two stages at a time run over contiguous runs of j that the
// compiler vectorises, and the short spans run block by block while the block is in cache.
// Each stage's twiddles are its own w's cos and sin, as the plain transform takes them
// (spectrum_reference.cpp); spectrum_kernels.cpp holds the tables and the AVX2 kernels.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "editor/command_runner.h"
#include "views/spectrum_kernels.h"
#include "views/views.h"
#include "wave/large_buffer.h"
#include "wave/numeric.h"

namespace sonvira {

namespace {

using spectrum_detail::Butterfly;
using spectrum_detail::HaveAvx2;
using spectrum_detail::Twiddles;

constexpr double kTwoPi = 6.28318530717958;

// Spans up to this many points run all their stages on one block before the next block:
// re and im of a block fill 128 KiB.
constexpr int32_t kBlock = 1 << 14;

// Twiddles of the long spans are made in runs of this many, just before their butterflies.
constexpr int32_t kRun = 1024;

// --- progress ---

// A unit of work is one point through one pass over the arrays (or one point of an array
// zeroed). A report after every this many keeps a cancel within a few milliseconds: some 16 MiB
// of the arrays read and written.
constexpr int64_t kReportUnits = int64_t{1} << 20;

// The passes' reports to the command's progress, of `total` units in all.
class Meter {
public:
    explicit Meter(int64_t total) : progress_(CurrentProgress()), total_(total) { progress_.Advance(0, total_); }
    void Did(int64_t units) {
        done_ += units;
        if (done_ < next_) return;
        next_ = done_ + kReportUnits;
        progress_.Advance(std::min(done_, total_), total_);
    }
    void End() { progress_.Advance(total_, total_); }

private:
    Progress& progress_;
    int64_t total_;
    int64_t done_ = 0;
    int64_t next_ = kReportUnits;
};

// --- memory ---

// Zeroing a large array (its page faults included) reports between pieces of this many points.
constexpr size_t kZeroPiece = size_t{1} << 20;

// The arrays are large and each point is touched only a few times, so on first touch the page
// faults cost as much as the arithmetic: ask for huge pages, one fault per 2 MiB.
// `count` zeros in a vector: the result.
std::vector<float> Zeros(size_t count, Meter& meter) {
    try {
        std::vector<float> v;
        ReserveLarge(v, count);
        while (v.size() < count) {
            const size_t piece = std::min(kZeroPiece, count - v.size());
            v.resize(v.size() + piece);
            meter.Did(static_cast<int64_t>(piece));
        }
        return v;
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    } catch (const std::length_error&) {
        ThrowOutOfMemory();
    }
}

struct FreeDeleter {
    void operator()(float* p) const { std::free(p); }
};
using Scratch = std::unique_ptr<float[], FreeDeleter>;

// `count` zeros on their own huge pages: the working array.
Scratch ZeroScratch(size_t count, Meter& meter) {
    const size_t bytes = count * sizeof(float);
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t align = bytes >= kHugePage ? kHugePage : 64;
    Scratch p(static_cast<float*>(std::aligned_alloc(align, (bytes + align - 1) / align * align)));
    if (!p) ThrowOutOfMemory();
    AdviseHugePages(p.get(), bytes);
    for (size_t at = 0; at < count; at += kZeroPiece) {
        const size_t piece = std::min(kZeroPiece, count - at);
        std::memset(p.get() + at, 0, piece * sizeof(float));
        meter.Did(static_cast<int64_t>(piece));
    }
    return p;
}

// --- butterflies ---

// The twiddles of two stages for a run of j: c0[k] = c(j) and c1[k] = c(j + q) of span 4q,
// c2[k] = c(j) of span 2q.
struct TwoStageTwiddles {
    const float *c0, *s0, *c1, *s1, *c2, *s2;
};

// Two stages over `count` j of one block of 4q points, with the same operations as one stage
// after the other: span 4q pairs (j, j + 2q) and (j + q, j + 3q), then span 2q pairs (j, j + q)
// and (j + 2q, j + 3q).
SONVIRA_INLINE void TwoStagesRun(float* __restrict r0, float* __restrict r1, float* __restrict r2,
                                 float* __restrict r3, float* __restrict i0, float* __restrict i1,
                                 float* __restrict i2, float* __restrict i3, const float* __restrict c0,
                                 const float* __restrict s0, const float* __restrict c1,
                                 const float* __restrict s1, const float* __restrict c2,
                                 const float* __restrict s2, int32_t count) {
    for (int32_t j = 0; j < count; ++j) {
        float a = r0[j], b = r1[j], d = r2[j], e = r3[j];
        float ai = i0[j], bi = i1[j], di = i2[j], ei = i3[j];
        Butterfly(a, ai, d, di, c0[j], s0[j]);
        Butterfly(b, bi, e, ei, c1[j], s1[j]);
        Butterfly(a, ai, b, bi, c2[j], s2[j]);
        Butterfly(d, di, e, ei, c2[j], s2[j]);
        r0[j] = a, r1[j] = b, r2[j] = d, r3[j] = e;
        i0[j] = ai, i1[j] = bi, i2[j] = di, i3[j] = ei;
    }
}

// TwoStagesRun at offset j0 of every block of 4q points in re/im[0..count).
SONVIRA_WIDE_CLONES
void TwoStages(float* re, float* im, int32_t count, int32_t q, int32_t j0, int32_t run, TwoStageTwiddles t) {
    for (int32_t b = j0; b < count; b += 4 * q)
        TwoStagesRun(re + b, re + b + q, re + b + 2 * q, re + b + 3 * q, im + b, im + b + q, im + b + 2 * q,
                     im + b + 3 * q, t.c0, t.s0, t.c1, t.s1, t.c2, t.s2, run);
}

// One stage over `run` j at offset j0 of every block of 2 half points.
SONVIRA_WIDE_CLONES
void OneStage(float* re, float* im, int32_t count, int32_t half, int32_t j0, int32_t run, const float* c,
              const float* s) {
    for (int32_t b = j0; b < count; b += 2 * half) {
        float* __restrict r0 = re + b;
        float* __restrict r1 = re + b + half;
        float* __restrict i0 = im + b;
        float* __restrict i1 = im + b + half;
        for (int32_t j = 0; j < run; ++j) Butterfly(r0[j], i0[j], r1[j], i1[j], c[j], s[j]);
    }
}

// The last two stages (spans 4 and 2) of every block of four in re/im[0..count). `c` and `s`
// hold the twiddles of j = 0 and 1 of span 4, then j = 0 of span 2.
SONVIRA_WIDE_CLONES
void LastTwoStages(float* __restrict re, float* __restrict im, int32_t count, const float* c, const float* s) {
    const double C0 = c[0], S0 = s[0], C1 = c[1], S1 = s[1], C2 = c[2], S2 = s[2];
    for (int32_t b = 0; b < count; b += 4) {
        float r0 = re[b], r1 = re[b + 1], r2 = re[b + 2], r3 = re[b + 3];
        float i0 = im[b], i1 = im[b + 1], i2 = im[b + 2], i3 = im[b + 3];
        Butterfly(r0, i0, r2, i2, C0, S0);
        Butterfly(r1, i1, r3, i3, C1, S1);
        Butterfly(r0, i0, r1, i1, C2, S2);
        Butterfly(r2, i2, r3, i3, C2, S2);
        re[b] = r0, re[b + 1] = r1, re[b + 2] = r2, re[b + 3] = r3;
        im[b] = i0, im[b + 1] = i1, im[b + 2] = i2, im[b + 3] = i3;
    }
}

// The stage of span `span`: w = 2 pi / span in single precision.
float StageW(int32_t span) { return static_cast<float>(kTwoPi / span); }

// --- the transform ---

// The stages from span `sp` down to 2 over every block of `sp` points in re/im[0..count), two
// at a time. `c` and `s` hold the twiddles of span sp, then of sp / 2, ... (half a span each).
void ShortStages(float* re, float* im, int32_t count, int32_t sp, const float* c, const float* s) {
    for (; sp >= 8; sp /= 4) {
        const int32_t q = sp / 4;
        TwoStages(re, im, count, q, 0, q, {c, s, c + q, s + q, c + 2 * q, s + 2 * q});
        c += 3 * q;
        s += 3 * q;
    }
    if (sp == 4) {
        LastTwoStages(re, im, count, c, s);
    } else if (sp == 2) {
        for (int32_t b = 0; b < count; b += 2) Butterfly(re[b], im[b], re[b + 1], im[b + 1], c[0], s[0]);
    }
}

// The stages from span B down to 2 over every block of B points in re/im[0..count): two at a
// time down to span 16, then the last four at once.
void BlockStages(float* re, float* im, int32_t count, int32_t B, const float* c, const float* s) {
    int32_t sp = B;
    for (; sp > 32; sp /= 4) {
        const int32_t q = sp / 4;
        TwoStages(re, im, count, q, 0, q, {c, s, c + q, s + q, c + 2 * q, s + 2 * q});
        c += 3 * q;
        s += 3 * q;
    }
    if (sp == 32) {
        OneStage(re, im, count, 16, 0, 16, c, s);
        c += 16;
        s += 16;
        sp = 16;
    }
#if defined(SONVIRA_AVX2_KERNELS)
    if (sp == 16 && HaveAvx2()) {
        spectrum_detail::LastFourStagesAvx2(re, im, count, c, s);
        return;
    }
#endif
    ShortStages(re, im, count, sp, c, s);
}

// The passes of Transform over the arrays, each N units.
int64_t TransformPasses(int32_t N) {
    const int32_t B = std::min(N, kBlock);
    int64_t passes = 1;  // the blocks
    int32_t span = N;
    for (; span / 2 > B; span /= 4) ++passes;
    return passes + (span > B ? 1 : 0);
}

// Points of work of one call of the long spans' butterflies, between which the meter counts.
constexpr int64_t kCallUnits = int64_t{1} << 16;

// Blocks of `block` points a call of the long spans' butterflies covers for a run of `run` j,
// so that it does about kCallUnits of work: the butterflies of a pass are apart from each
// other, so the order of the calls changes no result.
int32_t BlocksPerCall(int32_t block, int32_t run, int32_t N) {
    const int64_t blocks = std::max<int64_t>(1, kCallUnits / (4 * int64_t{run}));
    return static_cast<int32_t>(std::min<int64_t>(blocks * block, N));
}

// The in-place decimation-in-frequency transform of N = 2^m points, natural order in,
// bit-reversed order out.
void Transform(float* re, float* im, int32_t N, Meter& meter) {
    const int32_t B = std::min(N, kBlock);

    // The spans above the block, streamed through the arrays two stages at a time.
    alignas(64) float tw[6][kRun];
    int32_t span = N;
    for (; span / 2 > B; span /= 4) {
        const int32_t q = span / 4;
        const Twiddles outer(StageW(span), 2 * q), inner(StageW(span / 2), q);
        for (int32_t j0 = 0; j0 < q; j0 += kRun) {
            const int32_t run = std::min(kRun, q - j0);
            outer.Fill(j0, run, tw[0], tw[1]);
            outer.Fill(j0 + q, run, tw[2], tw[3]);
            inner.Fill(j0, run, tw[4], tw[5]);
            const int32_t chunk = BlocksPerCall(4 * q, run, N);
            for (int32_t at = 0; at < N; at += chunk) {
                TwoStages(re + at, im + at, chunk, q, j0, run, {tw[0], tw[1], tw[2], tw[3], tw[4], tw[5]});
                meter.Did(int64_t{chunk} / q * run);
            }
        }
    }
    if (span > B) {
        const int32_t half = span / 2;
        const Twiddles one(StageW(span), half);
        for (int32_t j0 = 0; j0 < half; j0 += kRun) {
            const int32_t run = std::min(kRun, half - j0);
            one.Fill(j0, run, tw[0], tw[1]);
            const int32_t chunk = BlocksPerCall(2 * half, run, N);
            for (int32_t at = 0; at < N; at += chunk) {
                OneStage(re + at, im + at, chunk, half, j0, run, tw[0], tw[1]);
                meter.Did(int64_t{chunk} / half * run);
            }
        }
    }

    // The twiddles of the blocked spans, one table after the other, then the blocks.
    std::vector<float> c, s;
    for (int32_t sp = B; sp >= 2; sp /= 2) {
        const size_t at = c.size();
        c.resize(at + static_cast<size_t>(sp / 2));
        s.resize(c.size());
        Twiddles(StageW(sp), sp / 2).Fill(0, sp / 2, &c[at], &s[at]);
    }
    for (int32_t b = 0; b < N; b += B) {
        BlockStages(re + b, im + b, B, B, c.data(), s.data());
        meter.Did(B);
    }
}

// --- magnitudes in natural order ---

// out[k] = sqrt((re[k] / N)^2 + (im[k] / N)^2), each quotient in single precision, the root in
// double. Dividing by the power of two N is exact in double, so it is the product with 1 / N.
SONVIRA_INLINE void Magnitudes(const float* re, const float* im, float* out, int32_t count, double inv) {
    int32_t k = 0;
#if defined(__SSE2__)
    // The library's sqrt keeps errno and is not vectorised; the root is the same correctly
    // rounded operation either way.
    const __m128d vinv = _mm_set1_pd(inv);
    auto load = [&](const float* p) {
        const __m128d x = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
        return _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(x, vinv)));
    };
    for (; k + 2 <= count; k += 2) {
        const __m128d a = load(re + k), b = load(im + k);
        const __m128 r = _mm_cvtpd_ps(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(a, a), _mm_mul_pd(b, b))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_castps_si128(r));
    }
#endif
    for (; k < count; ++k) {
        const double a = static_cast<float>(re[k] * inv);
        const double b = static_cast<float>(im[k] * inv);
        out[k] = static_cast<float>(std::sqrt(a * a + b * b));
    }
}

// to[x][y] = the magnitude of point (x << high) + y of re/im, for x, y < 16.
using TileMagnitudes = void (*)(const float* re, const float* im, int high, float (*to)[16], double inv);

void TileMagnitudesPlain(const float* re, const float* im, int high, float (*to)[16], double inv) {
    for (uint32_t x = 0; x < 16; ++x) Magnitudes(re + (x << high), im + (x << high), to[x], 16, inv);
}

uint32_t Reverse(uint32_t v, int bits) {
    uint32_t r = 0;
    for (int k = 0; k < bits; ++k, v >>= 1) r = (r << 1) | (v & 1u);
    return r;
}

// ReorderedMagnitudes below 256 points, point by point.
void SmallReorderedMagnitudes(float* re, const float* im, int m, Meter& meter) {
    const int32_t N = int32_t{1} << m;
    Magnitudes(re, im, re, N, 1.0 / N);
    for (int32_t i = 0; i < N; ++i) {
        const auto j = static_cast<int32_t>(Reverse(static_cast<uint32_t>(i), m));
        if (i < j) std::swap(re[i], re[j]);
    }
    meter.Did(N);
}

// re[i] = magnitude of point rev(i), the m-bit reversal, in place. Scaling and magnitudes act on
// each point alone, so they are taken on the way. For m >= 8 the index splits into top 4 bits,
// middle and bottom 4 bits; the reversal swaps top and bottom and maps the middle `mid` to
// rev(mid), so the 256 points with middle mid and those with middle rev(mid) trade places, each
// group read and written as 16 runs of 16.
void ReorderedMagnitudes(float* re, const float* im, int m, Meter& meter) {
    if (m < 8) return SmallReorderedMagnitudes(re, im, m, meter);
    const double inv = 1.0 / (int32_t{1} << m);
    const int midBits = m - 8, high = m - 4;
    uint32_t rt[16];
    for (uint32_t v = 0; v < 16; ++v) rt[v] = Reverse(v, 4);
    alignas(64) float a[16][16], b[16][16];
#if defined(SONVIRA_AVX2_KERNELS)
    const TileMagnitudes tile = HaveAvx2() ? spectrum_detail::TileMagnitudesAvx2 : TileMagnitudesPlain;
#else
    const TileMagnitudes tile = TileMagnitudesPlain;
#endif
    auto load = [&](uint32_t mid, float (*to)[16]) { tile(re + (mid << 4), im + (mid << 4), high, to, inv); };
    // Point (hi, mid, lo) takes the value of (rev(lo), rev(mid), rev(hi)).
    auto store = [&](uint32_t mid, const float (*from)[16]) {
        for (uint32_t hi = 0; hi < 16; ++hi) {
            float* o = re + ((hi << high) | (mid << 4));
            for (uint32_t lo = 0; lo < 16; ++lo) o[lo] = from[rt[lo]][rt[hi]];
        }
    };
    // The rows of the groups a few steps ahead are fetched early: their middles run in
    // bit-reversed order, out of reach of the hardware's prefetcher.
    auto prefetch = [&](uint32_t mid) {
        for (uint32_t x = 0; x < 16; ++x) {
            const uint32_t at = (x << high) | (mid << 4);
            __builtin_prefetch(re + at, 1);
            __builtin_prefetch(im + at, 0);
        }
    };
    constexpr uint32_t kAhead = 4;
    const uint32_t mids = 1u << midBits;
    // Each group counts when the loop passes it, done then or with its partner before.
    for (uint32_t mid = 0; mid < mids; ++mid) {
        meter.Did(256);
        if (mid + kAhead < mids) {
            // Only the groups still to be done: the others went with their partners.
            const uint32_t ahead = mid + kAhead, partner = Reverse(ahead, midBits);
            if (partner >= ahead) {
                prefetch(ahead);
                prefetch(partner);
            }
        }
        const uint32_t rmid = Reverse(mid, midBits);
        if (rmid < mid) continue;
        load(mid, a);
        if (rmid == mid) {
            store(mid, a);
        } else {
            load(rmid, b);
            store(mid, b);
            store(rmid, a);
        }
    }
}

}  // namespace

int32_t SpectrumSize(int32_t n) {
    if (n < 1) ThrowOutOfRange();
    const double m = RoundHalfEven(std::log(static_cast<double>(n)) / std::log(2.0) + 1.0);
    if (m > 30) ThrowOverflow();
    return int32_t{1} << static_cast<int>(m);
}

namespace {

// The input a transform reads: n values, each put into the array by `fill(to, from, count)` for
// values from..from + count - 1.
struct Input {
    int32_t n;
    std::function<void(float* to, int32_t from, int32_t count)> fill;
};

// The work of a spectrum of `n` values: the two arrays zeroed, the fill, the transform's
// passes and the magnitudes.
int64_t SpectrumWork(int32_t n) {
    const int32_t N = SpectrumSize(n);
    return n + (TransformPasses(N) + 3) * int64_t{N};
}

std::vector<float> SpectrumOfInput(const Input& input, Meter& meter) {
    const int32_t N = SpectrumSize(input.n);
    std::vector<float> re = Zeros(static_cast<size_t>(N), meter);
    Scratch im = ZeroScratch(static_cast<size_t>(N), meter);
    constexpr int32_t kFillPiece = 1 << 20;
    for (int32_t at = 0; at < input.n; at += kFillPiece) {
        const int32_t count = std::min(kFillPiece, input.n - at);
        input.fill(re.data() + at, at, count);
        meter.Did(count);
    }
    Transform(re.data(), im.get(), N, meter);
    ReorderedMagnitudes(re.data(), im.get(), std::countr_zero(static_cast<uint32_t>(N)), meter);
    return re;
}

// Each value as its 16-bit reading, so that the spectrum of a wider file is that of the file
// converted to 16 bits.
template <class T>
Input SamplesInput(const T* samples, int32_t n, int bits) {
    return {n, [samples, bits](float* to, int32_t from, int32_t count) {
                for (int32_t k = 0; k < count; ++k) to[k] = Reading16(samples[from + k], bits);
            }};
}

// The transform's input of the selection.
Input SelectionInput(const EditorState& state) {
    const int32_t L = state.wave.DLen();
    const int32_t S = state.lngSelStart, E = state.lngSelEnd;
    if (S < 1 || E > L || S > E) ThrowOutOfRange();
    const int64_t C = state.wave.GetNoOfChannels();
    const int bits = state.wave.Format().bits;
    return state.wave.VisitValues([&](auto values) -> Input {
        const auto* const p = values.data();
        if (C < 2) return SamplesInput(p + (S - 1), E - S + 1, bits);
        // Interleaved values are no spectrum of any channel: the transform takes the rounded mean
        // of each frame the selection touches (of the values it has, for a part frame at the end),
        // straight into its array.
        const int64_t first = (S - 1) / C, last = (E - 1) / C;
        return {static_cast<int32_t>(last - first + 1), [p, first, C, L, bits](float* to, int32_t from, int32_t count) {
                    for (int32_t k = 0; k < count; ++k) {
                        const int64_t frame = first + from + k;
                        const int64_t begin = frame * C, end = std::min<int64_t>(begin + C, L);
                        int64_t sum = 0;
                        for (int64_t v = begin; v < end; ++v) sum += Reading16(p[v], bits);
                        to[k] = static_cast<int16_t>(MeanHalfEven(sum, end - begin));
                    }
                }};
    });
}

}  // namespace

std::vector<float> SpectrumOf(const int16_t* samples, int32_t n) {
    Meter meter(SpectrumWork(n));
    auto magnitudes = SpectrumOfInput(SamplesInput(samples, n, 16), meter);
    meter.End();
    return magnitudes;
}

std::vector<float> Spectrum(const EditorState& state) {
    const Input input = SelectionInput(state);
    Meter meter(SpectrumWork(input.n));
    auto magnitudes = SpectrumOfInput(input, meter);
    meter.End();
    return magnitudes;
}

namespace {

// Points of the plot between reports: its own pass and the canvas's lines.
constexpr int32_t kPlotPiece = 1 << 18;

// The largest value; the magnitudes are never NaN, so eight running maxima that the compiler
// keeps in one vector give the same value as one, and the maxima of pieces that of the whole.
float LargestOf(const std::vector<float>& v, Meter& meter) {
    float lanes[8];
    std::fill(lanes, lanes + 8, v[0]);
    size_t i = 0;
    const size_t whole = v.size() / 8 * 8;
    while (i < whole) {
        const size_t end = std::min(whole, i + kPlotPiece);
        meter.Did(static_cast<int64_t>(end - i) / 4);
        for (; i < end; i += 8)
            for (size_t k = 0; k < 8; ++k) lanes[k] = v[i + k] > lanes[k] ? v[i + k] : lanes[k];
    }
    float p = *std::max_element(lanes, lanes + 8);
    for (; i < v.size(); ++i) p = v[i] > p ? v[i] : p;
    return p;
}

// rounded(v), halves to even, for a magnitude: below 2^23, adding and taking away 2^23 in
// single precision rounds to a whole number, without the library's call.
double RoundMagnitude(float v) {
    if (v >= 0.0f && v < 0x1p23f) return static_cast<double>((v + 0x1p23f) - 0x1p23f);
    return RoundHalfEven(v);
}

// The plot's work: its search for the peak (a quarter of a unit a point, a plain read) and a
// unit a point for the lines.
int64_t PlotWork(size_t points) { return static_cast<int64_t>(points) / 4 + static_cast<int64_t>(points); }

void Plot(const std::vector<float>& mag, Canvas& picWave, Meter& meter) {
    if (mag.empty()) return;
    const auto N = static_cast<int32_t>(mag.size());
    picWave.Clear();
    const float W = picWave.Width();
    const auto xs = static_cast<float>(static_cast<double>(N) / static_cast<double>(W));
    const float P = LargestOf(mag, meter);
    const float H = picWave.Height();
    // All magnitudes 0: a flat line on the bottom edge.
    const float ys = P > 0.0f ? static_cast<float>(static_cast<double>(H) / static_cast<double>(P)) : 0.0f;
    for (int32_t at = 0; at < N; at += kPlotPiece) {
        const int32_t end = std::min(N, at + kPlotPiece);
        for (int32_t i = at; i < end; ++i) {
            const auto x = static_cast<float>(static_cast<double>(i) / static_cast<double>(xs));
            const double a = RoundMagnitude(mag[i]);
            const auto y = static_cast<float>(static_cast<double>(H) - static_cast<double>(ys) * a);
            picWave.LineTo(x, y, kGreen);
        }
        meter.Did(end - at);
    }
}

}  // namespace

void ShowFFT(const EditorState& state, Canvas& picWave) {
    const Input input = SelectionInput(state);
    const int32_t N = SpectrumSize(input.n);
    Meter meter(SpectrumWork(input.n) + PlotWork(static_cast<size_t>(N)));
    // The transform's arrays are gone before the plot's lines are drawn: only the magnitudes stay.
    Plot(SpectrumOfInput(input, meter), picWave, meter);
    meter.End();
}

void DrawSpectrum(const std::vector<float>& mag, Canvas& picWave) {
    Meter meter(PlotWork(mag.size()));
    Plot(mag, picWave, meter);
    meter.End();
}

}  // namespace sonvira
