// SPDX-License-Identifier: GPL-3.0-or-later
// The level and cleanup tools and the spectrum analyser in the window, offscreen: each menu
// item through its (faked) dialog, the dialogs themselves, the states afterwards, and the
// analyser's plotted peak following the selection.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "support/wav_bytes.h"
#include "ui/analyser_window.h"
#include "ui/fakes.h"
#include "ui/frm_main.h"
#include "ui/level_meter_view.h"
#include "ui/tool_dialogs.h"
#include "ui/window_fixture.h"

using namespace sonvira;
using test::FakePlayer;
using test::FakeServices;

namespace {

// Stereo 44.1 kHz: the first half a 1 kHz tone, the second a 5 kHz tone, on both channels.
std::vector<int16_t> TwoHalves(int frames) {
    // Each frame takes two neighbouring values, left then right, and both get the same sample.
    // With 88200 frames the tone changes at frame 44100, where 1 kHz and 5 kHz have both run a
    // whole number of cycles, so the join has no jump that would add a click to the spectrum.
    std::vector<int16_t> v(static_cast<size_t>(frames) * 2);
    for (int t = 0; t < frames; ++t) {
        const double f = t < frames / 2 ? 1000.0 : 5000.0;
        const auto s = static_cast<int16_t>(std::lrint(12000 * std::sin(2 * M_PI * f * t / 44100)));
        v[2 * static_cast<size_t>(t)] = v[2 * static_cast<size_t>(t) + 1] = s;
    }
    return v;
}

}  // namespace

class TstTools : public QObject, test::WindowFixture {
    Q_OBJECT

private:
    EditorState& S() { return m_w->State(); }
    QString Write(const char* name, const test::Bytes& bytes) const {
        test::WriteBytes(m_dir->File(name), bytes);
        return QString::fromStdString(m_dir->File(name));
    }
    void Open(const test::Bytes& bytes) {
        m_services->openAnswers.push_back(Write("in.wav", bytes));
        W().MenuItem("mnuOpen")->trigger();
        QVERIFY(S().wave.HasSamples());
    }
    // A selection as a drag would leave it, with the commands' states following.
    void Select(int32_t s, int32_t e) {
        S().lngSelStart = s;
        S().lngSelEnd = e;
        if (S().SelectionCounts()) W().EnableSelectionCommands();
        else W().DisableSelectionCommands();
    }

private slots:
    void init() { StartWindow(); }
    void cleanup() { StopWindow(); }

    // Inserting silence, statistics and the spectrum need only a file; trim, silence, normalize
    // and gain also need a selection.
    void statesBeforeAndAfterAFile() {
        for (const char* name : {"mnuTrim", "mnuSilence", "mnuNormalize", "mnuGain", "mnuInsertSilence",
                                 "mnuStatistics", "mnuSpectrum"})
            QVERIFY2(!W().MenuItem(name)->isEnabled(), name);
        Open(test::Wav16({1, 2, 3, 4, 5}));
        for (const char* name : {"mnuInsertSilence", "mnuStatistics", "mnuSpectrum"})
            QVERIFY2(W().MenuItem(name)->isEnabled(), name);
        for (const char* name : {"mnuTrim", "mnuSilence", "mnuNormalize", "mnuGain"})
            QVERIFY2(!W().MenuItem(name)->isEnabled(), name);
        Select(2, 4);
        for (const char* name : {"mnuTrim", "mnuSilence", "mnuNormalize", "mnuGain"})
            QVERIFY2(W().MenuItem(name)->isEnabled(), name);
    }

