// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tool_commands.h"

#include <algorithm>
#include <string>
#include <utility>

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include "editor/command_runner.h"
#include "editor/edits.h"
#include "editor/licence.h"
#include "editor/marker_edits.h"
#include "editor/time_text.h"
#include "ui/analyser_window.h"
#include "ui/command_host.h"
#include "ui/file_controller.h"
#include "ui/frm_main.h"
#include "ui/navigator.h"
#include "ui/marker_dialog.h"
#include "ui/translations.h"
#include "ui/transport.h"
#include "ui/wave_view.h"
#include "views/views.h"

namespace sonvira {

namespace {

QString AboutText() {
    return frmMain::tr("Sonvira %1\nWritten by the Sonvira developers\n%2\nLicence: %3 (GNU General Public License, "
                       "version 3 or later). Sonvira comes with no warranty.")
        .arg(QStringLiteral(SONVIRA_VERSION), QString::fromLatin1(kCopyrightLine), QString::fromLatin1(kLicenceId));
}

}  // namespace

void ToolCommands::TrimToSelection() {
    m_w.m_host->RunOffThread([&] { sonvira::TrimToSelection(m_w.m_state); });
    m_w.m_host->AfterSelectionMoved();
}

void ToolCommands::InsertSilence() {
    const int32_t rate = m_w.m_state.wave.SamplesPerSecond();
    TimeRequest request{frmMain::tr("Insert Silence"), frmMain::tr("&Duration (h:m:s.mmm):"), m_silenceText,
                        [rate](const QString& text) {
                            const ParsedTime t = ParseTimeText(text.toStdString());
                            if (!t.seconds) return CoreText(t.why);
                            const auto frames = TimeToFrames(*t.seconds, rate);
                            if (!frames) return frmMain::tr("That is too long.");
                            if (*frames < 1) return frmMain::tr("The silence must last at least one frame.");
                            return QString();
                        }};
    const auto text = m_w.m_services.AskTime(&m_w, request);
    if (!text) return;
    m_silenceText = *text;
    const auto frames = TimeToFrames(*ParseTimeText(text->toStdString()).seconds, rate);
    m_w.m_host->RunOffThread([&] { sonvira::InsertSilence(m_w.m_state, frames.value_or(0)); });
    m_w.m_host->AfterSelectionMoved();
}

void ToolCommands::Normalize() {
    LevelRequest request{frmMain::tr("Normalize"), frmMain::tr("&Peak level (dBFS):"), kNormalizeMinDb,
                         kNormalizeMaxDb, m_normalizeDb, nullptr};
    const auto db = m_w.m_services.AskLevel(&m_w, request);
    if (!db) return;
    m_normalizeDb = RoundToTenthDb(*db);
    m_w.m_host->RunOffThread([&] { sonvira::Normalize(m_w.m_state, m_normalizeDb); });
}

void ToolCommands::Gain() {
    LevelRequest request{frmMain::tr("Gain"), frmMain::tr("&Gain (dB):"), kGainMinDb, kGainMaxDb, m_gainDb,
                         [this](double db) {
                             // Called from the field's signal, where an error must not escape.
                             int64_t n = 0;
                             try {
                                 n = CountGainClamps(m_w.m_state, db);
                             } catch (const std::exception&) {
                                 return QString();
                             }
                             return n == 0 ? frmMain::tr("No sample would be clamped.")
                                  : n == 1 ? frmMain::tr("1 sample would be clamped.")
                                           : frmMain::tr("%1 samples would be clamped.").arg(n);
                         }};
    const auto db = m_w.m_services.AskLevel(&m_w, request);
    if (!db) return;
    m_gainDb = RoundToTenthDb(*db);
    m_w.m_host->RunOffThread([&] { sonvira::Gain(m_w.m_state, m_gainDb); });
}

namespace {

// A figure as the user's locale writes it ("-8,73" in German); words such as "-inf" stay.
QString LocaleFigure(const std::string& value) {
    static const QRegularExpression number(QStringLiteral("^-?[0-9:]*\\.[0-9]+$"));
    QString text = QString::fromStdString(value);
    if (number.match(text).hasMatch()) text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

}  // namespace

QString ToolCommands::StatisticsText() const { return StatisticsText(ComputeStatistics(m_w.m_state)); }

QString ToolCommands::StatisticsText(const sonvira::Statistics& st) const {
    const auto lines = StatisticsLines(st);
    const int channels = static_cast<int>(st.channels.size());
    static const std::pair<const char*, const char*> kNames[] = {
        {"peak", QT_TRANSLATE_NOOP("sonvira::frmMain", "Peak (sample value)")},
        {"peak_dbfs", QT_TRANSLATE_NOOP("sonvira::frmMain", "Peak (dBFS)")},
        {"rms_dbfs", QT_TRANSLATE_NOOP("sonvira::frmMain", "RMS (dBFS)")},
        {"dc_offset", QT_TRANSLATE_NOOP("sonvira::frmMain", "DC offset")},
        {"clipped", QT_TRANSLATE_NOOP("sonvira::frmMain", "Samples at limit")},
        {"length_samples", QT_TRANSLATE_NOOP("sonvira::frmMain", "Length (frames)")},
        {"length_time", QT_TRANSLATE_NOOP("sonvira::frmMain", "Length (time)")},
    };
    // Tab-separated columns, so that the copied text pastes into a spreadsheet as a table.
    // The range in frames, as the window counts time; the figures below count values.
    const int64_t C = std::max<int64_t>(m_w.m_state.wave.GetNoOfChannels(), 1);
    QString text = frmMain::tr("%1, frames %2..%3\n\n")
                       .arg(st.wholeFile ? frmMain::tr("Whole file") : frmMain::tr("Selection"))
                       .arg((st.range.first - 1) / C + 1)
                       .arg((st.range.last - 1) / C + 1);
    text += frmMain::tr("Channel");
    for (int c = 1; c <= channels; ++c)
        text += QLatin1Char('\t') + (channels == 1   ? frmMain::tr("Mono")
                                     : channels == 2 ? (c == 1 ? frmMain::tr("Left") : frmMain::tr("Right"))
                                                     : QString::number(c));
    text += QLatin1Char('\n');
    for (const auto& [key, caption] : kNames) {
        text += frmMain::tr(caption);
        for (const StatisticsLine& l : lines)
            if (l.name == key) text += QLatin1Char('\t') + LocaleFigure(l.value);
        text += QLatin1Char('\n');
    }
    return text;
}

void ToolCommands::Statistics() {
    // On the worker, with the progress bar and Cancel: a long file takes a moment.
    sonvira::Statistics st;
    m_w.m_host->RunOffThread([&] { st = ComputeStatistics(m_w.m_state); });
    m_w.m_services.ShowStatistics(&m_w, StatisticsText(st));
}

void ToolCommands::SpectrumAnalysis() {
    if (!m_analyser) {
        m_analyser = new AnalyserWindow(m_w.m_state, m_w.m_services, &m_w);
        m_analyser->SetRunner([this](const std::function<void()>& work) { m_w.m_host->RunOffThread(work); });
    }
    m_analyser->show();
    m_analyser->raise();
    m_analyser->activateWindow();
    m_analyser->Refresh();
}

void ToolCommands::HoldAnalyser(bool held) {
    if (m_analyser) m_analyser->SetHeld(held);
}

void ToolCommands::RefreshAnalyser() {
    if (m_analyser && m_analyser->isVisible()) m_analyser->ScheduleRefresh();
}

void ToolCommands::FFT() {
    // Transform and plot on the worker, into a picture that the view shows once it is whole; a
    // cancel drops it, and the view keeps what it showed.
    ViewPicture plot = m_w.m_picWave->Picture();
    m_w.m_host->RunOffThread([&] { ShowFFT(m_w.m_state, plot); });
    m_w.m_picWave->Show(std::move(plot));
    // The plot describes no time: the time labels and the ruler wait for the waveform.
    m_w.m_nav->ShowTimeLabels(false);
}

void ToolCommands::AddMarker() {
    EditorState& state = m_w.m_state;
    const auto heard = m_w.m_transport->Player().HeardIndex();
    const int64_t index = heard ? *heard : state.lngSelStart;
    const int64_t frame = FrameOfIndex(state, static_cast<int32_t>(std::max<int64_t>(index, 1)));
    sonvira::AddMarker(state, frame, std::to_string(state.wave.Markers().points.size() + 1));
}

void ToolCommands::Markers() {
    MarkerDialog dialog(
        m_w.m_state,
        [this] {
            m_w.m_host->UpdateHistoryCommands();
            m_w.m_files->UpdateCaption();
        },
        &m_w);
    dialog.exec();
}

void ToolCommands::NextMarker() {
    if (GoToNextMarker(m_w.m_state)) m_w.m_host->AfterSelectionMoved();
}

void ToolCommands::PreviousMarker() {
    if (GoToPreviousMarker(m_w.m_state)) m_w.m_host->AfterSelectionMoved();
}

void ToolCommands::Undo() {
    bool done = false;
    m_w.m_host->RunOffThread([&] { done = sonvira::Undo(m_w.m_state); });
    if (done) m_w.m_host->AfterSelectionMoved();
}

void ToolCommands::Redo() {
    bool done = false;
    m_w.m_host->RunOffThread([&] { done = sonvira::Redo(m_w.m_state); });
    if (done) m_w.m_host->AfterSelectionMoved();
}

void ToolCommands::Help() {
    // A missing page or viewer is not reported.
    const QString page = HelpPagePath(m_w.m_folders);
    if (!page.isEmpty()) m_w.m_services.OpenDocument(QUrl::fromLocalFile(page));
}

void ToolCommands::About() { m_w.m_services.ShowMessage(&m_w, AboutText(), frmMain::tr("About")); }

}  // namespace sonvira
