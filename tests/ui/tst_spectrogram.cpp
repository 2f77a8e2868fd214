// SPDX-License-Identifier: GPL-3.0-or-later
// View > Spectrogram seen from the window's picture: a tone on the left shows as a bright row at
// its frequency's height in the left lane, the silent right lane in the floor colour; the
// logarithmic axis moves the row; the selection view shows the selection's stretch; an edit,
// Undo and Redo show the samples as they now stand; the item and the settings dialog's choices
// are remembered.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "support/wav_bytes.h"
#include "ui/frm_main.h"
#include "ui/lane_display.h"
#include "ui/spectrogram_display.h"
#include "ui/wave_view.h"
#include "ui/window_fixture.h"
#include "views/spectrogram_view.h"

namespace sonvira {

namespace {

// Two seconds of a quarter of the rate's half (bin 256 of 2048) on the left, silence on the right.
std::vector<int16_t> LeftTone() {
    std::vector<int16_t> v;
    for (int i = 0; i < 2 * 44100; ++i) {
        v.push_back(static_cast<int16_t>(std::lround(16000.0 * std::sin(2 * M_PI * i / 8.0))));
        v.push_back(0);
    }
    return v;
}

int Brightness(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p); }

}  // namespace

class TstSpectrogram : public QObject, test::WindowFixture {
    Q_OBJECT

    void Open(const test::Bytes& wav) {
        test::WriteBytes(m_dir->File("in.wav"), wav);
        m_services->openAnswers.push_back(QString::fromStdString(m_dir->File("in.wav")));
        W().MenuItem("mnuOpen")->trigger();
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
    }

    AppFolders WithSettings() const {
        AppFolders f = Folders();
        f.settingsFile = QString::fromStdString(m_dir->File("settings.ini"));
        return f;
    }

    // Runs of the pending colour: a label's smoothed edges may hold a pixel or two of it.
    static bool HasPending(const QImage& image) {
        const QRgb pending = qRgb(kSpectrogramPending.r, kSpectrogramPending.g, kSpectrogramPending.b);
        for (int y = image.height() / 8; y < image.height(); y += image.height() / 8)
            for (int x = 0; x + 2 < image.width(); x += 3)
                if (image.pixel(x, y) == pending && image.pixel(x + 1, y) == pending && image.pixel(x + 2, y) == pending)
                    return true;
        return false;
    }

    // A screenshot of picWave once every piece has come and both views show it; what is still
    // pending after 20 s fails the checks that follow.
    QImage Settled() {
        QImage image;
        (void)QTest::qWaitFor([&] {
            if (W().SpectrogramView().Busy()) return false;
            QTest::qWait(60);
            image = W().PicWave()->grab().toImage();
            return !HasPending(image) && !HasPending(W().PicSel()->grab().toImage());
        }, 20000);
        return image;
    }

    struct Lanes {
        int top, height;
    };
    Lanes LanesOf(const QImage& image) {
        const int top = static_cast<int>(std::ceil(W().Ruler()->height() * image.devicePixelRatio()));
        return {top, (image.height() - top) / 2};
    }

    // The brightest row of the left lane in the middle column, as a fraction of the lane from its top.
    double ToneHeight(const QImage& image) {
        const Lanes l = LanesOf(image);
        const int x = image.width() / 2;
        int best = l.top;
        for (int y = l.top; y < l.top + l.height; ++y)
            if (Brightness(image.pixel(x, y)) > Brightness(image.pixel(x, best))) best = y;
        return static_cast<double>(best - l.top) / l.height;
    }

    // The middle of the right lane.
    QRgb RightMiddle(const QImage& image) {
        const Lanes l = LanesOf(image);
        return image.pixel(image.width() / 2, l.top + l.height + l.height / 2);
    }

private slots:
    void init() {
        StartFolder();
        OpenWindow(WithSettings());
    }
    void cleanup() { StopWindow(); }

    void aToneIsABrightRowInItsLaneAndSilenceTheFloor() {
        Open(test::Wav16(LeftTone(), 2));
        W().MenuItem("mnuSpectrogram")->trigger();
        QVERIFY(W().MenuItem("mnuSpectrogram")->isChecked());
        QImage image = Settled();
        const QRgb floor = qRgb(SpectrogramColour(kSpectrogramFloorDb).r, SpectrogramColour(kSpectrogramFloorDb).g,
                                SpectrogramColour(kSpectrogramFloorDb).b);
        // A quarter of the way up a linear axis.
        QVERIFY2(std::abs(ToneHeight(image) - 0.75) < 0.02, qPrintable(QString::number(ToneHeight(image))));
        QVERIFY(Brightness(image.pixel(image.width() / 2, LanesOf(image).top + static_cast<int>(0.75 * LanesOf(image).height))) > 500);
        QCOMPARE(RightMiddle(image), floor);
        // Three quarters of the way up a logarithmic one from 86 Hz: 64 times 86 Hz of 256 times.
        W().SpectrogramView().SetOptions(512, true);
        W().MenuItem("mnuFitWhole")->trigger();
        W().Show({1, 44100});  // zoomed and back, as a user sees it
        W().Show({});
        image = Settled();
        QVERIFY2(std::abs(ToneHeight(image) - 0.25) < 0.02, qPrintable(QString::number(ToneHeight(image))));
        if (const QString shots = qEnvironmentVariable("SONVIRA_SCREENSHOT_DIR"); !shots.isEmpty())
            W().grab().save(shots + QStringLiteral("/spectrogram.png"));
    }