    void gainShowsTheClampCountBeforeApplying() {
        Open(test::Wav16({400, -400, 327, -328, 1}));
        Select(1, 5);
        W().MenuItem("mnuGain")->trigger();  // cancelled: the note is read on the samples as they are
        QCOMPARE(m_services->levelRequests.size(), size_t{1});
        // A copy, because the later triggers add to levelRequests while this request is still used
        // for the real dialog below.
        const LevelRequest r = m_services->levelRequests[0];
        QCOMPARE(r.minimum, -60.0);
        QCOMPARE(r.maximum, 40.0);
        // 40 dB is a factor of 100: 400, -400 and -328 would become 40000, -40000 and -32800, all
        // outside 16 bits, while 327 gives 32700 and fits. At 39.7 dB the factor is about 96.6, so
        // -328 gives about -31686 and only the two samples of size 400 are clamped.
        QCOMPARE(r.note(40.0), QStringLiteral("3 samples would be clamped."));
        QCOMPARE(r.note(39.7), QStringLiteral("2 samples would be clamped."));
        QCOMPARE(r.note(0.0), QStringLiteral("No sample would be clamped."));
        QCOMPARE(S().history.UndoCount(), size_t{0});
        // The end now lies past the five samples of the file, so the count cannot be made and the
        // note has to come back empty.
        S().lngSelEnd = 99;  // the note is read from the field's signal: no error may escape it
        QCOMPARE(r.note(3.0), QString());
        S().lngSelEnd = 5;
        m_services->levelAnswers.push_back(40.0);
        W().MenuItem("mnuGain")->trigger();
        QCOMPARE(S().wave.Samples(), (std::vector<int16_t>{32767, -32768, 32700, -32768, 100}));
        QVERIFY(S().blnChanged);
        QVERIFY(W().MenuItem("mnuUndo")->isEnabled());
        W().MenuItem("mnuUndo")->trigger();
        QCOMPARE(S().wave.Samples(), (std::vector<int16_t>{400, -400, 327, -328, 1}));

        // The dialog offers the gain used last.
        W().MenuItem("mnuGain")->trigger();
        QCOMPARE(m_services->levelRequests.back().value, 40.0);

        // The real dialog: 0.1 dB steps, the note follows the field.
        LevelDialog dialog(r);
        QCOMPARE(dialog.Field()->decimals(), 1);
        QCOMPARE(dialog.Field()->singleStep(), 0.1);
        QCOMPARE(dialog.Note()->text(), QStringLiteral("No sample would be clamped."));
        dialog.Field()->setValue(40.0);
        QCOMPARE(dialog.Note()->text(), QStringLiteral("3 samples would be clamped."));
        // The field's range comes from the request, so a value above the maximum of 40 is held at
        // 40.
        dialog.Field()->setValue(99);
        QCOMPARE(dialog.Value(), 40.0);
    }

    void normalizeToTheTypedPeak() {
        Open(test::Wav16({10000, -100, 5000, 4}));
        Select(1, 3);
        m_services->levelAnswers.push_back(-1.0);
        W().MenuItem("mnuNormalize")->trigger();
        QCOMPARE(m_services->levelRequests.at(0).value, -1.0);
        QCOMPARE(m_services->levelRequests.at(0).maximum, 0.0);
        // -1 dBFS is 32767 * 10^(-1/20), about 29204. The selection's peak of 10000 sets a factor
        // of about 2.92, which turns -100 into -292 and 5000 into 14602. The fourth sample lies
        // outside the selection and stays 4.
        QCOMPARE(S().wave.Samples(), (std::vector<int16_t>{29204, -292, 14602, 4}));
    }

