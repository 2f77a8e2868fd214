// The spectrum plot. The arithmetic of every butterfly is fixed (single-precision results,
// twiddle products formed in double), the loop order is not: within a stage every element
// takes part in exactly one butterfly, so the stages run over contiguous runs of j that the
// compiler vectorises, and the short spans run block by block while the block is in cache.

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>

#include "views/views.h"
#include "wave/numeric.h"

namespace sonvira {

namespace {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "the twiddles of later stages are derived from the first by exact scaling");

constexpr double kTwoPi = 6.28318530717958;

// Spans up to this many points run all their stages on one block before the next block:
// re and im of a block fill 128 KiB.
constexpr int32_t kBlock = 1 << 14;

template <typename T>
std::vector<T> Allocate(size_t count) {
    try {
        return std::vector<T>(count);
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    } catch (const std::length_error&) {
        ThrowOutOfMemory();
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__SANITIZE_ADDRESS__)
#define SONVIRA_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SONVIRA_WIDE_CLONES
#endif

// The butterflies of one stage over `half` pairs (re0[j], re1[j]) with the twiddle c[j] - i s[j].
SONVIRA_WIDE_CLONES
void Butterflies(float* __restrict re0, float* __restrict im0, float* __restrict re1,
                 float* __restrict im1, const float* __restrict c, const float* __restrict s,
                 int32_t half) {
    for (int32_t j = 0; j < half; ++j) {
        const float dRe = re0[j] - re1[j];
        re0[j] = re1[j] + re0[j];
        const float dIm = im0[j] - im1[j];
        im0[j] = im1[j] + im0[j];
        const double cj = c[j], sj = s[j];
        re1[j] = static_cast<float>(cj * dRe + sj * dIm);
        im1[j] = static_cast<float>(cj * dIm - sj * dRe);
    }
}

// The last two stages (spans 4 and 2) of every block of four, in registers. `c` and `s` hold
// the twiddles of j = 0 and 1 of span 4, then j = 0 of span 2.
SONVIRA_WIDE_CLONES
void LastTwoStages(float* __restrict re, float* __restrict im, int32_t count, const float* c, const float* s) {
    const double C0 = c[0], S0 = s[0], C1 = c[1], S1 = s[1], C2 = c[2], S2 = s[2];
    for (int32_t b = 0; b < count; b += 4) {
        float r0 = re[b], r1 = re[b + 1], r2 = re[b + 2], r3 = re[b + 3];
        float i0 = im[b], i1 = im[b + 1], i2 = im[b + 2], i3 = im[b + 3];
        // span 4: (0, 2) with j = 0, (1, 3) with j = 1
        float dRe = r0 - r2, dIm = i0 - i2;
        r0 = r2 + r0;
        i0 = i2 + i0;
        r2 = static_cast<float>(C0 * dRe + S0 * dIm);
        i2 = static_cast<float>(C0 * dIm - S0 * dRe);
        dRe = r1 - r3;
        dIm = i1 - i3;
        r1 = r3 + r1;
        i1 = i3 + i1;
        r3 = static_cast<float>(C1 * dRe + S1 * dIm);
        i3 = static_cast<float>(C1 * dIm - S1 * dRe);
        // span 2: (0, 1) and (2, 3), both with j = 0
        dRe = r0 - r1;
        dIm = i0 - i1;
        re[b] = r1 + r0;
        im[b] = i1 + i0;
        re[b + 1] = static_cast<float>(C2 * dRe + S2 * dIm);
        im[b + 1] = static_cast<float>(C2 * dIm - S2 * dRe);
        dRe = r2 - r3;
        dIm = i2 - i3;
        re[b + 2] = r3 + r2;
        im[b + 2] = i3 + i2;
        re[b + 3] = static_cast<float>(C2 * dRe + S2 * dIm);
        im[b + 3] = static_cast<float>(C2 * dIm - S2 * dRe);
    }
}

// The span-2 stage alone, for N = 2.
void LastStage(float* re, float* im, int32_t count, float c0, float s0) {
    const double C0 = c0, S0 = s0;
    for (int32_t b = 0; b < count; b += 2) {
        const float dRe = re[b] - re[b + 1], dIm = im[b] - im[b + 1];
        re[b] = re[b + 1] + re[b];
        im[b] = im[b + 1] + im[b];
        re[b + 1] = static_cast<float>(C0 * dRe + S0 * dIm);
        im[b + 1] = static_cast<float>(C0 * dIm - S0 * dRe);
    }
}

// Stages of span `span` down to 2 over every block of `span` points in re/im[0..count).
// `c` and `s` hold the twiddles of span `span`, then of span / 2, ... (half a span each).
void BlockStages(float* re, float* im, int32_t count, int32_t span, const float* c, const float* s) {
    if (span == 2) {
        LastStage(re, im, count, c[0], s[0]);
        return;
    }
    for (int32_t sp = span; sp > 4; sp /= 2) {
        const int32_t half = sp / 2;
        for (int32_t b = 0; b < count; b += sp) Butterflies(re + b, im + b, re + b + half, im + b + half, c, s, half);
        c += half;
        s += half;
    }
    LastTwoStages(re, im, count, c, s);
}

// The in-place decimation-in-frequency transform of N = 2^m points, natural order in,
// bit-reversed order out.
void Transform(float* re, float* im, int32_t N) {
    const int32_t half0 = N / 2;
    // The first stage's twiddles. A later stage of span N / 2^t has w = 2^t w0 exactly (a power
    // of two scales without rounding), so its angle for j is the first stage's for j 2^t.
    std::vector<float> c = Allocate<float>(static_cast<size_t>(half0));
    std::vector<float> s = Allocate<float>(static_cast<size_t>(half0));
    const auto w0 = static_cast<float>(kTwoPi / N);
    for (int32_t j = 0; j < half0; ++j) {
        const double theta = static_cast<double>(w0) * j;
        c[j] = static_cast<float>(std::cos(theta));
        s[j] = static_cast<float>(std::sin(theta));
    }

    // The twiddles of the blocked spans, taken before the first stage's table is thinned out.
    const int32_t B = std::min(N, kBlock);
    std::vector<float> bc, bs;
    for (int32_t sp = B; sp >= 2; sp /= 2)
        for (int32_t j = 0, stride = N / sp; j < sp / 2; ++j) {
            bc.push_back(c[static_cast<size_t>(j) * stride]);
            bs.push_back(s[static_cast<size_t>(j) * stride]);
        }

    for (int32_t span = N; span > B; span /= 2) {
        const int32_t half = span / 2;
        if (span != N)
            for (int32_t j = 1; j < half; ++j) {  // every other twiddle of the previous stage
                c[j] = c[2 * static_cast<size_t>(j)];
                s[j] = s[2 * static_cast<size_t>(j)];
            }
        for (int32_t b = 0; b < N; b += span)
            Butterflies(re + b, im + b, re + b + half, im + b + half, c.data(), s.data(), half);
    }
    c = {};
    s = {};
    for (int32_t b = 0; b < N; b += B) BlockStages(re + b, im + b, B, B, bc.data(), bs.data());
}

// In-place magnitudes: re[i] = sqrt((re[i] / N)^2 + (im[i] / N)^2), each quotient in single
// precision, the root in double.
void Magnitudes(float* __restrict re, const float* __restrict im, int32_t N) {
    const double dN = N;
    for (int32_t i = 0; i < N; ++i) {
        const double a = static_cast<float>(re[i] / dN);
        const double b = static_cast<float>(im[i] / dN);
        re[i] = static_cast<float>(std::sqrt(a * a + b * b));
    }
}

uint32_t Reverse(uint32_t v, int bits) {
    uint32_t r = 0;
    for (int k = 0; k < bits; ++k, v >>= 1) r = (r << 1) | (v & 1u);
    return r;
}

// out[i] = in[rev(i)], the m-bit reversal. For m >= 8 it runs in 16 x 16 tiles: the index's
// top and bottom 4 bits swap places, so every tile reads 16 whole runs of 16 and writes 16.
void BitReverse(const float* in, float* out, int m) {
    const int32_t N = int32_t{1} << m;
    if (m < 8) {
        for (int32_t i = 0; i < N; ++i) out[i] = in[Reverse(static_cast<uint32_t>(i), m)];
        return;
    }
    constexpr int t = 4;
    const int midBits = m - 2 * t;
    const int high = m - t;
    uint32_t rt[16];
    for (uint32_t v = 0; v < 16; ++v) rt[v] = Reverse(v, t);
    for (uint32_t mid = 0; mid < (1u << midBits); ++mid) {
        const uint32_t rm = Reverse(mid, midBits) << t;
        const uint32_t om = mid << t;
        for (uint32_t hi = 0; hi < 16; ++hi) {
            float* o = out + ((hi << high) | om);
            const float* src = in + (rm | rt[hi]);
            for (uint32_t lo = 0; lo < 16; ++lo) o[lo] = src[rt[lo] << high];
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

std::vector<float> SpectrumOf(const int16_t* samples, int32_t n) {
    const int32_t N = SpectrumSize(n);
    const int m = std::countr_zero(static_cast<uint32_t>(N));
    std::vector<float> re = Allocate<float>(static_cast<size_t>(N));
    std::vector<float> im = Allocate<float>(static_cast<size_t>(N));
    for (int32_t k = 0; k < n; ++k) re[k] = samples[k];
    Transform(re.data(), im.data(), N);
    // Scaling and magnitudes act on each point alone, so they can come before the reordering.
    Magnitudes(re.data(), im.data(), N);
    BitReverse(re.data(), im.data(), m);
    return im;
}

std::vector<float> Spectrum(const EditorState& state) {
    const int32_t L = state.wave.DLen();
    const int32_t S = state.lngSelStart, E = state.lngSelEnd;
    if (S < 1 || E > L || S > E) ThrowOutOfRange();
    return SpectrumOf(state.wave.Samples().data() + (S - 1), E - S + 1);
}

void ShowFFT(const EditorState& state, Canvas& picWave) {
    const std::vector<float> mag = Spectrum(state);
    const auto N = static_cast<int32_t>(mag.size());
    picWave.Clear();
    const float W = picWave.Width();
    const auto xs = static_cast<float>(static_cast<double>(N) / static_cast<double>(W));
    const float P = *std::max_element(mag.begin(), mag.end());
    const float H = picWave.Height();
    // All magnitudes 0: a flat line on the bottom edge.
    const float ys = P > 0.0f ? static_cast<float>(static_cast<double>(H) / static_cast<double>(P)) : 0.0f;
    for (int32_t i = 0; i < N; ++i) {
        const auto x = static_cast<float>(static_cast<double>(i) / static_cast<double>(xs));
        const double a = RoundHalfEven(mag[i]);
        const auto y = static_cast<float>(static_cast<double>(H) - static_cast<double>(ys) * a);
        picWave.LineTo(x, y, kGreen);
    }
}

}  // namespace sonvira
