// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery prompt on the offscreen platform: a damaged journal or one that cannot be
// replayed is told, with what was recovered and where the journal was kept; it is never deleted.

#include <QAction>
#include <QRegularExpression>
#include <QTest>

#include <cstring>
#include <filesystem>
#include <functional>

#include "editor/edits.h"
#include "editor/journal.h"
#include "support/journal_bytes.h"
#include "support/wav_bytes.h"
#include "ui/fakes.h"
#include "ui/frm_main.h"
#include "ui/paths.h"
#include "ui/qt_recorder.h"

using namespace sonvira;
using test::FakePlayer;
using test::FakeServices;

namespace {

std::vector<int16_t> Wave(int n) {
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>((i * 37) % 9000 - 4500);
    return v;
}

// A sound input that delivers a known ramp of stereo frames, a piece at every drain, and fails
// with the device's message once it has delivered `failAfter` frames (never when negative).
class FakeRecorder final : public QtRecorder {
public:
    explicit FakeRecorder(int64_t failAfter) : m_failAfter(failAfter) {}
    QString Start(const QByteArray&, int channels, int32_t, SampleFormat) override {
        m_channels = channels;
        m_active = true;
        return {};
    }
    void Stop() override { m_active = false; }
    bool Active() const override { return m_active; }
    QString Drain(std::vector<int16_t>& out) override {
        if (!m_active) return {};
        int64_t n = 441;
        if (m_failAfter >= 0) n = std::min<int64_t>(n, m_failAfter - m_frames);
        for (int64_t f = 0; f < n * m_channels; ++f) {
            const auto v = static_cast<int16_t>((m_delivered.size() * 7) % 20000 - 10000);
            m_delivered.push_back(v);
            out.push_back(v);
        }
        m_frames += n;
        return m_failAfter >= 0 && m_frames >= m_failAfter ? QStringLiteral("The sound input device failed.") : QString();
    }
    qint64 ElapsedMs() const override { return 0; }
    qint64 QuietForMs() const override { return 0; }
    const std::vector<int16_t>& Delivered() const { return m_delivered; }

private:
    int64_t m_failAfter;
    int64_t m_frames = 0;
    int m_channels = 1;
    bool m_active = false;
    std::vector<int16_t> m_delivered;
};

}  // namespace

class TstRecovery : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_dir;
    std::unique_ptr<FakeServices> m_services;
    FakePlayer m_player;
    AppFolders m_folders;
    QString m_path;
    std::vector<std::vector<int16_t>> m_after;  // the document after each edit
    std::string m_journal;

    // A window that edits work.wav three times and ends without saving; its journal, damaged.
    void Crash(const std::function<void(test::Bytes&, const std::vector<size_t>&)>& damage) {
        {
            frmMain w(*m_services, &m_player, m_folders);
            m_services->openAnswers.push_back(m_path);
            w.MenuItem("mnuOpen")->trigger();
            EditorState& s = w.State();
            for (int k = 0; k < 3; ++k) {
                s.lngSelStart = 100 + 1000 * k, s.lngSelEnd = 800 + 1000 * k;
                Amplify(s, 2.0f);
                m_after.emplace_back(s.wave.Samples());
            }
            w.Journal()->Flush();
            m_journal = w.Journal()->JournalPath();
        }
        test::Bytes b = test::ReadBytes(m_journal);
        damage(b, test::JournalRecords(b));
        test::WriteBytes(m_journal, b);
    }
    // The message that says where the journal was kept, and that the file is there.
    void VerifyKept(const QString& message) {
        const std::string kept = m_journal + ".kept";
        QVERIFY2(message.endsWith(QStringLiteral("The journal was kept as %1.").arg(QString::fromStdString(kept))),
                 qPrintable(message));
        QVERIFY(std::filesystem::is_regular_file(kept));
        QVERIFY(!std::filesystem::exists(m_journal));
        // Offered no more.
        m_services->recoveryPrompts.clear();
        m_services->messages.clear();
        frmMain next(*m_services, &m_player, m_folders);
        QVERIFY(!next.OfferRecovery());
        QVERIFY(m_services->recoveryPrompts.empty());
        QVERIFY(m_services->messages.empty());
    }

