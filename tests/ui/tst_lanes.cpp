// SPDX-License-Identifier: GPL-3.0-or-later
// The window's channel lanes, time ruler, readouts and Loop Play, seen from the picture it draws:
// a left-only tone shows in the left lane alone, the ruler's labels increase and never read 60
// seconds, a Ctrl+click on the right lane's name makes Amplify change the right channel only,
// and Loop Play goes round until Stop.

#include <QAction>
#include <QLabel>
#include <QTest>

#include <cmath>

#include "support/wav_bytes.h"
#include "ui/fakes.h"
#include "ui/frm_main.h"
#include "ui/lane_display.h"
#include "ui/wave_view.h"
#include "ui/window_fixture.h"
#include "editor/time_text.h"
#include "views/lanes.h"

namespace sonvira {

using test::FakePlayer;
using test::FakeServices;

namespace {

// One second of a 440 Hz tone on the left, silence on the right.
std::vector<int16_t> LeftTone(int frames = 44100) {
    std::vector<int16_t> v;
    for (int i = 0; i < frames; ++i) {
        v.push_back(static_cast<int16_t>(std::lround(16000.0 * std::sin(2 * M_PI * 440.0 * i / 44100.0))));
        v.push_back(0);
    }
    return v;
}

// The rows of `image` between y0 and y1 that hold a pixel of the trace's green.
std::vector<int> GreenRows(const QImage& image, int y0, int y1) {
    std::vector<int> rows;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(0, 255, 0)) {
                rows.push_back(y);
                break;
            }
    return rows;
}

// Seconds of a ruler label h:mm:ss.fff..., -1 when it is not of that form or a field reads 60.
double LabelSeconds(const QString& label) {
    const QStringList parts = label.split(QLatin1Char(':'));
    if (parts.size() != 3) return -1;
    const int minutes = parts[1].toInt();
    const double seconds = parts[2].toDouble();
    if (parts[1].size() != 2 || minutes >= 60 || seconds >= 60.0 || parts[2].indexOf(QLatin1Char('.')) != 2) return -1;
    return parts[0].toInt() * 3600.0 + minutes * 60.0 + seconds;
}

}  // namespace

class TstLanes : public QObject, test::WindowFixture {
    Q_OBJECT

    void Open(const test::Bytes& wav) {
        test::WriteBytes(m_dir->File("in.wav"), wav);
        m_services->openAnswers.push_back(QString::fromStdString(m_dir->File("in.wav")));
        W().MenuItem("mnuOpen")->trigger();
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
    }

private slots:
    void init() {
        StartFolder();
        AppFolders f = Folders();
        f.settingsFile = QString::fromStdString(m_dir->File("settings.ini"));
        OpenWindow(f);
    }
    void cleanup() { StopWindow(); }

    void leftToneShowsInTheLeftLaneAlone() {
        Open(test::Wav16(LeftTone(), 2));
        QVERIFY(W().MenuItem("mnuChannelLanes")->isChecked());  // on for two channels
        const QImage image = W().PicWave()->Image();
        const double ratio = image.devicePixelRatio();
        const int top = static_cast<int>(std::ceil(W().Ruler()->height() * ratio));
        const int middle = top + (image.height() - top) / 2;
        // The left lane: the tone's rows spread over most of its height, around its centre.
        const auto left = GreenRows(image, top, middle);
        QVERIFY2(left.size() > static_cast<size_t>((middle - top) / 3), qPrintable(QString::number(left.size())));
        // The right lane: only its centre line (a row or two).
        const auto right = GreenRows(image, middle, image.height());
        QVERIFY2(!right.empty() && right.size() <= 2, qPrintable(QString::number(right.size())));
        QVERIFY(std::abs(right.front() - (middle + image.height()) / 2) <= 2);
        // Off, the classic plot comes back, remembered for files of two channels.
        W().MenuItem("mnuChannelLanes")->trigger();
        QVERIFY(!W().MenuItem("mnuChannelLanes")->isChecked());
        QVERIFY(!W().Ruler()->isVisible());
    }

