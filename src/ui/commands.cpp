#include "ui/commands.h"

#include <array>

#include "ui/frm_main.h"

namespace sonvira {

namespace {

using K = EntryKind;
using G = StateGroup;
constexpr G A = G::Always;

constexpr CommandEntry Menu(const char* name, const char* parent, const char* caption, G group = A) {
    return {name, parent, K::Menu, caption, "", group, nullptr, nullptr, A, -1, nullptr};
}
constexpr CommandEntry Item(const char* name, const char* parent, const char* caption, const char* keys,
                            G group, void (frmMain::*run)()) {
    return {name, parent, K::Item, caption, keys, group, nullptr, nullptr, A, -1, run};
}
// An item whose command also has a toolbar button.
constexpr CommandEntry Both(const char* name, const char* parent, const char* caption, const char* keys,
                            G group, const char* key, const char* tip, G buttonGroup, int slot,
                            void (frmMain::*run)()) {
    return {name, parent, K::Item, caption, keys, group, key, tip, buttonGroup, slot, run};
}
constexpr CommandEntry Check(const char* name, const char* parent, const char* caption, void (frmMain::*run)()) {
    return {name, parent, K::CheckItem, caption, "", A, nullptr, nullptr, A, -1, run};
}
constexpr CommandEntry Separator(const char* name, const char* parent) {
    return {name, parent, K::Separator, "-", "", A, nullptr, nullptr, A, -1, nullptr};
}

constexpr auto kCommands = std::to_array<CommandEntry>({
    Menu("mnuFile", nullptr, "&File"),
    Both("mnuOpen", "mnuFile", "&Open...", "Ctrl+O", A, "Open", "Opens a file", A, 0, &frmMain::Open),
    Both("mnuSave", "mnuFile", "&Save", "Ctrl+S", G::File, "Save", "Saves the file", G::File, 1, &frmMain::Save),
    Item("mnuSaveAs", "mnuFile", "Save &As...", "Ctrl+Shift+S", G::File, &frmMain::SaveAs),
    // The files opened or saved last go above the separator, newest first.
    Menu("mnuRecent", "mnuFile", "Open &Recent"),
    Separator("mnuRecentSeparator", "mnuRecent"),
    Item("mnuClearRecent", "mnuRecent", "&Clear", "", A, &frmMain::ClearRecent),
    Separator("mnuSeparator", "mnuFile"),
    Item("mnuExit", "mnuFile", "&Exit", "Ctrl+Q", A, &frmMain::Exit),

    Menu("mnuEdit", nullptr, "&Edit"),
    Both("mnuCut", "mnuEdit", "Cu&t", "Ctrl+X", G::Selection, "Cut", "Cut", G::Selection, 2, &frmMain::Cut),
    Both("mnuCopy", "mnuEdit", "&Copy", "Ctrl+C", G::Selection, "Copy", "Copy", G::Selection, 3, &frmMain::Copy),
    Both("mnuPaste", "mnuEdit", "&Paste", "Ctrl+V", G::Paste, "Paste", "Paste", G::Paste, 4, &frmMain::Paste),
    Both("mnuDelete", "mnuEdit", "&Delete", "Del", G::Selection, "Delete", "Delete", G::Selection, 7,
         &frmMain::Delete),
    Menu("mnuPasteMode", "mnuEdit", "Paste &Mode"),
    Check("mnuMix", "mnuPasteMode", "&Mix", &frmMain::Mix),
    Check("mnuInsert", "mnuPasteMode", "&Insert", &frmMain::Insert),
    Check("mnuOverwrite", "mnuPasteMode", "&Overwrite", &frmMain::Overwrite),
    Both("mnuPlaySelection", "mnuEdit", "Play &Selection", "", G::Selection, "Play", "Play Selection",
         G::Selection, 5, &frmMain::PlaySelection),
    Both("mnuStop", "mnuEdit", "St&op", "Esc", G::Selection, "Stop", "Stop", G::Selection, 6, &frmMain::StopPlayback),
    Separator("mnuSeparatorTools", "mnuEdit"),
    Item("mnuTrim", "mnuEdit", "T&rim to Selection", "Ctrl+T", G::Selection, &frmMain::TrimToSelection),
    Item("mnuSilence", "mnuEdit", "Si&lence Selection", "Ctrl+L", G::Selection, &frmMain::SilenceSelection),
    Item("mnuInsertSilence", "mnuEdit", "Insert Silence&...", "", G::File, &frmMain::InsertSilence),
    // Undo and Redo come last, so the other items keep their places and access keys.
    Separator("mnuSeparatorHistory", "mnuEdit"),
    Item("mnuUndo", "mnuEdit", "&Undo", "Ctrl+Z", G::History, &frmMain::Undo),
    Item("mnuRedo", "mnuEdit", "&Redo", "Ctrl+Y; Ctrl+Shift+Z", G::History, &frmMain::Redo),

    Menu("mnuTools", nullptr, "&Tools"),
    Item("mnuFFT", "mnuTools", "&FFT", "", G::Selection, &frmMain::FFT),
    Both("mnuAddFile", "mnuTools", "&Add File...", "", G::File, "Add", "Add File", G::File, 9, &frmMain::AddFile),
    Menu("mnuAmplify", "mnuTools", "A&mplify", G::Selection),
    Both("mnuAmpBy12", "mnuAmplify", "By 1.2", "", A, "Amplify", "Amplify by 1.2", G::Selection, 8,
         &frmMain::AmpBy12),
    Item("mnuAmpBy15", "mnuAmplify", "By 1.5", "", A, &frmMain::AmpBy15),
    Item("mnuAmpBy2", "mnuAmplify", "By 2", "", A, &frmMain::AmpBy2),
    Both("mnuReverse", "mnuTools", "&Reverse", "", G::Selection, "Reverse", "Reverse", G::Selection, 12,
         &frmMain::Reverse),
    Menu("mnuCompress", "mnuTools", "&Compress", G::Selection),
    Item("mnuTo14", "mnuCompress", "To 1/4", "", A, &frmMain::To14),
    Both("mnuTo12", "mnuCompress", "To 1/2", "", A, "Compress", "Compress to 1/2", G::Selection, 13,
         &frmMain::To12),
    Item("mnuTo34", "mnuCompress", "To 3/4", "", A, &frmMain::To34),
    Menu("mnuExpand", "mnuTools", "&Expand", G::Selection),
    Item("mnuExpBy43", "mnuExpand", "By 4/3", "", A, &frmMain::ExpBy43),
    Both("mnuExpBy2", "mnuExpand", "By 2", "", A, "Expand", "Expand by 2", G::Selection, 14, &frmMain::ExpBy2),
    Item("mnuExpBy4", "mnuExpand", "By 4", "", A, &frmMain::ExpBy4),
    Menu("mnuFade", "mnuTools", "Fa&de", G::Selection),
    Both("mnuIn", "mnuFade", "&In", "", A, "FadeIn", "Fade In", G::Selection, 10, &frmMain::FadeIn),
    Both("mnuOut", "mnuFade", "&Out", "", A, "FadeOut", "Fade Out", G::Selection, 11, &frmMain::FadeOut),
    Separator("mnuSeparatorLevels", "mnuTools"),
    Item("mnuNormalize", "mnuTools", "&Normalize...", "", G::Selection, &frmMain::Normalize),
    Item("mnuGain", "mnuTools", "&Gain...", "", G::Selection, &frmMain::Gain),
    Item("mnuStatistics", "mnuTools", "S&tatistics", "", G::File, &frmMain::Statistics),
    Item("mnuSpectrum", "mnuTools", "S&pectrum Analysis...", "", G::File, &frmMain::SpectrumAnalysis),

    Menu("mnuHelpMenu", nullptr, "&Help"),
    Item("mnuHelp", "mnuHelpMenu", "&Help", "F1", A, &frmMain::Help),
    Separator("mnuSeparator2", "mnuHelpMenu"),
    Item("mnuAbout", "mnuHelpMenu", "&About...", "", A, &frmMain::About),

    // Space plays the selection, or stops what plays.
    {"keyPlayOrStop", nullptr, K::KeyOnly, "", "Space", A, nullptr, nullptr, A, -1, &frmMain::PlayOrStop},
});

}  // namespace

std::span<const CommandEntry> Commands() { return kCommands; }

}  // namespace sonvira