private slots:
    void init() {
        m_dir = std::make_unique<test::TempDir>();
        m_services = std::make_unique<FakeServices>();
        m_after.clear();
        m_folders.program = QString::fromStdString(m_dir->Path().string());
        m_folders.playFile = QString::fromStdString(m_dir->File("temp.wav"));
        m_folders.recoveryFolder = QString::fromStdString(m_dir->File("recovery"));
        m_path = QString::fromStdString(m_dir->File("work.wav"));
        test::WriteBytes(m_path.toStdString(), test::Wav16(Wave(5000), 1, 8000));
    }
    void cleanup() { m_dir.reset(); }

    void aDamagedRecordGivesTheEditsBeforeItAndSaysWhatWasLost() {
        Crash([](test::Bytes& b, const std::vector<size_t>& r) { b[r[2] + 200] ^= 0x10; });
        m_services->recoveryAnswers = {UiServices::Recovery::Recover};
        frmMain w(*m_services, &m_player, m_folders);
        QVERIFY(w.OfferRecovery());
        QCOMPARE(std::vector<int16_t>(w.State().wave.Samples()), m_after[0]);
        QCOMPARE(w.windowTitle(), QStringLiteral("work.wav[*] - Sonvira"));
        QCOMPARE(m_services->recoveryPrompts.size(), size_t{1});
        QVERIFY2(m_services->recoveryPrompts[0].first.contains(QStringLiteral(
                     "The journal is damaged: the edits up to ")),
                 qPrintable(m_services->recoveryPrompts[0].first));
        QCOMPARE(m_services->messages.size(), size_t{1});
        const QString text = m_services->messages[0].text;
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral(
                     "^The journal of work\\.wav is damaged: the edits up to \\d\\d:\\d\\d:\\d\\d were recovered; 2 "
                     "later edits could not be read\\. "))),
                 qPrintable(text));
        VerifyKept(text);
    }

    // A device that fails in the middle of a take ends it: what it delivered stays, as one step.
    void aDeviceErrorEndsTheTakeAndKeepsIt() {
        const QString stereo = QString::fromStdString(m_dir->File("stereo.wav"));
        test::WriteBytes(stereo.toStdString(), test::Wav16(Wave(4000), 2, 8000));
        frmMain w(*m_services, &m_player, m_folders);
        m_services->openAnswers.push_back(stereo);
        w.MenuItem("mnuOpen")->trigger();
        w.State().lngSelStart = 1001, w.State().lngSelEnd = 1001;
        auto* fake = new FakeRecorder(3000);
        w.Recorder().reset(fake);
        w.MenuItem("mnuRecord")->trigger();
        QVERIFY(w.Recording());
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), 10000);
        QCOMPARE(m_services->messages.size(), size_t{1});
        QCOMPARE(m_services->messages[0].text,
                 QStringLiteral("The sound input device failed. The recording has ended; what was recorded is kept."));
        std::vector<int16_t> expected = Wave(4000);
        expected.insert(expected.begin() + 1000, fake->Delivered().begin(), fake->Delivered().end());
        QCOMPARE(fake->Delivered().size(), size_t{6000});
        QCOMPARE(std::vector<int16_t>(w.State().wave.Samples()), expected);
        QVERIFY(w.isWindowModified());
        w.MenuItem("mnuUndo")->trigger();
        QCOMPARE(std::vector<int16_t>(w.State().wave.Samples()), Wave(4000));
    }

    // The journal as a kill during a take leaves it (a copy taken while the take runs): Recover
    // gives the take as far as it was journaled, sample for sample what the input delivered.
    void aTakeIsJournaledWhileItGrows() {
        frmMain w(*m_services, &m_player, m_folders);
        m_services->openAnswers.push_back(m_path);
        w.MenuItem("mnuOpen")->trigger();
        w.State().lngSelStart = 201, w.State().lngSelEnd = 300;
        auto* fake = new FakeRecorder(-1);
        w.Recorder().reset(fake);
        w.MenuItem("mnuRecord")->trigger();
        QVERIFY(w.Recording());
        const std::string journal = w.Journal()->JournalPath();
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(journal), 10000);
        w.Journal()->Flush();
        test::TempDir elsewhere;
        const std::string folder = elsewhere.File("recovery");
        std::filesystem::create_directory(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        std::filesystem::copy_file(journal, folder + "/killed.journal");
        const size_t delivered = fake->Delivered().size();
        w.MenuItem("mnuStop")->trigger();
        QVERIFY(!w.Recording());

        AppFolders folders = m_folders;
        folders.recoveryFolder = QString::fromStdString(folder);
        m_services->recoveryAnswers = {UiServices::Recovery::Recover};
        frmMain again(*m_services, &m_player, folders);
        QVERIFY(again.OfferRecovery());
        const std::vector<int16_t> got(again.State().wave.Samples());
        const size_t take = got.size() - 5000;
        QVERIFY2(take > 0 && take <= delivered, qPrintable(QString::number(take)));
        std::vector<int16_t> expected = Wave(5000);
        expected.insert(expected.begin() + 200, fake->Delivered().begin(), fake->Delivered().begin() + take);
        QCOMPARE(got, expected);
        QVERIFY(again.isWindowModified());
        QVERIFY(m_services->messages.empty());
    }

    // A recovery folder that is not the user's own: no journal, said once, and editing goes on.
    void aFolderNotOfTheUsersOwnIsToldOnceAndKeepsNoJournal() {
        const std::string theirs = m_dir->File("theirs");
        std::filesystem::create_directory(theirs);
        std::filesystem::create_directory_symlink(theirs, m_dir->File("link"));
        m_folders.recoveryFolder = QString::fromStdString(m_dir->File("link"));
        frmMain w(*m_services, &m_player, m_folders);
        QTRY_COMPARE(m_services->messages.size(), size_t{1});
        QVERIFY2(m_services->messages[0].text.startsWith(QStringLiteral(
                     "The journal of unsaved changes cannot be written (The recovery folder ")),
                 qPrintable(m_services->messages[0].text));
        QVERIFY(m_services->messages[0].text.contains(QStringLiteral("symbolic link")));
        m_services->openAnswers.push_back(m_path);
        w.MenuItem("mnuOpen")->trigger();
        for (int k = 0; k < 3; ++k) {
            w.State().lngSelStart = 100, w.State().lngSelEnd = 800;
            Amplify(w.State(), 1.5f);
        }
        QTest::qWait(50);
        QCOMPARE(m_services->messages.size(), size_t{1});
        QVERIFY(!w.Journal());
        QVERIFY(std::filesystem::is_empty(theirs));
    }

    void aJournalWithNothingReadableIsToldAndKept() {
        Crash([](test::Bytes& b, const std::vector<size_t>&) { b[0] ^= 0xff; });
        frmMain w(*m_services, &m_player, m_folders);
        QVERIFY(!w.OfferRecovery());
        QVERIFY(m_services->recoveryPrompts.empty());
        QCOMPARE(m_services->messages.size(), size_t{1});
        QVERIFY(m_services->messages[0].text.startsWith(
            QStringLiteral("A journal of unsaved changes is damaged: nothing could be read from it.")));
        VerifyKept(m_services->messages[0].text);
    }

    void aJournalThatDoesNotFitIsKeptAndTheOriginalShown() {
        // The first edit's selection starts past the end, its checksum made to hold.
        Crash([](test::Bytes& b, const std::vector<size_t>& r) {
            test::PutChecked<int32_t>(b, r[1], 26, 8323113);
        });
        m_services->recoveryAnswers = {UiServices::Recovery::Recover};
        frmMain w(*m_services, &m_player, m_folders);
        QVERIFY(!w.OfferRecovery());
        QCOMPARE(std::vector<int16_t>(w.State().wave.Samples()), Wave(5000));
        QCOMPARE(w.windowTitle(), QStringLiteral("work.wav[*] - Sonvira"));
        QVERIFY(!w.isWindowModified());
        QCOMPARE(m_services->messages.size(), size_t{1});
        QVERIFY(m_services->messages[0].text.startsWith(
            QStringLiteral("The journal of work.wav does not fit the file: nothing was recovered.")));
        VerifyKept(m_services->messages[0].text);
    }
};

QTEST_MAIN(TstRecovery)
#include "tst_recovery.moc"
