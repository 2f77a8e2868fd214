// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Open and save as the document sees them: the state changes that go with reading and writing.

#include <array>
#include <optional>
#include <string>

#include "editor/editor_state.h"

namespace sonvira {

// Reads `path` into the state's wave object. On success: selection 1..1, a new empty history,
// no unsaved changes, then the redraw. On a rejection ("Invalid File" already shown) the state
// is unchanged, and so it is for errors (a file that cannot be opened or read), which go to
// the caller.
bool OpenDocument(EditorState& state, const std::string& path);

// The format of a new document.
struct NewFormat {
    int32_t rate = 44100;
    int16_t channels = 2;
    int16_t bits = 16;
    int32_t frames = 44100;  // of silence; none still leaves one silent frame
    bool isFloat = false;    // 32-bit floats (bits 32)
    SampleFormat Format() const { return isFloat ? SampleFormat::Float32() : SampleFormat::Int(bits); }
    bool operator==(const NewFormat&) const = default;
};
inline constexpr std::array<int32_t, 8> kNewRates = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};
inline constexpr const char* kNewDefaultLength = "0:0:1.0";

// The format the words RATE CHANNELS BITS TIME (h:m:s.mmm, m:s or s) give, or why they do not
// give one: a rate of kNewRates, 1 or 2 channels, 8, 16 or 24 bits or "float32", a length that
// fits.
struct ParsedNewFormat {
    std::optional<NewFormat> format;
    Text error;
};
ParsedNewFormat ParseNewFormat(const std::string& rate, const std::string& channels, const std::string& bits,
                               const std::string& time);

// Makes the state a new untitled document of silence in that format: selection 1..1, an empty
// history, no unsaved changes, then the redraw. An error (out of memory) leaves it unchanged.
void NewDocument(EditorState& state, const NewFormat& format);

// Writes the document to the path it was read from; then no unsaved changes, and the history's
// saved point is here. On an error nothing changes but the header's size field. A file that
// another program wrote since it was opened is the error kErrFileChanged unless `ifChanged`
// says Replace. Writing 16-bit samples over the converted file they were read from (24-bit,
// float ...) fails with the wave object's OverwriteLoss text unless `overwriteConverted`
// says the user agreed.
void SaveDocument(EditorState& state, clsWaveFile::IfChanged ifChanged = clsWaveFile::IfChanged::Refuse,
                  bool overwriteConverted = false);
// Save As: the same to `path`, which then is the document's file (the one Save writes). An empty
// path is an error, never the opened file.
void SaveAsDocument(EditorState& state, const std::string& path, bool overwriteConverted = false);
// Save a Copy: writes the document to `path` and leaves it as it was, unsaved changes included,
// unless `path` is the document's own file: that copy is a save.
void SaveCopyDocument(EditorState& state, const std::string& path, bool overwriteConverted = false);
// The name a save dialog's answer stands for: ".wav" added when its file name has no extension.
std::string WithWavExtension(const std::string& path);

}  // namespace sonvira
