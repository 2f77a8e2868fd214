// SPDX-License-Identifier: GPL-3.0-or-later
// The twiddle tables and the AVX2 kernels of the spectrum; spectrum_kernels.h says why each
// gives the plain transform's bits.

#include "views/spectrum_kernels.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(SONVIRA_AVX2_KERNELS)
#include <immintrin.h>
#endif

#include "views/views.h"

namespace sonvira {

namespace {
bool g_baselineOnly = false;
}  // namespace

void UseBaselineSpectrumKernels(bool baseline) { g_baselineOnly = baseline; }

namespace spectrum_detail {

#if defined(SONVIRA_AVX2_KERNELS)
bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have && !g_baselineOnly;
}
#else
bool HaveAvx2() { return false; }
#endif

// --- twiddles ---

namespace {


// How far the fast twiddles can lie from the library's cos and sin of the same angle: a few
// units in the last place of a double, with a wide margin.
constexpr double kTwiddleSlack = 0x1p-46;

// Whether every double within the slack of v rounds to the same float.
SONVIRA_INLINE bool RoundsSurely(double v) {
    return static_cast<float>(v - kTwiddleSlack) == static_cast<float>(v + kTwiddleSlack);
}

// c[k] = float(ch cl[k] - sh sl[k]), s[k] = float(sh cl[k] + ch sl[k]): cos and sin of a sum of
// two angles. True when some value may round otherwise than the library's would.
SONVIRA_WIDE_CLONES
bool SumAngleRun(double ch, double sh, const double* __restrict cl, const double* __restrict sl, int32_t count,
                 float* __restrict c, float* __restrict s) {
    int doubtful = 0;
    for (int32_t k = 0; k < count; ++k) {
        const double cv = ch * cl[k] - sh * sl[k];
        const double sv = sh * cl[k] + ch * sl[k];
        c[k] = static_cast<float>(cv);
        s[k] = static_cast<float>(sv);
        doubtful |= static_cast<int>(!RoundsSurely(cv)) | static_cast<int>(!RoundsSurely(sv));
    }
    return doubtful != 0;
}

}  // namespace

Twiddles::Twiddles(float w, int32_t half)
    : w_(w), lowBits_((std::bit_width(static_cast<uint32_t>(half)) + 1) / 2), cl_(size_t{1} << lowBits_),
      sl_(cl_.size()), ch_((static_cast<size_t>(half) >> lowBits_) + 1), sh_(ch_.size()) {
    const double T = static_cast<double>(cl_.size());
    for (size_t k = 0; k < cl_.size(); ++k) {
        cl_[k] = std::cos(static_cast<double>(w) * static_cast<double>(k));
        sl_[k] = std::sin(static_cast<double>(w) * static_cast<double>(k));
    }
    for (size_t k = 0; k < ch_.size(); ++k) {
        ch_[k] = std::cos(static_cast<double>(w) * (static_cast<double>(k) * T));
        sh_[k] = std::sin(static_cast<double>(w) * (static_cast<double>(k) * T));
    }
}

void Twiddles::Fill(int32_t j0, int32_t count, float* c, float* s) const {
    const int32_t T = int32_t{1} << lowBits_;
    for (int32_t j = j0; j < j0 + count;) {
        const int32_t h = j >> lowBits_, l = j & (T - 1);
        const int32_t run = std::min(T - l, j0 + count - j);
        float* cr = c + (j - j0);
        float* sr = s + (j - j0);
        if (SumAngleRun(ch_[h], sh_[h], &cl_[l], &sl_[l], run, cr, sr))
            for (int32_t k = 0; k < run; ++k) {
                const double theta = static_cast<double>(w_) * (j + k);
                if (!RoundsSurely(ch_[h] * cl_[l + k] - sh_[h] * sl_[l + k]))
                    cr[k] = static_cast<float>(std::cos(theta));
                if (!RoundsSurely(sh_[h] * cl_[l + k] + ch_[h] * sl_[l + k]))
                    sr[k] = static_cast<float>(std::sin(theta));
            }
        j += run;
    }
}

// --- AVX2 kernels ---

#if defined(SONVIRA_AVX2_KERNELS)
// Kernels for the short spans and the reordering, where the compiler's own vectors fall short:
// four butterflies at once, the floats widened to four doubles, the same operations as Butterfly.
#define SONVIRA_AVX2 __attribute__((target("avx2")))

namespace {

SONVIRA_AVX2 SONVIRA_INLINE void Butterfly4(__m128& aRe, __m128& aIm, __m128& bRe, __m128& bIm, __m256d c,
                                            __m256d s) {
    const __m128 dRe = _mm_sub_ps(aRe, bRe);
    aRe = _mm_add_ps(bRe, aRe);
    const __m128 dIm = _mm_sub_ps(aIm, bIm);
    aIm = _mm_add_ps(bIm, aIm);
    const __m256d r = _mm256_cvtps_pd(dRe), i = _mm256_cvtps_pd(dIm);
    bRe = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(c, r), _mm256_mul_pd(s, i)));
    bIm = _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(c, i), _mm256_mul_pd(s, r)));
}

}  // namespace

