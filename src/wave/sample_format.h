// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sample types a document holds and the rules between them. 8- and 16-bit files hold 16-bit
// values, 24- and 32-bit integer files 32-bit integers (24-bit ones sign-extended, not shifted),
// float files 32-bit floats. Every document keeps its values in one buffer of 16-bit units, a
// 4-byte value taking two of them, so that what only moves values needs no code per type.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace sonvira {

enum class SampleType : uint8_t { kInt16, kInt32, kFloat32 };

template <class T>
constexpr SampleType TypeOf() {
    if constexpr (std::is_same_v<T, int16_t>) return SampleType::kInt16;
    else if constexpr (std::is_same_v<T, int32_t>) return SampleType::kInt32;
    else {
        static_assert(std::is_same_v<T, float>);
        return SampleType::kFloat32;
    }
}

// Calls f(std::type_identity<T>{}) with the value type T of `type`.
template <class F>
decltype(auto) VisitType(SampleType type, F&& f) {
    switch (type) {
        case SampleType::kInt32: return f(std::type_identity<int32_t>{});
        case SampleType::kFloat32: return f(std::type_identity<float>{});
        case SampleType::kInt16: break;
    }
    return f(std::type_identity<int16_t>{});
}

// A document's format: the type it holds and the file's bits per value (8, 16, 24, 32).
struct SampleFormat {
    SampleType type = SampleType::kInt16;
    int16_t bits = 16;

    static constexpr SampleFormat Int(int16_t bits) {
        return {bits <= 16 ? SampleType::kInt16 : SampleType::kInt32, bits};
    }
    static constexpr SampleFormat Float32() { return {SampleType::kFloat32, 32}; }

    bool IsFloat() const { return type == SampleType::kFloat32; }
    size_t ValueBytes() const { return type == SampleType::kInt16 ? 2 : 4; }
    int UnitsPerValue() const { return type == SampleType::kInt16 ? 1 : 2; }
    // The bits of the integer range the held values use: 8-bit files hold 16-bit values.
    int RangeBits() const { return bits < 16 ? 16 : bits; }
    // 2^(B-1); 1 for floats.
    double FullScale() const { return IsFloat() ? 1.0 : std::ldexp(1.0, RangeBits() - 1); }
    int64_t MinValue() const { return -(int64_t{1} << (RangeBits() - 1)); }
    int64_t MaxValue() const { return (int64_t{1} << (RangeBits() - 1)) - 1; }
    // "int 16", "int 24", "int 32", "float 32"; "uint 8" for an 8-bit document.
    const char* Word() const;
    bool operator==(const SampleFormat&) const = default;
};

// The 16-bit reading of a held value: integers rounded v / 2^(B-16) with halves to even, floats
// rounded x * 32768, both clamped to -32768..32767, NaN giving 0.
int16_t Reading16(int32_t v, int bits);
int16_t Reading16(float x);
inline int16_t Reading16(int16_t v, int) { return v; }
inline int16_t Reading16(float x, int) { return Reading16(x); }

// A value computed in double as a value of `f`: integers rounded half to even and clamped to the
// range, floats rounded once to float (no clamp; NaN and infinities stay).
template <class T>
T FromDouble(double x, const SampleFormat& f) {
    if constexpr (std::is_same_v<T, float>) {
        return static_cast<float>(x);
    } else {
        const double r = std::nearbyint(x);
        if (!(r == r)) return 0;
        const auto lo = static_cast<double>(f.MinValue()), hi = static_cast<double>(f.MaxValue());
        return static_cast<T>(r <= lo ? lo : r >= hi ? hi : r);
    }
}

// One value of format `from` in format `to`: integers widened by exact shifts, narrowed by
// rounding half to even and clamping; floats to integers by rounded x * 2^(B-1), clamped;
// integers to floats by v / 2^(B-1).
// The result is exact in double; FromDouble rounds and clamps it for the target.
inline double ConvertValue(double v, const SampleFormat& from, const SampleFormat& to) {
    return v * (to.FullScale() / from.FullScale());
}

}  // namespace sonvira
