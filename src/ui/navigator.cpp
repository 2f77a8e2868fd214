// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/navigator.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>

#include "editor/channels.h"
#include "commands/command_table.h"
#include "editor/select_range.h"
#include "editor/time_text.h"
#include "editor/tools.h"
#include "ui/command_host.h"
#include "ui/frm_main.h"
#include "ui/pointer_input.h"
#include "ui/tool_commands.h"
#include "ui/translations.h"
#include "ui/transport.h"
#include "ui/wave_view.h"
#include "views/lanes.h"
#include "views/views.h"

namespace sonvira {

namespace {

const QString kFullScaleKey = QStringLiteral("view/fullScale");
const QString kSnapKey = QStringLiteral("edit/snapToZeroCrossings");
const QString kLanesKey = QStringLiteral("view/channelLanes");
const QString kMonoLanesKey = QStringLiteral("view/monoChannelLanes");
const QString kFitLevelKey = QStringLiteral("view/fitLevel");

// The commands that change the length: a chosen channel does not limit them, and their items say so.
constexpr const char* kWholeFrameItems[] = {"mnuCut", "mnuDelete", "mnuInsert", "mnuTrim", "mnuInsertSilence",
                                            "mnuAddFile", "mnuCompress", "mnuExpand"};

}  // namespace

Navigator::Navigator(frmMain& window)
    : m_w(window), m_spectrogram(std::make_unique<SpectrogramDisplay>([this] { RedrawSpectrogram(); },
                                                        [this] { return m_w.m_host && m_w.m_host->Busy(); })) {}

Navigator::~Navigator() = default;

QScrollBar* Navigator::MakeScrollBar(QWidget* parent) {
    m_scroll = new QScrollBar(Qt::Horizontal, parent);
    m_scroll->setObjectName(QStringLiteral("scrWave"));
    m_scroll->setAccessibleName(frmMain::tr("Waveform position"));
    m_scroll->setAccessibleDescription(frmMain::tr("Scrolls the zoomed waveform through the file"));
    m_scroll->hide();
    QObject::connect(m_scroll, &QScrollBar::valueChanged, &m_w, [this](int first) {
        if (!m_scrolling) m_w.m_host->Trapped([&] { Show({first, m_view.count}); });
    });
    return m_scroll;
}

void Navigator::RestoreSettings(const QSettings& settings) {
    m_fullScale = settings.value(kFullScaleKey, false).toBool();
    m_w.m_items.at(QStringLiteral("mnuFullScale"))->setChecked(m_fullScale);
    m_snap = settings.value(kSnapKey, false).toBool();
    m_lanesMulti = settings.value(kLanesKey, true).toBool();
    m_lanesMono = settings.value(kMonoLanesKey, false).toBool();
    m_fitLevel = settings.value(kFitLevelKey, false).toBool();
    m_w.m_items.at(QStringLiteral("mnuFitLevel"))->setChecked(m_fitLevel);
    m_spectrogram->RestoreSettings(settings);
    m_w.m_items.at(QStringLiteral("mnuSpectrogram"))->setChecked(m_spectrogram->On());
}

void Navigator::MakeRuler(WaveView* wave) { m_ruler = new TimeRuler(wave); }

void Navigator::AddStatusWidgets(QStatusBar* bar) {
    m_pointerTime = new QLabel(bar);
    m_pointerTime->setObjectName(QStringLiteral("lblPointerTime"));
    m_pointerTime->setAccessibleName(frmMain::tr("Time under the pointer"));
    m_pointerTime->setAccessibleDescription(frmMain::tr("The time and frame under the mouse pointer in the waveform"));
    m_selectionTimes = new QLabel(bar);
    m_selectionTimes->setObjectName(QStringLiteral("lblSelectionTimes"));
    m_selectionTimes->setAccessibleName(frmMain::tr("Selection times"));
    m_selectionTimes->setAccessibleDescription(frmMain::tr("The selection's start, end and length as times and frames"));
    // The texts never widen the window: a minimum of their own, what does not fit is cut.
    m_selectionTimes->setMinimumWidth(m_selectionTimes->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 20);
    bar->addPermanentWidget(m_pointerTime);
    bar->addPermanentWidget(m_selectionTimes);
    m_w.m_labels[m_pointerTime->objectName()] = m_pointerTime;
    m_w.m_labels[m_selectionTimes->objectName()] = m_selectionTimes;
}

bool Navigator::LanesChosen() const {
    const clsWaveFile& wave = m_w.m_state.wave;
    return wave.HasSamples() && (wave.GetNoOfChannels() >= 2 ? m_lanesMulti : m_lanesMono);
}

ViewLook Navigator::Look() const {
    // A take that grows every few hundredths of a second is drawn as its trace until it ends:
    // its spectrogram would start again at each piece.
    const bool recording = m_w.m_transport && m_w.m_transport->Recording();
    const bool spectrogram = m_w.m_state.wave.HasSamples() && m_spectrogram->On() && !recording;
    const bool lanes = spectrogram || LanesChosen();
    return {lanes, m_fullScale, m_fitLevel, m_ruler && lanes ? m_ruler->HeightTwips() : 0.0f,
            spectrogram ? m_spectrogram.get() : nullptr};
}

void Navigator::DrawViews(Canvas& sel) {
    DrawBothViews(m_w.m_state, *m_w.m_picWave, sel, m_w, m_view, Look());
    UpdateReadouts();
}

void Navigator::ShowTimeLabels(bool on) {
    m_timeLabels = on;
    for (size_t i : {kLabelStart, kLabelMid, kLabelEnd})
        m_w.m_labels.at(QString::fromLatin1(kViewLabels[i].name))->setVisible(on);
    if (m_ruler) m_ruler->setVisible(on && Look().lanes);
}

void Navigator::UpdateReadouts(std::optional<float> pointerX) {
    const EditorState& state = m_w.m_state;
    if (m_selectionTimes) m_selectionTimes->setText(SelectionTimesText(state));
    if (!pointerX || !m_pointerTime) return;
    const int32_t index = state.PositionToIndex(*pointerX, m_w.m_picWave->Width(), m_view);
    m_pointerTime->setText(PointerTimeText(state, std::clamp<int32_t>(index, 1, std::max(1, state.wave.DLen()))));
}

bool Navigator::ChooseChannelAt(float x, float y) {
    EditorState& state = m_w.m_state;
    if (m_w.m_host->Busy() || !Look().lanes) return false;
    const int C = std::max<int>(state.wave.GetNoOfChannels(), 1);
    const float H = m_w.m_picWave->Height(), top = Look().rulerTwips;
    if (!OnLaneName(x, y, H, C, top)) return false;
    const int lane = *LaneAt(y, H, C, top);
    m_w.m_host->Trapped([&] { SetEditChannel(state, state.intEditChannel == lane + 1 ? 0 : lane + 1); });
    Redraw();
    return true;
}

void Navigator::UpdateViewItems() {
    const EditorState& state = m_w.m_state;
    m_w.m_items.at(QStringLiteral("mnuChannelLanes"))->setChecked(LanesChosen());
    m_w.m_items.at(QStringLiteral("mnuSpectrogram"))->setChecked(m_spectrogram->On());
    const char* choices[] = {"mnuEditChannelAll", "mnuEditChannelLeft", "mnuEditChannelRight"};
    for (int i = 0; i < 3; ++i) {
        QAction* item = m_w.m_items.at(QString::fromLatin1(choices[i]));
        item->setChecked(state.intEditChannel == i);
    }
    const bool one = ChosenChannel(state).has_value();
    for (const char* name : kWholeFrameItems) {
        const CommandRow* row = FindCommand(name);
        QAction* item = m_w.m_items.at(QString::fromLatin1(name));
        const QString caption = CommandText(row->caption);
        //: Beside the items that change the length while one channel is chosen for editing.
        item->setText(one ? frmMain::tr("%1 (all channels)").arg(caption) : caption);
    }
}

void Navigator::ShowStartLabel() {
    if (IsWhole(m_view, m_w.m_state.wave.DLen()))
        m_w.SetLabelText(m_w.m_labels.at(QString::fromLatin1(kViewLabels[kLabelStart].name)),
                         CoreText(kViewLabels[kLabelStart].layoutCaption));
}

void Navigator::Redraw() {
    EditorState& state = m_w.m_state;
    m_view = Clamped(m_view, state.wave.DLen(), ViewPixels());
    m_peak.reset();
    const ViewLook look = Look();
    DrawBothViews(state, *m_w.m_picWave, *m_w.m_picSel, m_w, m_view, look);
    m_w.m_picWave->ShowLevelScale(m_fullScale && !look.lanes);
    ShowRuler();
    ShowTimeLabels(true);
    UpdateViewItems();
    UpdateReadouts();
    ShowStartLabel();
    UpdateScrollBar();
    // The analyser follows the selection and the samples while it is open.
    m_w.m_tools->RefreshAnalyser();
}

void Navigator::RedrawWaveView() {
    // While a command runs on its thread the samples are its own; the view keeps its image.
    if (m_w.m_host->Busy() || !m_w.m_state.wave.HasSamples()) return;
    if (!m_peak) m_peak = m_fullScale ? int16_t{32767} : WavePeak(m_w.m_state);
    DrawWaveOnly(m_w.m_state, *m_w.m_picWave, m_w, m_view, Look(), *m_peak);
    ShowRuler();
    ShowTimeLabels(true);
    ShowStartLabel();
    UpdateScrollBar();
}

void Navigator::RedrawSpectrogram() {
    if (m_w.m_host->Busy() || !m_timeLabels || !Look().spectrogram) return;
    RedrawWaveView();
    if (!m_w.m_pointer->Dragging()) DrawSelectionView(m_w.m_state, *m_w.m_picSel, Look());
}

int Navigator::ViewPixels() const { return m_w.m_picWave->width(); }

void Navigator::ViewResized() {
    // While a command runs on its thread the samples are its own: the views stay stretched
    // until it has ended.
    if (m_w.m_host->Busy()) {
        if (!m_redrawAfterBusy) {
            m_redrawAfterBusy = true;
            m_w.m_host->AfterCommand([this] {
                m_redrawAfterBusy = false;
                if (m_w.m_state.wave.HasSamples()) Redraw();
            });
        }
        return;
    }
    if (m_w.m_state.wave.HasSamples()) Redraw();
    else {
        m_w.m_picWave->Clear();
        m_w.m_picSel->Clear();
        m_w.m_picWave->ShowLevelScale(false);
        ShowRuler();
    }
}

void Navigator::ShowRuler() {
    if (!m_ruler) return;
    const EditorState& state = m_w.m_state;
    // The ruler belongs to the lanes, which leave it its strip; the classic plot keeps its look.
    m_ruler->setVisible(Look().lanes);
    if (!state.wave.HasSamples()) return m_ruler->Show(0, 0, 0);
    const FrameSpan span = ShownFrames(state, m_view);
    m_ruler->Show(span.first, span.count, state.wave.SamplesPerSecond());
}

void Navigator::UpdateScrollBar() {
    const int32_t L = m_w.m_state.wave.DLen();
    const bool zoomed = m_w.m_state.wave.HasSamples() && !IsWhole(m_view, L);
    m_scrolling = true;
    if (zoomed) {
        m_scroll->setRange(1, L - m_view.count + 1);
        m_scroll->setPageStep(m_view.count);
        m_scroll->setSingleStep(std::max(1, m_view.count / 20));
        m_scroll->setValue(m_view.first);
    }
    m_scrolling = false;
    m_scroll->setVisible(zoomed);
}

void Navigator::Show(VisibleRange range) {
    if (m_w.m_host->Busy() || !m_w.m_state.wave.HasSamples()) return;
    const VisibleRange next = Clamped(range, m_w.m_state.wave.DLen(), ViewPixels());
    if (next == m_view) return;
    m_view = next;
    RedrawWaveView();
    // The cursor's place moved with the range.
    if (m_w.m_transport->Player().IsPlaying()) m_w.m_transport->UpdatePlaybackCursor();
}

void Navigator::ShowWhole() {
    if (IsWhole(m_view, m_w.m_state.wave.DLen())) return;
    m_view = {};
    RedrawWaveView();
}

void Navigator::Follow(int64_t index) {
    const int32_t L = m_w.m_state.wave.DLen();
    if (IsWhole(m_view, L) || index < 1 || index > L) return;
    const VisibleRange next = Following(m_view, L, ViewPixels(), static_cast<int32_t>(index));
    if (next == m_view) return;
    m_view = next;
    RedrawWaveView();
}

void Navigator::Wheel(double steps, float x, bool zoom) {
    if (m_w.m_host->Busy() || !m_w.m_state.wave.HasSamples()) return;
    const int32_t L = m_w.m_state.wave.DLen();
    m_w.m_host->Trapped([&] {
        if (zoom) Show(Zoomed(m_view, L, ViewPixels(), std::pow(0.5, steps), x / m_w.m_picWave->Width()));
        else if (!IsWhole(m_view, L))
            Show(Scrolled(m_view, L, ViewPixels(), -std::llround(steps * m_view.count / 10.0)));
    });
}

int64_t Navigator::PixelStep() const {
    const int64_t C = std::max<int16_t>(1, m_w.m_state.wave.GetNoOfChannels());
    const double perPixel =
        static_cast<double>(ShownCount(m_view, m_w.m_state.wave.DLen())) / std::max(1, ViewPixels());
    return C * std::max<int64_t>(1, std::llround(perPixel / static_cast<double>(C)));
}

void Navigator::ZoomIn() { Show(Zoomed(m_view, m_w.m_state.wave.DLen(), ViewPixels(), 0.5, 0.5)); }
void Navigator::ZoomOut() { Show(Zoomed(m_view, m_w.m_state.wave.DLen(), ViewPixels(), 2.0, 0.5)); }
void Navigator::ZoomToSelection() {
    const EditorState& state = m_w.m_state;
    Show(ZoomedTo(state.lngSelStart, state.lngSelEnd, state.wave.DLen(), ViewPixels()));
}
void Navigator::FitWholeFile() { Show({}); }

void Navigator::AfterKeySelection(bool endMoves) {
    const EditorState& state = m_w.m_state;
    m_w.m_host->AfterSelectionMoved();
    Redraw();
    Show(Revealing(m_view, state.wave.DLen(), ViewPixels(), state.lngSelStart, state.lngSelEnd, endMoves));
}

void Navigator::Extend(int64_t delta) {
    if (!m_w.m_state.wave.HasSamples()) return;
    MoveSelectionEdge(m_w.m_state, delta, m_movingStart);
    AfterKeySelection(!m_movingStart);
}

void Navigator::ExtendByFrame(int sign) {
    Extend(sign * std::max<int64_t>(1, m_w.m_state.wave.GetNoOfChannels()));
}

void Navigator::Collapse(int64_t delta) {
    if (!m_w.m_state.wave.HasSamples()) return;
    CollapseSelection(m_w.m_state, delta);
    m_movingStart = false;
    AfterKeySelection(true);
}

void Navigator::SelectAll() {
    if (!m_w.m_state.wave.HasSamples()) return;
    sonvira::SelectAll(m_w.m_state);
    m_movingStart = false;
    AfterKeySelection(true);
}

void Navigator::SelectRange() {
    EditorState& state = m_w.m_state;
    if (!state.wave.HasSamples()) return;
    const clsWaveFile& wave = state.wave;
    // The dialog counts frames, as the ruler and the readouts do.
    auto parse = [&wave](const QString& s, const QString& e) {
        return ParseTypedRange(s.toStdString(), e.toStdString(), wave, true);
    };
    const int64_t C = wave.GetNoOfChannels();
    RangeRequest request{frmMain::tr("Select Range"), QString::number((state.lngSelStart - 1) / C + 1),
                         QString::number((state.lngSelEnd - 1) / C + 1),
                         [parse](const QString& s, const QString& e) {
                             const TypedRange r = parse(s, e);
                             return r.accepted ? QString() : CoreText(r.why);
                         },
                         [parse, &wave, C](const QString& s, const QString& e) {
                             const TypedRange r = parse(s, e);
                             const int64_t n = (int64_t{r.end} - r.start + 1) / C;
                             const double seconds = static_cast<double>(n) / wave.SamplesPerSecond();
                             return frmMain::tr("Length: %1 frames (%2)")
                                 .arg(n)
                                 .arg(QString::fromStdString(FormatTimeText(seconds)));
                         }};
    const auto answer = m_w.m_services.AskRange(&m_w, request);
    if (!answer) return;
    const TypedRange r = parse(answer->first, answer->second);
    if (!r.accepted) return;
    state.lngSelStart = r.start;
    state.lngSelEnd = r.end;
    state.SnapSelectionToFrames();
    m_movingStart = false;
    AfterKeySelection(false);
}

void Navigator::SnapToZero() {
    m_snap = m_w.m_items.at(QStringLiteral("mnuSnapZero"))->isChecked();
    const QString& file = m_w.m_folders.settingsFile;
    if (!file.isEmpty()) QSettings(file, QSettings::IniFormat).setValue(kSnapKey, m_snap);
}

void Navigator::FullScale() {
    m_fullScale = m_w.m_items.at(QStringLiteral("mnuFullScale"))->isChecked();
    const QString& file = m_w.m_folders.settingsFile;
    if (!file.isEmpty()) QSettings(file, QSettings::IniFormat).setValue(kFullScaleKey, m_fullScale);
    const bool samples = m_w.m_state.wave.HasSamples();
    m_w.m_picWave->ShowLevelScale(m_fullScale && samples && !Look().lanes);
    if (!m_w.m_host->Busy() && samples) Redraw();
}

void Navigator::ChannelLanes() {
    const bool on = m_w.m_items.at(QStringLiteral("mnuChannelLanes"))->isChecked();
    const bool mono = m_w.m_state.wave.HasSamples() && m_w.m_state.wave.GetNoOfChannels() < 2;
    (mono ? m_lanesMono : m_lanesMulti) = on;
    const QString& file = m_w.m_folders.settingsFile;
    if (!file.isEmpty()) QSettings(file, QSettings::IniFormat).setValue(mono ? kMonoLanesKey : kLanesKey, on);
    if (!m_w.m_host->Busy() && m_w.m_state.wave.HasSamples()) Redraw();
}

void Navigator::FitLevel() {
    m_fitLevel = m_w.m_items.at(QStringLiteral("mnuFitLevel"))->isChecked();
    const QString& file = m_w.m_folders.settingsFile;
    if (!file.isEmpty()) QSettings(file, QSettings::IniFormat).setValue(kFitLevelKey, m_fitLevel);
    if (!m_w.m_host->Busy() && m_w.m_state.wave.HasSamples()) Redraw();
}

void Navigator::Spectrogram() {
    m_spectrogram->SetOn(m_w.m_items.at(QStringLiteral("mnuSpectrogram"))->isChecked());
    m_spectrogram->SaveSettings(m_w.m_folders.settingsFile);
    if (!m_spectrogram->On()) m_spectrogram->Stop();
    if (!m_w.m_host->Busy() && m_w.m_state.wave.HasSamples()) Redraw();
}

void Navigator::SpectrogramSettings() {
    if (!m_spectrogram->AskOptions(&m_w)) return;
    m_spectrogram->SaveSettings(m_w.m_folders.settingsFile);
    if (!m_w.m_host->Busy() && m_w.m_state.wave.HasSamples()) Redraw();
}

void Navigator::AnnounceSelection() {
    const EditorState& state = m_w.m_state;
    if (!state.wave.HasSamples() || m_w.m_pointer->Dragging()) return;
    const std::pair selection(state.lngSelStart, state.lngSelEnd);
    if (selection == m_announcedSelection) return;
    m_announcedSelection = selection;
    const QString text = SelectionText(state);
    m_w.m_picWave->SetAccessibleValue(text);
    m_w.m_picSel->SetAccessibleValue(text);
    // One event, from the view the screen reader is in (the waveform when neither has the focus).
    WaveView* focused = m_w.m_picSel->hasFocus() ? m_w.m_picSel : m_w.m_picWave;
    QAccessibleValueChangeEvent event(focused, text);
    if (m_w.accessibilityUpdate) m_w.accessibilityUpdate(&event);
}

}  // namespace sonvira