    // The selection view shows the selection's spectrogram, below the lanes' full height.
    void theSelectionViewShowsItsStretch() {
        Open(test::Wav16(LeftTone(), 2));
        W().MenuItem("mnuSpectrogram")->trigger();
        W().MenuItem("mnuSelectAll")->trigger();
        (void)Settled();
        const QImage sel = W().PicSel()->grab().toImage();
        const int lane = sel.height() / 2;
        int best = 0;
        for (int y = 0; y < lane; ++y)
            if (Brightness(sel.pixel(sel.width() / 2, y)) > Brightness(sel.pixel(sel.width() / 2, best))) best = y;
        QVERIFY2(std::abs(best - lane * 3 / 4) <= 2, qPrintable(QString::number(best)));
        QCOMPARE(sel.pixel(sel.width() / 2, lane + lane / 2), qRgb(0, 0, 0));
    }

    // The analyser's run (as any command's) stops the pieces under way; they are made after it.
    void aCommandThatLeavesTheSamplesLetsThePictureFinish() {
        Open(test::Wav16(LeftTone(), 2));
        W().MenuItem("mnuSpectrogram")->trigger();
        W().MenuItem("mnuSpectrum")->trigger();
        QVERIFY(!HasPending(Settled()));
    }

    void editsUndoAndRedoShowTheSamplesAsTheyStand() {
        Open(test::Wav16(LeftTone(), 2));
        W().MenuItem("mnuSpectrogram")->trigger();
        QImage image = Settled();
        const Lanes l = LanesOf(image);
        const QPoint tone(image.width() / 2, l.top + static_cast<int>(0.75 * l.height));
        QVERIFY(Brightness(image.pixel(tone)) > 500);
        W().MenuItem("mnuSelectAll")->trigger();
        W().MenuItem("mnuSilence")->trigger();
        image = Settled();
        QVERIFY2(Brightness(image.pixel(tone)) < 200, qPrintable(QString::number(Brightness(image.pixel(tone)))));
        W().MenuItem("mnuUndo")->trigger();
        QVERIFY(Brightness(Settled().pixel(tone)) > 500);
        W().MenuItem("mnuRedo")->trigger();
        QVERIFY(Brightness(Settled().pixel(tone)) < 200);
    }

    // View > Spectrogram Settings: the frame size and the axis chosen in its dialog, remembered.
    void theSettingsDialogChoosesFrameAndAxis() {
        Open(test::Wav16(LeftTone(), 2));
        QTimer::singleShot(0, this, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog && dialog->objectName() == QStringLiteral("dlgSpectrogram"));
            dialog->findChild<QComboBox*>(QStringLiteral("frameSize"))->setCurrentText(QStringLiteral("512"));
            dialog->findChild<QComboBox*>(QStringLiteral("axis"))->setCurrentIndex(1);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        W().MenuItem("mnuSpectrogramSettings")->trigger();
        QCOMPARE(W().SpectrogramView().FrameSize(), 512);
        QVERIFY(W().SpectrogramView().Logarithmic());
        OpenWindow(WithSettings());
        QCOMPARE(W().SpectrogramView().FrameSize(), 512);
        QVERIFY(W().SpectrogramView().Logarithmic());
    }

    void theItemIsRememberedAndOffBringsTheTracesBack() {
        Open(test::Wav16(LeftTone(), 2));
        W().MenuItem("mnuSpectrogram")->trigger();
        OpenWindow(WithSettings());
        Open(test::Wav16(LeftTone(), 2));
        QVERIFY(W().MenuItem("mnuSpectrogram")->isChecked());
        W().MenuItem("mnuSpectrogram")->trigger();
        const QImage image = W().PicWave()->grab().toImage();
        bool green = false;
        for (int y = 0; y < image.height() && !green; ++y) green = image.pixel(image.width() / 2, y) == qRgb(0, 255, 0);
        QVERIFY(green);
    }
};

}  // namespace sonvira

QTEST_MAIN(sonvira::TstSpectrogram)
#include "tst_spectrogram.moc"