// The last four stages (spans 16, 8, 4 and 2) of every block of 16 points in re/im[0..count).
// `c` and `s` hold the twiddles of span 16 (8), span 8 (4), span 4 (2) and span 2 (1). The
// block's four rows of four take spans 16 and 8 lane by lane; transposed, the columns take
// spans 4 and 2 the same way.
SONVIRA_AVX2 void LastFourStagesAvx2(float* re, float* im, int32_t count, const float* c, const float* s) {
    const __m256d c16a = _mm256_cvtps_pd(_mm_loadu_ps(c)), s16a = _mm256_cvtps_pd(_mm_loadu_ps(s));
    const __m256d c16b = _mm256_cvtps_pd(_mm_loadu_ps(c + 4)), s16b = _mm256_cvtps_pd(_mm_loadu_ps(s + 4));
    const __m256d c8 = _mm256_cvtps_pd(_mm_loadu_ps(c + 8)), s8 = _mm256_cvtps_pd(_mm_loadu_ps(s + 8));
    const __m256d c4a = _mm256_set1_pd(c[12]), s4a = _mm256_set1_pd(s[12]);
    const __m256d c4b = _mm256_set1_pd(c[13]), s4b = _mm256_set1_pd(s[13]);
    const __m256d c2 = _mm256_set1_pd(c[14]), s2 = _mm256_set1_pd(s[14]);
    for (int32_t b = 0; b < count; b += 16) {
        float* r = re + b;
        float* i = im + b;
        __m128 r0 = _mm_loadu_ps(r), r1 = _mm_loadu_ps(r + 4), r2 = _mm_loadu_ps(r + 8), r3 = _mm_loadu_ps(r + 12);
        __m128 i0 = _mm_loadu_ps(i), i1 = _mm_loadu_ps(i + 4), i2 = _mm_loadu_ps(i + 8), i3 = _mm_loadu_ps(i + 12);
        Butterfly4(r0, i0, r2, i2, c16a, s16a);
        Butterfly4(r1, i1, r3, i3, c16b, s16b);
        Butterfly4(r0, i0, r1, i1, c8, s8);
        Butterfly4(r2, i2, r3, i3, c8, s8);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _MM_TRANSPOSE4_PS(i0, i1, i2, i3);
        Butterfly4(r0, i0, r2, i2, c4a, s4a);
        Butterfly4(r1, i1, r3, i3, c4b, s4b);
        Butterfly4(r0, i0, r1, i1, c2, s2);
        Butterfly4(r2, i2, r3, i3, c2, s2);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _MM_TRANSPOSE4_PS(i0, i1, i2, i3);
        _mm_storeu_ps(r, r0), _mm_storeu_ps(r + 4, r1), _mm_storeu_ps(r + 8, r2), _mm_storeu_ps(r + 12, r3);
        _mm_storeu_ps(i, i0), _mm_storeu_ps(i + 4, i1), _mm_storeu_ps(i + 8, i2), _mm_storeu_ps(i + 12, i3);
    }
}

// The reordering's tile of magnitudes, four points at a time, as Magnitudes in spectrum.cpp
// takes them.
SONVIRA_AVX2 void TileMagnitudesAvx2(const float* re, const float* im, int high, float (*to)[16], double inv) {
    const __m256d vinv = _mm256_set1_pd(inv);
    auto load = [vinv](const float* p) SONVIRA_AVX2 {
        return _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(p)), vinv)));
    };
    for (uint32_t x = 0; x < 16; ++x)
        for (uint32_t y = 0; y < 16; y += 4) {
            const __m256d a = load(re + (x << high) + y), b = load(im + (x << high) + y);
            _mm_storeu_ps(&to[x][y], _mm256_cvtpd_ps(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b)))));
        }
}
#endif  // SONVIRA_AVX2_KERNELS

}  // namespace spectrum_detail
}  // namespace sonvira
