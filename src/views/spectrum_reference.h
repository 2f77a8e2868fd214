// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spectrum's loops written out one to one, in their own order, with no speed-up: the
// reference that SpectrumOf must match bit for bit (the tests and the benchmark compare the two).

#include <cstdint>
#include <vector>

namespace sonvira {

// The same magnitudes as SpectrumOf(samples, n), the slow way.
std::vector<float> PlainSpectrumOf(const int16_t* samples, int32_t n);

}  // namespace sonvira
