// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spectrum's hand-tuned parts, kept apart from the transform's order of work: the twiddle
// tables and the AVX2 kernels. Each gives exactly the bits of the plain transform
// (spectrum_reference.cpp), which the tests compare against: the kernels do the same
// single-precision additions and double-precision products per butterfly, only four at a time
// (no fused multiply-add, no reassociation); the tables reach cos and sin by the sum formulas
// only where the result provably rounds to the same float as the library's value, and take the
// library's value everywhere else.

#include <cstdint>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SONVIRA_AVX2_KERNELS 1
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__SANITIZE_ADDRESS__)
#define SONVIRA_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SONVIRA_WIDE_CLONES
#endif

#if defined(__GNUC__) || defined(__clang__)
#define SONVIRA_INLINE inline __attribute__((always_inline))
#else
#define SONVIRA_INLINE inline
#endif

namespace sonvira::spectrum_detail {

// One butterfly: (a, b) becomes (b + a, (c - i s)(a - b)), the products and their sum formed in
// double, every result held in single precision.
SONVIRA_INLINE void Butterfly(float& aRe, float& aIm, float& bRe, float& bIm, double c, double s) {
    const float dRe = aRe - bRe;
    aRe = bRe + aRe;
    const float dIm = aIm - bIm;
    aIm = bIm + aIm;
    bRe = static_cast<float>(c * dRe + s * dIm);
    bIm = static_cast<float>(c * dIm - s * dRe);
}

// float(cos(w j)) and float(sin(w j)) for j < half, cos and sin taken in double, as the plain
// transform (spectrum_reference.cpp) computes them. w j = w (h T) + w l, so two tables of about
// sqrt(half) library values give every angle by the sum formulas; where such a sum lies too near
// the middle between two floats to be sure of its rounding, the library's own value is taken.
class Twiddles {
public:
    Twiddles(float w, int32_t half);

    // c[k] and s[k] for j = j0 + k, k < count.
    void Fill(int32_t j0, int32_t count, float* c, float* s) const;

private:
    float w_;
    int lowBits_;
    std::vector<double> cl_, sl_, ch_, sh_;
};

// Whether the AVX2 kernels run: the processor has them and UseBaselineSpectrumKernels is off.
bool HaveAvx2();

#if defined(SONVIRA_AVX2_KERNELS)
// The last four stages (spans 16, 8, 4 and 2) of every block of 16 points in re/im[0..count).
// `c` and `s` hold the twiddles of span 16 (8), span 8 (4), span 4 (2) and span 2 (1).
void LastFourStagesAvx2(float* re, float* im, int32_t count, const float* c, const float* s);

// to[x][y] = the magnitude of point (x << high) + y of re/im, for x, y < 16, each coordinate
// times inv in single precision, the root in double.
void TileMagnitudesAvx2(const float* re, const float* im, int high, float (*to)[16], double inv);
#endif

}  // namespace sonvira::spectrum_detail
