// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/spectrogram_display.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSettings>

#include "ui/frm_main.h"
#include "ui/wave_view.h"
#include "views/spectrogram_view.h"

namespace sonvira {

namespace {

const QString kOnKey = QStringLiteral("view/spectrogram");
const QString kFrameKey = QStringLiteral("view/spectrogramFrameSize");
const QString kLogKey = QStringLiteral("view/spectrogramLogarithmic");
// Pieces arrive by the dozen: the view is drawn again at most this often meanwhile.
constexpr int kRedrawMs = 40;

}  // namespace

SpectrogramDisplay::SpectrogramDisplay(std::function<void()> redraw, std::function<bool()> busy)
    : m_redraw(std::move(redraw)), m_busy(std::move(busy)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kRedrawMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] { m_redraw(); });
    m_cache = std::make_unique<SpectrogramCache>([this] {
        // On a worker: one call waits on the window's queue at a time.
        if (m_posted.exchange(true)) return;
        QMetaObject::invokeMethod(&m_context, [this] {
            m_posted = false;
            if (!m_timer.isActive()) m_timer.start();
        }, Qt::QueuedConnection);
    });
}

SpectrogramDisplay::~SpectrogramDisplay() { m_cache.reset(); }

void SpectrogramDisplay::RestoreSettings(const QSettings& settings) {
    m_on = settings.value(kOnKey, false).toBool();
    const int frame = settings.value(kFrameKey, kSpectrogramDefaultFrame).toInt();
    m_frameSize = ValidSpectrogramFrame(frame) ? frame : kSpectrogramDefaultFrame;
    m_logarithmic = settings.value(kLogKey, false).toBool();
}

void SpectrogramDisplay::SaveSettings(const QString& file) const {
    if (file.isEmpty()) return;
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(kOnKey, m_on);
    settings.setValue(kFrameKey, m_frameSize);
    settings.setValue(kLogKey, m_logarithmic);
}

void SpectrogramDisplay::SetOptions(int32_t frameSize, bool logarithmic) {
    if (ValidSpectrogramFrame(frameSize)) m_frameSize = frameSize;
    m_logarithmic = logarithmic;
}

bool SpectrogramDisplay::AskOptions(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgSpectrogram"));
    dialog.setWindowTitle(frmMain::tr("Spectrogram Settings"));
    auto* frame = new QComboBox(&dialog);
    frame->setObjectName(QStringLiteral("frameSize"));
    for (int32_t n = kSpectrogramMinFrame; n <= kSpectrogramMaxFrame; n *= 2) frame->addItem(QString::number(n), n);
    frame->setCurrentText(QString::number(m_frameSize));
    frame->setAccessibleDescription(frmMain::tr("The number of samples in each transform: more for finer frequencies, fewer for finer times"));
    auto* axis = new QComboBox(&dialog);
    axis->setObjectName(QStringLiteral("axis"));
    axis->addItems({frmMain::tr("Linear"), frmMain::tr("Logarithmic")});
    axis->setCurrentIndex(m_logarithmic ? 1 : 0);
    axis->setAccessibleDescription(frmMain::tr("How the frequency axis is drawn"));
    auto* form = new QFormLayout(&dialog);
    form->addRow(frmMain::tr("&Frame size:"), frame);
    form->addRow(frmMain::tr("Frequency &axis:"), axis);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    SetOptions(frame->currentData().toInt(), axis->currentIndex() == 1);
    return true;
}

void SpectrogramDisplay::Draw(const EditorState& state, WaveView& wave, VisibleRange shown, float top, bool magnified) {
    if (m_busy()) return;
    const double ratio = wave.devicePixelRatioF();
    const SpectrogramLook look{.shown = shown,
                               .columns = std::max(1, static_cast<int>(std::lround(wave.width() * ratio))),
                               .rows = std::max(1, static_cast<int>(std::lround(wave.height() * ratio))),
                               .top = top,
                               .logarithmic = m_logarithmic,
                               .frameSize = m_frameSize,
                               .magnified = magnified};
    DrawSpectrogram(state, *m_cache, wave, look);
}

void SpectrogramDisplay::Stop() {
    m_interrupted = m_interrupted || m_cache->Busy();
    m_cache->Stop();
}

void SpectrogramDisplay::Resume() {
    if (m_interrupted && m_on) m_timer.start();
    m_interrupted = false;
}

}  // namespace sonvira
