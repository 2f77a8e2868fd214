// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the user is told of a file whose samples were converted as they were read: `from` is the
// wave object's ConvertedFrom ("24-bit", "32-bit float", "A-law", "mu-law"), `bits` what it holds.

#include <string>

#include "wave/sample_format.h"
#include "wave/text.h"

namespace sonvira {

// The note as the file loads: "converted from 24-bit samples to 16-bit".
Text ConvertedNote(const std::string& from, int bits);
// The warning before a save writes over that file: "This file holds 24-bit samples. ...".
Text OverwriteLossText(const std::string& from, int bits);
// The same for a document held in `to` (64-bit floats are held as 32-bit ones).
Text ConvertedNote(const std::string& from, const SampleFormat& to);
Text OverwriteLossText(const std::string& from, const SampleFormat& to);

}  // namespace sonvira
