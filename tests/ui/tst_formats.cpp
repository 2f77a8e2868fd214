// SPDX-License-Identifier: GPL-3.0-or-later
// The window over 24-bit and float documents: the label names the format, Save As writes the
// format chosen in its dialog (the document's own offered) and the window then shows what the
// new file holds, File > New makes 24-bit and float documents, and playback hands the player the
// document's own values.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTranslator>

#include <cstring>

#include "support/wav_bytes.h"
#include "ui/fakes.h"
#include "ui/frm_main.h"
#include "ui/tool_dialogs.h"
#include "ui/translations.h"
#include "ui/window_fixture.h"

namespace sonvira {

namespace {

// A 24-bit file of `values` (interleaved, `channels`), little-endian 3-byte values.
test::Bytes Wav24(const std::vector<int32_t>& values, uint16_t channels) {
    test::WavShape s;
    s.channels = channels;
    s.bits = 24;
    for (int32_t v : values)
        for (int b = 0; b < 3; ++b) s.data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
    return test::MakeWav(s);
}

uint16_t Le16At(const test::Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

}  // namespace

class TstFormats : public QObject, test::WindowFixture {
    Q_OBJECT

    QString Path(const char* name) const { return QString::fromStdString(m_dir->File(name)); }
    void Open(const test::Bytes& wav) {
        test::WriteBytes(m_dir->File("in.wav"), wav);
        m_services->openAnswers.push_back(Path("in.wav"));
        W().MenuItem("mnuOpen")->trigger();
    }
    QString BitsLabel() { return W().Label("lblBitsperSample")->text(); }
    std::vector<double> Held() {
        return W().State().wave.VisitValues([](auto v) { return std::vector<double>(v.begin(), v.end()); });
    }

private slots:
    void init() { StartWindow(); }
    void cleanup() { StopWindow(); }

    void saveAsWritesTheChosenFormatAndTheWindowShowsIt() {
        const std::vector<int32_t> values = {8388607, -8388608, 384, -128, 640, 1};
        Open(Wav24(values, 2));
        QCOMPARE(BitsLabel(), QStringLiteral("Bits per Sample: 24"));

        // 16-bit PCM: offered beside the document's own, which is chosen as the dialog opens.
        m_services->saveAnswers.push_back(Path("out16.wav"));
        m_services->saveFormatAnswers.push_back(0);
        W().MenuItem("mnuSaveAs")->trigger();
        QCOMPARE(m_services->saveFormatsOffered.size(), size_t{1});
        QCOMPARE(m_services->saveFormatsOffered[0].first,
                 (QStringList{QStringLiteral("Wave Files, 16-bit PCM (*.wav)"), QStringLiteral("Wave Files, 24-bit PCM (*.wav)"),
                              QStringLiteral("Wave Files, 32-bit float (*.wav)")}));
        QCOMPARE(m_services->saveFormatsOffered[0].second, 1);
        // The file holds the 16-bit reading of the values, and so does the window.
        QCOMPARE(test::ReadBytes(m_dir->File("out16.wav")), test::Wav16({32767, -32768, 2, 0, 2, 0}, 2));
        QCOMPARE(BitsLabel(), QStringLiteral("Bits per Sample: 16"));
        QCOMPARE(Held(), (std::vector<double>{32767, -32768, 2, 0, 2, 0}));
        QVERIFY(!W().State().blnChanged);
        QVERIFY(W().windowTitle().startsWith(QStringLiteral("out16.wav")));
        // The conversion is a step: Undo gives the 24-bit values back, as a change to the file.
        QVERIFY(W().MenuItem("mnuUndo")->isEnabled());
        W().MenuItem("mnuUndo")->trigger();
        QCOMPARE(Held(), (std::vector<double>(values.begin(), values.end())));
        QCOMPARE(BitsLabel(), QStringLiteral("Bits per Sample: 24"));
        QVERIFY(W().State().blnChanged);

        // 32-bit float: the format tag 3 and v / 2^23.
        m_services->saveAnswers.push_back(Path("outf.wav"));
        m_services->saveFormatAnswers.push_back(2);
        W().MenuItem("mnuSaveAs")->trigger();
        QCOMPARE(m_services->saveFormatsOffered[1].second, 1);  // the document's own again
        const test::Bytes f = test::ReadBytes(m_dir->File("outf.wav"));
        QCOMPARE(Le16At(f, 20), uint16_t{3});
        QCOMPARE(Le16At(f, 34), uint16_t{32});
        float first = 0;
        std::memcpy(&first, f.data() + f.size() - 4 * values.size(), 4);
        QCOMPARE(first, 8388607.0f / 8388608.0f);
        QCOMPARE(BitsLabel(), QStringLiteral("Bits per Sample: 32 (float)"));

        // Cancelled: nothing converts.
        m_services->saveFormatAnswers.push_back(0);
        W().MenuItem("mnuSaveAs")->trigger();  // no answer: the dialog is cancelled
        QCOMPARE(BitsLabel(), QStringLiteral("Bits per Sample: 32 (float)"));
        QVERIFY(W().State().wave.Format().IsFloat());
    }

