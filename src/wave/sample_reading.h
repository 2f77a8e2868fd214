// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the views and the sound devices make of a held value of any width: 16-bit values, B-bit
// integers held as 32-bit (24-bit sign-extended) and 32-bit floats. The waveform and the
// spectrum take each value as a 16-bit reading of its file would give it, so that their
// pictures do not depend on the width the file stores; the lanes, the meters and the
// statistics use the full value against its full scale; a device gets a format it takes.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace sonvira {

namespace reading {
// numeric.h's rounding, here without its error machinery, which the Qt shell's headers meet.
inline int16_t ClampRounded(double v) {
    const double r = std::nearbyint(v);
    if (r >= 32767.0) return 32767;
    if (r <= -32768.0) return -32768;
    if (!(r == r)) return 0;
    return static_cast<int16_t>(r);
}
}  // namespace reading

template <class T>
concept HeldValue = std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, float>;

// The value a 16-bit reading of the file gives: rounded(v / 2^(bits - 16)) for integers,
// rounded(x * 32768) for floats, halves to even, clamped to the 16-bit range, NaN as 0.
constexpr int16_t SixteenBitReading(int16_t v, int /*bits*/ = 16) { return v; }
inline int16_t SixteenBitReading(int32_t v, int bits) { return reading::ClampRounded(std::ldexp(static_cast<double>(v), 16 - bits)); }
inline int16_t SixteenBitReading(float x, int /*bits*/ = 32) { return reading::ClampRounded(static_cast<double>(x) * 32768.0); }

// Which of the held types a block of values has, for code that carries them untyped.
enum class HeldType : uint8_t { Int16, Int32, Float };
template <HeldValue T>
constexpr HeldType HeldTypeOf() {
    if constexpr (std::is_same_v<T, int16_t>) return HeldType::Int16;
    else if constexpr (std::is_same_v<T, int32_t>) return HeldType::Int32;
    else return HeldType::Float;
}
// Calls f(T{}) with the held type `type` names.
template <class F>
decltype(auto) WithHeldType(HeldType type, F&& f) {
    switch (type) {
        case HeldType::Int32: return f(int32_t{});
        case HeldType::Float: return f(float{});
        case HeldType::Int16: break;
    }
    return f(int16_t{});
}

// The magnitude that is 0 dBFS: 2^(bits - 1) for integers, 1.0 for floats.
template <HeldValue T>
double FullScale(int bits) {
    if constexpr (std::is_same_v<T, float>) return 1.0;
    else return std::ldexp(1.0, (std::is_same_v<T, int16_t> ? 16 : bits) - 1);
}

// NaN and infinities, which the views and statistics skip.
template <HeldValue T>
constexpr bool IsFiniteValue(T v) {
    if constexpr (std::is_same_v<T, float>) return std::isfinite(v);
    else return true;
}

// The formats a sound device is fed or read in.
enum class DeviceSample : uint8_t { Int16, Int32, Float };
constexpr int DeviceBytes(DeviceSample s) { return s == DeviceSample::Int16 ? 2 : 4; }

// The device formats to try for held values of T, best first: the one that carries them whole,
// then the others.
template <HeldValue T>
constexpr std::array<DeviceSample, 3> DevicePreference() {
    if constexpr (std::is_same_v<T, int16_t>) return {DeviceSample::Int16, DeviceSample::Float, DeviceSample::Int32};
    else if constexpr (std::is_same_v<T, int32_t>) return {DeviceSample::Int32, DeviceSample::Float, DeviceSample::Int16};
    else return {DeviceSample::Float, DeviceSample::Int32, DeviceSample::Int16};
}

// One held value as the device takes it. Integers are exact in Int32 (shifted to its top) and
// in Float up to 24 bits; floats are sent within -1..1, NaN and infinities as silence.
template <HeldValue T>
inline int16_t ToDeviceInt16(T v, int bits) {
    if constexpr (std::is_same_v<T, float>) return std::isfinite(v) ? SixteenBitReading(v) : 0;
    else return SixteenBitReading(v, bits);
}
template <HeldValue T>
inline int32_t ToDeviceInt32(T v, int bits) {
    if constexpr (std::is_same_v<T, float>) {
        if (!std::isfinite(v)) return 0;
        const double r = std::nearbyint(static_cast<double>(v) * 2147483648.0);
        return static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
    } else {
        const int shift = 32 - (std::is_same_v<T, int16_t> ? 16 : bits);
        const int64_t wide = static_cast<int64_t>(v) * (int64_t{1} << shift);
        return static_cast<int32_t>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX));
    }
}
template <HeldValue T>
inline float ToDeviceFloat(T v, int bits) {
    if constexpr (std::is_same_v<T, float>) return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    else return static_cast<float>(static_cast<double>(v) / FullScale<T>(bits));
}

// Writes `values` to `out` (values.size() * DeviceBytes(to) bytes) in the device's format.
template <HeldValue T>
void ToDevice(std::span<const T> values, int bits, DeviceSample to, std::byte* out) {
    auto put = [&out](auto v) {
        std::memcpy(out, &v, sizeof v);
        out += sizeof v;
    };
    switch (to) {
        case DeviceSample::Int16:
            for (T v : values) put(ToDeviceInt16(v, bits));
            break;
        case DeviceSample::Int32:
            for (T v : values) put(ToDeviceInt32(v, bits));
            break;
        case DeviceSample::Float:
            for (T v : values) put(ToDeviceFloat(v, bits));
            break;
    }
}

// A recorded value x (full scale at 1.0, NaN already taken out) as a held value: integers
// rounded(x * 2^(bits - 1)), halves to even, clamped; floats as they are.
template <HeldValue T>
inline T FromUnit(double x, int bits) {
    if constexpr (std::is_same_v<T, float>) {
        return static_cast<float>(x);
    } else {
        const double full = FullScale<T>(bits);
        return static_cast<T>(std::clamp(std::nearbyint(x * full), -full, full - 1.0));
    }
}

}  // namespace sonvira
