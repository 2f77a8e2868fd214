// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/length_limit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "wave/error.h"

namespace sonvira {

std::string FormatText(int32_t rate, int16_t channels, int16_t bits) {
    const std::string layout = channels == 1 ? "mono" : channels == 2 ? "stereo" : std::to_string(channels) + "-channel";
    // 44100 is "44.1 kHz", 11025 "11.025 kHz": the thousands, then the rest without trailing zeros.
    const int32_t hz = rate > 0 ? rate : 0;
    char khz[24];
    std::snprintf(khz, sizeof khz, "%d.%03d", static_cast<int>(hz / 1000), static_cast<int>(hz % 1000));
    size_t end = std::strlen(khz);
    while (khz[end - 1] == '0') --end;
    if (khz[end - 1] == '.') --end;
    khz[end] = '\0';
    return std::to_string(bits) + "-bit " + layout + " at " + std::string(khz) + " kHz";
}

std::string LongestText(int32_t rate, int16_t channels, int16_t bits) {
    const int64_t frames = kMaxDocumentValues / (channels > 0 ? channels : 1);
    const int64_t seconds = rate > 0 ? frames / rate : 0;
    char time[32];
    std::snprintf(time, sizeof time, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return std::string(time) + " of " + FormatText(rate, channels, bits);
}

void CheckResultLength(double values, int32_t rate, int16_t channels, int16_t bits) {
    if (std::nearbyint(values) <= static_cast<double>(kMaxDocumentValues)) return;
    throw Error(kErrTooLong, Message("The result would be longer than the editor can hold (%1)", LongestText(rate, channels, bits)));
}

}  // namespace sonvira
