// SPDX-License-Identifier: GPL-3.0-or-later
// Cancel at any moment of a whole-file command in the window: Esc pressed at ten moments spread
// over each command (its pass, the journal's copy of what it wrote, the end) leaves the samples,
// the selection, the history, the unsaved-changes mark and the file on disk as before, or (a
// press after the command's last report) the command done. Every report of the worker pauses
// (SONVIRA_SLOW_PROGRESS_MS) so that the moments fall inside the command on any machine; how
// soon the command ends after the press is bench_cancel's to measure.

#include <QElapsedTimer>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "editor/journal.h"
#include "ui/analyser_window.h"
#include "support/wav_bytes.h"
#include "ui/fakes.h"
#include "ui/frm_main.h"
#include "ui/paths.h"
#include "ui/window_fixture.h"

using namespace sonvira;
using test::FakePlayer;
using test::FakeServices;

namespace {

std::vector<int16_t> Noise(int n) {
    std::vector<int16_t> v(static_cast<size_t>(n));
    uint32_t seed = 5;
    for (int16_t& s : v) s = static_cast<int16_t>((seed = seed * 1664525u + 1013904223u) >> 17);
    return v;
}

QByteArray ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

struct Whole {
    std::vector<int16_t> samples;
    int32_t selStart, selEnd;
    size_t undos, redos;
    bool changed;
    QByteArray file;
    bool operator==(const Whole&) const = default;
};

}  // namespace

class TstCancel : public QObject, test::WindowFixture {
    Q_OBJECT

private:
    std::string m_path;

    Whole Capture() {
        const auto& s = W().State();
        return {std::vector<int16_t>(s.wave.Samples().begin(), s.wave.Samples().end()), s.lngSelStart, s.lngSelEnd,
                s.history.UndoCount(), s.history.RedoCount(), s.blnChanged, ReadAll(m_path)};
    }
    void SelectAll() {
        W().State().lngSelStart = 1;
        W().State().lngSelEnd = W().State().wave.DLen();
        W().EnableSelectionCommands();
    }
    // Runs the item; Esc after `pressAt` ms (never when negative). How long it took.
    qint64 RunPressingEscAt(const char* item, qint64 pressAt, double level) {
        if (level != 0) m_services->levelAnswers.push_back(level);
        QElapsedTimer since;
        // A press not made by the command's end is not made at all (nor left for the next one).
        QTimer press;
        press.setSingleShot(true);
        QObject::connect(&press, &QTimer::timeout, &W(), [this] { QTest::keyClick(W().menuBar(), Qt::Key_Escape); });
        if (pressAt >= 0) press.start(static_cast<int>(pressAt));
        since.start();
        W().MenuItem(item)->trigger();
        press.stop();
        return since.elapsed();
    }

private slots:
    void init() {
        StartFolder();
        AppFolders f = Folders();
        // With a journal, whose copy of a command's samples is part of the command.
        f.recoveryFolder = QString::fromStdString(m_dir->File("recovery"));
        OpenWindow(f);
        m_path = m_dir->File("long.wav");
        test::WriteBytes(m_path, test::Wav16(Noise(400000), 2));
        W().show();
        QVERIFY(W().OpenPath(QString::fromStdString(m_path)));
        // A step to undo, and an unsaved document: both must stay as they are.
        W().State().lngSelStart = 1001;
        W().State().lngSelEnd = 2000;
        W().EnableSelectionCommands();
        W().MenuItem("mnuReverse")->trigger();
    }
    void cleanup() {
        qunsetenv("SONVIRA_SLOW_PROGRESS_MS");
        StopWindow();
    }

