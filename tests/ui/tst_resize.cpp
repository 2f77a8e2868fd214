// SPDX-License-Identifier: GPL-3.0-or-later
// The window at other sizes than its natural one, on a scaled screen and with a large font: the
// layout, the pointer and the pictures follow the views' current sizes. Offscreen; run both at
// a ratio of 1 and on a 1280 x 1024 screen at 200 % (QT_SCALE_FACTOR=2).

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <memory>

#include "support/wav_bytes.h"
#include "ui/fakes.h"
#include "ui/frm_main.h"
#include "ui/paths.h"
#include "ui/translations.h"
#include "ui/wave_view.h"
#include "ui/window_fixture.h"

using namespace sonvira;
using test::FakePlayer;
using test::FakeServices;

namespace {

std::vector<int16_t> Sine(int n, double amplitude = 8000) {
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * std::sin(i * 2 * M_PI / 100)));
    return v;
}

// The box around every lit pixel (the first columns hold the line from the view's corner).
QRect LitBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 2; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0) box |= QRect(x, y, 1, 1);
    return box;
}

const char* const kLabels[] = {"lblSampleRate", "lblMonoStereo", "lblBitsperSample", "lblStart", "lblMid",
                               "lblEnd",        "lblSelStart",   "lblSelMid",        "lblSelEnd"};

}  // namespace

class TstResize : public QObject, test::WindowFixture {
    Q_OBJECT

private:
    void Restart(bool withSettings = false) {
        AppFolders f = Folders();
        if (withSettings) f.settingsFile = QString::fromStdString(m_dir->File("settings.ini"));
        OpenWindow(f);
    }
    void Open(const test::Bytes& bytes) {
        test::WriteBytes(m_dir->File("a.wav"), bytes);
        QVERIFY(W().OpenPath(QString::fromStdString(m_dir->File("a.wav"))));
    }
    double Tpp() { return 1440.0 / W().logicalDpiX(); }
    int Px(int twips) { return qRound(twips / Tpp()); }
    QRect Geometry(const char* label) { return W().Label(label)->geometry(); }
    // Shows the window and gives its client area `size` (the window's own bounds permitting).
    void ShowAt(QSize size) {
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        W().resize(W().size() + size - W().centralWidget()->size());
        QTRY_COMPARE(W().centralWidget()->size(), size);
    }

    // The layout rules at the client area's current size.
    void CheckLayout() {
        const QSize inner = W().centralWidget()->size();
        const QRect wave = W().PicWave()->geometry(), sel = W().PicSel()->geometry();
        QCOMPARE(W().Toolbar()->geometry(), QRect(0, 0, inner.width(), Px(405)));
        // The full width, less the layout's margins; the extra height shared.
        QCOMPARE(wave.left(), Px(120));
        QCOMPARE(wave.width(), inner.width() - (Px(10725) - Px(10455)));
        QCOMPARE(sel.left(), wave.left());
        QCOMPARE(sel.width(), wave.width());
        QCOMPARE(wave.top(), Px(840));
        QCOMPARE(wave.height() + sel.height(), inner.height() - (Px(8130) - 2 * Px(3015)));
        QVERIFY(std::abs(wave.height() - sel.height()) <= 1);
        QCOMPARE(sel.top() - wave.bottom(), Px(4440) - Px(840 + 3015) + 1);
        QCOMPARE(inner.height() - 1 - sel.bottom(), Px(8130) - Px(4440 + 3015));
        // The labels in their places against the views.
        for (auto [view, first] : {std::pair{wave, 3}, std::pair{sel, 6}}) {
            const QRect start = Geometry(kLabels[first]), mid = Geometry(kLabels[first + 1]),
                        end = Geometry(kLabels[first + 2]);
            QCOMPARE(start.left(), view.left());
            QCOMPARE(end.right(), view.right());
            for (const QRect& r : {start, mid, end}) QCOMPARE(r.top() - view.bottom(), Px(3960) - Px(3855) + 1);
            const double along = double(mid.left() - view.left()) / view.width();
            QVERIFY2(std::abs(along - (5160.0 - 120) / 10455) < 0.01, qPrintable(QString::number(along)));
        }
        for (int i = 0; i < 3; ++i) QCOMPARE(Geometry(kLabels[i]).top(), Px(480));
        QCOMPARE(W().WaveScrollBar()->geometry().bottom(), wave.bottom());
        QCOMPARE(W().WaveScrollBar()->geometry().width(), wave.width());
        // The canvases' sizes are the views' own.
        QCOMPARE(W().PicWave()->Width(), float(wave.width() * Tpp()));
        QCOMPARE(W().PicWave()->Height(), float(wave.height() * Tpp()));
        QCOMPARE(W().PicSel()->Height(), float(sel.height() * Tpp()));
    }

private slots:
    void init() { StartWindow(); }
    void cleanup() {
        StopWindow();
        QApplication::setFont(QFont());
        InstallTranslations(QLocale::c());
    }

