// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a desktop program, on the offscreen platform: a file named at start, Open
// Recent and the settings behind it, the caption with its unsaved mark, the standard keys,
// dropped files and picWave's right-click menu.

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTranslator>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "commands/command_table.h"
#include "support/wav_bytes.h"
#include "ui/fakes.h"
#include "ui/frm_main.h"
#include "ui/level_meter_view.h"
#include "ui/paths.h"
#include "editor/document.h"
#include "editor/time_text.h"
#include "ui/translations.h"
#include "wave/error.h"
#include "wave/file_io.h"
#include "ui/wave_view.h"
#include "ui/window_fixture.h"

using namespace sonvira;
using Answer = UiServices::Answer;

namespace {

// The selection events that reached assistive technology ("view text"), and the names announced.
QStringList g_valueEvents, g_nameEvents;
void RecordEvent(QAccessibleEvent* event) {
    if (event->type() == QAccessible::ValueChanged)
        g_valueEvents << event->object()->objectName() + QLatin1Char(' ') +
                             static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
    if (event->type() == QAccessible::NameChanged && event->object()) g_nameEvents << event->object()->objectName();
}

int CountColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
}

QString AccessibleText(QObject* object, QAccessible::Text what) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(object);
    return a ? a->text(what) : QStringLiteral("<none>");
}

std::vector<int16_t> Ramp(int n) {
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>((i % 50 - 20) * 100);
    return v;
}

}  // namespace

class TstDesktop : public QObject, test::WindowFixture {
    Q_OBJECT

    QString Path(const QString& name) const { return QString::fromStdString(m_dir->File(name.toStdString())); }
    QString Write(const QString& name, const test::Bytes& bytes) const {
        test::WriteBytes(m_dir->File(name.toStdString()), bytes);
        return Path(name);
    }
    QString Wav(const QString& name, int n = 500) const { return Write(name, test::Wav16(Ramp(n))); }
    // The message that opening a file of format `tag` (and `rate`) gives.
    QString Refusal(uint16_t tag, uint32_t rate = 44100) {
        test::Bytes b = test::Wav16({1, 2});
        b[20] = static_cast<uint8_t>(tag);
        b[21] = static_cast<uint8_t>(tag >> 8);
        test::Set32(b, 24, rate);
        Open(Write("refused.wav", b));
        return m_services->messages.empty() ? QString() : m_services->messages.back().text;
    }
    // The text of the Error that `f` throws.
    template <class F>
    static Text ErrorOf(F f) {
        try {
            f();
        } catch (const Error& e) {
            return e.GetText();
        }
        return Text::Plain("no error");
    }
    QString SettingsFile() const { return Path("config/sonvira/sonvira.conf"); }
    AppFolders Folders(bool withSettings) const {
        AppFolders f = WindowFixture::Folders();
        if (withSettings) f.settingsFile = SettingsFile();
        return f;
    }
    // A new window, as a new start of the program.
    void Restart(bool withSettings = true) { OpenWindow(Folders(withSettings)); }
    void Open(const QString& path) {
        m_services->openAnswers.push_back(path);
        W().MenuItem("mnuOpen")->trigger();
    }
    QStringList RecentTexts() {
        QStringList texts;
        for (QAction* a : W().Menu("mnuRecent")->actions())
            if (a->isVisible()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    QStringList StoredRecent() const {
        return QSettings(SettingsFile(), QSettings::IniFormat).value("recentFiles").toStringList();
    }
    void Select(float x0, float x1) {
        W().PicWaveMouseDown(MouseButton::Left, x0);
        W().PicWaveMouseUp(MouseButton::Left, x1);
    }
    // Drags `data` onto the window and drops it, as the desktop delivers a drop; true when the
    // window took the drag.
    bool Drop(QMimeData* data) {
        const QPoint at = W().rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&W(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&W(), &drop);
        QCoreApplication::processEvents();
        return true;
    }
    static QMimeData* Urls(const QList<QUrl>& urls) {
        auto* data = new QMimeData;
        data->setUrls(urls);
        return data;
    }

private slots:
    void init() {
        StartFolder();
        OpenWindow(Folders(true));
    }
    void cleanup() { StopWindow(); }

    // The file of the command line: opened as Open does, without a dialog or a prompt; a refused
    // or missing one is reported and the window stays as it starts.
    void fileAtStart_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("message");
        QTest::newRow("wav") << "a.wav" << true << QString();
        QTest::newRow("refused") << "bad.wav" << false << "Invalid File\nthe file is a RIFF file but not a WAV file";
        QTest::newRow("missing") << "gone.wav" << false << "";
    }
    void fileAtStart() {
        QFETCH(QString, name);
        QFETCH(bool, loads);
        QFETCH(QString, message);
        Wav("a.wav");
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

    // Without a settings file the window starts as it always has, and a window that was given
    // none never writes one.
    void noSettingsMeansTodaysStart() {
        QVERIFY(!QFileInfo::exists(SettingsFile()));
        QCOMPARE(RecentTexts(), QStringList{"&Clear"});
        QCOMPARE(W().windowTitle(), QStringLiteral("Sonvira"));
        Restart(false);
        Open(Wav("a.wav"));
        W().close();
        Restart(false);
        QVERIFY(W().RecentPaths().isEmpty());
        QVERIFY(!QFileInfo::exists(SettingsFile()));
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_dir->Path(), ec))
            QVERIFY2(e.path().extension() != ".conf", e.path().c_str());
    }

