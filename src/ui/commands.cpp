// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/commands.h"

#include <cstring>
#include <utility>

#include "ui/frm_main.h"

namespace sonvira {

namespace {

// The rows whose work needs the window: dialogs, views, the player, the window's own states.
constexpr std::pair<const char*, WindowHandler> kHandlers[] = {
    {"mnuNew", &frmMain::New},
    {"mnuOpen", &frmMain::Open},
    {"mnuClearRecent", &frmMain::ClearRecent},
    {"mnuSave", &frmMain::Save},
    {"mnuSaveAs", &frmMain::SaveAs},
    {"mnuSaveCopy", &frmMain::SaveCopy},
    {"mnuExit", &frmMain::Exit},
    {"mnuPlaySelection", &frmMain::PlaySelection},
    {"mnuStop", &frmMain::StopPlayback},
    {"keyPlayOrStop", &frmMain::PlayOrStop},
    {"mnuTrim", &frmMain::TrimToSelection},
    {"mnuInsertSilence", &frmMain::InsertSilence},
    {"mnuAddMarker", &frmMain::AddMarker},
    {"mnuMarkers", &frmMain::Markers},
    {"keyNextMarker", &frmMain::NextMarker},
    {"keyPreviousMarker", &frmMain::PreviousMarker},
    {"mnuUndo", &frmMain::Undo},
    {"mnuRedo", &frmMain::Redo},
    {"mnuFFT", &frmMain::FFT},
    {"mnuRecord", &frmMain::Record},
    {"mnuPreferences", &frmMain::Preferences},
    {"mnuSelectAll", &frmMain::SelectAll},
    {"mnuSelectRange", &frmMain::SelectRange},
    {"mnuSnapZero", &frmMain::SnapToZero},
    {"keyExtendLeft", &frmMain::ExtendLeft},
    {"keyExtendRight", &frmMain::ExtendRight},
    {"keyExtendFrameLeft", &frmMain::ExtendFrameLeft},
    {"keyExtendFrameRight", &frmMain::ExtendFrameRight},
    {"keyExtendHome", &frmMain::ExtendHome},
    {"keyExtendEnd", &frmMain::ExtendEnd},
    {"keyMoveLeft", &frmMain::MoveLeft},
    {"keyMoveRight", &frmMain::MoveRight},
    {"mnuZoomIn", &frmMain::ZoomIn},
    {"mnuZoomOut", &frmMain::ZoomOut},
    {"mnuZoomSelection", &frmMain::ZoomToSelection},
    {"mnuFitWhole", &frmMain::FitWholeFile},
    {"mnuFullScale", &frmMain::FullScale},
    {"mnuChannelLanes", &frmMain::ChannelLanes},
    {"mnuFitLevel", &frmMain::FitLevel},
    {"mnuSpectrogram", &frmMain::Spectrogram},
    {"mnuSpectrogramSettings", &frmMain::SpectrogramSettings},
    {"mnuLoopPlay", &frmMain::LoopPlay},
    {"mnuAddFile", &frmMain::AddFile},
    {"mnuNormalize", &frmMain::Normalize},
    {"mnuGain", &frmMain::Gain},
    {"mnuStatistics", &frmMain::Statistics},
    {"mnuSpectrum", &frmMain::SpectrumAnalysis},
    {"mnuHelp", &frmMain::Help},
    {"mnuAbout", &frmMain::About},
};

}  // namespace

// The list is built on the first call and kept, in the table's order and without the rows that
// exist only for the command line. It holds references to the entries, not copies, so the table
// has to stay in place for as long as the list is used.
const std::vector<std::reference_wrapper<const CommandEntry>>& Commands() {
    static const auto rows = [] {
        std::vector<std::reference_wrapper<const CommandEntry>> shown;
        for (const CommandEntry& row : CommandTable())
            if (row.kind != EntryKind::CliOnly) shown.emplace_back(row);
        return shown;
    }();
    return rows;
}

// Compares the text of the names, case included, and not their addresses, since equal literals
// from different places need not share one. A command without a row above gives nullptr, which
// callers have to test before calling through it.
WindowHandler WindowHandlerOf(const CommandEntry& command) {
    for (const auto& [name, handler] : kHandlers)
        if (std::strcmp(name, command.name) == 0) return handler;
    return nullptr;
}

}  // namespace sonvira
