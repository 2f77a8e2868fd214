// SPDX-License-Identifier: GPL-3.0-or-later
// QtSoundPlayer against the sound server of the environment: with a server (SONVIRA_SOUND=server,
// a private null sink) every sound of odd or even length plays to its end, whole frames only,
// and Stop ends one at once; without one a play fails with its reason. Neither ever holds up
// the caller's thread.

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "ui/pulse_sources.h"
#include "ui/qt_recorder.h"
#include "ui/qt_sound_player.h"

using namespace sonvira;

namespace {

QStringList g_warnings;

void Collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) g_warnings << text;
}

// `values` interleaved values of a tone in `channels` channels at 44.1 kHz.
PlaySound Tone(size_t values, int channels) {
    std::vector<int16_t> v(values);
    for (size_t i = 0; i < values; ++i)
        v[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * double(i / size_t(channels)) / 44100.0));
    return PlaySound(std::move(v), channels, 44100);
}

// Runs the event loop until `done` or `ms` passed; the longest the loop went without a turn.
template <class Done>
qint64 RunUntil(Done done, int ms) {
    QElapsedTimer clock, turn;
    clock.start();
    turn.start();
    qint64 longest = 0;
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, turn.restart());
    }
    return longest;
}

}  // namespace

class TstSoundPlayer : public QObject {
    Q_OBJECT

    bool withServer() const { return qEnvironmentVariable("SONVIRA_SOUND") == QStringLiteral("server"); }

private slots:
    void initTestCase() { qInstallMessageHandler(Collect); }

    void twentySoundsOfOddAndEvenLengthsPlayToTheirEnds() {
        if (!withServer()) QSKIP("no sound server for this run");
        QtSoundPlayer player;
        std::vector<std::string> ends;
        player.onFinished = [&](const Text& failure) { ends.push_back(failure.English()); };
        qint64 longest = 0;
        for (int i = 0; i < 20; ++i) {
            // 0.03 .. 0.05 s of stereo, every second one ending in half a frame.
            const PlaySound sound = Tone(size_t(2 * (1323 + 40 * i) + i % 2), 2);
            player.Play(sound);
            QVERIFY(player.IsPlaying());
            longest = std::max(longest, RunUntil([&] { return ends.size() == size_t(i + 1); }, 3000));
            QCOMPARE(ends.size(), size_t(i + 1));
            QCOMPARE(ends.back(), std::string());
            QVERIFY(!player.IsPlaying());
            QCOMPARE(player.FramesHeard(), sound.Frames());
        }
        QVERIFY2(longest < 200, qPrintable(QString::number(longest)));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
    }