    // Opened and saved files, newest first, each once, at most eight; kept for the next start.
    void recentFilesOpenedAndSaved() {
        const QString a = Wav("a.wav"), b = Wav("b.wav"), c = Wav("c & d.wav");
        Open(a);
        Open(b);
        Open(c);
        Open(a);
        QCOMPARE(W().RecentPaths(), (QStringList{a, c, b}));
        QCOMPARE(RecentTexts(), (QStringList{"&1 " + a, "&2 " + Path("c && d.wav"), "&3 " + b, "-", "&Clear"}));
        m_services->saveAnswers.push_back(Path("saved.wav"));
        W().MenuItem("mnuSaveAs")->trigger();
        QCOMPARE(W().RecentPaths(), (QStringList{Path("saved.wav"), a, c, b}));
        W().MenuItem("mnuSave")->trigger();  // Save writes the file saved as
        QCOMPARE(W().RecentPaths(), (QStringList{Path("saved.wav"), a, c, b}));
        QCOMPARE(StoredRecent(), W().RecentPaths());
        m_services->saveAnswers.push_back(Path("copy.wav"));
        W().MenuItem("mnuSaveCopy")->trigger();  // a copy is not the document's file
        QCOMPARE(W().RecentPaths(), (QStringList{Path("saved.wav"), a, c, b}));
        // A refused file is not remembered.
        Open(Write("bad.wav", test::Bytes(12, 0)));
        QCOMPARE(W().RecentPaths(), (QStringList{Path("saved.wav"), a, c, b}));

        for (int i = 0; i < 10; ++i) Open(Wav(QStringLiteral("f%1.wav").arg(i)));
        QStringList newest;
        for (int i = 9; i >= 2; --i) newest << Path(QStringLiteral("f%1.wav").arg(i));
        QCOMPARE(W().RecentPaths(), newest);
        QCOMPARE(RecentTexts().size(), 10);

        Restart();
        QCOMPARE(W().RecentPaths(), newest);
        QCOMPARE(W().windowTitle(), QStringLiteral("Sonvira"));  // a new start opens nothing
        W().MenuItem("mnuClearRecent")->trigger();
        QCOMPARE(RecentTexts(), QStringList{"&Clear"});
        QVERIFY(StoredRecent().isEmpty());
    }

    // A long path keeps its start and its name and loses its middle: the menu stays narrow.
    void longRecentPathElidedInTheMiddle() {
        const QString folder = QStringLiteral("a-folder-with-a-rather-long-name-for-recordings/") +
                               QStringLiteral("and-another-one-below-it-just-as-long-as-the-first/");
        QVERIFY(QDir().mkpath(Path(folder)));
        const QString path = Wav(folder + QStringLiteral("interview-with-the-choir-take-3.wav"));
        QVERIFY(path.size() > 150);
        Open(path);
        QAction* entry = W().Menu("mnuRecent")->findChild<QAction*>(QStringLiteral("mnuRecentFile1"));
        const QString text = entry->text();
        QVERIFY2(text.startsWith(QStringLiteral("&1 ") + path.left(5)) && text.endsWith(QStringLiteral("take-3.wav")),
                 qPrintable(text));
        QVERIFY(text.contains(QChar(0x2026)));
        const QFontMetrics metrics(W().Menu("mnuRecent")->font());
        QVERIFY(metrics.horizontalAdvance(text) <= metrics.averageCharWidth() * 64);
        QCOMPARE(entry->toolTip(), path);
        QCOMPARE(entry->data().toString(), path);
    }