    void escAtTenMomentsOfEachWholeFileCommandLeavesEverythingAsBeforeOrTheCommandDone_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<double>("level");
        QTest::newRow("Fade In") << "mnuIn" << 0.0;
        QTest::newRow("Gain") << "mnuGain" << 2.0;
        QTest::newRow("Normalize") << "mnuNormalize" << -1.0;
        QTest::newRow("Amplify") << "mnuAmpBy2" << 0.0;
        QTest::newRow("Expand 4") << "mnuExpBy4" << 0.0;
        QTest::newRow("Reverse") << "mnuReverse" << 0.0;
        QTest::newRow("Delete") << "mnuDelete" << 0.0;
    }
    void escAtTenMomentsOfEachWholeFileCommandLeavesEverythingAsBeforeOrTheCommandDone() {
        QFETCH(QString, item);
        QFETCH(double, level);
        const QByteArray name = item.toLatin1();
        qputenv("SONVIRA_SLOW_PROGRESS_MS", "60");
        // The journal's copy reports a few times as well, as on a long file.
        DocumentJournal::copyRoundBytes = 256 << 10;
        SelectAll();
        const Whole opened = Capture();
        // Once uncancelled: how long the command takes with the pauses, and what it leaves.
        const qint64 whole = RunPressingEscAt(name.constData(), -1, level);
        Whole done = Capture();
        QVERIFY(done.samples != opened.samples);
        QCOMPARE(done.undos, opened.undos + 1);
        QVERIFY(W().MenuItem("mnuUndo")->isEnabled());
        W().MenuItem("mnuUndo")->trigger();
        SelectAll();
        // Undone, it can be redone: a cancelled run of it keeps that redo step.
        const Whole before = Capture();
        QCOMPARE(before.samples, opened.samples);
        QCOMPARE(before.redos, size_t{1});
        int cancelled = 0;
        for (int k = 0; k < 10; ++k) {
            const qint64 at = whole * (2 * k + 1) / 20;
            RunPressingEscAt(name.constData(), at, level);
            QVERIFY(!W().Busy());
            const Whole after = Capture();
            if (after == before) {
                ++cancelled;
                QVERIFY(m_services->messages.empty());  // a cancel is no error
                continue;
            }
            // Pressed after its last report: the command stands, whole.
            QVERIFY2(after == done, qPrintable(QStringLiteral("moment %1 of %2 ms").arg(at).arg(whole)));
            W().MenuItem("mnuUndo")->trigger();
            SelectAll();
            QCOMPARE(Capture().samples, before.samples);
        }
        DocumentJournal::copyRoundBytes = int64_t{8} << 20;
        // Most moments fall inside the command (a busy machine may end one sooner than it did
        // uncancelled, and the last presses come after it).
        qInfo("%d of 10 moments cancelled (%lld ms uncancelled)", cancelled, static_cast<long long>(whole));
        QVERIFY2(cancelled >= 5, qPrintable(QString::number(cancelled)));
    }

    // Statistics runs on the worker too: Esc there shows no statistics and changes nothing.
    void statisticsCancelledShowsNothing() {
        qputenv("SONVIRA_SLOW_PROGRESS_MS", "1000");
        const Whole before = Capture();
        RunPressingEscAt("mnuStatistics", 400, 0);
        QVERIFY(m_services->statistics.empty());
        QVERIFY(Capture() == before);
        qunsetenv("SONVIRA_SLOW_PROGRESS_MS");
        W().MenuItem("mnuStatistics")->trigger();
        QCOMPARE(m_services->statistics.size(), size_t{1});
    }

    // So does Spectrum Analysis: a cancel keeps what the plot showed (nothing yet).
    void spectrumAnalysisCancelledKeepsThePlot() {
        qputenv("SONVIRA_SLOW_PROGRESS_MS", "1000");
        const Whole before = Capture();
        RunPressingEscAt("mnuSpectrum", 400, 0);
        auto* analyser = W().findChild<AnalyserWindow*>();
        QVERIFY(analyser);
        QVERIFY(!analyser->Plot()->Result());
        QVERIFY(Capture() == before);
        qunsetenv("SONVIRA_SLOW_PROGRESS_MS");
        analyser->Refresh();
        QVERIFY(analyser->Plot()->Result());
    }
};

QTEST_MAIN(TstCancel)
#include "tst_cancel.moc"
