// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/document.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "editor/time_text.h"

namespace sonvira {

namespace {

// A document in place of the open one: selection 1..1, a history of its own, nothing unsaved.
void StartDocument(EditorState& state, clsWaveFile&& wave) {
    state.wave = std::move(wave);
    state.lngSelStart = 1;
    state.lngSelEnd = 1;
    state.history.Clear();
    state.Redraw();
    state.blnChanged = false;
}

// The whole text must be the number: "44100Hz" stops at the H and fails, though `value` already
// holds 44100 by then, so callers use it only on true.
bool WholeNumber(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && !text.empty();
}

// A save to another path: never an empty one, and 16-bit samples over the converted file they
// were read from only when the user agreed.
void CheckTarget(const EditorState& state, const std::string& path, bool overwriteConverted) {
    if (path.empty()) throw Error(kErrPathNotFound, Message("Cannot write: no file name given"));
    if (overwriteConverted) return;
    if (Text loss = state.wave.OverwriteLoss(path); !loss.Empty()) throw Error(kErrPathAccess, std::move(loss));
}

}  // namespace

bool OpenDocument(EditorState& state, const std::string& path) {
    // Read into an object of its own: a file refused or unreadable halfway leaves the open
    // document whole, selection, history and unsaved changes included.
    clsWaveFile loaded;
    if (!loaded.OpenFile(path, *state.messages)) return false;
    StartDocument(state, std::move(loaded));
    return true;
}

ParsedNewFormat ParseNewFormat(const std::string& rate, const std::string& channels, const std::string& bits,
                               const std::string& time) {
    NewFormat f;
    int32_t n = 0;
    if (!WholeNumber(rate, n) || std::find(kNewRates.begin(), kNewRates.end(), n) == kNewRates.end()) {
        std::string list;
        for (int32_t r : kNewRates) list += (list.empty() ? "" : "|") + std::to_string(r);
        return {std::nullopt, Message("expected a rate of %1, got '%2'", list, rate)};
    }
    f.rate = n;
    if (!WholeNumber(channels, n) || (n != 1 && n != 2))
        return {std::nullopt, Message("expected %1 or %2 channels, got '%3'", 1, 2, channels)};
    f.channels = static_cast<int16_t>(n);
    f.isFloat = bits == "float32";
    if (f.isFloat) n = 32;
    else if (!WholeNumber(bits, n) || (n != 8 && n != 16 && n != 24))
        return {std::nullopt, Message("expected %1, %2, %3 or %4 bits, got '%5'", 8, 16, 24, "float32", bits)};
    f.bits = static_cast<int16_t>(n);
    const ParsedTime t = ParseTimeText(time);
    if (!t.seconds) return {std::nullopt, t.why};
    const auto frames = TimeToFrames(*t.seconds, f.rate);
    if (!frames || *frames > kMaxDocumentValues / f.channels)
        return {std::nullopt, Message("The result would be longer than the editor can hold (%1)",
                                      LongestText(f.rate, f.channels, f.bits))};
    f.frames = static_cast<int32_t>(*frames);
    return {f, {}};
}

void NewDocument(EditorState& state, const NewFormat& format) {
    // Built aside, so that running out of memory leaves the open document whole.
    clsWaveFile made;
    const int32_t frames = std::max(format.frames, int32_t{1});
    made.NewFile(format.rate, format.channels, format.Format(), frames * format.channels);
    StartDocument(state, std::move(made));
}

void SaveDocument(EditorState& state, clsWaveFile::IfChanged ifChanged, bool overwriteConverted) {
    if (!overwriteConverted) {
        if (Text loss = state.wave.OverwriteLoss(); !loss.Empty()) throw Error(kErrPathAccess, std::move(loss));
    }
    state.wave.SaveFile(ifChanged);
    state.blnChanged = false;
    state.history.MarkSaved();
}

void SaveAsDocument(EditorState& state, const std::string& path, bool overwriteConverted) {
    CheckTarget(state, path, overwriteConverted);
    state.wave.SaveFile(path);
    state.blnChanged = false;
    state.history.MarkSaved();
}

void SaveCopyDocument(EditorState& state, const std::string& path, bool overwriteConverted) {
    CheckTarget(state, path, overwriteConverted);
    if (!state.wave.SaveCopy(path)) return;
    state.blnChanged = false;
    state.history.MarkSaved();
}

std::string WithWavExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A leading dot names a hidden file, not an extension.
    if (name.empty() || name.find('.', 1) != std::string::npos) return path;
    return path + ".wav";
}

}  // namespace sonvira