    // An entry opens its file after the unsaved-changes prompt; a vanished one is removed with a
    // message and nothing else changes.
    void recentEntryOpensAndVanishedOneGoes() {
        const QString a = Wav("a.wav", 300), b = Wav("b.wav", 700);
        Open(a);
        Open(b);
        Select(1000, 5000);
        W().MenuItem("mnuReverse")->trigger();
        auto entry = [this](int n) { return W().Menu("mnuRecent")->findChild<QAction*>(QStringLiteral("mnuRecentFile%1").arg(n)); };
        m_services->promptAnswers.push_back(Answer::Cancel);
        entry(2)->trigger();
        QCOMPARE(W().State().wave.DLen(), 700);
        m_services->promptAnswers.push_back(Answer::No);
        entry(2)->trigger();
        QCOMPARE(W().State().wave.DLen(), 300);
        QCOMPARE(W().RecentPaths(), (QStringList{a, b}));
        QCOMPARE(m_services->openDialogs, 2);

        QVERIFY(QFile::remove(b));
        entry(2)->trigger();
        QCOMPARE(m_services->messages.size(), size_t(1));
        QVERIFY(m_services->messages[0].text.contains(b));
        QCOMPARE(W().RecentPaths(), QStringList{a});
        QCOMPARE(StoredRecent(), QStringList{a});
        QCOMPARE(W().State().wave.DLen(), 300);
        QCOMPARE(W().MenuItem("mnuSave")->isEnabled(), true);
    }

    void windowPlaceIsRemembered() {
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        const QSize size = W().size();
        W().move(123, 87);
        const QPoint place = W().pos();
        QVERIFY(W().close());
        Restart();
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        QCOMPARE(W().pos(), place);
        QCOMPARE(W().size(), size);
    }

    // "NAME[*] - Sonvira": the mark follows the unsaved changes, the full path is the tool tip.
    void captionNamesTheFileAndMarksChanges() {
        const QString a = Wav("a.wav");
        Open(a);
        QCOMPARE(W().windowTitle(), QStringLiteral("a.wav[*] - Sonvira"));
        QVERIFY(!W().isWindowModified());
        QCOMPARE(W().centralWidget()->toolTip(), QDir::toNativeSeparators(a));
        Select(1000, 5000);
        W().MenuItem("mnuReverse")->trigger();
        QVERIFY(W().isWindowModified());
        W().MenuItem("mnuUndo")->trigger();
        QVERIFY(!W().isWindowModified());
        W().MenuItem("mnuRedo")->trigger();
        QVERIFY(W().isWindowModified());
        W().MenuItem("mnuSave")->trigger();
        QVERIFY(!W().isWindowModified());
        m_services->openAnswers.push_back(a);
        W().MenuItem("mnuAddFile")->trigger();
        QVERIFY(W().isWindowModified());
    }

