// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Times typed by the user as h:m:s.mmm, for the commands that take a duration or a position
// (Insert Silence, Select Range), and the same form written back.

#include <cstdint>
#include <optional>
#include <string>

#include "wave/text.h"

namespace sonvira {

struct ParsedTime {
    std::optional<double> seconds;  // set when the text was accepted
    std::string error;              // why it was not, for the user
    Text why;                       // the same, by key, for the window
};

// Reads "h:m:s", "m:s" or "s", each field a whole number of digits but the seconds, which
// may have a fraction ("1:02:03.250", "0:0:1.5", "90", "2.75"). Minutes and seconds below a
// higher field must be below 60. Blanks around the text are ignored; no sign is accepted.
ParsedTime ParseTimeText(const std::string& text);

// rounded(seconds * rate), halves to even: the whole frames of a typed time. Empty when the
// result leaves 0..2^31-1 or the input is not finite.
std::optional<int64_t> TimeToFrames(double seconds, int32_t rate);

// Seconds as "h:mm:ss.mmm", the one time format of every text (the ruler asks for up to 9
// decimals where its step needs them, fewer than 3 are never written). The whole is rounded once,
// halves to even, so that no field reads 60; ParseTimeText reads it back. "-" for a value that is
// negative, not finite or too large.
std::string FormatTimeText(double seconds, int decimals = 3);

}  // namespace sonvira
