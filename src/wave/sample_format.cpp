// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/sample_format.h"

#include "wave/numeric.h"

namespace sonvira {

const char* SampleFormat::Word() const {
    if (IsFloat()) return "float 32";
    switch (bits) {
        case 8: return "uint 8";
        case 24: return "int 24";
        case 32: return "int 32";
        default: return "int 16";
    }
}

int16_t Reading16(int32_t v, int bits) {
    // The quotient of a 32-bit integer and a power of two is exact in double.
    return ClampToSample(std::ldexp(static_cast<double>(v), 16 - bits));
}

// The product of a float and 2^15 is exact in double precision.
int16_t Reading16(float x) { return ClampToSample(static_cast<double>(x) * 32768.0); }

}  // namespace sonvira