    void standardKeys() {
        W().show();
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        Open(Wav("a.wav"));
        m_services->saveAnswers.push_back(std::nullopt);
        QTest::keyClick(&W(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_services->saveDialogs, 1);
        Select(1000, 5000);
        W().MenuItem("mnuReverse")->trigger();
        m_services->promptAnswers.push_back(Answer::Cancel);
        QTest::keyClick(&W(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(m_services->prompts.size(), size_t(1));
        QVERIFY(W().isVisible());
        m_services->promptAnswers.push_back(Answer::No);
        QTest::keyClick(&W(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!W().isVisible());
    }

    // A dropped local file opens as Open opens it; of several the first; other URLs are refused.
    void droppedFiles() {
        const QString a = Wav("a.wav", 300), b = Wav("b.wav", 700);
        QVERIFY(!Drop(Urls({QUrl("https://example.org/a.wav")})));
        auto* text = new QMimeData;
        text->setText(a);
        QVERIFY(!Drop(text));
        QVERIFY(!W().State().wave.HasSamples());

        QVERIFY(Drop(Urls({QUrl("https://example.org/x.wav"), QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)})));
        QCOMPARE(W().State().wave.DLen(), 700);
        QCOMPARE(W().windowTitle(), QStringLiteral("b.wav[*] - Sonvira"));
        QCOMPARE(W().RecentPaths().front(), b);

        Select(1000, 5000);
        W().MenuItem("mnuReverse")->trigger();
        m_services->promptAnswers.push_back(Answer::Cancel);
        QVERIFY(Drop(Urls({QUrl::fromLocalFile(a)})));
        QCOMPARE(m_services->prompts.size(), size_t(1));
        QCOMPARE(W().State().wave.DLen(), 700);
        m_services->promptAnswers.push_back(Answer::No);
        QVERIFY(Drop(Urls({QUrl::fromLocalFile(a)})));
        QCOMPARE(W().State().wave.DLen(), 300);
        QCOMPARE(m_services->openDialogs, 0);

        // A refused file dropped: its message, and the open document stays, as with Open.
        QVERIFY(Drop(Urls({QUrl::fromLocalFile(Write("bad.wav", test::Bytes(12, 0)))})));
        QCOMPARE(m_services->messages.size(), size_t(1));
        QCOMPARE(W().State().wave.DLen(), 300);
        QCOMPARE(W().windowTitle(), QStringLiteral("a.wav[*] - Sonvira"));
    }

    // The right button's release opens a menu of the menus' own selection items and Paste, so
    // each is enabled exactly as in the menus.
    void rightClickMenu() {
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        QMenu* menu = W().ContextMenu();
        QStringList names;
        for (QAction* a : menu->actions()) names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        // The items users know, in their order; a new selection command may stand between them.
        const QStringList known{"mnuCut", "mnuCopy", "mnuPaste", "mnuDelete", "mnuPlaySelection", "mnuStop", "mnuTrim",
                                "mnuSilence", "-", "mnuFFT", "mnuAmplify", "mnuReverse", "mnuCompress",
                                "mnuExpand", "mnuFade", "mnuNormalize", "mnuGain"};
        qsizetype matched = 0;
        for (const QString& n : names)
            if (matched < known.size() && n == known[matched]) ++matched;
        QVERIFY2(matched == known.size(), qPrintable(names.join(QLatin1Char(' '))));
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) QCOMPARE(a, W().MenuItem(a->objectName()));

        W().PicWaveMouseUp(MouseButton::Right, 2000);  // no file: the menu with nothing enabled
        QTRY_VERIFY(menu->isVisible());
        for (QAction* a : menu->actions()) QVERIFY(a->isSeparator() || !a->isEnabled());
        menu->hide();

        Open(Wav("a.wav"));
        Select(1000, 5000);
        W().MenuItem("mnuCopy")->trigger();
        W().PicWaveMouseDown(MouseButton::Right, 2000);
        W().PicWaveMouseUp(MouseButton::Right, 2000);
        QTRY_VERIFY(menu->isVisible());
        // Stop waits for sound to play.
        for (QAction* a : menu->actions()) QVERIFY(a->isSeparator() || a->isEnabled() || a->objectName() == "mnuStop");
        menu->hide();
        // A left click: a one-sample selection switches the selection items off, Paste stays.
        Select(3000, 3000);
        W().PicWaveMouseUp(MouseButton::Right, 3000);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(!W().MenuItem("mnuCut")->isEnabled() && W().MenuItem("mnuPaste")->isEnabled());
        menu->hide();
        // Through the real view: a right press and release over picWave.
        QTest::mouseClick(W().PicWave(), Qt::RightButton, {}, QPoint(40, 40));
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
    }

    // Every control as assistive technology reads it: a name and a description; the labels'
    // names say what they are before their text.
    void accessibleNamesAndDescriptions() {
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        std::vector<QWidget*> controls{W().PicWave(), W().PicSel(), W().Toolbar(), W().Meter()};
        for (QLabel* label : W().findChildren<QLabel*>()) controls.push_back(label);
        for (QAction* button : W().Toolbar()->actions()) controls.push_back(W().Toolbar()->widgetForAction(button));
        // The view labels, the notice line, the recording time, the pointer's and the selection's times.
        QCOMPARE(controls.size(), size_t(4 + 9 + 2 + 2 + 16));
        for (QWidget* c : controls) {
            QVERIFY2(!AccessibleText(c, QAccessible::Name).isEmpty(), qPrintable(c->objectName()));
            QVERIFY2(!AccessibleText(c, QAccessible::Description).isEmpty(), qPrintable(c->objectName()));
        }
        QCOMPARE(AccessibleText(W().PicWave(), QAccessible::Name), QStringLiteral("Waveform"));
        // Buttons by their commands, never by the tip of what they do.
        const std::map<QString, QString> buttonNames{
            {"Open", "Open"}, {"Save", "Save"}, {"Amplify", "Amplify by 1.2"}, {"FadeIn", "Fade In"}};
        for (const auto& [button, name] : buttonNames)
            QCOMPARE(AccessibleText(W().Toolbar()->widgetForAction(W().ToolButton(button)), QAccessible::Name), name);
        QCOMPARE(AccessibleText(W().Label("lblMonoStereo"), QAccessible::Name), QStringLiteral("Channels"));
        QCOMPARE(AccessibleText(W().Label("lblStart"), QAccessible::Name), QStringLiteral("File start: 0:0:0.000"));
        Open(Write("s.wav", test::Wav16(Ramp(500), 2)));
        QCOMPARE(AccessibleText(W().Label("lblMonoStereo"), QAccessible::Name), QStringLiteral("Channels: Stereo"));
        // A text that names itself is not named again.
        QCOMPARE(AccessibleText(W().Label("lblSampleRate"), QAccessible::Name), QStringLiteral("Sample Rate: 44100"));
        QCOMPARE(AccessibleText(W().Label("lblBitsperSample"), QAccessible::Name), QStringLiteral("Bits per Sample: 16"));
        // Menu items by their captions.
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(W().menuBar());
        QStringList menus;
        for (int i = 0; i < bar->childCount(); ++i) menus << bar->child(i)->text(QAccessible::Name);
        QCOMPARE(menus, (QStringList{"File", "Edit", "View", "Tools", "Help"}));
    }

    // A new selection reaches assistive technology as one value change of the focused view, its
    // value the selection as text; the labels that did not change say nothing.
    void selectionIsAnnounced() {
        W().accessibilityUpdate = RecordEvent;
        QAccessible::installUpdateHandler(RecordEvent);
        QAccessible::setActive(true);
        Open(Write("s.wav", test::Wav16(Ramp(16000), 2, 8000)));  // 8000 frames a second: 1 s
        g_valueEvents.clear();
        g_nameEvents.clear();
        W().State().lngSelStart = 2001;  // frame 1000: 0.125 s
        W().State().lngSelEnd = 4000;     // to frame 2000: 0.250 s
        W().MenuItem("mnuSelectAll")->trigger();  // then all: 0 to 1 s
        const QString all = QStringLiteral("Selection 0:00:00.000 to 0:00:01.000, 1.000 seconds, left and right");
        QCOMPARE(g_valueEvents, QStringList{QStringLiteral("picWave ") + all});
        QCOMPARE(W().PicWave()->AccessibleValue(), all);
        QCOMPARE(AccessibleText(W().PicSel(), QAccessible::Value), all);
        QCOMPARE(g_nameEvents.filter(QStringLiteral("lblSampleRate")), QStringList());
        W().MenuItem("mnuSelectAll")->trigger();  // the same selection again: nothing new to say
        QCOMPARE(g_valueEvents.size(), 1);
        // From the selection view when it has the focus.
        W().show();
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        W().PicSel()->setFocus();
        QTest::keyClick(W().PicSel(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(g_valueEvents.size(), 1);  // at the end already: nothing moved
        QTest::keyClick(W().PicSel(), Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(g_valueEvents.size(), 2);
        QVERIFY(g_valueEvents.back().startsWith(QStringLiteral("picSel Selection 0:00:00.000 to 0:00:00.9")));
        QAccessible::installUpdateHandler(nullptr);
        QAccessible::setActive(false);
    }

    // The views take the focus by Tab after the toolbar, show it with a frame, and the Menu key
    // or Shift+F10 opens the selection's menu there.
    void viewsTakeTheFocusAndTheMenuKey() {
        Open(Wav("a.wav", 4000));
        W().show();
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        WaveView* wave = W().PicWave();
        // Tab from the last toolbar button: the waveform view, then the selection view.
        QWidget* lastButton = W().Toolbar()->widgetForAction(W().ToolButton("Record"));
        lastButton->setFocus();
        QTRY_VERIFY(lastButton->hasFocus());
        QTest::keyClick(lastButton, Qt::Key_Tab);
        QTRY_VERIFY(wave->hasFocus());
        QTest::keyClick(wave, Qt::Key_Tab);
        QTRY_VERIFY(W().PicSel()->hasFocus());
        QTest::keyClick(W().PicSel(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(wave->hasFocus());
        // The frame shows where the keyboard put the focus; a click leaves none.
        QVERIFY(CountColour(wave->grab().toImage(), WaveView::kFocusColour) > 0);
        QCOMPARE(CountColour(W().PicSel()->grab().toImage(), WaveView::kFocusColour), 0);
        QTest::mouseClick(W().PicSel(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(W().PicSel()->hasFocus());
        QCOMPARE(CountColour(W().PicSel()->grab().toImage(), WaveView::kFocusColour), 0);
        QTest::keyClick(W().PicSel(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(wave->hasFocus());
        // Every selection key reaches its command from the focused view: each moves the selection.
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_End, Qt::ShiftModifier}, {Qt::Key_Left, Qt::NoModifier},
            {Qt::Key_Right, Qt::NoModifier},    {Qt::Key_Home, Qt::ShiftModifier}, {Qt::Key_A, Qt::ControlModifier}};
        for (const auto& [key, modifiers] : keys) {
            const auto before = std::pair(W().State().lngSelStart, W().State().lngSelEnd);
            QTest::keyClick(wave, key, modifiers);
            QVERIFY2(std::pair(W().State().lngSelStart, W().State().lngSelEnd) != before,
                     qPrintable(QKeySequence(key | modifiers).toString()));
            QVERIFY(wave->hasFocus());
        }
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}}) {
            QTest::keyClick(wave, key, modifiers);
            QTRY_VERIFY(W().ContextMenu()->isVisible());
            QVERIFY(wave->rect().contains(wave->mapFromGlobal(W().ContextMenu()->pos())));
            W().ContextMenu()->hide();
        }
    }

    // Snap to Zero Crossings keeps its choice from one start to the next, off the first time.
    void snapChoiceRemembered() {
        QVERIFY(!W().MenuItem("mnuSnapZero")->isChecked() && !W().Snapping());
        W().MenuItem("mnuSnapZero")->trigger();
        Restart();
        QVERIFY(W().MenuItem("mnuSnapZero")->isChecked() && W().Snapping());
        W().MenuItem("mnuSnapZero")->trigger();
        Restart();
        QVERIFY(!W().MenuItem("mnuSnapZero")->isChecked() && !W().Snapping());
    }

    // Alt and a letter reach one item of the open menu, in English and in German: the menu bar and
    // every menu and submenu have each access key once. The right-click menu is left out: it
    // gathers the Edit and Tools menus' own items, whose keys (Copy and Compress, Delete and
    // Fade) are each unique only in their own menu.
    void accessKeysUniquePerMenu() {
        auto clashes = [this] {
            QStringList found;
            auto check = [&found](const QString& menu, const QList<QAction*>& actions) {
                std::map<int, QString> keys;
                for (QAction* a : actions) {
                    const int key = QKeySequence::mnemonic(a->text())[0].key();
                    if (a->isSeparator() || key == 0) continue;
                    const auto [at, fresh] = keys.emplace(key, a->text());
                    if (!fresh) found << menu + QStringLiteral(": ") + at->second + QStringLiteral(" / ") + a->text();
                }
            };
            check(QStringLiteral("menu bar"), W().menuBar()->actions());
            for (QMenu* menu : W().findChildren<QMenu*>())
                if (menu != W().ContextMenu()) check(menu->objectName(), menu->actions());
            return found;
        };
        QVERIFY(W().findChildren<QMenu*>().size() >= 10);
        QVERIFY2(clashes().isEmpty(), qPrintable(clashes().join(QStringLiteral("; "))));
        QVERIFY(InstallTranslations(QLocale(QLocale::German, QLocale::Germany)));
        Restart();
        QCOMPARE(W().MenuItem("mnuSnapZero")->text(), QStringLiteral("An Null&durchgängen ausrichten"));
        QVERIFY2(clashes().isEmpty(), qPrintable(clashes().join(QStringLiteral("; "))));
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }

    // The help pages and the README name every command of the menus (a submenu's items by the
    // submenu), the German page by its German caption: a new command is described where users
    // look for it.
    void userPagesNameEveryMenuCommand() {
        auto text = [](const char* file, bool html) {
            QFile f(QStringLiteral(SONVIRA_SOURCE_DIR "/") + QLatin1String(file));
            if (!f.open(QIODevice::ReadOnly)) return QString();
            const QString raw = QString::fromUtf8(f.readAll());
            return (html ? QTextDocumentFragment::fromHtml(raw).toPlainText() : raw).simplified();
        };
        auto named = [](const char* caption) {
            QString c = CommandText(caption).remove(QLatin1Char('&'));
            while (c.endsWith(QLatin1Char('.'))) c.chop(1);
            return c.trimmed();
        };
        auto check = [&](const QString& page, const char* file) {
            QVERIFY2(!page.isEmpty(), file);
            for (const CommandRow& r : CommandTable()) {
                const CommandRow* parent = r.parent ? FindCommand(r.parent) : nullptr;
                if (!parent || parent->parent || *r.caption == '\0' || std::string_view(r.caption) == "-" ||
                    (r.kind != EntryKind::Item && r.kind != EntryKind::CheckItem && r.kind != EntryKind::Menu))
                    continue;
                QVERIFY2(page.contains(named(r.caption), Qt::CaseInsensitive),
                         qPrintable(QStringLiteral("%1 does not name %2 (%3)").arg(file, named(r.caption), r.name)));
            }
        };
        check(text("resources/index.htm", true), "index.htm");
        check(text("README.md", false), "README.md");
        QVERIFY(InstallTranslations(QLocale(QLocale::German, QLocale::Germany)));
        check(text("resources/index.de.htm", true), "index.de.htm");
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }

    // English and C keep the source texts; German comes with the locale: menus, tool tips, the
    // labels' fixed parts, messages and prompts.
    void languageByLocale() {
        auto titles = [this] {
            QStringList t;
            for (QAction* a : W().menuBar()->actions()) t << a->text();
            return t;
        };
        QVERIFY(!InstallTranslations(QLocale::c()));
        QVERIFY(!InstallTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
        Restart();
        QCOMPARE(titles(), (QStringList{"&File", "&Edit", "&View", "&Tools", "&Help"}));
        QCOMPARE(W().Label("lblSampleRate")->text(), QStringLiteral("Sample Rate:"));
        QCOMPARE(Refusal(0x0055), QStringLiteral("Invalid File\nthe file uses compressed format 0x0055 (MP3), which is not supported"));
        QCOMPARE(CoreText(ParseNewFormat("44100", "3", "16", "1").error), QStringLiteral("expected 1 or 2 channels, got '3'"));

        QVERIFY(InstallTranslations(QLocale(QLocale::German, QLocale::Germany)));
        Restart();
        QCOMPARE(titles(), (QStringList{"&Datei", "&Bearbeiten", "&Ansicht", "&Werkzeuge", "&Hilfe"}));
        QCOMPARE(W().MenuItem("mnuOpen")->text(), QStringLiteral("Ö&ffnen..."));
        QCOMPARE(W().ToolButton("Open")->toolTip(), QStringLiteral("Öffnet eine Datei"));
        QCOMPARE(W().Label("lblSampleRate")->text(), QStringLiteral("Abtastrate:"));
        QCOMPARE(AccessibleText(W().PicWave(), QAccessible::Name), QStringLiteral("Wellenform"));
        Open(Wav("a.wav"));
        // What a screen reader says of the selection, with the German decimal comma.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        W().MenuItem("mnuSelectAll")->trigger();
        QLocale::setDefault(QLocale::c());
        QCOMPARE(W().PicWave()->AccessibleValue(), QStringLiteral("Auswahl 0:00:00,000 bis 0:00:00,011, 0,011 Sekunden"));
        QCOMPARE(W().Label("lblSampleRate")->text(), QStringLiteral("Abtastrate: 44100"));
        QCOMPARE(W().Label("lblBitsperSample")->text(), QStringLiteral("Bits pro Abtastwert: 16"));
        QCOMPARE(W().Label("lblMonoStereo")->text(), QStringLiteral("Mono"));
        Open(Write("bad.wav", test::Bytes(12, 0)));
        QVERIFY2(m_services->messages.back().text.startsWith(QStringLiteral("Ungültige Datei")),
                 qPrintable(m_services->messages.back().text));
        // The core's messages by their keys, with their numbers and paths put in: as the reader,
        // the file layer and the commands make them.
        QCOMPARE(Refusal(0x0055), QStringLiteral("Ungültige Datei\ndie Datei verwendet das komprimierte Format 0x0055 (MP3), "
                                                 "das nicht unterstützt wird"));
        QCOMPARE(Refusal(0x1234), QStringLiteral("Ungültige Datei\ndie Datei verwendet das Format 0x1234, das nicht unterstützt wird"));
        QCOMPARE(Refusal(1, 0), QStringLiteral("Ungültige Datei\ndie Abtastrate 0 ist ungültig"));
        QCOMPARE(CoreText(std::string("something new 12")), QStringLiteral("something new 12"));
        QCOMPARE(LabelText("lblMonoStereo", "3 Channels"), QStringLiteral("3 Kanäle"));
        QCOMPARE(LabelText("lblStart", "0:1:2.500"), QStringLiteral("0:1:2.500"));
        const std::string fifo = m_dir->File("p 2");
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        const std::pair<Text, QString> coreCases[] = {
            {ErrorOf([&] { (void)ReadOnlyFile(fifo); }),
             QStringLiteral("Ungültige Datei: „%1“: es ist ein FIFO, keine reguläre Datei").arg(QString::fromStdString(fifo))},
            {ErrorOf([] { ThrowSystemError(ENOENT, "open", "/a b/c.wav"); }),
             QStringLiteral("Kann „/a b/c.wav“ nicht öffnen: ") + QString::fromLocal8Bit(std::strerror(ENOENT))},
            {ParseNewFormat("44100", "2", "16", "9:0:0").error,
             QStringLiteral("Das Ergebnis wäre länger, als der Editor fassen kann (6:45:47 of 16-bit stereo at 44.1 kHz)")},
            {ParseNewFormat("9", "2", "16", "1").error,
             QStringLiteral("erwartet wurde eine Abtastrate von 8000|11025|16000|22050|32000|44100|48000|96000, erhalten „9“")},
            {ParseNewFormat("44100", "2", "16", "1:75").error, QStringLiteral("die Sekunden müssen in „1:75“ unter 60 liegen")},
            {Message("Cannot %1 '%2': %3", Message("write"), "/x/a.wav", Message("The file has changed on disk since it was opened")),
             QStringLiteral("Kann „/x/a.wav“ nicht schreiben: Die Datei wurde auf dem Datenträger geändert, seit sie geöffnet wurde")},
            {Message("The folder '%1' is read-only, so the file cannot be replaced safely; use Save As", "/srv/a: b 7"),
             QStringLiteral("Der Ordner „/srv/a: b 7“ ist schreibgeschützt, daher kann die Datei nicht sicher ersetzt werden; "
                            "verwenden Sie Speichern unter")},
            {Message("%1: %2", Message("Out of memory"), "bad state"), QStringLiteral("Nicht genug Speicher: bad state")},
            {Message(History::kDroppedText),
             QStringLiteral("Der Rückgängig-Verlauf ist voll: die Schritte, die keinen Platz mehr hatten, wurden verworfen.")},
            {Message(History::kUnwritableText),
             QStringLiteral("Der Rückgängig-Verlauf kann nicht in den Cache-Ordner geschrieben werden: die Schritte, die im "
                            "Speicher keinen Platz mehr hatten, wurden verworfen.")},
        };
        for (const auto& [in, out] : coreCases) QCOMPARE(CoreText(in), out);
        // A keyed error: its parts translated on their own, a '%' in a path kept; a real throw too.
        QCOMPARE(CoreText(Error(kErrPathAccess, Message("Cannot %1 '%2': %3", Message("write"), "/x/50%1.wav",
                                                         Message("it is not a regular file")))),
                 QStringLiteral("Kann „/x/50%1.wav“ nicht schreiben: es ist keine reguläre Datei"));
        try {
            ThrowSystemError(ENOENT, "lock", "/p");
        } catch (const Error& e) {
            QVERIFY2(CoreText(e).startsWith(QStringLiteral("Kann „/p“ nicht sperren: ")), qPrintable(CoreText(e)));
        }
        QCOMPARE(CoreText(ParseTimeText("1:75").why), QStringLiteral("die Sekunden müssen in „1:75“ unter 60 liegen"));
        Select(1000, 5000);
        W().MenuItem("mnuReverse")->trigger();
        m_services->promptAnswers.push_back(Answer::Cancel);
        W().close();
        QCOMPARE(m_services->prompts.back().text, QStringLiteral("Möchten Sie die Änderungen an dieser Datei speichern?"));

        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

QTEST_MAIN(TstDesktop)
#include "tst_desktop.moc"
