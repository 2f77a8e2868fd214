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

#include "wave/sample_format.h"

namespace sonvira {

template <class T>
concept HeldValue = std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, float>;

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
    if constexpr (std::is_same_v<T, float>) return std::isfinite(v) ? Reading16(v) : 0;
    else return Reading16(v, bits);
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
    else return static_cast<float>(std::ldexp(static_cast<double>(v), 1 - (std::is_same_v<T, int16_t> ? 16 : bits)));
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

}  // namespace sonvira