    // A sound server that is slow to take the stream (a busy machine, a sink waking up) must not
    // lose a short sound: the sound library's estimate of the time played runs on with the clock
    // while the server takes nothing, so the play may end by it, but the sound must still be
    // heard once the server takes it. A suspended sink takes nothing until it resumes.
    void aShortSoundLateForTheServerIsStillHeard() {
        if (!withServer()) QSKIP("no sound server for this run");
        auto pactl = [](const QStringList& args) {
            QProcess p;
            p.start(QStringLiteral("pactl"), args);
            return p.waitForFinished(5000) && p.exitCode() == 0;
        };
        QProcess monitor;
        monitor.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("nullsink.monitor"),
                                                QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                                                QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                                                QStringLiteral("--latency-msec=10")});
        QVERIFY(monitor.waitForStarted(5000));
        RunUntil([&] { return monitor.bytesAvailable() > 0; }, 5000);  // a monitor starts late
        QVERIFY(monitor.bytesAvailable() > 0);
        QtSoundPlayer player;
        std::vector<std::string> ends;
        player.onFinished = [&](const Text& failure) { ends.push_back(failure.English()); };
        QVERIFY(pactl({QStringLiteral("suspend-sink"), QStringLiteral("nullsink"), QStringLiteral("1")}));
        monitor.readAll();
        player.Play(Tone(2 * 2205, 2));  // 0.05 s
        RunUntil([] { return false; }, 600);
        QVERIFY(pactl({QStringLiteral("suspend-sink"), QStringLiteral("nullsink"), QStringLiteral("0")}));
        RunUntil([&] { return !ends.empty(); }, 3000);
        QCOMPARE(ends.size(), size_t(1));
        QCOMPARE(ends.back(), std::string());
        QByteArray heard;
        RunUntil([&] { heard += monitor.readAll(); return false; }, 1000);
        monitor.kill();
        monitor.waitForFinished(3000);
        int peak = 0;
        for (qsizetype i = 0; i + 1 < heard.size(); i += 2)
            peak = std::max(peak, std::abs(int(int16_t(uint8_t(heard[i]) | uint8_t(heard[i + 1]) << 8))));
        QVERIFY2(peak > 4000, qPrintable(QStringLiteral("peak %1 in %2 bytes").arg(peak).arg(heard.size())));
    }

    void stopEndsTheSoundAndTellsNothing() {
        if (!withServer()) QSKIP("no sound server for this run");
        QtSoundPlayer player;
        int ends = 0;
        player.onFinished = [&](const Text&) { ++ends; };
        player.Play(Tone(2 * 44100 * 3, 2));
        RunUntil([&] { return player.FramesHeard() > 4410; }, 3000);
        const int64_t heard = player.FramesHeard();
        QVERIFY(heard > 4410 && heard < 3 * 44100);
        player.Stop();
        QVERIFY(!player.IsPlaying());
        QCOMPARE(player.FramesHeard(), int64_t(0));
        RunUntil([] { return false; }, 300);
        QCOMPARE(ends, 0);
        // A new sound after the Stop plays as ever.
        player.Play(Tone(2 * 2205, 2));
        RunUntil([&] { return ends == 1; }, 3000);
        QCOMPARE(ends, 1);
    }

    // The null sink's monitor is offered as an input, and recording from it takes what plays.
    void theSinksMonitorIsListedAndRecordsWhatPlays() {
        const std::vector<MonitorSource> monitors = ListMonitorSources();
        if (!withServer()) {
            QVERIFY(monitors.empty());
            return;
        }
        QCOMPARE(monitors.size(), size_t{1});
        QVERIFY2(monitors[0].description.startsWith(QStringLiteral("Monitor of")), qPrintable(monitors[0].description));
        QtRecorder recorder;
        QCOMPARE(recorder.Start(monitors[0].id, 2, 44100), QString());
        QtSoundPlayer player;
        bool ended = false;
        player.onFinished = [&](const Text&) { ended = true; };
        player.Play(Tone(2 * 22050, 2));
        RunUntil([&] { return ended; }, 5000);
        QTest::qWait(200);
        recorder.Stop();
        std::vector<int16_t> values;
        QCOMPARE(recorder.Drain(values), QString());
        QCOMPARE(values.size() % 2, size_t{0});
        int peak = 0;
        for (int16_t v : values) peak = std::max(peak, std::abs(int{v}));
        QVERIFY2(peak > 6000 && peak <= 8001, qPrintable(QString::number(peak)));
        QVERIFY(recorder.ElapsedMs() >= 400);
    }

    void withoutAServerAPlayFailsWithItsReason() {
        if (withServer()) QSKIP("a sound server is there");
        QtSoundPlayer player;
        std::vector<std::string> ends;
        player.onFinished = [&](const Text& failure) { ends.push_back(failure.English()); };
        player.Play(Tone(2 * 4410, 2));
        const qint64 longest = RunUntil([&] { return !ends.empty(); }, 10000);
        QCOMPARE(ends.size(), size_t(1));
        QVERIFY(!ends[0].empty());
        QVERIFY(!player.IsPlaying());
        QVERIFY2(longest < 200, qPrintable(QString::number(longest)));
    }
};

// Ends as the program does: the sound library's static teardown is not run.
int main(int argc, char** argv) {
    int status = 0;
    {
        QCoreApplication app(argc, argv);
        TstSoundPlayer test;
        status = QTest::qExec(&test, argc, argv);
    }
    EndProcess(status);
}

#include "tst_soundplayer.moc"