    void rulerLabelsIncreaseAndNeverReadSixty() {
        Open(test::Wav16(LeftTone(44100 * 130), 2));  // 2:10
        for (const VisibleRange r : {VisibleRange{}, VisibleRange{2 * 44100 * 59 + 1, 2 * 44100 * 2},
                                     VisibleRange{2 * 44100 * 60 - 99, 200}, VisibleRange{2 * 44100 * 119, 2 * 44100}}) {
            W().Show(r);
            const QStringList labels = W().Ruler()->Labels();
            QVERIFY2(labels.size() >= 2, qPrintable(labels.join(QLatin1Char(' '))));
            double last = -1;
            for (const QString& l : labels) {
                const double s = LabelSeconds(l);
                QVERIFY2(s > last, qPrintable(labels.join(QLatin1Char(' '))));
                last = s;
            }
        }
    }

    void ctrlClickOnTheRightLaneMakesAmplifyChangeItAlone() {
        std::vector<int16_t> v;
        for (int i = 0; i < 8000; ++i) v.push_back(1000), v.push_back(-1000);
        Open(test::Wav16(v, 2));
        WaveView* view = W().PicWave();
        const float twipsPerPixel = view->Width() / view->width();
        // The right lane's name: just inside the top-left corner of the lower lane.
        const float top = W().Ruler()->HeightTwips();
        const float laneTop = top + (view->Height() - top) / 2;
        const QPoint name(static_cast<int>(150 / twipsPerPixel), static_cast<int>((laneTop + 150) / twipsPerPixel));
        QVERIFY(OnLaneName(name.x() * twipsPerPixel, name.y() * twipsPerPixel, view->Height(), 2, top));
        QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, name);
        QCOMPARE(W().State().intEditChannel, int16_t(2));
        QVERIFY(W().MenuItem("mnuEditChannelRight")->isChecked());
        QVERIFY(W().MenuItem("mnuCut")->text().contains(QStringLiteral("all channels")));
        W().MenuItem("mnuSelectAll")->trigger();
        W().MenuItem("mnuAmpBy2")->trigger();
        const auto& s = W().State().wave.Samples();
        for (size_t i = 0; i < s.size(); ++i) QCOMPARE(s[i], int16_t(i % 2 ? -2000 : 1000));
        // Again: every channel.
        QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, name);
        QCOMPARE(W().State().intEditChannel, int16_t(0));
        QVERIFY(W().MenuItem("mnuEditChannelAll")->isChecked());
    }

    void readoutsFollowTheSelection() {
        Open(test::Wav16(LeftTone(44100), 2));
        W().PicWaveMouseDown(MouseButton::Left, W().PicWave()->Width() / 4);
        W().PicWaveMouseUp(MouseButton::Left, W().PicWave()->Width() / 2);
        const auto* label = W().findChild<QLabel*>(QStringLiteral("lblSelectionTimes"));
        QVERIFY(label);
        const EditorState::Range r = W().State().FrameSelection();
        const int64_t first = (r.start - 1) / 2, n = (r.end - r.start + 1) / 2;
        const QString want = QStringLiteral("%1\u2013%2 (%3) \u00b7 frames %4\u2013%5 (%6)")
                                 .arg(QString::fromStdString(FormatTimeText(first / 44100.0)),
                                      QString::fromStdString(FormatTimeText((first + n) / 44100.0)),
                                      QString::fromStdString(FormatTimeText(n / 44100.0)))
                                 .arg(first)
                                 .arg(first + n)
                                 .arg(n);
        QCOMPARE(label->text(), want);
        // The pointer's time follows it over picWave.
        QTest::mouseMove(W().PicWave(), QPoint(W().PicWave()->width() / 2, 40));
        const auto* pointer = W().findChild<QLabel*>(QStringLiteral("lblPointerTime"));
        // The middle of a 1-second file, to within a pixel's time.
        const double at = pointer->text().section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 2).toDouble();
        QVERIFY2(std::abs(at - 0.5) < 0.005, qPrintable(pointer->text()));
        // The documentation's picture of the lanes, the ruler and the readouts, when asked for.
        if (const QString shots = qEnvironmentVariable("SONVIRA_SCREENSHOT_DIR"); !shots.isEmpty())
            W().grab().save(shots + QStringLiteral("/lanes.png"));
    }

    // The FFT plot describes no time: the time labels under picWave go, and come back with the
    // waveform.
    void fftHidesTheTimeLabels() {
        Open(test::Wav16(LeftTone(4410), 2));
        auto* end = W().findChild<QLabel*>(QStringLiteral("lblEnd"));
        QVERIFY(end && end->isVisible());
        W().State().lngSelStart = 1;
        W().State().lngSelEnd = 2048;
        W().FFT();
        QVERIFY(!end->isVisible());
        QVERIFY(!W().Ruler()->isVisible());
        W().MenuItem("mnuZoomIn")->trigger();
        QVERIFY(end->isVisible());
        QVERIFY(W().Ruler()->isVisible());
    }

    // Mix to Mono changes what the window shows of the channels: one plot, no channel chosen,
    // the channel tools off; Undo brings back the lanes and the tools.
    void mixToMonoLeavesOnePlotAndUndoTheLanes() {
        Open(test::Wav16(LeftTone(4410), 2));
        W().MenuItem("mnuEditChannelRight")->trigger();
        QCOMPARE(W().State().intEditChannel, int16_t(2));
        QVERIFY(W().MenuItem("mnuMixToMono")->isEnabled());
        W().MenuItem("mnuMixToMono")->trigger();
        QCOMPARE(W().State().wave.GetNoOfChannels(), int16_t(1));
        QCOMPARE(W().State().wave.DLen(), 4410);
        QCOMPARE(W().State().intEditChannel, int16_t(0));
        QVERIFY(W().MenuItem("mnuEditChannelAll")->isChecked());
        QVERIFY(!W().MenuItem("mnuChannelLanes")->isChecked());
        QVERIFY(!W().Ruler()->isVisible());
        for (const char* tool : {"mnuMixToMono", "mnuSwapChannels", "mnuLeftToBoth", "mnuRightToBoth",
                                 "mnuEditChannelLeft", "mnuEditChannelRight"})
            QVERIFY2(!W().MenuItem(tool)->isEnabled(), tool);
        QVERIFY(!W().MenuItem("mnuCut")->text().contains(QStringLiteral("all channels")));
        W().MenuItem("mnuUndo")->trigger();
        QCOMPARE(W().State().wave.GetNoOfChannels(), int16_t(2));
        const std::vector<int16_t> tone = LeftTone(4410);
        QVERIFY(std::equal(tone.begin(), tone.end(), W().State().wave.Samples().begin()));
        QVERIFY(W().MenuItem("mnuChannelLanes")->isChecked());
        QVERIFY(W().Ruler()->isVisible());
        QVERIFY(W().MenuItem("mnuMixToMono")->isEnabled());
        QVERIFY(W().MenuItem("mnuEditChannelRight")->isEnabled());
        QVERIFY(m_services->messages.empty());
    }

    void loopPlayGoesRoundUntilStop() {
        Open(test::Wav16(LeftTone(4410), 2));
        W().State().lngSelStart = 201;
        W().State().lngSelEnd = 1000;
        W().MenuItem("mnuLoopPlay")->trigger();
        QCOMPARE(m_player->played.size(), size_t(1));
        QCOMPARE(int64_t(m_player->played[0].Frames()), int64_t(400));
        QVERIFY(W().MenuItem("mnuStop")->isEnabled());
        for (size_t round = 2; round <= 4; ++round) {
            m_player->Finish();
            QTRY_COMPARE(m_player->played.size(), round);
            QCOMPARE(int64_t(m_player->played.back().Frames()), int64_t(400));
        }
        QCOMPARE(W().LoopRounds(), 3);
        W().MenuItem("mnuStop")->trigger();
        m_player->Finish();
        QTest::qWait(100);
        QCOMPARE(m_player->played.size(), size_t(4));
        QVERIFY(!W().MenuItem("mnuStop")->isEnabled());
    }
};

}  // namespace sonvira

QTEST_MAIN(sonvira::TstLanes)
#include "tst_lanes.moc"