    void trimAndSilenceByTheirKeys() {
        Open(test::Wav16({1, 2, 3, 4, 5, 6, 7, 8}, 2));
        W().show();
        // Key shortcuts need a window that is really shown, so the test waits for it before
        // sending keys.
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        // Samples 3 to 8 are frames 2 to 4 of the stereo file, so Ctrl+L leaves only the first
        // frame. Ctrl+T then keeps samples 1 to 4, and the selection covers all that is left.
        Select(3, 8);
        QTest::keyClick(&W(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(S().wave.Samples(), (std::vector<int16_t>{1, 2, 0, 0, 0, 0, 0, 0}));
        Select(1, 4);
        QTest::keyClick(&W(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(S().wave.Samples(), (std::vector<int16_t>{1, 2, 0, 0}));
        QCOMPARE(S().lngSelEnd, 4);
        QVERIFY(W().MenuItem("mnuTrim")->isEnabled());
        // One undo for the trim and one for the silence, in reverse order, bring back all eight
        // samples.
        W().MenuItem("mnuUndo")->trigger();
        W().MenuItem("mnuUndo")->trigger();
        QCOMPARE(S().wave.Samples(), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    }

    void insertSilenceChecksTheTypedTime() {
        // Ten values in two channels are five frames at 1000 Hz, so 0.002 s is two frames or four
        // zeros. They go in before sample 5, the start of frame 3, and the new silence, samples 5
        // to 8, becomes the selection.
        Open(test::Wav16(std::vector<int16_t>(10, 7), 2, 1000));
        Select(5, 6);
        m_services->timeAnswers.push_back(QStringLiteral("0:0:0.002"));
        W().MenuItem("mnuInsertSilence")->trigger();
        const TimeRequest& r = m_services->timeRequests.at(0);
        // The check returns an empty string for a time it accepts and otherwise the reason to
        // show. At 1000 Hz, 0.0001 s is a tenth of a frame, too short to insert.
        QCOMPARE(r.check(QStringLiteral("0:0:0.002")), QString());
        QCOMPARE(r.check(QStringLiteral("1:60")), QStringLiteral("the seconds must be below 60 in '1:60'"));
        QCOMPARE(r.check(QStringLiteral("0.0001")), QStringLiteral("The silence must last at least one frame."));
        QCOMPARE(S().wave.Samples(), (std::vector<int16_t>{7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 7, 7, 7}));
        QCOMPARE(S().lngSelStart, 5);
        QCOMPARE(S().lngSelEnd, 8);
        QVERIFY(W().MenuItem("mnuTrim")->isEnabled());

        // The real dialog refuses and stays open with the reason.
        TimeDialog dialog(r);
        dialog.show();
        dialog.Field()->setText(QStringLiteral("1:2:3:4"));
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.Problem()->text().startsWith(QStringLiteral("expected a time")));
        dialog.Field()->setText(QStringLiteral("0:0:1"));
        dialog.accept();
        QCOMPARE(dialog.result(), int{QDialog::Accepted});
    }

    void statisticsWithCopy() {
        Open(test::Wav16({32767, 100, -32768, -100, 0, 100, 1, -100}, 2, 4));
        W().MenuItem("mnuStatistics")->trigger();
        QCOMPARE(m_services->statistics.size(), size_t{1});
        const QString text = m_services->statistics[0];
        QVERIFY(text.startsWith(QStringLiteral("Whole file, frames 1..4\n")));
        QVERIFY(text.contains(QStringLiteral("Channel\tLeft\tRight\n")));
        QVERIFY(text.contains(QStringLiteral("Peak (dBFS)\t0.00\t-50.31\n")));
        QVERIFY(text.contains(QStringLiteral("Samples at limit\t2\t0\n")));
        QVERIFY(text.contains(QStringLiteral("Length (frames)\t4\t4\n")));
        QVERIFY(text.contains(QStringLiteral("Length (time)\t0:00:01.000\t0:00:01.000\n")));

        // A table: the channels as columns, a figure a row, every value in its own cell.
        StatisticsDialog dialog(text);
        QCOMPARE(dialog.Heading()->text(), QStringLiteral("Whole file, frames 1..4"));
        QTableWidget* table = dialog.Table();
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Left"));
        QCOMPARE(table->rowCount(), 7);
        QCOMPARE(table->verticalHeaderItem(4)->text(), QStringLiteral("Samples at limit"));
        QCOMPARE(table->item(4, 0)->text(), QStringLiteral("2"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("-50.31"));
        QGuiApplication::clipboard()->clear();
        dialog.CopyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);

        // Under a German locale the figures have the decimal comma; counts and words stay.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        W().MenuItem("mnuStatistics")->trigger();
        QLocale::setDefault(QLocale::c());
        const QString german = m_services->statistics.back();
        QVERIFY2(german.contains(QStringLiteral("\t0,00\t-50,31\n")), qPrintable(german));
        QVERIFY(german.contains(QStringLiteral("\t2\t0\n")));
        QVERIFY(german.contains(QStringLiteral("\t0:00:01,000\t0:00:01,000\n")));
    }

    // A refusal in Select Range is shown whole, in English and in German, and the fields keep
    // their height.
    void rangeRefusalIsReadable() {
        const QString reasons[] = {
            QStringLiteral("the end '0:0:99' lies past the end of the file (100000 samples, 0:00:02.268); type an "
                           "end of at most 100000 or 0:00:02.268"),
            QStringLiteral("das Ende „0:0:99“ liegt hinter dem Ende der Datei (100000 Abtastwerte, 0:00:02,268); "
                           "geben Sie ein Ende von höchstens 100000 oder 0:00:02,268 ein"),
        };
        for (const QString& why : reasons) {
            RangeRequest request;
            request.title = QStringLiteral("Select Range");
            request.start = QStringLiteral("1");
            request.end = QStringLiteral("0:0:99");
            request.check = [&why](const QString&, const QString& end) { return end == "0:0:99" ? why : QString(); };
            RangeDialog dialog(request);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.accept();
            QCoreApplication::processEvents();
            QLabel* problem = dialog.Problem();
            QCOMPARE(problem->text(), why);
            QVERIFY2(problem->height() >= problem->heightForWidth(problem->width()),
                     qPrintable(QStringLiteral("%1 < %2").arg(problem->height()).arg(problem->heightForWidth(problem->width()))));
            QVERIFY(problem->geometry().bottom() < dialog.height());
            for (QLineEdit* field : {dialog.Start(), dialog.End()})
                QVERIFY(field->height() >= field->sizeHint().height());
        }
    }

    // The analyser's window draws the selection's spectrum; the highest point of the drawn curve
    // lies at the tone, and moves with the selection.
    void analyserPlotsThePeakAndFollowsTheSelection() {
        const int frames = 88200;
        Open(test::Wav16(TwoHalves(frames), 2, 44100));
        // The end is a sample number, not a frame number: 88200 interleaved samples are 44100
        // frames, half of the file.
        Select(1, frames);  // the first half: 1 kHz
        W().MenuItem("mnuSpectrum")->trigger();
        AnalyserWindow* a = W().Analyser();
        QVERIFY(a && a->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(a));
        a->AxisBox()->setCurrentIndex(1);  // logarithmic: about one bin per pixel near 1 kHz
        // The result may come only after the event loop has run, so it is waited for, not read at
        // once.
        QTRY_VERIFY(a->Plot()->Result().has_value());
        QCOMPARE(a->Plot()->Result()->frameSize, 4096);

        // Scans each column from the top down to the first pixel in the curve's colour. The inner
        // loop stops at the best height so far, so only a strictly higher point replaces it and
        // the leftmost of equal peaks wins. The column is then turned back into a frequency
        // through the plot's own axis.
        const auto plottedPeak = [a] {
            QCoreApplication::processEvents();
            const QImage img = a->Plot()->grab().toImage();
            const QRect area = a->Plot()->Area();
            int bestX = -1, bestY = img.height();
            for (int x = area.left() + 1; x < area.right(); ++x)
                for (int y = area.top() + 1; y < bestY; ++y) {
                    const QColor c = img.pixelColor(x, y);
                    if (c.green() > 150 && c.red() < 150) {  // the curve's colour
                        bestX = x, bestY = y;
                        break;
                    }
                }
            return a->Plot()->Axis().FromUnit(static_cast<double>(bestX - area.left()) / (area.width() - 1));
        };
        const double bin = 44100.0 / 4096;
        double f = plottedPeak();
        QVERIFY2(std::fabs(f - 1000) < 2 * bin, qPrintable(QString::number(f)));

        // The pointer over the peak reads its frequency and level.
        const QRect area = a->Plot()->Area();
        // The reverse of the mapping in plottedPeak: frequency to a share of the axis, then to a
        // pixel column.
        const int x = area.left() + qRound(a->Plot()->Axis().ToUnit(1000) * (area.width() - 1));
        QTest::mouseMove(a->Plot(), QPoint(x, area.center().y()));
        QTRY_VERIFY(a->Readout()->text().contains(QStringLiteral(" Hz")));
        const double readHz = a->Readout()->text().section(QLatin1Char(' '), 0, 0).toDouble();
        QVERIFY(std::fabs(readHz - 1000) < 2 * bin);

        // A drag over the second half moves the peak to 5 kHz.
        W().PicWaveMouseDown(MouseButton::Left, 5400);
        W().PicWaveMouseUp(MouseButton::Left, 10455);
        // 2 * frames / 2 is 88200, the last sample of the 1 kHz half, so a later start means the
        // drag took in only the 5 kHz tone.
        QVERIFY(S().lngSelStart > 2 * frames / 2);
        // The bound is wider than at 1 kHz because a pixel of the logarithmic axis spans about
        // five times as many hertz at 5 kHz.
        QTRY_VERIFY(std::fabs(plottedPeak() - 5000) < 10 * bin);
        QCOMPARE(a->Status()->text().left(9), QStringLiteral("Selection"));

        // So does a command that changes the samples: silence reads as nothing above the floor.
        W().MenuItem("mnuSilence")->trigger();
        QTRY_VERIFY(a->Plot()->Result() && a->Plot()->Result()->db[400] == kAnalyserFloorDb);

        // Frame size and channel choices reach the core.
        a->FrameSizeBox()->setCurrentText(QStringLiteral("1024"));
        QTRY_COMPARE(a->Plot()->Result()->frameSize, 1024);
        QCOMPARE(a->ChannelBox()->count(), 3);
        QCOMPARE(a->ChannelBox()->itemText(1), QStringLiteral("Left"));

        // Export as CSV writes the plotted levels.
        const QString csv = QString::fromStdString(m_dir->File("s.csv"));
        m_services->saveAnswers.push_back(csv);
        a->ExportButton()->click();
        std::ifstream in(csv.toStdString());
        std::stringstream got;
        got << in.rdbuf();
        QCOMPARE(QString::fromStdString(got.str()), QString::fromStdString(AnalyserCsv(*a->Plot()->Result())));
        // Searching backwards from position 0 can match only at the start, so this checks the
        // header and that the first row is 0 Hz.
        QVERIFY(got.str().rfind("frequency_hz,level_db\n0,", 0) == 0);
    }

    // The recording meter as drawn: each channel's bar reaches its level on the -60..0 dBFS
    // scale, and only the channel that reached full scale lights its lamp.
    void levelMeterDrawsEachChannel() {
        LevelMeterView view;
        view.resize(300, 20);
        LevelMeter meter(2);
        std::vector<int16_t> block;
        for (int f = 0; f < 200; ++f) {
            const int sign = f % 2 ? -1 : 1;
            block.push_back(static_cast<int16_t>(sign * 32767));  // 0 dBFS
            // 1036 / 32767 is about 0.0316, or -30 dB, the middle of a scale from -60 to 0. The
            // right bar should therefore be half as long as the left.
            block.push_back(static_cast<int16_t>(sign * 1036));   // -30 dBFS
        }
        meter.Update(block, 0.05);
        view.Show(meter);
        const QImage image = view.grab().toImage();
        const QColor bright[] = {QColor(40, 200, 60), QColor(230, 210, 40), QColor(230, 40, 40)};
        // The first and last column of row y in one of the bar's bright colours, or -1 for both if
        // the row has none.
        auto bar = [&](int y) {
            int first = -1, last = -1;
            for (int x = 0; x < image.width(); ++x)
                if (std::find(std::begin(bright), std::end(bright), image.pixelColor(x, y)) != std::end(bright)) {
                    if (first < 0) first = x;
                    last = x;
                }
            return std::pair(first, last);
        };
        // The lamp's red differs from the red of the bar, so a full bar is not taken for a lit
        // lamp.
        auto lit = [&](int y) {
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == QColor(255, 30, 30)) return true;
            return false;
        };
        // Row 5 crosses the left channel's bar and row 14 the right one's in the 20 pixel high
        // view.
        const auto [l0, l1] = bar(5);
        const auto [r0, r1] = bar(14);
        QVERIFY(l0 >= 0 && r0 == l0);
        QVERIFY2(std::abs(double(r1 - r0) / (l1 - l0) - 0.5) < 0.02, qPrintable(QString("%1 %2").arg(r1 - r0).arg(l1 - l0)));
        QVERIFY(lit(5));
        QVERIFY(!lit(14));

        LevelMeterView silent;
        silent.resize(300, 20);
        // A meter that was never given samples must draw no bright pixel.
        silent.Show(LevelMeter(1));
        const QImage quiet = silent.grab().toImage();
        for (int x = 0; x < quiet.width(); ++x)
            QVERIFY(std::find(std::begin(bright), std::end(bright), quiet.pixelColor(x, 10)) == std::end(bright));
    }
};

QTEST_MAIN(TstTools)
#include "tst_tools.moc"
