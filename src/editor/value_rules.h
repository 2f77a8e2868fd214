// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The arithmetic of the level commands on a value of any held type. Integers of B bits follow
// the 16-bit rules with the range -2^(B-1)..2^(B-1)-1; floats compute in double and round once
// to float, with no clamp, NaN and infinities going through as the arithmetic takes them.

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "wave/sample_format.h"

namespace sonvira::value_rules {

template <class T>
constexpr bool kIsFloat = std::is_same_v<T, float>;

// rounded(x), halves to even, for |x| < 2^51, in a form that vectorises (no library call);
// beyond that it is still far outside any integer range the commands keep.
inline double RoundNear(double x) {
    constexpr double kMagic = 6755399441055744.0;  // 1.5 * 2^52: a spacing of exactly 1
    return (x + kMagic) - kMagic;
}

// rounded(v * f), halves to even; nullopt-like `fits` false when it leaves the range. The
// product of a 32-bit integer and a float needs 56 bits: long double holds it exactly, double
// holds that of a 24-bit one.
template <class T>
T Amplified(T v, float f, const SampleFormat& fmt) {
    if constexpr (kIsFloat<T>) {
        return static_cast<float>(static_cast<double>(v) * static_cast<double>(f));
    } else if (fmt.bits > 24) {
        const long double r = std::nearbyintl(static_cast<long double>(v) * f);
        return r >= fmt.MinValue() && r <= fmt.MaxValue() ? static_cast<T>(r) : v;
    } else {
        const double r = RoundNear(static_cast<double>(v) * f);
        return r >= static_cast<double>(fmt.MinValue()) && r <= static_cast<double>(fmt.MaxValue()) ? static_cast<T>(r)
                                                                                                   : v;
    }
}

// rounded(v * f) clamped to the range (Gain, Normalize); floats unclamped.
template <class T>
T Scaled(T v, double f, const SampleFormat& fmt) {
    if constexpr (kIsFloat<T>) return static_cast<float>(static_cast<double>(v) * f);
    else return FromDouble<T>(static_cast<double>(v) * f, fmt);
}

// Whether Scaled clamps v (integers), or leaves a finite value beyond full scale (floats).
template <class T>
bool ScaledBeyond(T v, double f, const SampleFormat& fmt) {
    const double x = static_cast<double>(v) * f;
    if constexpr (kIsFloat<T>) {
        return std::fabs(static_cast<double>(static_cast<float>(x))) > 1.0 && std::isfinite(static_cast<float>(x));
    } else {
        const double r = std::nearbyint(x);
        return r < static_cast<double>(fmt.MinValue()) || r > static_cast<double>(fmt.MaxValue());
    }
}

// v * g (0 <= g <= 1) rounded half to even: always in range.
template <class T>
T Faded(T v, float g, const SampleFormat& fmt) {
    if constexpr (kIsFloat<T>) return static_cast<float>(static_cast<double>(v) * static_cast<double>(g));
    else if (fmt.bits > 24) return static_cast<T>(std::nearbyintl(static_cast<long double>(v) * g));
    else return static_cast<T>(RoundNear(static_cast<double>(v) * static_cast<double>(g)));
}

// rounded(v / 2), halves to even, in 64 bits.
constexpr int64_t HalfEven64(int64_t v) {
    const int64_t q = v >> 1;  // floor
    return q + (v & q & 1);
}

// The mix's first pass: every value halved.
template <class T>
T Halved(T v) {
    if constexpr (kIsFloat<T>) return static_cast<float>(static_cast<double>(v) * 0.5);
    else return static_cast<T>(HalfEven64(v));
}

// A source value c mixed onto a halved value h: rounded(c / 2 + h), which only the top of the
// range can leave; floats c / 2 + h.
template <class T>
T MixedOnto(T c, T h, const SampleFormat& fmt) {
    if constexpr (kIsFloat<T>) {
        return static_cast<float>(static_cast<double>(c) * 0.5 + static_cast<double>(h));
    } else {
        const int64_t r = HalfEven64(int64_t{c} + 2 * int64_t{h});
        return static_cast<T>(r > fmt.MaxValue() ? fmt.MaxValue() : r);
    }
}

// A source value c added to a value v (Add File): rounded((c + v) / 2); floats (c + v) / 2.
template <class T>
T Added(T c, T v) {
    if constexpr (kIsFloat<T>) return static_cast<float>((static_cast<double>(c) + static_cast<double>(v)) * 0.5);
    else return static_cast<T>(HalfEven64(int64_t{c} + int64_t{v}));
}

}  // namespace sonvira::value_rules
