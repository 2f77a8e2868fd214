// The window as a desktop program, on the offscreen platform: a file named at start, with its
// refusal shown and the window left without a file.

#include <QAction>
#include <QApplication>
#include <QTest>

#include <memory>

#include "support/wav_bytes.h"
#include "ui/fakes.h"
#include "ui/frm_main.h"
#include "ui/paths.h"

using namespace sonvira;

namespace {

std::vector<int16_t> Ramp(int n) {
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>((i % 50 - 20) * 100);
    return v;
}

}  // namespace

class TstDesktop : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_dir;
    std::unique_ptr<test::FakeServices> m_services;
    std::unique_ptr<test::FakePlayer> m_player;
    std::unique_ptr<frmMain> m_w;

    frmMain& W() { return *m_w; }
    QString Write(const char* name, const test::Bytes& bytes) const {
        test::WriteBytes(m_dir->File(name), bytes);
        return QString::fromStdString(m_dir->File(name));
    }

private slots:
    void init() {
        m_dir = std::make_unique<test::TempDir>();
        m_services = std::make_unique<test::FakeServices>();
        m_player = std::make_unique<test::FakePlayer>();
        AppFolders f;
        f.program = QString::fromStdString(m_dir->Path().string());
        f.playFile = QString::fromStdString(m_dir->File("temp.wav"));
        m_w = std::make_unique<frmMain>(*m_services, m_player.get(), f);
    }
    void cleanup() {
        m_w.reset();
        m_dir.reset();
    }

    // The file of the command line: opened as Open does, without a dialog or a prompt; a refused
    // or missing one is reported and the window stays as it starts.
    void fileAtStart_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("message");
        QTest::newRow("wav") << "a.wav" << true << QString();
        QTest::newRow("refused") << "bad.wav" << false << "Invalid File";
        QTest::newRow("missing") << "gone.wav" << false << "";
    }
    void fileAtStart() {
        QFETCH(QString, name);
        QFETCH(bool, loads);
        QFETCH(QString, message);
        Write("a.wav", test::Wav16(Ramp(500)));
        Write("bad.wav", test::Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0});
        const QString path = QString::fromStdString(m_dir->File(name.toStdString()));
        const QString before = W().windowTitle();
        QCOMPARE(W().OpenPath(path), loads);
        QCOMPARE(m_services->openDialogs, 0);
        QVERIFY(m_services->prompts.empty());
        QCOMPARE(W().MenuItem("mnuSave")->isEnabled(), loads);
        QCOMPARE(W().State().wave.HasSamples(), loads);
        if (loads) {
            QVERIFY(m_services->messages.empty());
            QVERIFY(W().windowTitle() != before);
        } else {
            QCOMPARE(m_services->messages.size(), size_t(1));
            if (!message.isEmpty()) QCOMPARE(m_services->messages[0].text, message);
            QVERIFY(!m_services->messages[0].text.isEmpty());
            QCOMPARE(W().windowTitle(), before);
        }
    }
};

QTEST_MAIN(TstDesktop)
#include "tst_desktop.moc"
