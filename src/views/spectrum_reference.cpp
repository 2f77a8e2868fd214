// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/spectrum_reference.h"

#include <bit>
#include <cmath>
#include <utility>

#include "views/views.h"

namespace sonvira {

std::vector<float> PlainSpectrumOf(const int16_t* x, int32_t n) {
    const int32_t N = SpectrumSize(n);
    const int m = std::countr_zero(static_cast<uint32_t>(N));
    std::vector<float> Re(N, 0.0f), Im(N, 0.0f);
    for (int32_t k = 0; k < n; ++k) Re[k] = x[k];

    int32_t span = N;
    for (int stage = 0; stage < m; ++stage) {
        const int32_t half = span / 2;
        // Rounded to single precision before the double multiply below; keeping it in double could
        // change the result's bits.
        const auto w = static_cast<float>(6.28318530717958 / span);
        for (int32_t j = 0; j < half; ++j) {
            const double theta = static_cast<double>(w) * j;
            const auto c = static_cast<float>(std::cos(theta));
            const auto s = static_cast<float>(std::sin(theta));
            for (int32_t i = j; i <= N - 1; i += span) {
                const int32_t ip = i + half;
                const float dRe = Re[i] - Re[ip];
                Re[i] = Re[ip] + Re[i];
                const float dIm = Im[i] - Im[ip];
                Im[i] = Im[ip] + Im[i];
                Re[ip] = static_cast<float>(static_cast<double>(c) * dRe + static_cast<double>(s) * dIm);
                Im[ip] = static_cast<float>(static_cast<double>(c) * dIm - static_cast<double>(s) * dRe);
            }
        }
        span = half;
    }

    int32_t j = 0;
    // Ends at N - 2: at N - 1 all bits of j are set, so k would fall to 0 and the inner loop never
    // end.
    for (int32_t i = 0; i <= N - 2; ++i) {
        if (i < j) {
            std::swap(Re[i], Re[j]);
            std::swap(Im[i], Im[j]);
        }
        // Adds one to j from its top bit down: for N = 8, j runs 0, 4, 2, 6, 1, 5, 3, 7.
        int32_t k = N / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
    for (int32_t i = 0; i < N; ++i) {
        Re[i] = static_cast<float>(Re[i] / static_cast<double>(N));
        Im[i] = static_cast<float>(Im[i] / static_cast<double>(N));
    }
    for (int32_t i = 0; i < N; ++i)
        Re[i] = static_cast<float>(std::sqrt(static_cast<double>(Re[i]) * Re[i] + static_cast<double>(Im[i]) * Im[i]));
    return Re;
}

}  // namespace sonvira