    // Larger, the views take the room and are drawn at their new sizes; the pointer maps over
    // the wider view. Smaller than the layout too, as on a much scaled screen.
    void viewsFollowTheWindowsSize_data() {
        QTest::addColumn<QSize>("grow");
        QTest::newRow("wider and taller") << QSize(400, 300);
        QTest::newRow("odd extra height") << QSize(1, 301);
        QTest::newRow("smaller") << QSize(-200, -150);
    }
    void viewsFollowTheWindowsSize() {
        QFETCH(QSize, grow);
        Open(test::Wav16(Sine(30000)));
        W().State().lngSelStart = 1001;
        W().State().lngSelEnd = 20000;
        const QSize natural(Px(10725), Px(8130));
        ShowAt(natural + grow);
        CheckLayout();
        // Drawn again with the new sizes: the plots reach the views' far edges, the peak the
        // top and the bottom.
        const double ratio = W().PicWave()->devicePixelRatioF();
        for (WaveView* view : {W().PicWave(), W().PicSel()}) {
            const QRect lit = LitBox(view->Image());
            QCOMPARE(view->Image().size(), view->size() * ratio);
            QVERIFY2(lit.right() >= view->Image().width() - 2 * ratio, view->objectName().toLatin1());
            QVERIFY(lit.top() <= 1 * ratio);
            QVERIFY(lit.bottom() >= view->Image().height() - 3 * ratio);
        }
        // The pointer over the wider view maps by the ratio of the file's length to the view's
        // current width.
        WaveView* view = W().PicWave();
        const int x0 = 50, x1 = view->width() - 40;
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(x0, 50));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(x1, 50));
        const float r = static_cast<float>(30000.0 / view->Width());
        QCOMPARE(W().State().lngSelStart, int(std::nearbyint(double(r) * double(float(x0 * Tpp())))));
        QCOMPARE(W().State().lngSelEnd, int(std::nearbyint(double(r) * double(float(x1 * Tpp())))));

        // Back at the natural size: exactly the twip layout, the picture as drawn there.
        ShowAt(natural);
        QCOMPARE(W().PicWave()->geometry(), QRect(Px(120), Px(840), Px(10455), Px(3015)));
        QCOMPARE(W().PicSel()->geometry(), QRect(Px(120), Px(4440), Px(10455), Px(3015)));
        QCOMPARE(W().PicWave()->Width(), 10455.0f);
        QCOMPARE(Geometry("lblMid"), QRect(Px(5160), Px(3960), Px(1215), Px(375)));
        QCOMPARE(Geometry("lblSelEnd"), QRect(Px(9360), Px(7560), Px(1215), Px(375)));
    }

    // Resized while a command runs on its thread (the samples are its own then): the views keep
    // their picture, stretched, and are drawn at the new size once it has ended.
    void resizedWhileACommandRuns() {
        Open(test::Wav16(Sine(400000), 2));
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        W().State().lngSelStart = 1;
        W().State().lngSelEnd = 400000;
        W().EnableSelectionCommands();
        const QSize before = W().PicWave()->size();
        qputenv("SONVIRA_SLOW_PROGRESS_MS", "300");
        bool busy = false, stretched = false;
        QSize during;
        QTimer::singleShot(50, &W(), [&] {
            busy = W().Busy();
            W().resize(W().size() + QSize(300, 200));
            during = W().PicWave()->size();
            stretched = LitBox(W().PicWave()->Image()).width() > W().PicWave()->Image().width() / 2;
            W().CancelButton()->click();
        });
        W().MenuItem("mnuIn")->trigger();  // Fade In
        qunsetenv("SONVIRA_SLOW_PROGRESS_MS");
        QVERIFY(busy);
        QCOMPARE(during, before + QSize(300, 100));
        QVERIFY(stretched);
        QVERIFY(!W().Busy());
        CheckLayout();
        const QImage after = W().PicWave()->Image().copy();
        QCOMPARE(after.size(), W().PicWave()->size() * W().devicePixelRatioF());
        // What a redraw at this size gives, not the stretched picture.
        W().MenuItem("mnuFullScale")->trigger();
        W().MenuItem("mnuFullScale")->trigger();
        QCOMPARE(W().PicWave()->Image(), after);
    }

    void maximisedAndBack() {
        QVERIFY(W().windowFlags() & Qt::WindowMaximizeButtonHint);
        Open(test::Wav16(Sine(30000), 2));
        W().showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        QTRY_VERIFY(W().isMaximized());
        QTRY_COMPARE(W().frameGeometry().size(), W().screen()->availableGeometry().size());
        CheckLayout();
        W().showNormal();
        QTRY_VERIFY(!W().isMaximized());
        CheckLayout();
    }

    // The image has the screen's device pixels: at 200 % lines are one device pixel thin (not
    // each pixel doubled), at 100 % the pixels are the layout's own.
    void viewsDrawAtTheScreensPixelRatio() {
        Open(test::Wav16(Sine(30000)));
        W().State().lngSelStart = 1;
        W().State().lngSelEnd = 300;
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        const double ratio = W().devicePixelRatioF();
        QCOMPARE(ratio, qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? 2.0 : 1.0);
        for (WaveView* view : {W().PicWave(), W().PicSel()}) {
            const QImage& image = view->Image();
            QCOMPARE(image.devicePixelRatio(), ratio);
            QCOMPARE(image.size(), view->size() * ratio);
            QCOMPARE(view->grab().toImage().size(), view->size() * ratio);
            // Some 2 x 2 block of device pixels is partly lit: nothing is drawn pixel-doubled.
            int mixed = 0;
            for (int y = 0; y + 1 < image.height(); y += 2)
                for (int x = 0; x + 1 < image.width(); x += 2) {
                    const QRgb a = image.pixel(x, y);
                    mixed += a != image.pixel(x + 1, y) || a != image.pixel(x, y + 1) || a != image.pixel(x + 1, y + 1);
                }
            if (ratio == 2.0) QVERIFY2(mixed > 100, qPrintable(QString::number(mixed)));
        }
        // The grab shows the image as it is, with no scaling on the way.
        QCOMPARE(W().PicWave()->grab().toImage().convertToFormat(QImage::Format_RGB32),
                 W().PicWave()->Image().convertToFormat(QImage::Format_RGB32));
    }

    // The window fits the screen, smaller than the layout where it must be.
    void windowFitsTheScreen() {
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        const QRect room = W().screen()->availableGeometry();
        QVERIFY2(room.contains(W().frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                .arg(W().frameGeometry().width())
                                .arg(W().frameGeometry().height())
                                .arg(room.width())
                                .arg(room.height())));
        CheckLayout();
    }

    // With a 15-point font every label shows its longest texts whole, in English and German,
    // and the rows of labels and views keep their order.
    void labelsNeverClip_data() {
        QTest::addColumn<bool>("german");
        QTest::newRow("English") << false;
        QTest::newRow("German") << true;
    }
    void labelsNeverClip() {
        QFETCH(bool, german);
        if (german) QVERIFY(InstallTranslations(QLocale(QLocale::German, QLocale::Germany)));
        QFont font = QApplication::font();
        font.setPointSize(15);
        QApplication::setFont(font);
        Restart();
        Open(test::Wav16(Sine(30000), 2));
        W().State().lngSelStart = 1;
        W().State().lngSelEnd = 300;
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        QVERIFY(W().screen()->availableGeometry().contains(W().frameGeometry()));
        const QString longest[] = {
            german ? QStringLiteral("Abtastrate: 14700.3333333333") : QStringLiteral("Sample Rate: 14700.3333333333"),
            german ? QStringLiteral("65535 Kanäle") : QStringLiteral("65535 Channels"),
            german ? QStringLiteral("Bits pro Abtastwert: 16") : QStringLiteral("Bits per Sample: 16")};
        for (int i = 0; i < 9; ++i)
            if (i >= 3) W().Label(kLabels[i])->setText(QStringLiteral("10:59:59.999"));
            else W().Label(kLabels[i])->setText(longest[i]);
        auto check = [&] {
            const QRect inner = W().centralWidget()->rect();
            for (int i = 0; i < 9; ++i) {
                QLabel* label = W().Label(kLabels[i]);
                const QRect shown = label->geometry() & inner;
                const QSize need = QFontMetrics(label->font()).size(0, label->text());
                QVERIFY2(shown.width() >= need.width() && shown.height() >= need.height(),
                         qPrintable(QStringLiteral("%1 '%2': %3x%4 for %5x%6")
                                        .arg(kLabels[i], label->text())
                                        .arg(shown.width())
                                        .arg(shown.height())
                                        .arg(need.width())
                                        .arg(need.height())));
                QVERIFY(shown.width() >= label->sizeHint().width());
                // Its text clear of the next label's, and of the views.
                if (i % 3 != 2) {
                    const QLabel* next = W().Label(kLabels[i + 1]);
                    QVERIFY2(label->x() + need.width() < next->x(), kLabels[i]);
                }
                for (WaveView* view : {W().PicWave(), W().PicSel()})
                    QVERIFY2(!label->geometry().intersects(view->geometry()), kLabels[i]);
            }
            QVERIFY(Geometry("lblStart").bottom() < W().PicSel()->geometry().top());
        };
        QTRY_VERIFY(Geometry("lblSampleRate").width() >= W().Label("lblSampleRate")->sizeHint().width());
        check();
        // And so at the smallest the window allows.
        W().resize(W().minimumSizeHint());
        QTest::qWait(1);
        check();
    }

    // View > Full Scale puts a level scale in dBFS at the waveform view's left edge, over the
    // picture; the choice outlives the window.
    void fullScaleShowsALevelScaleAndIsRemembered() {
        Restart(true);
        const auto sine = test::Wav16(Sine(30000));
        Open(sine);
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        WaveView* view = W().PicWave();
        auto grabbed = [view] { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        QVERIFY(!W().MenuItem("mnuFullScale")->isChecked());
        QVERIFY(!view->LevelScaleShown());
        QCOMPARE(grabbed(), view->Image().convertToFormat(QImage::Format_RGB32));
        const int peakHeight = LitBox(view->Image()).height();

        W().MenuItem("mnuFullScale")->trigger();
        QVERIFY(view->LevelScaleShown());
        const QImage shown = grabbed(), image = view->Image().convertToFormat(QImage::Format_RGB32);
        // A narrow strip at the left differs, with light captions in it (no plot colour has red).
        int right = -1, light = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != image.pixel(x, y)) {
                    right = std::max(right, x);
                    light += qRed(shown.pixel(x, y)) > 150;
                }
        QVERIFY2(right > 10 && right < shown.width() / 6, qPrintable(QString::number(right)));
        QVERIFY2(light > 30, qPrintable(QString::number(light)));
        QVERIFY(LitBox(view->Image()).height() * 3 < peakHeight);  // 8000 of 32767

        Restart(true);
        QVERIFY(W().MenuItem("mnuFullScale")->isChecked());
        Open(sine);
        QVERIFY(W().PicWave()->LevelScaleShown());
        QVERIFY(LitBox(W().PicWave()->Image()).height() * 3 < peakHeight);
        W().MenuItem("mnuFullScale")->trigger();
        QVERIFY(!W().PicWave()->LevelScaleShown());
        QCOMPARE(LitBox(W().PicWave()->Image()).height(), peakHeight);
        Restart(true);
        QVERIFY(!W().MenuItem("mnuFullScale")->isChecked());
        // Without a settings file (the tests' windows) it starts off, as it always did.
        Restart();
        QVERIFY(!W().MenuItem("mnuFullScale")->isChecked());
    }
};

QTEST_MAIN(TstResize)
#include "tst_resize.moc"
