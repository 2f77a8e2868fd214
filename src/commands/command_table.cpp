// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/command_table.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "editor/channels.h"
#include "editor/command_runner.h"
#include "editor/convert_format.h"
#include "editor/document.h"
#include "editor/edits.h"
#include "editor/marker_edits.h"
#include "editor/select_range.h"
#include "editor/time_text.h"
#include "editor/tools.h"

namespace sonvira {

std::string ExpectChoice(const std::string& value, const std::vector<std::string>& choices) {
    for (const auto& c : choices)
        if (value == c) return {};
    std::string list;
    for (const auto& c : choices) list += (list.empty() ? "" : "|") + c;
    return "expected " + list + ", got '" + value + "'";
}

bool ParseInt32(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && !text.empty();
}

bool ParseFloat(const std::string& text, float& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && !text.empty() && std::isfinite(value);
}

namespace {

// --- arguments ----------------------------------------------------------------------------------

std::string ExpectFloat(const std::string& v) {
    float x;
    return ParseFloat(v, x) ? std::string() : "expected a number, got '" + v + "'";
}

float FloatArg(const std::string& v) {
    float x = 0;
    ParseFloat(v, x);
    return x;
}

// The values a step's one argument picks from, by its word: the menu items pass the same words,
// so each factor is written here only.
template <typename T>
struct Choice {
    const char* word;
    T value;
};

constexpr Choice<uint8_t> kPasteModes[] = {
    {"mix", kPasteMix}, {"insert", kPasteInsert}, {"overwrite", kPasteOverwrite}};
constexpr Choice<float> kAmplifyFactors[] = {{"1.2", 1.2f}, {"1.5", 1.5f}, {"2", 2.0f}};
constexpr Choice<int16_t> kFades[] = {{"in", int16_t{1}}, {"out", int16_t{0}}};
constexpr Choice<float> kCompressFactors[] = {{"1/4", static_cast<float>(1.0 / 4.0)},
                                              {"1/2", static_cast<float>(1.0 / 2.0)},
                                              {"3/4", static_cast<float>(3.0 / 4.0)}};
constexpr Choice<float> kExpandFactors[] = {
    {"4/3", static_cast<float>(4.0 / 3.0)}, {"2", 2.0f}, {"4", 4.0f}};
constexpr Choice<MouseButton> kButtons[] = {
    {"left", MouseButton::Left}, {"right", MouseButton::Right}, {"middle", MouseButton::Middle}};

template <const auto& table>
std::string CheckChoice(const CommandArgs& a) {
    std::vector<std::string> words;
    for (const auto& c : table) words.emplace_back(c.word);
    return ExpectChoice(a[0], words);
}

template <const auto& table>
auto ValueOf(const std::string& word) {
    for (const auto& c : table)
        if (word == c.word) return c.value;
    throw std::invalid_argument("no choice '" + word + "'");
}

template <const auto& table, auto command>
void RunChoice(CommandContext& c) {
    command(c.state, ValueOf<table>(c.args.at(0)));
}

template <void (*command)(EditorState&)>
void RunPlain(CommandContext& c) {
    command(c.state);
}

// An empty path (an unset variable in a script) never stands for the opened file.
std::string CheckPath(const CommandArgs& a) { return a[0].empty() ? "PATH is empty" : std::string(); }

std::string CheckRange(const CommandArgs& a) {
    std::string why = CheckBoundText(a[0]);
    return why.empty() ? CheckBoundText(a[1]) : why;
}

std::string CheckPointer(const CommandArgs& a) {
    std::string why = CheckChoice<kButtons>(a);
    return why.empty() ? ExpectFloat(a[1]) : why;
}

// The redraw the window does after Open and a mouse release: the views only, no command ends.
void RedrawViews(const EditorState& state) {
    if (state.onRedraw) state.onRedraw();
}

bool ParseDouble(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && !text.empty() && std::isfinite(value);
}

double DoubleArg(const std::string& v) {
    double x = 0;
    ParseDouble(v, x);
    return x;
}

// A level in dB within lo..hi once rounded to the tenth the command uses.
std::string ExpectDb(const std::string& v, double lo, double hi) {
    double x = 0;
    if (!ParseDouble(v, x)) return "expected a level in dB, got '" + v + "'";
    const double r = RoundToTenthDb(x);
    if (r < lo || r > hi)
        return "expected " + std::to_string(static_cast<int>(lo)) + ".." + std::to_string(static_cast<int>(hi)) +
               " dB, got '" + v + "'";
    return {};
}

std::string CheckNormalizeDb(const CommandArgs& a) { return ExpectDb(a[0], kNormalizeMinDb, kNormalizeMaxDb); }
std::string CheckGainDb(const CommandArgs& a) { return ExpectDb(a[0], kGainMinDb, kGainMaxDb); }
std::string CheckChannel(const CommandArgs& a) {
    int32_t c = 0;
    return a[0] == "all" || (ParseInt32(a[0], c) && c >= 1) ? std::string()
                                                            : "expected all or a channel number from 1, got '" + a[0] + "'";
}
std::string CheckTime(const CommandArgs& a) { return ParseTimeText(a[0]).error; }
std::string CheckFormat(const CommandArgs& a) {
    return FormatOfWord(a[0]) ? std::string()
                              : "expected int16, int24, int32, float32 or uint8, got '" + a[0] + "'";
}
std::string ExpectFrame(const CommandArgs& a) {
    int32_t f = 0;
    return ParseInt32(a[0], f) && f >= 0 ? std::string() : "expected a frame (0 or more), got '" + a[0] + "'";
}

// --- the core functions -------------------------------------------------------------------------

void SelectRange(CommandContext& c) {
    const TypedRange r = ParseTypedRange(c.args[0], c.args[1], c.state.wave);
    if (!r.accepted)
        throw Error(kErrOutOfRange, Message("selection %1..%2: %3", c.args[0], c.args[1], r.why));
    c.state.lngSelStart = r.start;
    c.state.lngSelEnd = r.end;
    c.state.SnapSelectionToFrames();
    RedrawViews(c.state);
}

void Press(CommandContext& c) {
    c.state.PointerPressed(ValueOf<kButtons>(c.args[0]), FloatArg(c.args[1]), c.viewWidth);
}

void Release(CommandContext& c) {
    if (!c.state.wave.HasSamples()) return;
    c.state.PointerReleased(ValueOf<kButtons>(c.args[0]), FloatArg(c.args[1]), c.viewWidth);
    RedrawViews(c.state);
}

void OpenPath(CommandContext& c) {
    if (!OpenDocument(c.state, c.args.at(0))) throw Error(kErrPathAccess, Message("Invalid File"));
}

void SaveHere(CommandContext& c) { SaveDocument(c.state); }
void SaveTo(CommandContext& c) { SaveAsDocument(c.state, c.args.at(0)); }
void SaveCopyTo(CommandContext& c) { SaveCopyDocument(c.state, c.args.at(0)); }

void AddPath(CommandContext& c) {
    if (!AddFile(c.state, c.args.at(0))) throw Error(kErrPathAccess, Message("Invalid File"));
}

void WritePlayFile(CommandContext& c) {
    c.state.wave.WritePlayFile(c.state.lngSelStart, c.state.lngSelEnd, c.args.at(0));
}

void ConvertTo(CommandContext& c) { ConvertFormat(c.state, *FormatOfWord(c.args.at(0))); }

void NormalizeTo(CommandContext& c) { Normalize(c.state, DoubleArg(c.args.at(0))); }

void GainBy(CommandContext& c) {
    const int64_t clamped = Gain(c.state, DoubleArg(c.args.at(0)));
    if (clamped > 0)
        c.note = std::to_string(clamped) + (c.state.wave.Format().IsFloat() ? " samples beyond full scale" : " samples clamped");
}

void ChooseChannel(CommandContext& c) {
    int32_t n = 0;
    if (c.args.at(0) != "all") ParseInt32(c.args[0], n);
    SetEditChannel(c.state, n);
    RedrawViews(c.state);
}

void InsertSilenceOf(CommandContext& c) {
    const auto seconds = ParseTimeText(c.args.at(0)).seconds;
    if (!seconds) throw Error(kErrOutOfRange, Message("the silence '%1' is not a time", c.args[0]));
    const auto frames = TimeToFrames(*seconds, c.state.wave.SamplesPerSecond());
    if (!frames) throw Error(kErrOutOfRange, Message("the silence '%1' is too long", c.args[0]));
    InsertSilence(c.state, *frames);
}

void MarkFrame(CommandContext& c) {
    int32_t frame = 0;
    ParseInt32(c.args.at(0), frame);
    AddMarker(c.state, frame, c.args.at(1));
}

void UnmarkFrame(CommandContext& c) {
    int32_t frame = 0;
    ParseInt32(c.args.at(0), frame);
    DeleteMarkersAt(c.state, frame);
}

template <bool (*go)(EditorState&)>
void GoTo(CommandContext& c) {
    go(c.state);
}

void UndoStep(CommandContext& c) {
    if (!Undo(c.state)) throw Error(kErrOutOfRange, Message("nothing to undo"));
}

void RedoStep(CommandContext& c) {
    if (!Redo(c.state)) throw Error(kErrOutOfRange, Message("nothing to redo"));
}

// --- the table ----------------------------------------------------------------------------------

using K = EntryKind;
using G = StateGroup;

constexpr auto kCommands = std::to_array<CommandRow>({
    {.name = "mnuFile", .kind = K::Menu, .caption = "&File"},
    // The dialog is the window's; the CLI starts a new file with --new.
    {.name = "mnuNew", .parent = "mnuFile", .caption = "&New...", .shortcuts = "Ctrl+N"},
    {.name = "mnuOpen", .parent = "mnuFile", .caption = "&Open...", .shortcuts = "Ctrl+O", .toolKey = "Open",
     .picture = "Open", .toolTip = "Opens a file",
     .cliWord = "open", .params = "PATH", .help = "opens another file (the clipboard is kept, the selection is 1..1)",
     .check = CheckPath, .run = OpenPath},
    {.name = "mnuSave", .parent = "mnuFile", .caption = "&Save", .shortcuts = "Ctrl+S", .itemGroup = G::File,
     .toolKey = "Save", .picture = "Save", .toolTip = "Saves the file", .buttonGroup = G::File,
     .cliWord = "save", .help = "saves to the path the file was opened from", .run = SaveHere},
    {.name = "mnuSaveAs", .parent = "mnuFile", .caption = "Save &As...", .shortcuts = "Ctrl+Shift+S",
     .itemGroup = G::File,
     .cliWord = "saveas", .params = "PATH", .help = "saves to PATH, which becomes the file: a later save writes PATH",
     .check = CheckPath, .run = SaveTo},
    {.name = "mnuSaveCopy", .parent = "mnuFile", .caption = "Save a &Copy...", .itemGroup = G::File,
     .cliWord = "savecopy", .params = "PATH",
     .help = "writes a copy to PATH; a later save still writes the file it wrote before", .check = CheckPath,
     .run = SaveCopyTo},
    // The files opened or saved last go above the separator, newest first.
    {.name = "mnuRecent", .parent = "mnuFile", .kind = K::Menu, .caption = "Open &Recent"},
    {.name = "mnuRecentSeparator", .parent = "mnuRecent", .kind = K::Separator, .caption = "-"},
    {.name = "mnuClearRecent", .parent = "mnuRecent", .caption = "&Clear"},
    {.name = "mnuSeparator", .parent = "mnuFile", .kind = K::Separator, .caption = "-"},
    {.name = "mnuExit", .parent = "mnuFile", .caption = "&Exit", .shortcuts = "Ctrl+Q"},

    {.name = "mnuEdit", .kind = K::Menu, .caption = "&Edit"},
    {.name = "mnuCut", .parent = "mnuEdit", .caption = "Cu&t", .shortcuts = "Ctrl+X", .itemGroup = G::Selection,
     .toolKey = "Cut", .picture = "Cut", .toolTip = "Cut", .buttonGroup = G::Selection,
     .cliWord = "cut", .help = "copy, then delete", .run = RunPlain<Cut>},
    {.name = "mnuCopy", .parent = "mnuEdit", .caption = "&Copy", .shortcuts = "Ctrl+C", .itemGroup = G::Selection,
     .toolKey = "Copy", .picture = "Copy", .toolTip = "Copy", .buttonGroup = G::Selection,
     .cliWord = "copy", .help = "copies the selection to the clipboard with the file's interleaved rate", .run = RunPlain<Copy>},
    {.name = "mnuPaste", .parent = "mnuEdit", .caption = "&Paste", .shortcuts = "Ctrl+V", .itemGroup = G::Paste,
     .toolKey = "Paste", .picture = "Paste", .toolTip = "Paste", .buttonGroup = G::Paste,
     .cliWord = "paste", .help = "writes the clipboard at the selection in the current paste mode",
     .run = RunPlain<Paste>},
    {.name = "mnuDelete", .parent = "mnuEdit", .caption = "&Delete", .shortcuts = "Del", .itemGroup = G::Selection,
     .toolKey = "Delete", .picture = "Delete", .toolTip = "Delete", .buttonGroup = G::Selection,
     .cliWord = "delete", .help = "removes the selection (deleting everything leaves one silent frame)", .run = RunPlain<Delete>},
    {.name = "mnuPasteMode", .parent = "mnuEdit", .kind = K::Menu, .caption = "Paste &Mode",
     .cliWord = "mode", .params = "M", .help = "paste mode M: mix|insert|overwrite (mix at start)",
     .check = CheckChoice<kPasteModes>, .run = RunChoice<kPasteModes, SetPasteMode>},
    {.name = "mnuMix", .parent = "mnuPasteMode", .kind = K::CheckItem, .caption = "&Mix",
     .run = RunChoice<kPasteModes, SetPasteMode>, .arg = "mix"},
    {.name = "mnuInsert", .parent = "mnuPasteMode", .kind = K::CheckItem, .caption = "&Insert",
     .run = RunChoice<kPasteModes, SetPasteMode>, .arg = "insert"},
    {.name = "mnuOverwrite", .parent = "mnuPasteMode", .kind = K::CheckItem, .caption = "&Overwrite",
     .run = RunChoice<kPasteModes, SetPasteMode>, .arg = "overwrite"},
    // The player is the window's: it binds Play, Stop and Space.
    // A click (one frame) plays from there to the end.
    {.name = "mnuPlaySelection", .parent = "mnuEdit", .caption = "Play &Selection", .itemGroup = G::File,
     .toolKey = "Play", .picture = "Play", .toolTip = "Play Selection", .buttonGroup = G::File},
    {.name = "mnuLoopPlay", .parent = "mnuEdit", .caption = "Loop Pla&y", .shortcuts = "Shift+Space",
     .itemGroup = G::File},
    {.name = "mnuStop", .parent = "mnuEdit", .caption = "St&op", .shortcuts = "Esc", .itemGroup = G::Selection,
     .toolKey = "Stop", .picture = "Stop", .toolTip = "Stop", .buttonGroup = G::Selection},
    {.name = "mnuSeparatorTools", .parent = "mnuEdit", .kind = K::Separator, .caption = "-"},
    {.name = "mnuTrim", .parent = "mnuEdit", .caption = "Tr&im to Selection", .shortcuts = "Ctrl+T",
     .itemGroup = G::Selection, .cliWord = "trim", .help = "keeps only the selection",
     .run = RunPlain<TrimToSelection>},
    {.name = "mnuSilence", .parent = "mnuEdit", .caption = "Si&lence Selection", .shortcuts = "Ctrl+L",
     .itemGroup = G::Selection, .cliWord = "silence", .help = "sets the selection to silence",
     .run = RunPlain<SilenceSelection>},
    {.name = "mnuInsertSilence", .parent = "mnuEdit", .caption = "I&nsert Silence...", .itemGroup = G::File,
     .cliWord = "insert-silence", .params = "TIME",
     .help = "inserts TIME (h:m:s.mmm, m:s or s) of silence before the selection and selects it",
     .check = CheckTime, .run = InsertSilenceOf},
    // Selecting by keys and by typed bounds; the window binds them to its view's pixel.
    {.name = "mnuSeparatorSelect", .parent = "mnuEdit", .kind = K::Separator, .caption = "-"},
    {.name = "mnuSelectAll", .parent = "mnuEdit", .caption = "S&elect All", .shortcuts = "Ctrl+A",
     .itemGroup = G::File},
    {.name = "mnuSelectRange", .parent = "mnuEdit", .caption = "Select Ran&ge...", .shortcuts = "Ctrl+G",
     .itemGroup = G::File},
    // The window's: it snaps the selections the mouse makes.
    {.name = "mnuSnapZero", .parent = "mnuEdit", .kind = K::CheckItem, .caption = "Snap to &Zero Crossings"},
    {.name = "keyExtendLeft", .kind = K::KeyOnly, .shortcuts = "Shift+Left", .itemGroup = G::File},
    {.name = "keyExtendRight", .kind = K::KeyOnly, .shortcuts = "Shift+Right", .itemGroup = G::File},
    {.name = "keyExtendFrameLeft", .kind = K::KeyOnly, .shortcuts = "Ctrl+Shift+Left", .itemGroup = G::File},
    {.name = "keyExtendFrameRight", .kind = K::KeyOnly, .shortcuts = "Ctrl+Shift+Right", .itemGroup = G::File},
    {.name = "keyExtendHome", .kind = K::KeyOnly, .shortcuts = "Shift+Home", .itemGroup = G::File},
    {.name = "keyExtendEnd", .kind = K::KeyOnly, .shortcuts = "Shift+End", .itemGroup = G::File},
    {.name = "keyMoveLeft", .kind = K::KeyOnly, .shortcuts = "Left", .itemGroup = G::File},
    {.name = "keyMoveRight", .kind = K::KeyOnly, .shortcuts = "Right", .itemGroup = G::File},
    // Undo and Redo come last, so the other items keep their places and access keys.
    {.name = "mnuSeparatorMarkers", .parent = "mnuEdit", .kind = K::Separator, .caption = "-"},
    // The window adds the marker at the playback cursor while a sound plays.
    {.name = "mnuAddMarker", .parent = "mnuEdit", .caption = "&Add Marker", .shortcuts = "M", .itemGroup = G::File,
     .run = RunPlain<AddMarkerAtSelection>},
    {.name = "mnuMarkers", .parent = "mnuEdit", .caption = "Mar&kers...", .itemGroup = G::File},
    {.name = "keyNextMarker", .kind = K::KeyOnly, .shortcuts = "Alt+Right", .itemGroup = G::File, .run = GoTo<GoToNextMarker>},
    {.name = "keyPreviousMarker", .kind = K::KeyOnly, .shortcuts = "Alt+Left", .itemGroup = G::File, .run = GoTo<GoToPreviousMarker>},
    {.name = "mnuSeparatorHistory", .parent = "mnuEdit", .kind = K::Separator, .caption = "-"},
    {.name = "mnuUndo", .parent = "mnuEdit", .caption = "&Undo", .shortcuts = "Ctrl+Z", .itemGroup = G::History,
     .cliWord = "undo", .help = "undoes the last edit (fails when there is nothing to undo)",
     .run = UndoStep},
    {.name = "mnuRedo", .parent = "mnuEdit", .caption = "&Redo", .shortcuts = "Ctrl+Y; Ctrl+Shift+Z",
     .itemGroup = G::History,
     .cliWord = "redo", .help = "redoes the last undone edit (fails when there is nothing to redo)", .run = RedoStep},
    // The settings are the window's.
    {.name = "mnuSeparatorSettings", .parent = "mnuEdit", .kind = K::Separator, .caption = "-"},
    {.name = "mnuPreferences", .parent = "mnuEdit", .caption = "Pre&ferences..."},

    // The waveform view's zoom is the window's: it binds these.
    {.name = "mnuView", .kind = K::Menu, .caption = "&View"},
    {.name = "mnuZoomIn", .parent = "mnuView", .caption = "Zoom &In", .shortcuts = "Ctrl+1; Ctrl++; Ctrl+=",
     .itemGroup = G::File},
    {.name = "mnuZoomOut", .parent = "mnuView", .caption = "Zoom &Out", .shortcuts = "Ctrl+3; Ctrl+-",
     .itemGroup = G::File},
    {.name = "mnuZoomSelection", .parent = "mnuView", .caption = "Zoom to &Selection", .shortcuts = "Ctrl+E",
     .itemGroup = G::File},
    {.name = "mnuFitWhole", .parent = "mnuView", .caption = "&Fit Whole File", .shortcuts = "Ctrl+F",
     .itemGroup = G::File},
    {.name = "mnuSeparatorScale", .parent = "mnuView", .kind = K::Separator, .caption = "-"},
    {.name = "mnuFullScale", .parent = "mnuView", .kind = K::CheckItem, .caption = "F&ull Scale",
     .itemGroup = G::File},
    // The lanes and their scale are the window's; Edit Channel is the `channel` step.
    {.name = "mnuSeparatorLanes", .parent = "mnuView", .kind = K::Separator, .caption = "-"},
    {.name = "mnuChannelLanes", .parent = "mnuView", .kind = K::CheckItem, .caption = "Channel &Lanes",
     .itemGroup = G::File},
    {.name = "mnuFitLevel", .parent = "mnuView", .kind = K::CheckItem, .caption = "Fit Le&vel", .itemGroup = G::File},
    {.name = "mnuSpectrogram", .parent = "mnuView", .kind = K::CheckItem, .caption = "S&pectrogram", .itemGroup = G::File},
    {.name = "mnuSpectrogramSettings", .parent = "mnuView", .caption = "Spectrogram Se&ttings...", .itemGroup = G::File},
    {.name = "mnuEditChannel", .parent = "mnuView", .kind = K::Menu, .caption = "Edit C&hannel", .itemGroup = G::File,
     .cliWord = "channel", .params = "N",
     .help = "limits amplify, gain, normalize, fade, silence, analyse and print stats to channel N (1 = left), or "
             "all; the commands that change the length still take whole frames",
     .check = CheckChannel, .run = ChooseChannel},
    {.name = "mnuEditChannelAll", .parent = "mnuEditChannel", .kind = K::CheckItem, .caption = "&All",
     .run = ChooseChannel, .arg = "all"},
    {.name = "mnuEditChannelLeft", .parent = "mnuEditChannel", .kind = K::CheckItem, .caption = "&Left",
     .run = ChooseChannel, .arg = "1"},
    {.name = "mnuEditChannelRight", .parent = "mnuEditChannel", .kind = K::CheckItem, .caption = "&Right",
     .run = ChooseChannel, .arg = "2"},

    {.name = "mnuTools", .kind = K::Menu, .caption = "&Tools"},
    // The plot needs a view: each front end binds its own.
    {.name = "mnuFFT", .parent = "mnuTools", .caption = "&FFT", .itemGroup = G::Selection,
     .cliWord = "fft", .help = "plots the spectrum of the selection into the waveform view"},
    {.name = "mnuAddFile", .parent = "mnuTools", .caption = "&Add File...", .itemGroup = G::File,
     .toolKey = "Add", .picture = "Add", .toolTip = "Add File", .buttonGroup = G::File,
     .cliWord = "add", .params = "PATH",
     .help = "mixes the WAV file at PATH into the whole file; a rejected file fails", .check = CheckPath,
     .run = AddPath},
    {.name = "mnuAmplify", .parent = "mnuTools", .kind = K::Menu, .caption = "A&mplify", .itemGroup = G::Selection,
     .cliWord = "amplify", .params = "F", .help = "amplifies the selection by F: 1.2|1.5|2 (what does not fit stays)",
     .check = CheckChoice<kAmplifyFactors>, .run = RunChoice<kAmplifyFactors, Amplify>},
    {.name = "mnuAmpBy12", .parent = "mnuAmplify", .caption = "By 1.2", .toolKey = "Amplify",
     .picture = "Amplify", .toolTip = "Amplify by 1.2", .buttonGroup = G::Selection,
     .run = RunChoice<kAmplifyFactors, Amplify>, .arg = "1.2"},
    {.name = "mnuAmpBy15", .parent = "mnuAmplify", .caption = "By 1.5",
     .run = RunChoice<kAmplifyFactors, Amplify>, .arg = "1.5"},
    {.name = "mnuAmpBy2", .parent = "mnuAmplify", .caption = "By 2",
     .run = RunChoice<kAmplifyFactors, Amplify>, .arg = "2"},
    {.name = "mnuReverse", .parent = "mnuTools", .caption = "&Reverse", .itemGroup = G::Selection,
     .toolKey = "Reverse", .picture = "Reverse", .toolTip = "Reverse", .buttonGroup = G::Selection, .cliWord = "reverse", .help = "reverses the selection",
     .run = RunPlain<Reverse>},
    {.name = "mnuCompress", .parent = "mnuTools", .kind = K::Menu, .caption = "&Compress",
     .itemGroup = G::Selection,
     .cliWord = "compress", .params = "F", .help = "compresses the selection in time to F: 1/4|1/2|3/4",
     .check = CheckChoice<kCompressFactors>, .run = RunChoice<kCompressFactors, Compress>},
    {.name = "mnuTo14", .parent = "mnuCompress", .caption = "To 1/4",
     .run = RunChoice<kCompressFactors, Compress>, .arg = "1/4"},
    {.name = "mnuTo12", .parent = "mnuCompress", .caption = "To 1/2", .toolKey = "Compress",
     .picture = "Compress", .toolTip = "Compress to 1/2", .buttonGroup = G::Selection,
     .run = RunChoice<kCompressFactors, Compress>, .arg = "1/2"},
    {.name = "mnuTo34", .parent = "mnuCompress", .caption = "To 3/4",
     .run = RunChoice<kCompressFactors, Compress>, .arg = "3/4"},
    {.name = "mnuExpand", .parent = "mnuTools", .kind = K::Menu, .caption = "&Expand", .itemGroup = G::Selection,
     .cliWord = "expand", .params = "F", .help = "expands the selection in time by F: 4/3|2|4",
     .check = CheckChoice<kExpandFactors>, .run = RunChoice<kExpandFactors, Expand>},
    {.name = "mnuExpBy43", .parent = "mnuExpand", .caption = "By 4/3",
     .run = RunChoice<kExpandFactors, Expand>, .arg = "4/3"},
    {.name = "mnuExpBy2", .parent = "mnuExpand", .caption = "By 2", .toolKey = "Expand", .picture = "Expand",
     .toolTip = "Expand by 2", .buttonGroup = G::Selection,
     .run = RunChoice<kExpandFactors, Expand>, .arg = "2"},
    {.name = "mnuExpBy4", .parent = "mnuExpand", .caption = "By 4",
     .run = RunChoice<kExpandFactors, Expand>, .arg = "4"},
    {.name = "mnuFade", .parent = "mnuTools", .kind = K::Menu, .caption = "Fa&de", .itemGroup = G::Selection,
     .cliWord = "fade", .params = "D", .help = "fades the selection in or out: in|out",
     .check = CheckChoice<kFades>, .run = RunChoice<kFades, Fade>},
    {.name = "mnuIn", .parent = "mnuFade", .caption = "&In", .toolKey = "FadeIn", .picture = "FadeIn",
     .toolTip = "Fade In", .buttonGroup = G::Selection,
     .run = RunChoice<kFades, Fade>, .arg = "in"},
    {.name = "mnuOut", .parent = "mnuFade", .caption = "&Out", .toolKey = "FadeOut", .picture = "FadeOut",
     .toolTip = "Fade Out", .buttonGroup = G::Selection,
     .run = RunChoice<kFades, Fade>, .arg = "out"},

    // The sound input is the window's.
    {.name = "mnuRecord", .parent = "mnuTools", .caption = "Rec&ord", .shortcuts = "R", .itemGroup = G::File,
     .toolKey = "Record", .picture = "Record", .toolTip = "Record", .buttonGroup = G::File},
    {.name = "mnuSeparatorLevels", .parent = "mnuTools", .kind = K::Separator, .caption = "-"},
    {.name = "mnuNormalize", .parent = "mnuTools", .caption = "&Normalize...", .itemGroup = G::Selection,
     .cliWord = "normalize", .params = "DB",
     .help = "scales the selection (channels linked) so that its peak is DB dBFS, -60..0 in 0.1 dB steps",
     .check = CheckNormalizeDb, .run = NormalizeTo},
    {.name = "mnuGain", .parent = "mnuTools", .caption = "&Gain...", .itemGroup = G::Selection,
     .cliWord = "gain", .params = "DB",
     .help = "changes the level of the selection by DB dB, -60..40 in 0.1 dB steps; what does not fit is "
             "clamped, with a note of how many samples",
     .check = CheckGainDb, .run = GainBy},
    {.name = "mnuChannels", .parent = "mnuTools", .kind = K::Menu, .caption = "C&hannels", .itemGroup = G::File},
    {.name = "mnuSwapChannels", .parent = "mnuChannels", .caption = "&Swap Left and Right", .itemGroup = G::File,
     .cliWord = "swap-channels", .help = "swaps the left and the right channel of the whole file",
     .run = RunPlain<SwapLeftRight>},
    {.name = "mnuLeftToBoth", .parent = "mnuChannels", .caption = "&Left to Both", .itemGroup = G::File,
     .cliWord = "left-to-both", .help = "copies the left channel over the right in the whole file",
     .run = RunPlain<LeftToBoth>},
    {.name = "mnuRightToBoth", .parent = "mnuChannels", .caption = "&Right to Both", .itemGroup = G::File,
     .cliWord = "right-to-both", .help = "copies the right channel over the left in the whole file",
     .run = RunPlain<RightToBoth>},
    {.name = "mnuMixToMono", .parent = "mnuChannels", .caption = "&Mix to Mono", .itemGroup = G::File,
     .cliWord = "mix-to-mono",
     .help = "makes the file mono, each frame the rounded mean of its channels (halves to even)",
     .run = RunPlain<MixToMono>},
    // The CLI prints the figures with `print stats`.
    {.name = "mnuStatistics", .parent = "mnuTools", .caption = "S&tatistics", .itemGroup = G::File},
    // The analyser's figures are the views layer's: each front end binds its own.
    {.name = "mnuSpectrum", .parent = "mnuTools", .caption = "S&pectrum Analysis...", .itemGroup = G::File,
     .cliWord = "analyse", .params = "SIZE",
     .help = "prints 'FREQ DB' lines: the spectrum of the selection (the whole file below 3 samples), frames of "
             "SIZE, channels mixed"},

    {.name = "mnuHelpMenu", .kind = K::Menu, .caption = "&Help"},
    {.name = "mnuHelp", .parent = "mnuHelpMenu", .caption = "&Help", .shortcuts = "F1"},
    {.name = "mnuSeparator2", .parent = "mnuHelpMenu", .kind = K::Separator, .caption = "-"},
    {.name = "mnuAbout", .parent = "mnuHelpMenu", .caption = "&About..."},

    // Space plays the selection, or stops what plays.
    {.name = "keyPlayOrStop", .kind = K::KeyOnly, .shortcuts = "Space"},

    // Steps of the batch alone.
    {.name = "cliSelect", .kind = K::CliOnly, .cliWord = "select", .params = "S E",
     .help = "sets the selection to S..E (1 <= S <= E <= length) as a drag ending on it does, widened to "
             "whole frames in a file of two or more channels, and redraws; S and E are sample numbers or "
             "times (h:m:s.mmm, m:s, s.mmm: from the frame at S to the last sample before E)",
     .check = CheckRange, .run = SelectRange},
    {.name = "cliPress", .kind = K::CliOnly, .cliWord = "press", .params = "B X",
     .help = "presses button B (left|right|middle) at X twips over the waveform view", .check = CheckPointer, .run = Press},
    {.name = "cliRelease", .kind = K::CliOnly, .cliWord = "release", .params = "B X",
     .help = "releases button B at X twips (may lie outside the view) and redraws", .check = CheckPointer, .run = Release},
    {.name = "cliPlayFile", .kind = K::CliOnly, .cliWord = "playfile", .params = "PATH",
     .help = "writes to PATH the playback file of the selection (44-byte 16-bit header and the samples) and "
             "plays nothing",
     .check = CheckPath, .run = WritePlayFile},
    {.name = "cliAnalyseChannel", .kind = K::CliOnly, .cliWord = "analyse-channel", .params = "SIZE C",
     .help = "as analyse, of channel C (1 = left) alone"},
    // The CLI lists its print targets in the help and checks WHAT against them.
    {.name = "cliPrint", .kind = K::CliOnly, .cliWord = "print", .params = "WHAT"},
    {.name = "cliMarker", .kind = K::CliOnly, .cliWord = "marker", .params = "FRAME NAME",
     .help = "adds a marker named NAME at frame FRAME (0 = the first frame, the length in frames = the end)",
     .check = ExpectFrame, .run = MarkFrame},
    {.name = "cliUnmark", .kind = K::CliOnly, .cliWord = "unmark", .params = "FRAME",
     .help = "deletes the markers at frame FRAME (fails when there is none)", .check = ExpectFrame,
     .run = UnmarkFrame},
    {.name = "cliConvert", .kind = K::CliOnly, .cliWord = "convert", .params = "FORMAT",
     .help = "converts every sample to FORMAT (int16, int24, int32, float32, uint8) as one undoable step: "
             "integers widened exactly, narrowed rounded and clamped, floats scaled by full scale; save "
             "writes the new format",
     .check = CheckFormat, .run = ConvertTo},
});

// The order users see that the table's own order cannot give: the toolbar's buttons by key, and
// the steps of --help by word. A new button or step goes in here by name, nowhere else.
constexpr const char* kToolbarOrder[] = {"Open",    "Save",   "Cut",    "Copy",    "Paste",   "Play",
                                         "Stop",    "Delete", "Amplify", "Add",    "FadeIn",  "FadeOut",
                                         "Reverse", "Compress", "Expand", "Record"};
constexpr const char* kHelpOrder[] = {
    "select", "press",  "release", "open", "save",      "saveas", "savecopy", "copy", "cut",  "delete",   "paste",
    "mode",   "amplify", "fade",   "reverse", "compress", "expand", "add", "fft", "playfile", "undo",
    "redo",   "normalize", "gain", "trim", "silence", "insert-silence", "analyse", "analyse-channel", "print",
    "marker", "unmark", "channel", "swap-channels", "left-to-both", "right-to-both",
    "mix-to-mono", "convert"};

// The rows whose `field` is one of `order`, in that order.
template <size_t N>
std::vector<const CommandRow*> InOrder(const char* const (&order)[N], const char* CommandRow::*field) {
    std::vector<const CommandRow*> rows;
    for (const char* key : order)
        for (const CommandRow& r : kCommands)
            if (r.*field && std::strcmp(r.*field, key) == 0) rows.push_back(&r);
    return rows;
}

}  // namespace

std::span<const CommandRow> CommandTable() { return kCommands; }

const std::vector<const CommandRow*>& ToolbarRows() {
    static const auto rows = InOrder(kToolbarOrder, &CommandRow::toolKey);
    return rows;
}

const std::vector<const CommandRow*>& StepRows() {
    static const auto rows = InOrder(kHelpOrder, &CommandRow::cliWord);
    return rows;
}

const CommandRow* FindCommand(const char* name) {
    for (const CommandRow& r : kCommands)
        if (std::strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

size_t ParamCount(const CommandRow& row) {
    size_t n = 0;
    for (const char* p = row.params; *p;) {
        while (*p == ' ') ++p;
        if (!*p) break;
        ++n;
        while (*p && *p != ' ') ++p;
    }
    return n;
}

}  // namespace sonvira
