// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole-number conversions shared by every command: round half to even, with the overflow
// error when the result leaves the target type.

#include <cmath>
#include <cstdint>

#include "wave/error.h"

namespace sonvira {

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
inline double RoundHalfEven(double v) { return std::nearbyint(v); }

// rounded(v) as a 16-bit sample; overflow error outside -32768..32767 (and for NaN).
inline int16_t CInt(double v) {
    const double r = std::nearbyint(v);
    if (!(r >= -32768.0 && r <= 32767.0)) ThrowOverflow();
    return static_cast<int16_t>(r);
}

// rounded(v) as a 32-bit signed value; overflow error outside its range.
inline int32_t CLng(double v) {
    const double r = std::nearbyint(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) ThrowOverflow();
    return static_cast<int32_t>(r);
}

// rounded(v) clamped into -32768..32767 (NaN gives 0).
inline int16_t ClampToSample(double v) {
    const double r = std::nearbyint(v);
    if (r >= 32767.0) return 32767;
    if (r <= -32768.0) return -32768;
    if (!(r == r)) return 0;
    return static_cast<int16_t>(r);
}

// rounded(sum / count), halves to even, for count >= 1: the mean of a frame's values.
constexpr int32_t MeanHalfEven(int64_t sum, int64_t count) {
    const int64_t a = sum < 0 ? -sum : sum;
    const int64_t q = a / count, r2 = 2 * (a % count);
    const int64_t m = q + (r2 > count || (r2 == count && (q & 1)));
    return static_cast<int32_t>(sum < 0 ? -m : m);
}

// 32-bit signed product or sum with the overflow error.
inline int32_t CheckedMul32(int64_t a, int64_t b) {
    const int64_t p = a * b;
    if (p < INT32_MIN || p > INT32_MAX) ThrowOverflow();
    return static_cast<int32_t>(p);
}
inline int32_t CheckedAdd32(int64_t a, int64_t b) {
    const int64_t s = a + b;
    if (s < INT32_MIN || s > INT32_MAX) ThrowOverflow();
    return static_cast<int32_t>(s);
}

}  // namespace sonvira