    void newOffersTwentyFourBitAndFloat() {
        NewFileDialog dialog(NewFormat{}, QStringLiteral("0:0:1.0"));
        QStringList words;
        for (int i = 0; i < dialog.Bits()->count(); ++i) words << dialog.Bits()->itemData(i).toString();
        QCOMPARE(words, (QStringList{QStringLiteral("16"), QStringLiteral("8"), QStringLiteral("24"), QStringLiteral("float32")}));
        QCOMPARE(dialog.Bits()->currentText(), QStringLiteral("16 bits"));
        dialog.Bits()->setCurrentIndex(3);
        dialog.accept();
        QVERIFY(dialog.Format() && dialog.Format()->isFloat && dialog.Format()->bits == 32);
        NewFormat f;
        f.isFloat = true;
        f.bits = 32;
        QCOMPARE(NewFileDialog(f, QStringLiteral("1")).Bits()->currentIndex(), 3);  // the last choice again

        struct Case {
            int16_t bits;
            bool isFloat;
            const char* label;
        };
        for (const Case& c : {Case{24, false, "Bits per Sample: 24"}, Case{32, true, "Bits per Sample: 32 (float)"}}) {
            NewFormat n;
            n.bits = c.bits;
            n.isFloat = c.isFloat;
            n.frames = 100;
            m_services->newAnswers.push_back(n);
            W().MenuItem("mnuNew")->trigger();
            QCOMPARE(BitsLabel(), QString::fromLatin1(c.label));
            QCOMPARE(W().State().wave.Format(), n.Format());
            QCOMPARE(W().State().wave.DLen(), 200);
        }
    }

    // The new texts in German: the label's kind of value, the dialog's formats.
    void germanTexts() {
        QVERIFY(InstallTranslations(QLocale(QLocale::German, QLocale::Germany)));
        QCOMPARE(LabelText("lblBitsperSample", "Bits per Sample: 32 (float)"), QStringLiteral("Bits pro Abtastwert: 32 (Gleitkomma)"));
        QCOMPARE(LabelText("lblBitsperSample", "Bits per Sample: 24"), QStringLiteral("Bits pro Abtastwert: 24"));
        NewFileDialog dialog(NewFormat{}, QStringLiteral("1"));
        QCOMPARE(dialog.Bits()->itemText(2), QStringLiteral("24 Bit"));
        QCOMPARE(dialog.Bits()->itemText(3), QStringLiteral("32 Bit (Gleitkomma)"));
        Open(Wav24({1, 2}, 1));
        W().MenuItem("mnuSaveAs")->trigger();  // cancelled
        QCOMPARE(m_services->saveFormatsOffered.back().first,
                 (QStringList{QStringLiteral("Wave-Dateien, 16-Bit-PCM (*.wav)"), QStringLiteral("Wave-Dateien, 24-Bit-PCM (*.wav)"),
                              QStringLiteral("Wave-Dateien, 32-Bit-Gleitkomma (*.wav)")}));
        QCOMPARE(CoreText(ParseNewFormat("44100", "2", "12", "1").error),
                 QStringLiteral("erwartet wurden 8, 16, 24 oder float32 Bit, erhalten „12“"));
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }

    void playbackHandsOverTheDocumentsOwnValues() {
        const std::vector<int32_t> values = {8388607, -8388608, 384, -128};
        Open(Wav24(values, 2));
        W().MenuItem("mnuSelectAll")->trigger();
        W().MenuItem("mnuPlaySelection")->trigger();
        W().Player().WaitForPlayFile();
        QCOMPARE(m_player->played.size(), size_t{1});
        const PlaySound& sound = m_player->played[0];
        QCOMPARE(sound.Format(), SampleFormat::Int(24));
        const auto held = sound.Values<int32_t>();
        QCOMPARE(std::vector<int32_t>(held.begin(), held.end()), values);
        // The playback file stays the 16-bit one.
        QCOMPARE(test::ReadBytes(m_dir->File("temp.wav")), test::Wav16({32767, -32768, 2, 0}, 2));
    }
};

}  // namespace sonvira

QTEST_MAIN(sonvira::TstFormats)
#include "tst_formats.moc"
