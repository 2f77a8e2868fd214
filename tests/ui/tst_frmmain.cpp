// SPDX-License-Identifier: GPL-3.0-or-later
// frmMain on the offscreen platform: layout, menus, toolbar, command states, the file commands
// with their prompts, the pointer, playback, help and about. Dialogs are answered by a fake.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string_view>

#include "support/wav_bytes.h"
#include "ui/fakes.h"
#include "ui/commands.h"
#include "ui/frm_main.h"
#include "ui/paths.h"
#include "ui/program_icon.h"
#include "ui/qt_sound_player.h"
#include "ui/wave_view.h"
#include "editor/edits.h"
#include "editor/journal.h"
#include "views/views.h"

using namespace sonvira;
using Answer = UiServices::Answer;
using test::FakePlayer;
using test::FakeServices;

namespace {

// A file that cannot be opened gives the same empty array as an empty file. The comparisons made
// with this helper therefore mean something only when the first reading was of a file known to
// exist and hold data, as in the long-command test, which writes its file just before.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The values are copied out so that they can be compared as a plain vector. A PlaySound may still
// be filling when this is called: in the long-selection test the count grows from one slice to the
// whole selection, so the moment of the call matters.
std::vector<int16_t> ValuesOf(const PlaySound& s) { return {s.Values().begin(), s.Values().end()}; }

// Sawtooth of period 50: the factor runs from -20 to 29, so the default scale gives -2000 up to
// 2900 and then starts again. It is not symmetric, so reversing or fading it changes the samples
// and shows up in a comparison. The product is computed as int and then narrowed, so scales up to
// 1129 fit into 16 bits (29 * 1129 = 32741); a larger one would wrap.
std::vector<int16_t> Ramp(int n, int16_t scale = 100) {
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>((i % 50 - 20) * scale);
    return v;
}

// Compares red, green and blue only. The mask drops the top byte, because images grabbed from a
// widget and images painted off screen may differ in alpha although they show the same colour. The
// comparison yields a bool, which adds 0 or 1 to the count.
int CountColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// Holds when the black pixels are as many as all pixels. An image of no size has 0 of both and
// counts as black too, so a check that needs real content must be the negated form or look for a
// colour.
bool AllBlack(const QImage& image) { return CountColour(image, qRgb(0, 0, 0)) == image.width() * image.height(); }

// Every menu item and button of the window, by name, enabled or not.
std::set<QString> EnabledNames(const frmMain& w) {
    // Only what is enabled enters the set. A menu item goes in under its own name and a button
    // under "btn" plus its tool key, so a row with both gives two entries, for example mnuSave and
    // btnSave, and a difference between the two shows up.
    std::set<QString> on;
    for (const CommandEntry& c : Commands()) {
        // The kind is tested before MenuItem is called, because its result is dereferenced at once
        // and a ButtonOnly row has no item. The loop also depends on Commands() giving no CliOnly
        // row, since MenuItem returns null for those. Separators are skipped because they are no
        // command.
        if (c.kind != EntryKind::ButtonOnly && c.kind != EntryKind::Separator && w.MenuItem(c.name)->isEnabled())
            on.insert(QString::fromLatin1(c.name));
        if (c.toolKey && w.ToolButton(c.toolKey)->isEnabled()) on.insert(QStringLiteral("btn") + c.toolKey);
    }
    return on;
}

// Puts the window into a known state before one of its four procedures runs. From all on, whatever
// is off afterwards was switched off by the procedure; from all off, whatever is on was switched
// on by it. Separators are set as well, which does not matter because EnabledNames leaves them
// out.
void SetEverything(frmMain& w, bool enabled) {
    for (const CommandEntry& c : Commands()) {
        if (c.kind != EntryKind::ButtonOnly) w.MenuItem(c.name)->setEnabled(enabled);
        if (c.toolKey) w.ToolButton(c.toolKey)->setEnabled(enabled);
    }
}

std::set<QString> Names(std::initializer_list<const char*> names) {
    std::set<QString> s;
    for (const char* n : names) s.insert(QString::fromLatin1(n));
    return s;
}

// Must name rows by the same rule as EnabledNames, including the "btn" prefix and the kinds left
// out. The two sets are compared directly, so a change to one function has to be made in the
// other.
std::set<QString> AllNames() {
    std::set<QString> s;
    for (const CommandEntry& c : Commands()) {
        if (c.kind != EntryKind::ButtonOnly && c.kind != EntryKind::Separator) s.insert(QString::fromLatin1(c.name));
        if (c.toolKey) s.insert(QStringLiteral("btn") + c.toolKey);
    }
    return s;
}

// std::set_difference needs both ranges sorted by the same order, which std::set guarantees. Names
// in b that are missing from a are ignored without a complaint, so a misspelt name in b would not
// be noticed here but in the comparison that follows.
std::set<QString> Minus(const std::set<QString>& a, const std::set<QString>& b) {
    std::set<QString> r;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(r, r.end()));
    return r;
}

// What users know of the command states: these items stay in their groups. New rows may join a
// group; the sets the procedures are checked against come from the table (GroupNames).
// The always-available items (never touched by the four procedures).
const std::set<QString> kKnownAlways = Names(
    {"mnuFile", "mnuNew", "mnuOpen", "mnuRecent", "mnuClearRecent", "mnuExit", "mnuEdit", "mnuPreferences", "mnuView", "mnuPasteMode", "mnuMix", "mnuInsert", "mnuOverwrite", "mnuSnapZero", "mnuTools",
     "mnuHelpMenu", "mnuHelp", "mnuAbout", "btnOpen", "mnuAmpBy12", "mnuAmpBy15", "mnuAmpBy2", "mnuTo14", "mnuTo12",
     "mnuTo34", "mnuExpBy43", "mnuExpBy2", "mnuExpBy4", "mnuIn", "mnuOut", "keyPlayOrStop",
     "mnuEditChannelAll", "mnuEditChannelLeft", "mnuEditChannelRight"});
const std::set<QString> kKnownFileCommands = Names({"mnuSave", "mnuSaveAs", "mnuSaveCopy", "mnuAddFile", "mnuInsertSilence", "mnuRecord",
                                                "mnuAddMarker", "mnuMarkers", "keyNextMarker", "keyPreviousMarker",
                                                "mnuStatistics", "mnuSpectrum", "btnSave", "btnAdd", "btnRecord",
                                                "mnuZoomIn", "mnuZoomOut", "mnuZoomSelection", "mnuFitWhole", "mnuFullScale",
                                                "mnuSelectAll", "mnuSelectRange", "keyExtendLeft", "keyExtendRight",
                                                "keyExtendFrameLeft", "keyExtendFrameRight", "keyExtendHome",
                                                "keyExtendEnd", "keyMoveLeft", "keyMoveRight",
                                                "mnuEditChannel", "mnuChannels", "mnuSwapChannels", "mnuLeftToBoth",
                                                "mnuRightToBoth", "mnuMixToMono", "mnuChannelLanes", "mnuFitLevel", "mnuLoopPlay",
                                                "mnuPlaySelection", "btnPlay"});
const std::set<QString> kKnownPaste = Names({"mnuPaste", "btnPaste"});
// Off whenever nothing plays: every procedure leaves it so.
const std::set<QString> kStop = Names({"mnuStop", "btnStop"});
const std::set<QString> kKnownSelection =
    Names({"mnuCut", "mnuCopy", "mnuDelete", "mnuFFT", "mnuReverse", "mnuAmplify", "mnuExpand",
           "mnuCompress", "mnuFade", "mnuTrim", "mnuSilence", "mnuNormalize", "mnuGain", "btnCut", "btnCopy", "btnDelete", "btnReverse",
           "btnAmplify", "btnExpand", "btnCompress", "btnFadeIn", "btnFadeOut"});
// The items and buttons of a state group, by the table. Stop is on exactly while sound plays or
// records (kStop), whatever its group.
std::set<QString> GroupNames(StateGroup g) {
    std::set<QString> s;
    for (const CommandEntry& c : Commands()) {
        if (std::string_view(c.name) == "mnuStop") continue;
        if (c.kind != EntryKind::ButtonOnly && c.kind != EntryKind::Separator && c.itemGroup == g)
            s.insert(QString::fromLatin1(c.name));
        if (c.toolKey && c.buttonGroup == g) s.insert(QStringLiteral("btn") + c.toolKey);
    }
    return s;
}

const std::set<QString> kAlways = GroupNames(StateGroup::Always);
const std::set<QString> kFileCommands = GroupNames(StateGroup::File);
const std::set<QString> kPaste = GroupNames(StateGroup::Paste);
const std::set<QString> kSelection = GroupNames(StateGroup::Selection);

bool Includes(const std::set<QString>& all, const std::set<QString>& part) {
    return std::includes(all.begin(), all.end(), part.begin(), part.end());
}

// `known` in the same order within `shown`: what users know keeps its place, new entries may
// stand between.
bool InOrderWithin(const QStringList& shown, const QStringList& known) {
    qsizetype at = 0;
    for (const QString& s : shown)
        if (at < known.size() && s == known[at]) ++at;
    return at == known.size();
}

const std::set<QString> kHistory = Names({"mnuUndo", "mnuRedo"});

}  // namespace

class TstFrmMain : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempDir> m_dir;
    // These two raw pointers are shorthand for the objects held by the owner members below and own
    // nothing. The window is declared last, so that if the fixture is destroyed with a window
    // still open, the window goes before the fakes it was built with.
    FakeServices* m_services = nullptr;
    FakePlayer* m_player = nullptr;
    std::unique_ptr<FakeServices> m_servicesOwner;
    std::unique_ptr<FakePlayer> m_playerOwner;
    std::unique_ptr<frmMain> m_w;

    // Builds a path in the temporary folder without creating anything, which is also how tests
    // name a file that is meant to be missing.
    QString File(const char* name) const { return QString::fromStdString(m_dir->File(name)); }
    QString Write(const char* name, const test::Bytes& bytes) const {
        test::WriteBytes(m_dir->File(name), bytes);
        return File(name);
    }
    // The program folder is the temporary folder, so the help page is looked up there and the play
    // file lands there. The recovery, history and settings entries stay at their defaults; a test
    // about journals, spill files or stored preferences sets them on its own copy and builds its
    // own window from it.
    AppFolders Folders() const {
        AppFolders f;
        f.program = QString::fromStdString(m_dir->Path().string());
        f.playFile = File("temp.wav");
        return f;
    }
    frmMain& W() { return *m_w; }
    // Opens `path` through the dialog; the prompt must not come.
    void OpenFile(const QString& path) {
        // The path is queued first, because the dialog is answered while trigger() is still
        // running. If the document has unsaved changes, the caller has to queue a prompt answer as
        // well. After a Cancel at the prompt the dialog never comes, and the path stays queued for
        // the next one.
        m_services->openAnswers.push_back(path);
        W().MenuItem("mnuOpen")->trigger();
    }
    // A drag in picWave from x0 to x1 twips, as the view's events deliver it.
    void Drag(float x0, float x1) {
        // Calls the handlers directly, so the window need not be shown. Positions are twips over a
        // width of 10455, and the whole file spans that width. With 3000 mono samples, Drag(2000,
        // 7000) gives 2000 * 3000 / 10455 = 573.9 and 2008.6, which round to a selection from 574
        // to 2009.
        W().PicWaveMouseDown(MouseButton::Left, x0);
        W().PicWaveMouseUp(MouseButton::Left, x1);
    }
    // Returns a copy, so a value taken before a command still holds the old samples when it is
    // compared after it.
    std::vector<int16_t> Samples() { return std::vector<int16_t>(W().State().wave.Samples()); }

private slots:
    // The previous window is already gone through cleanup when the owners are assigned here.
    // Replacing the fakes under a living window would leave it with a dead reference to the
    // services and a dead pointer to the player.
    void init() {
        m_dir = std::make_unique<test::TempDir>();
        m_servicesOwner = std::make_unique<FakeServices>();
        m_playerOwner = std::make_unique<FakePlayer>();
        m_services = m_servicesOwner.get();
        m_player = m_playerOwner.get();
        m_w = std::make_unique<frmMain>(*m_services, m_player, Folders());
    }
    // The window goes first, while the folder with its files still exists and the fakes it uses
    // are alive. The fakes themselves stay until the next init replaces them.
    void cleanup() {
        m_w.reset();
        m_dir.reset();
    }

    // A window that ended without saving leaves its journal; the next start offers it back.
    void recoveryOfAnEndedWindowsWork() {
        const std::vector<int16_t> ramp = Ramp(3000, 9);
        const QString path = Write("work.wav", test::Wav16(ramp, 1, 8000));
        AppFolders folders = Folders();
        folders.recoveryFolder = File("recovery");
        // Counts the journal files. directory_iterator throws when the folder does not exist, so
        // this may be called only after a window has made the recovery folder.
        auto journals = [&] {
            int n = 0;
            for (const auto& e : std::filesystem::directory_iterator(folders.recoveryFolder.toStdString()))
                n += e.path().extension() == ".journal";
            return n;
        };
        EditorState::Range sel{};
        std::vector<int16_t> edited;
        {
            // Windows are built here as local objects, so that leaving the block destroys them
            // without a close request: no prompt, no save and no tidy end of the journal, which is
            // the state a crash leaves behind.
            frmMain first(*m_services, m_player, folders);
            m_services->openAnswers.push_back(path);
            first.MenuItem("mnuOpen")->trigger();
            EditorState& s = first.State();
            // Selection bounds count samples from 1 and include both ends, so 1 to 3000 is the
            // whole file. The edits are called on the state directly, not through the menu, and
            // still have to reach the journal.
            s.lngSelStart = 1, s.lngSelEnd = 3000;
            Amplify(s, 2.0f);
            s.lngSelStart = 100, s.lngSelEnd = 600;
            Copy(s);
            // The paste mode is part of what must come back, so it is moved away from its default
            // before the last edit. The 501 values copied from 100 to 600 are inserted at sample
            // 50.
            SetPasteMode(s, kPasteInsert);
            s.lngSelStart = 50, s.lngSelEnd = 50;
            Paste(s);
            // Taken straight after Paste, because this is the selection the recovered window has
            // to show. The one set further down comes after the last edit and must not.
            sel = {s.lngSelStart, s.lngSelEnd};
            // A selection made after the last edit is not part of what is journalled.
            s.lngSelStart = 10, s.lngSelEnd = 20;
            // Forces the pending entries to disk. Without it the second window might find no
            // journal at all, and its refusal to offer one would prove nothing.
            first.Journal()->Flush();
            // The second window sees the first one's journal as its own window's: not offered.
            frmMain second(*m_services, m_player, folders);
            QVERIFY(!second.OfferRecovery());
            QVERIFY(m_services->recoveryPrompts.empty());
            edited = std::vector<int16_t>(s.wave.Samples());
        }  // ended without a close: as a crash leaves it
        QCOMPARE(journals(), 1);

        // Later keeps it for the next start.
        m_services->recoveryAnswers = {UiServices::Recovery::Later};
        {
            frmMain later(*m_services, m_player, folders);
            QVERIFY(!later.OfferRecovery());
        }
        QCOMPARE(journals(), 1);
        QCOMPARE(m_services->recoveryPrompts.size(), size_t{1});
        const QString& text = m_services->recoveryPrompts[0].first;
        // The time of the last edit stands in the middle of this text and differs from run to run,
        // so the sentence is checked by its beginning and its end.
        QVERIFY2(text.startsWith(QStringLiteral("Sonvira was closed without saving work.wav (last edit at ")), qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral("). Recover the unsaved changes?")));
        QVERIFY(m_services->recoveryPrompts[0].second);

        m_services->recoveryAnswers = {UiServices::Recovery::Recover};
        frmMain w(*m_services, m_player, folders);
        QVERIFY(w.OfferRecovery());
        QCOMPARE(w.State().wave.Samples(), edited);
        QCOMPARE(w.State().lngSelStart, sel.start);
        QCOMPARE(w.State().lngSelEnd, sel.end);
        QCOMPARE(w.State().bytPasteMode, uint8_t{kPasteInsert});
        QVERIFY(w.MenuItem("mnuInsert")->isChecked());
        QVERIFY(w.MenuItem("mnuPaste")->isEnabled());
        QVERIFY(w.isWindowModified());
        // windowTitle() returns the text with its [*] placeholder whatever the state; Qt puts the
        // star there on screen only while isWindowModified() is true. That is why the flag is
        // checked separately here and in the other tests.
        QCOMPARE(w.windowTitle(), QStringLiteral("work.wav[*] - Sonvira"));
        QVERIFY(w.MenuItem("mnuUndo")->isEnabled());
        // The original is untouched; the recovered work is in this window's journal now.
        QCOMPARE(test::ReadBytes(path.toStdString()), test::Wav16(ramp, 1, 8000));
        QCOMPARE(journals(), 1);
        QVERIFY(w.Journal()->Active());
        // Saving makes the journal pointless, so its file must go. If it stayed, the next start
        // would offer to recover work that is already in the file.
        w.MenuItem("mnuSave")->trigger();
        QCOMPARE(journals(), 0);
        QVERIFY(m_services->messages.empty());
    }

    void layoutCaptionAndIcon() {
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        QCOMPARE(W().windowTitle(), QStringLiteral("Sonvira"));
        // The scalable icon: sharp at any size, not a 32-pixel bitmap blown up.
        QCOMPARE(W().windowIcon().pixmap(QSize(256, 256)).size(), QSize(256, 256));
        // The desktop entry of the application is the one named after its AppStream component.
        IdentifyToDesktop();
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.sonvira.Sonvira"));
        QCOMPARE(QGuiApplication::windowIcon().pixmap(QSize(128, 128)).size(), QSize(128, 128));
        // Resizable: the layout below is the window's natural size.
        QVERIFY(W().minimumSize().width() < W().width() && W().maximumSize().width() > W().width());
        QVERIFY(W().windowFlags() & Qt::WindowMaximizeButtonHint);
        const double tpp = 1440.0 / W().logicalDpiX();
        auto px = [tpp](int t) { return qRound(t / tpp); };
        QCOMPARE(W().centralWidget()->size(), QSize(px(10725), px(8130)));
        QCOMPARE(W().PicWave()->geometry(), QRect(px(120), px(840), px(10455), px(3015)));
        QCOMPARE(W().PicSel()->geometry(), QRect(px(120), px(4440), px(10455), px(3015)));
        QCOMPARE(W().PicWave()->Width(), 10455.0f);
        QCOMPARE(W().PicWave()->Height(), 3015.0f);
        QCOMPARE(W().Toolbar()->geometry(), QRect(0, 0, px(10725), px(405)));
        QVERIFY(AllBlack(W().PicWave()->grab().toImage()));
        const std::pair<const char*, const char*> captions[] = {
            {"lblSampleRate", "Sample Rate:"}, {"lblMonoStereo", ""},  {"lblBitsperSample", "Bits per Sample:"},
            {"lblStart", "0:0:0.000"},        {"lblMid", "0:0:0.000"}, {"lblEnd", "0:0:0.000"},
            {"lblSelStart", "0:0:0.000"},     {"lblSelMid", "0:0:0.000"}, {"lblSelEnd", "0:0:0.000"}};
        for (auto [name, caption] : captions) QCOMPARE(W().Label(name)->text(), QString::fromLatin1(caption));
        QCOMPARE(W().Label("lblMid")->geometry(), QRect(px(5160), px(3960), px(1215), px(375)));
    }

    void menusInOrderWithAccessKeysAndShortcuts() {
        auto texts = [](const QList<QAction*>& actions) {
            QStringList s;
            for (QAction* a : actions) s << (a->isSeparator() ? QStringLiteral("-") : a->text());
            return s;
        };
        QVERIFY(InOrderWithin(texts(W().menuBar()->actions()), QStringList{"&File", "&Edit", "&View", "&Tools", "&Help"}));
        QVERIFY(InOrderWithin(texts(W().Menu("mnuFile")->actions()), QStringList{"&New...", "&Open...", "&Save", "Save &As...", "Save a &Copy...", "Open &Recent", "-", "&Exit"}));
        QVERIFY(InOrderWithin(texts(W().Menu("mnuEdit")->actions()), QStringList{"Cu&t", "&Copy", "&Paste", "&Delete", "Paste &Mode", "Play &Selection", "Loop Pla&y", "St&op", "-",
                              "Tr&im to Selection", "Si&lence Selection", "I&nsert Silence...", "-",
                              "S&elect All", "Select Ran&ge...", "Snap to &Zero Crossings", "-", "&Add Marker", "Mar&kers...", "-", "&Undo",
                              "&Redo", "-", "Pre&ferences..."}));
        QVERIFY(InOrderWithin(texts(W().Menu("mnuPasteMode")->actions()), QStringList{"&Mix", "&Insert", "&Overwrite"}));
        QVERIFY(InOrderWithin(texts(W().Menu("mnuView")->actions()), QStringList{"Zoom &In", "Zoom &Out", "Zoom to &Selection", "&Fit Whole File", "-", "F&ull Scale", "-",
                              "Channel &Lanes", "Fit Le&vel", "Edit C&hannel"}));
        QVERIFY(InOrderWithin(texts(W().Menu("mnuTools")->actions()), QStringList{"&FFT", "&Add File...", "A&mplify", "&Reverse", "&Compress", "&Expand", "Fa&de", "Rec&ord", "-",
                              "&Normalize...", "&Gain...", "C&hannels", "S&tatistics", "S&pectrum Analysis..."}));
        QVERIFY(InOrderWithin(texts(W().Menu("mnuAmplify")->actions()), QStringList{"By 1.2", "By 1.5", "By 2"}));
        QVERIFY(InOrderWithin(texts(W().Menu("mnuCompress")->actions()), QStringList{"To 1/4", "To 1/2", "To 3/4"}));
        QVERIFY(InOrderWithin(texts(W().Menu("mnuExpand")->actions()), QStringList{"By 4/3", "By 2", "By 4"}));
        QVERIFY(InOrderWithin(texts(W().Menu("mnuFade")->actions()), QStringList{"&In", "&Out"}));
        QVERIFY(InOrderWithin(texts(W().Menu("mnuHelpMenu")->actions()), QStringList{"&Help", "-", "&About..."}));

        const std::pair<const char*, QList<QKeySequence>> shortcuts[] = {
            {"mnuNew", {QKeySequence(Qt::CTRL | Qt::Key_N)}},
            {"mnuOpen", {QKeySequence(Qt::CTRL | Qt::Key_O)}},
            {"mnuSave", {QKeySequence(Qt::CTRL | Qt::Key_S)}},
            {"mnuSaveAs", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
            {"mnuExit", {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
            {"mnuCut", {QKeySequence(Qt::CTRL | Qt::Key_X)}},
            {"mnuCopy", {QKeySequence(Qt::CTRL | Qt::Key_C)}},
            {"mnuPaste", {QKeySequence(Qt::CTRL | Qt::Key_V)}},
            {"mnuDelete", {QKeySequence(Qt::Key_Delete)}},
            {"mnuHelp", {QKeySequence(Qt::Key_F1)}},
            {"mnuUndo", {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
            {"mnuRedo", {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
            {"mnuStop", {QKeySequence(Qt::Key_Escape)}},
            {"mnuTrim", {QKeySequence(Qt::CTRL | Qt::Key_T)}},
            {"mnuSilence", {QKeySequence(Qt::CTRL | Qt::Key_L)}},
            {"mnuRecord", {QKeySequence(Qt::Key_R)}},
            {"keyPlayOrStop", {QKeySequence(Qt::Key_Space)}},
            {"mnuAddMarker", {QKeySequence(Qt::Key_M)}},
            {"keyNextMarker", {QKeySequence(Qt::ALT | Qt::Key_Right)}},
            {"keyPreviousMarker", {QKeySequence(Qt::ALT | Qt::Key_Left)}},
            {"mnuZoomIn", {QKeySequence(Qt::CTRL | Qt::Key_1), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                           QKeySequence(Qt::CTRL | Qt::Key_Equal)}},
            {"mnuZoomOut", {QKeySequence(Qt::CTRL | Qt::Key_3), QKeySequence(Qt::CTRL | Qt::Key_Minus)}},
            {"mnuZoomSelection", {QKeySequence(Qt::CTRL | Qt::Key_E)}},
            {"mnuFitWhole", {QKeySequence(Qt::CTRL | Qt::Key_F)}},
            {"mnuSelectAll", {QKeySequence(Qt::CTRL | Qt::Key_A)}},
            {"mnuSelectRange", {QKeySequence(Qt::CTRL | Qt::Key_G)}},
            {"mnuLoopPlay", {QKeySequence(Qt::SHIFT | Qt::Key_Space)}},
        };
        for (const auto& [name, keys] : shortcuts) QCOMPARE(W().MenuItem(name)->shortcuts(), keys);
        // Every other item has the keys of its row, and no key runs two commands.
        std::map<QKeySequence, QString> owner;
        for (const CommandEntry& c : Commands()) {
            if (c.kind != EntryKind::Item && c.kind != EntryKind::CheckItem && c.kind != EntryKind::KeyOnly) continue;
            QList<QKeySequence> keys;
            for (const QString& k : QString::fromLatin1(c.shortcuts).split(QStringLiteral("; "), Qt::SkipEmptyParts))
                keys << QKeySequence(k, QKeySequence::PortableText);
            QCOMPARE(W().MenuItem(c.name)->shortcuts(), keys);
            for (const QKeySequence& k : keys) {
                QVERIFY2(!k.isEmpty(), c.name);
                const auto [it, fresh] = owner.emplace(k, QString::fromLatin1(c.name));
                QVERIFY2(fresh, qPrintable(k.toString() + QStringLiteral(": ") + it->second + QStringLiteral(", ") + c.name));
            }
        }
    }

    // The sixteen buttons users know stand in this order; every button has its row's tool tip and
    // a picture of its own.
    void toolbarHasSixteenButtonsWithTheirPictures() {
        const std::pair<const char*, const char*> buttons[] = {
            {"Open", "Opens a file"}, {"Save", "Saves the file"}, {"Cut", "Cut"}, {"Copy", "Copy"},
            {"Paste", "Paste"}, {"Play", "Play Selection"}, {"Stop", "Stop"}, {"Delete", "Delete"},
            {"Amplify", "Amplify by 1.2"}, {"Add", "Add File"}, {"FadeIn", "Fade In"}, {"FadeOut", "Fade Out"},
            {"Reverse", "Reverse"}, {"Compress", "Compress to 1/2"}, {"Expand", "Expand by 2"},
            {"Record", "Record"}};
        const QList<QAction*> actions = W().Toolbar()->actions();
        QCOMPARE(actions.size(), static_cast<qsizetype>(ToolbarRows().size()));
        QStringList keys, known;
        for (QAction* a : actions) keys << a->data().toString();
        for (const auto& [key, tip] : buttons) {
            known << QString::fromLatin1(key);
            QCOMPARE(W().ToolButton(QString::fromLatin1(key))->toolTip(), QString::fromLatin1(tip));
        }
        QVERIFY2(InOrderWithin(keys, known), qPrintable(keys.join(QLatin1Char(' '))));
        std::set<QByteArray> pictures;
        for (qsizetype i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions[i]->toolTip(), QString::fromLatin1(ToolbarRows()[static_cast<size_t>(i)]->toolTip));
            const QImage picture = actions[i]->icon().pixmap(QSize(16, 15)).toImage();
            QCOMPARE(picture.size(), QSize(16, 15));
            pictures.insert(QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()));
        }
        QCOMPARE(pictures.size(), static_cast<size_t>(actions.size()));
    }

    // The window is built from the command table: every row it shows stands where the table
    // puts it (menus in table order, buttons in their slots), and every item does something.
    void everyTableRowIsBuiltInItsPlaceAndBound() {
        std::map<QString, QStringList> children;  // menu name ("" for the menu bar): item names
        int buttons = 0;
        for (const CommandEntry& r : CommandTable()) {
            const QString name = QString::fromLatin1(r.name);
            if (r.kind == EntryKind::CliOnly) {
                QVERIFY2(!W().MenuItem(name), r.name);
                continue;
            }
            if (r.kind != EntryKind::ButtonOnly) {
                QAction* item = W().MenuItem(name);
                QVERIFY2(item, r.name);
                if (r.kind != EntryKind::KeyOnly) children[QString::fromLatin1(r.parent ? r.parent : "")] << name;
                if (r.kind != EntryKind::Separator) QCOMPARE(item->text(), QString::fromLatin1(r.caption));
                QCOMPARE(item->isCheckable(), r.kind == EntryKind::CheckItem);
            }
            if (r.kind == EntryKind::Item || r.kind == EntryKind::CheckItem || r.kind == EntryKind::ButtonOnly ||
                r.kind == EntryKind::KeyOnly)
                QVERIFY2(WindowHandlerOf(r) || r.run, r.name);
            if (r.toolKey) {
                ++buttons;
                const auto& order = ToolbarRows();
                const auto slot = std::find(order.begin(), order.end(), &r) - order.begin();
                QCOMPARE(W().Toolbar()->actions().at(slot)->data().toString(), QString::fromLatin1(r.toolKey));
            }
        }
        auto names = [](const QList<QAction*>& actions) {
            QStringList s;
            for (QAction* a : actions) s << a->objectName();
            return s;
        };
        QCOMPARE(W().Toolbar()->actions().size(), buttons);
        QCOMPARE(names(W().menuBar()->actions()), children[QString()]);
        for (const auto& [menu, items] : children)
            if (!menu.isEmpty()) QCOMPARE(names(W().Menu(menu)->actions()), items);
    }

    // Right after load only the always-available items respond; each procedure sets exactly its
    // table's items, leaving all others as they were.
    void commandStateProcedures() {
        QVERIFY(Includes(kAlways, kKnownAlways) && Includes(kFileCommands, kKnownFileCommands) &&
                Includes(kPaste, kKnownPaste) && Includes(kSelection, kKnownSelection));
        QCOMPARE(EnabledNames(W()), kAlways);
        QVERIFY(W().MenuItem("mnuMix")->isChecked());
        QVERIFY(!W().MenuItem("mnuInsert")->isChecked() && !W().MenuItem("mnuOverwrite")->isChecked());

        const std::set<QString> all = AllNames();
        SetEverything(W(), true);
        W().DisableAll();
        QCOMPARE(EnabledNames(W()), Minus(Minus(Minus(Minus(all, kFileCommands), kPaste), kSelection), kStop));

        SetEverything(W(), false);
        W().EnableFileCommands();
        QCOMPARE(EnabledNames(W()), kFileCommands);  // the start clipboard does not count
        W().State().intClip.assign(3, 7);
        SetEverything(W(), false);
        W().EnableFileCommands();
        std::set<QString> withPaste = kFileCommands;
        withPaste.insert(kPaste.begin(), kPaste.end());
        QCOMPARE(EnabledNames(W()), withPaste);

        SetEverything(W(), false);
        W().EnableSelectionCommands();
        QCOMPARE(EnabledNames(W()), kSelection);
        SetEverything(W(), true);
        W().DisableSelectionCommands();
        QCOMPARE(EnabledNames(W()), Minus(Minus(all, kSelection), kStop));
    }

    void toolbarDispatchIsExactAndCaseSensitive() {
        // Near misses of the key "Open": other case, a trailing blank, the empty key, a tooltip
        // and a menu item's name. A lookup that ignored case, trimmed its input or fell back to
        // item names would open the dialog here.
        for (const char* miss : {"about", "open", "OPEN", "Open ", "", "Amplify by 1.2", "mnuOpen"}) {
            W().ToolbarButtonClick(QString::fromLatin1(miss));
            QCOMPARE(m_services->openDialogs, 0);
        }
        // No path is queued, so the dialog opens, is counted and ends as cancelled. This shows
        // that the exact key does arrive, without which the loop above would pass with a dead
        // toolbar.
        W().ToolbarButtonClick("Open");
        QCOMPARE(m_services->openDialogs, 1);
        W().ToolbarButtonClick("Stop");
        QCOMPARE(m_player->stops, 1);
    }

    // Each button runs the procedure of its menu item: the same samples come out.
    void buttonsRunTheirMenuItems_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("item");
        // A button whose command has several strengths stands for one of them: Amplify for 1.2,
        // Compress for 1/2 and Expand for 2, as their tooltips say.
        QTest::newRow("Amplify") << "Amplify" << "mnuAmpBy12";
        QTest::newRow("FadeIn") << "FadeIn" << "mnuIn";
        QTest::newRow("FadeOut") << "FadeOut" << "mnuOut";
        QTest::newRow("Reverse") << "Reverse" << "mnuReverse";
        QTest::newRow("Compress") << "Compress" << "mnuTo12";
        QTest::newRow("Expand") << "Expand" << "mnuExpBy2";
        QTest::newRow("Delete") << "Delete" << "mnuDelete";
        QTest::newRow("Cut") << "Cut" << "mnuCut";
    }
    void buttonsRunTheirMenuItems() {
        QFETCH(QString, key);
        QFETCH(QString, item);
        const QString path = Write("a.wav", test::Wav16(Ramp(3000)));
        auto runOnce = [&](bool viaButton) {
            // The first run opens onto an unchanged window and meets no prompt, so its answer
            // waits and serves the second run.
            m_services->promptAnswers.push_back(Answer::No);  // drops the first run's edit
            OpenFile(path);
            Drag(2000, 7000);
            if (viaButton) W().ToolbarButtonClick(key);
            else W().MenuItem(item)->trigger();
            return std::make_tuple(Samples(), W().State().lngSelStart, W().State().lngSelEnd);
        };
        const auto byButton = runOnce(true);
        // The file on disk was never saved over, so opening it again and making the same drag
        // gives the menu run exactly the start the button run had.
        const auto byMenu = runOnce(false);
        QVERIFY(byButton == byMenu);
        // Guards against both ways doing nothing, which would also make the two results equal.
        QVERIFY(std::get<0>(byMenu) != Ramp(3000));
        QVERIFY(m_services->messages.empty());
    }

    void pasteModeItemsCheckOnlyTheirOwn() {
        struct Row {
            const char* item;
            uint8_t mode;
        };
        // Insert comes twice on purpose: triggering a checkable item that is already checked would
        // normally uncheck it, and a paste mode must never be left with no mark at all.
        for (Row r : {Row{"mnuInsert", 1}, Row{"mnuInsert", 1}, Row{"mnuOverwrite", 2}, Row{"mnuMix", 0}}) {
            W().MenuItem(r.item)->trigger();
            QCOMPARE(W().State().bytPasteMode, r.mode);
            for (const char* other : {"mnuMix", "mnuInsert", "mnuOverwrite"})
                QCOMPARE(W().MenuItem(other)->isChecked(), qstrcmp(other, r.item) == 0);
        }
        // The paste mode is a setting, not an edit, so choosing one must not bring up the save
        // prompt later.
        QVERIFY(!W().State().blnChanged);
    }

    void markersAddedDrawnAndVisited() {
        OpenFile(Write("m.wav", test::Wav16(std::vector<int16_t>(4000, 500), 2)));
        QVERIFY(W().PicWave()->MarkColumns().empty());
        // 4000 samples in two channels are 2000 frames. Sample 201, counted from 1, is the left
        // value of frame (201 - 1) / 2 = 100, where the marker has to appear.
        W().State().lngSelStart = 201;  // frame 100
        W().State().lngSelEnd = 400;
        W().MenuItem("mnuAddMarker")->trigger();
        QCOMPARE(W().State().wave.Markers().points.size(), size_t(1));
        QCOMPARE(W().State().wave.Markers().points[0].frame, int64_t{100});
        QCOMPARE(W().State().wave.Markers().points[0].name, std::string("1"));
        QVERIFY(W().State().blnChanged);
        QCOMPARE(W().PicWave()->MarkColumns().size(), size_t(1));
        QCOMPARE(W().PicSel()->MarkColumns().size(), size_t(1));
        const QImage wave = W().PicWave()->grab().toImage();
        QVERIFY(CountColour(wave, qRgb(255, 160, 0)) > 0);
        // Moves the selection in front of the marker so that the search forward has something to
        // find. The jump selects the marker's whole frame, samples 201 and 202, and not just its
        // left sample.
        W().State().lngSelStart = 1;
        W().State().lngSelEnd = 2;
        W().MenuItem("keyNextMarker")->trigger();
        QCOMPARE(W().State().lngSelStart, 201);
        QCOMPARE(W().State().lngSelEnd, 202);
        W().MenuItem("keyPreviousMarker")->trigger();  // none before it: nothing moves
        QCOMPARE(W().State().lngSelStart, 201);
        // A single Undo takes the marker away, although two jumps came after it: moving between
        // markers leaves no step in the history.
        W().MenuItem("mnuUndo")->trigger();
        QVERIFY(W().State().wave.Markers().points.empty());
        QVERIFY(W().PicWave()->MarkColumns().empty());
    }
    void openLoadsAndRejects() {
        const QString a = Write("a.wav", test::Wav16(Ramp(500), 2, 22050));
        OpenFile(a);
        QCOMPARE(W().windowTitle(), QStringLiteral("a.wav[*] - Sonvira"));
        // Paste and the selection commands are missing from the expected set, because the
        // clipboard is still the start one and a fresh document has nothing selected.
        QCOMPARE(EnabledNames(W()), [] {
            auto s = kAlways;
            s.insert(kFileCommands.begin(), kFileCommands.end());
            return s;
        }());
        QCOMPARE(W().State().lngSelStart, 1);
        QCOMPARE(W().State().lngSelEnd, 1);
        QCOMPARE(W().Label("lblMonoStereo")->text(), QStringLiteral("Stereo"));
        QVERIFY(CountColour(W().PicWave()->Image(), qRgb(0, 255, 0)) > 0);
        // The upper view shows the waveform at once, while the lower one has no selection to show
        // and stays black.
        QVERIFY(AllBlack(W().PicSel()->Image()));
        // No override cursor means that the busy pointer was taken back. A forgotten one would
        // stay for the whole application, not just for this window.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(m_services->filters.back(), QStringLiteral("Wave Files (*.wav)"));

        // A rejected Open leaves the document open, shown and usable as it was; the box says why.
        Drag(1000, 5000);
        // The document is given unsaved changes, a selection and a history step first, so that the
        // rejected Open has something to lose in all three.
        W().MenuItem("mnuAmpBy2")->trigger();
        QVERIFY(W().State().blnChanged);
        const auto enabled = EnabledNames(W());
        QVERIFY(enabled.count("mnuCut"));
        const QImage wave = W().PicWave()->Image(), sel = W().PicSel()->Image();
        const auto samples = Samples();
        const auto selection = std::pair(W().State().lngSelStart, W().State().lngSelEnd);
        const QString selStart = W().Label("lblSelStart")->text();
        // Eight bytes with the RIFF mark and nothing behind it: enough to be known as RIFF, but
        // the WAVE mark is missing, which is the reason the message has to give.
        const QString bad = Write("bad.wav", test::Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0});
        // The prompt comes before the dialog, so No is given before anybody can know that the file
        // is bad. The changes must survive that No, because the document is replaced only once the
        // new file has been read.
        m_services->promptAnswers.push_back(Answer::No);
        OpenFile(bad);
        QCOMPARE(m_services->messages.size(), size_t(1));
        // The reason stands below "Invalid File".
        QCOMPARE(m_services->messages[0].text,
                 QStringLiteral("Invalid File\nthe file is a RIFF file but not a WAV file"));
        QCOMPARE(m_services->messages[0].title, QStringLiteral("Sonvira"));
        QVERIFY(W().PicWave()->Image() == wave);
        QVERIFY(W().PicSel()->Image() == sel);
        QCOMPARE(EnabledNames(W()), enabled);
        QCOMPARE(W().windowTitle(), QStringLiteral("a.wav[*] - Sonvira"));  // the caption stays
        QVERIFY(Samples() == samples);
        QCOMPARE(std::pair(W().State().lngSelStart, W().State().lngSelEnd), selection);
        QCOMPARE(W().Label("lblSelStart")->text(), selStart);
        QVERIFY(W().State().blnChanged);
        QVERIFY(W().State().history.CanUndo());
        W().MenuItem("mnuDelete")->trigger();  // the old document still takes edits
        QVERIFY(Samples().size() < samples.size());
        // The dialog offers the name chosen last.
        QCOMPARE(m_services->offeredNames, (std::vector<QString>{QString(), a}));
        m_services->promptAnswers.push_back(Answer::Cancel);
        W().MenuItem("mnuOpen")->trigger();
        QVERIFY(m_services->offeredNames.size() == 2);  // cancelled at the prompt
        m_services->promptAnswers.push_back(Answer::No);
        W().MenuItem("mnuOpen")->trigger();
        // A chosen name is remembered even when the file was rejected, so the dialog offers
        // bad.wav here and not the document that is still open.
        QCOMPARE(m_services->offeredNames.back(), bad);
    }

    // A successful Open starts with no selection: the selection commands wait for a new one
    // and the selection labels are empty.
    void openStartsWithoutASelection() {
        OpenFile(Write("a.wav", test::Wav16(Ramp(3000))));
        Drag(1000, 5000);
        QVERIFY(W().MenuItem("mnuDelete")->isEnabled());
        const QString b = Write("b.wav", test::Wav16(Ramp(2000, 7)));
        OpenFile(b);
        QCOMPARE(W().windowTitle(), QStringLiteral("b.wav[*] - Sonvira"));
        // The channel tools and the choice of Left or Right need two channels or more.
        QCOMPARE(EnabledNames(W()), [] {
            auto s = kAlways;
            s.insert(kFileCommands.begin(), kFileCommands.end());
            return Minus(s, Names({"mnuSwapChannels", "mnuLeftToBoth", "mnuRightToBoth", "mnuMixToMono",
                                   "mnuEditChannelLeft", "mnuEditChannelRight"}));
        }());
        for (const char* label : {"lblSelStart", "lblSelMid", "lblSelEnd"}) QCOMPARE(W().Label(label)->text(), QString());
        QVERIFY(W().Label("lblEnd")->text() != QString());
        QVERIFY(AllBlack(W().PicSel()->Image()));
        const auto samples = Samples();
        W().MenuItem("mnuDelete")->trigger();  // disabled: nothing happens
        QVERIFY(Samples() == samples);
        Drag(1000, 1005);  // too few samples to count
        QVERIFY(!W().MenuItem("mnuDelete")->isEnabled());
        Drag(1000, 5000);
        QVERIFY(W().MenuItem("mnuDelete")->isEnabled());
        QVERIFY(m_services->messages.empty());
    }

    // An A-law file opens converted with a notice that blocks nothing; Save over it asks first
    // (No saves nothing), a copy elsewhere does not; after a Yes the file is plain 16-bit.
    void convertedFileNoticeAndSaveQuestion() {
        test::WavShape s;
        s.channels = 4;
        s.bits = 8;
        s.formatTag = 6;  // A-law, held as 16-bit
        s.data = {0xD5, 0x55, 0xAA, 0x2A};
        const test::Bytes original = test::MakeWav(s);
        const QString a = Write("a.wav", original);
        OpenFile(a);
        QVERIFY(m_services->messages.empty());
        QCOMPARE(W().Label("lblNotice")->text(), QStringLiteral("Note: converted from A-law samples to 16-bit"));
        QCOMPARE(W().Label("lblMonoStereo")->text(), QStringLiteral("4 Channels"));
        QCOMPARE(W().Label("lblBitsperSample")->text(), QStringLiteral("Bits per Sample: 16"));
        QVERIFY(Samples() == (std::vector<int16_t>{8, -8, 32256, -32256}));

        const QString question = QStringLiteral(
            "This file holds A-law samples. Saving writes 16-bit samples over it. Save anyway?");
        W().MenuItem("mnuSave")->trigger();
        QCOMPARE(m_services->questions.size(), size_t(1));
        QCOMPARE(m_services->questions[0].text, question);
        QCOMPARE(test::ReadBytes(a.toStdString()), original);
        m_services->saveAnswers.push_back(a);  // Save As onto the same file asks as well
        W().MenuItem("mnuSaveAs")->trigger();
        QCOMPARE(m_services->questions.size(), size_t(2));
        QCOMPARE(test::ReadBytes(a.toStdString()), original);
        m_services->saveAnswers.push_back(File("b.wav"));
        W().MenuItem("mnuSaveCopy")->trigger();
        QCOMPARE(m_services->questions.size(), size_t(2));
        // Four channels: the extensible fmt chunk, as 16-bit PCM.
        test::WavShape saved;
        saved.channels = 4;
        saved.formatTag = 0xFFFE;
        saved.fmtExtension = test::Extensible(1, 16);
        saved.data = test::Samples16({8, -8, 32256, -32256});
        QCOMPARE(test::ReadBytes(File("b.wav").toStdString()), test::MakeWav(saved));

        m_services->yesNoAnswers.push_back(true);
        W().MenuItem("mnuSave")->trigger();
        QCOMPARE(test::ReadBytes(a.toStdString()), test::MakeWav(saved));
        W().MenuItem("mnuSave")->trigger();  // nothing finer is left to lose
        QCOMPARE(m_services->questions.size(), size_t(3));
        QVERIFY(m_services->messages.empty());

        OpenFile(Write("c.wav", test::Wav16({1, 2})));
        QCOMPARE(W().Label("lblNotice")->text(), QString());
    }

    // Undo steps past the memory cap go to a spill file in the cache folder (a stale one from a
    // killed window goes at the start) and come back; a step that must be dropped is told once
    // per document in the notice line.
    void undoHistoryBeyondMemory() {
        AppFolders folders = Folders();
        folders.historyFolder = File("cache");
        folders.recoveryFolder = File("recovery");
        const std::string cache = folders.historyFolder.toStdString();
        std::filesystem::create_directory(cache);
        // A leftover of a window that never ended properly. It must be gone as soon as the new
        // window exists, before any document is opened.
        test::WriteBytes(cache + "/history-stale1.spill", test::Bytes(4096, 1));
        // The folder may be missing when this is called, so its existence is checked first. It
        // must not be called while a plain file stands in the folder's place, because iterating
        // over that throws.
        auto spills = [&] {
            int n = 0;
            if (std::filesystem::exists(cache))
                for (const auto& e : std::filesystem::directory_iterator(cache)) n += e.path().extension() == ".spill";
            return n;
        };
        const std::vector<int16_t> ramp = Ramp(20000, 1);
        {
            // The window lives in a block of its own so that its destruction, and the removal of
            // its spill file with it, happens before the last check.
            frmMain w(*m_services, m_player, folders);
            QCOMPARE(spills(), 0);
            auto open = [&](const char* name) {
                // An answer is queued only when the prompt will really come. A spare one would
                // wait in the queue and answer some later prompt.
                if (w.State().blnChanged) m_services->promptAnswers.push_back(UiServices::Answer::No);
                m_services->openAnswers.push_back(Write(name, test::Wav16(ramp)));
                w.MenuItem("mnuOpen")->trigger();
                // One and a half whole-file steps in memory.
                w.State().history.SetCapBytes(ramp.size() * 3);
            };
            auto amplifyFiveTimes = [&] {
                // Five whole-file steps of 20000 samples are 40000 bytes each against a cap of
                // 60000, so one stays in memory and at least four have to leave it. All spilled
                // steps share one file.
                for (int i = 0; i < 5; ++i) {
                    w.State().lngSelStart = 1, w.State().lngSelEnd = static_cast<int32_t>(ramp.size());
                    w.MenuItem("mnuAmpBy12")->trigger();
                }
            };
            open("a.wav");
            amplifyFiveTimes();
            QCOMPARE(w.State().history.UndoCount(), size_t(5));
            QVERIFY(w.State().history.SpilledCount() >= 4);
            QCOMPARE(spills(), 1);
            QCOMPARE(w.Label("lblNotice")->text(), QString());
            // The journal's bytes count in the same budget as the spill file's.
            w.Journal()->Flush();
            QVERIFY(w.Journal()->DiskBytes() > 0);
            QCOMPARE(w.Budget()->Charged(), w.State().history.DiskBytes() + uint64_t(w.Journal()->DiskBytes()));
            for (int i = 0; i < 5; ++i) w.MenuItem("mnuUndo")->trigger();
            // The samples must come back exactly. Values between -20 and 29 do not survive a
            // factor of 1.2 without rounding, so dividing again could not restore them; the stored
            // steps must have been read from the spill file.
            QVERIFY(w.State().wave.Samples() == ramp);
            QVERIFY(!w.MenuItem("mnuUndo")->isEnabled());

            // A cache folder that cannot be made: the steps past memory are dropped, told once.
            open("b.wav");
            QCOMPARE(spills(), 0);
            std::filesystem::remove_all(cache);
            // A plain file now has the folder's name, so the folder can neither be used nor made.
            // This works for a user with full rights too, where taking away write permission would
            // not.
            test::WriteBytes(cache, test::Bytes(1, 0));
            amplifyFiveTimes();
            const QString told = QStringLiteral("Note: ") + QString::fromLatin1(History::kUnwritableText);
            QCOMPARE(w.Label("lblNotice")->text(), told);
            // The steps past the cap are lost, but the newest still fits in memory. Undo therefore
            // keeps working for at least one step, and the loss is told in the notice line without
            // a box that stops the work.
            QVERIFY(w.State().history.UndoCount() >= 1 && w.State().history.UndoCount() < 5);
            QVERIFY(m_services->messages.empty());
            // Told again for the next document only.
            open("c.wav");
            QCOMPARE(w.Label("lblNotice")->text(), QString());
            amplifyFiveTimes();
            QCOMPARE(w.Label("lblNotice")->text(), told);
            // With a real folder in its place again, the next document must spill as before. One
            // failure does not turn spilling off for the rest of the window's life.
            std::filesystem::remove(cache);
            std::filesystem::create_directory(cache);
            open("d.wav");
            amplifyFiveTimes();
            QCOMPARE(spills(), 1);
        }
        // The window's end deletes its file.
        QCOMPARE(spills(), 0);
    }

    void openWithClipboardEnablesPaste() {
        const QString a = Write("a.wav", test::Wav16(Ramp(500)));
        OpenFile(a);
        Drag(1000, 5000);
        W().MenuItem("mnuCopy")->trigger();
        QVERIFY(W().MenuItem("mnuPaste")->isEnabled() && W().ToolButton("Paste")->isEnabled());
        // The rejected file raises a message, which this test leaves aside; its point is that
        // neither the failure nor the later successful Open empties the clipboard.
        OpenFile(Write("bad.wav", test::Bytes(10, 0)));
        QVERIFY(W().MenuItem("mnuPaste")->isEnabled());  // the old document stays open
        OpenFile(a);
        QVERIFY(W().MenuItem("mnuPaste")->isEnabled() && W().ToolButton("Paste")->isEnabled());
    }

    // The prompt at Open: Cancel stops before the dialog; Yes saves first; No discards.
    void openPrompt_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("dialogAnswers");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<bool>("aSaved");
        QTest::addColumn<bool>("bLoaded");
        // In this row a path is queued although no dialog may open: a count of 0 proves that the
        // prompt stopped the command and not the lack of an answer. The second row saves and then
        // cancels, so a.wav is written while the document stays open.
        QTest::newRow("cancel") << int(Answer::Cancel) << true << 0 << false << false;
        QTest::newRow("yes, dialog cancelled") << int(Answer::Yes) << false << 1 << true << false;
        QTest::newRow("yes") << int(Answer::Yes) << true << 1 << true << true;
        QTest::newRow("no") << int(Answer::No) << true << 1 << false << true;
    }
    void openPrompt() {
        QFETCH(int, answer);
        QFETCH(bool, dialogAnswers);
        QFETCH(int, dialogs);
        QFETCH(bool, aSaved);
        QFETCH(bool, bLoaded);
        const QString a = Write("a.wav", test::Wav16(Ramp(500)));
        const QString b = Write("b.wav", test::Wav16(Ramp(700)));
        OpenFile(a);
        Drag(1000, 5000);
        W().MenuItem("mnuReverse")->trigger();
        const auto edited = Samples();
        // Opening a.wav already used the dialog once, so the counter starts afresh for the Open
        // under test.
        m_services->openDialogs = 0;
        m_services->promptAnswers.push_back(Answer(answer));
        if (dialogAnswers) m_services->openAnswers.push_back(b);
        W().MenuItem("mnuOpen")->trigger();
        QCOMPARE(m_services->prompts.size(), size_t(1));
        QCOMPARE(m_services->prompts[0].text, QStringLiteral("Do you want to save changes to this file?"));
        QCOMPARE(m_services->prompts[0].title, QStringLiteral("Exit"));
        QCOMPARE(m_services->openDialogs, dialogs);
        // The edited samples can be in a.wav only if the prompt's Yes wrote them, so the
        // comparison is true in exactly the rows marked as saved.
        QCOMPARE(test::ReadBytes(a.toStdString()) == test::Wav16(edited), aSaved);
        QCOMPARE(W().State().wave.DLen(), bLoaded ? 700 : 500);
        // The changed mark remains in just one case, the Cancel: saving clears it, and loading the
        // other file replaces the document it belonged to.
        QCOMPARE(W().State().blnChanged, !aSaved && !bLoaded);
    }

    // Amplify, Save As, Reverse, Save: the file saved as is the document, the opened one is kept.
    void saveAsMakesTheNewFileTheDocument() {
        const test::Bytes original = test::Wav16(Ramp(500));
        const QString a = Write("trap.wav", original);
        OpenFile(a);
        Drag(1000, 5000);
        W().MenuItem("mnuAmpBy2")->trigger();
        QVERIFY(W().State().blnChanged);
        m_services->saveAnswers.push_back(File("trap_copy.wav"));
        W().MenuItem("mnuSaveAs")->trigger();
        QVERIFY(!W().State().blnChanged);
        QCOMPARE(test::ReadBytes(m_dir->File("trap_copy.wav")), test::Wav16(Samples()));
        QCOMPARE(W().windowTitle(), QStringLiteral("trap_copy.wav[*] - Sonvira"));
        QVERIFY(!W().isWindowModified());
        QCOMPARE(m_services->offeredNames.back(), a);
        W().MenuItem("mnuReverse")->trigger();
        QVERIFY(W().isWindowModified());
        W().ToolbarButtonClick("Save");
        QCOMPARE(test::ReadBytes(a.toStdString()), original);
        QCOMPARE(test::ReadBytes(m_dir->File("trap_copy.wav")), test::Wav16(Samples()));

        // A name typed without an extension gets ".wav"; when that file exists, the window asks
        // (the dialog asked about the name typed).
        W().MenuItem("mnuReverse")->trigger();
        m_services->saveAnswers.push_back(File("noext"));
        W().MenuItem("mnuSaveAs")->trigger();
        QCOMPARE(test::ReadBytes(m_dir->File("noext.wav")), test::Wav16(Samples()));
        QVERIFY(!QFileInfo::exists(File("noext")));
        QCOMPARE(W().windowTitle(), QStringLiteral("noext.wav[*] - Sonvira"));
        const size_t asked = m_services->questions.size();
        m_services->saveAnswers.push_back(File("noext"));
        W().MenuItem("mnuSaveAs")->trigger();  // No: nothing written
        QCOMPARE(m_services->questions.size(), asked + 1);
        QCOMPARE(m_services->questions.back().text, QStringLiteral("noext.wav already exists. Replace it?"));

        // Save a Copy writes the copy and changes nothing else: caption, mark, the file Save writes.
        W().MenuItem("mnuReverse")->trigger();
        m_services->saveAnswers.push_back(File("copy.wav"));
        W().MenuItem("mnuSaveCopy")->trigger();
        QCOMPARE(test::ReadBytes(m_dir->File("copy.wav")), test::Wav16(Samples()));
        QCOMPARE(W().windowTitle(), QStringLiteral("noext.wav[*] - Sonvira"));
        QVERIFY(W().State().blnChanged);
        W().MenuItem("mnuSave")->trigger();
        QCOMPARE(test::ReadBytes(m_dir->File("noext.wav")), test::Wav16(Samples()));
        // Cancel in the save dialog changes nothing.
        W().MenuItem("mnuReverse")->trigger();
        W().MenuItem("mnuSaveAs")->trigger();
        QVERIFY(W().State().blnChanged);
        QVERIFY(m_services->messages.empty());
    }

    // File > New: the prompt as Open asks it, the dialog's format, an untitled document that
    // Save saves as Save As does and that then is the file it was saved as.
    void newMakesAnUntitledDocument() {
        const QString a = Write("a.wav", test::Wav16(Ramp(500)));
        OpenFile(a);
        Drag(1000, 5000);
        W().MenuItem("mnuReverse")->trigger();
        const auto edited = Samples();
        // Cancel at the prompt, then at the dialog: nothing changes.
        m_services->promptAnswers.push_back(Answer::Cancel);
        W().MenuItem("mnuNew")->trigger();
        QVERIFY(m_services->newRequests.empty());
        // No passes the prompt, but no format is queued, so the New dialog is cancelled. Saying No
        // must not have thrown the edit away by then.
        m_services->promptAnswers.push_back(Answer::No);
        W().MenuItem("mnuNew")->trigger();
        QCOMPARE(m_services->newRequests.size(), size_t(1));
        QCOMPARE(m_services->newRequests[0].first.rate, 44100);
        QCOMPARE(m_services->newRequests[0].first.channels, int16_t(2));
        QCOMPARE(m_services->newRequests[0].first.bits, int16_t(16));
        QCOMPARE(m_services->newRequests[0].second, QStringLiteral("0:0:1.0"));
        QCOMPARE(Samples(), edited);
        QCOMPARE(W().windowTitle(), QStringLiteral("a.wav[*] - Sonvira"));

        NewFormat f;
        f.rate = 8000;
        f.channels = 1;
        f.bits = 8;
        // 4000 frames at 8000 a second are half a second, the length the last New dialog of this
        // test has to offer again.
        f.frames = 4000;
        m_services->promptAnswers.push_back(Answer::No);
        m_services->newAnswers.push_back(f);
        W().MenuItem("mnuNew")->trigger();
        QCOMPARE(Samples(), std::vector<int16_t>(4000, 0));
        QCOMPARE(W().State().wave.SamplesPerSecond(), 8000);
        QCOMPARE(W().State().wave.GetBitsPerSample(), int16_t(8));
        QCOMPARE(W().windowTitle(), QStringLiteral("Untitled[*] - Sonvira"));
        // Freshly made silence holds no work, so an untitled document starts unmodified and can be
        // closed or replaced without a prompt.
        QVERIFY(!W().isWindowModified());
        QVERIFY(W().FilePath().isEmpty());
        QVERIFY(!W().MenuItem("mnuCut")->isEnabled());
        QVERIFY(W().MenuItem("mnuSave")->isEnabled());
        QCOMPARE(test::ReadBytes(a.toStdString()), test::Wav16(Ramp(500)));  // No: a.wav kept as it was

        // Half a second at 8000 frames a second adds another 4000 frames, which makes the 8000
        // samples compared after saving.
        m_services->timeAnswers.push_back(QStringLiteral("0.5"));
        W().MenuItem("mnuInsertSilence")->trigger();
        QVERIFY(W().isWindowModified());
        // Save asks for a name; cancelled, the document stays untitled and changed.
        const int dialogs = m_services->saveDialogs;
        W().MenuItem("mnuSave")->trigger();
        QCOMPARE(m_services->saveDialogs, dialogs + 1);
        QVERIFY(W().State().blnChanged);
        m_services->saveAnswers.push_back(File("new.wav"));
        W().MenuItem("mnuSave")->trigger();
        QVERIFY(!W().State().blnChanged);
        // Unlike Save As on an opened file, the first save of an untitled document ties the window
        // to the new file: the caption, the path and the recent list all take it over.
        QCOMPARE(W().windowTitle(), QStringLiteral("new.wav[*] - Sonvira"));
        QCOMPARE(W().FilePath(), File("new.wav"));
        QCOMPARE(W().RecentPaths().front(), File("new.wav"));
        // In 8-bit WAV the samples are unsigned with their middle at 128, so silence is a run of
        // 128 and not of 0.
        QCOMPARE(test::ReadBytes(m_dir->File("new.wav")), test::Wav8(std::vector<uint8_t>(8000, 128), 1, 8000));
        // From now on Save writes that file without asking.
        W().State().lngSelStart = 1;
        W().State().lngSelEnd = 10;
        // The selection was written into the state directly, without the pointer events that
        // switch the selection commands. The item has to be enabled by hand, because a disabled
        // action ignores trigger().
        W().MenuItem("mnuReverse")->setEnabled(true);
        W().MenuItem("mnuReverse")->trigger();
        W().MenuItem("mnuSave")->trigger();
        // Two saves since the count was taken asked for a name, one cancelled and one answered.
        // The third found the file's path and added none.
        QCOMPARE(m_services->saveDialogs, dialogs + 2);
        QVERIFY(m_services->messages.empty());

        // The next New offers the format chosen last.
        W().MenuItem("mnuNew")->trigger();
        QCOMPARE(m_services->newRequests.back().first.rate, 8000);
        QCOMPARE(m_services->newRequests.back().second, QStringLiteral("0:00:00.500"));
    }

    // Without a sound input (the test's process reaches no sound server) Record says so and
    // leaves the file, its history and its commands as they were.
    void recordWithoutAnInputDeviceChangesNothing() {
        OpenFile(Write("a.wav", test::Wav16(Ramp(500))));
        QVERIFY(W().MenuItem("mnuRecord")->isEnabled());
        W().MenuItem("mnuRecord")->trigger();
        // Whether a sound input exists depends on the machine and is known only after the attempt.
        // Where there is one, a take has really begun, and the checks for the message would not
        // apply.
        if (W().Recording()) QSKIP("this machine has a sound input");
        QCOMPARE(m_services->messages.size(), size_t(1));
        QCOMPARE(m_services->messages[0].text, QStringLiteral("No sound input device was found."));
        QCOMPARE(Samples(), Ramp(500));
        QVERIFY(!W().State().blnChanged);
        QVERIFY(!W().State().history.CanUndo());
        QVERIFY(W().MenuItem("mnuSave")->isEnabled());
    }

    // The Record button runs Tools > Record, and is off while a take runs.
    void recordButtonRunsRecord() {
        OpenFile(Write("a.wav", test::Wav16(Ramp(500))));
        QVERIFY(W().ToolButton("Record")->isEnabled());
        W().ToolbarButtonClick("Record");
        // On a machine with an input the button has started a take. The test then checks the
        // running state and ends the take through Stop before it leaves, and elsewhere it expects
        // the message.
        if (W().Recording()) {
            QVERIFY(!W().ToolButton("Record")->isEnabled());
            QVERIFY(W().ToolButton("Stop")->isEnabled());
            W().ToolbarButtonClick("Stop");
            QVERIFY(!W().Recording());
            return;
        }
        QCOMPARE(m_services->messages.size(), size_t(1));
        QCOMPARE(m_services->messages[0].text, QStringLiteral("No sound input device was found."));
        QCOMPARE(Samples(), Ramp(500));
    }

    // Edit > Preferences... offers the system's inputs and the one chosen before; a choice is
    // kept with the settings and read by the next window, the system default as no entry.
    void preferencesRememberTheInputDevice() {
        AppFolders folders = Folders();
        folders.settingsFile = File("settings.ini");
        // Builds a new QSettings on the same file at each call, so it reports what the window has
        // stored and not what the test remembers. A removed entry comes back as an invalid value,
        // which differs from an empty text.
        auto stored = [&] { return QSettings(folders.settingsFile, QSettings::IniFormat).value("recording/inputDevice"); };
        {
            frmMain w(*m_services, m_player, folders);
            QVERIFY(w.MenuItem("mnuPreferences")->isEnabled());
            // Two answers for two visits to the dialog: a chosen device and then nothing, which
            // stands for Cancel. The stored entry must outlast the second.
            m_services->preferencesAnswers = {Preferences{"alsa_input.usb-line"}, std::nullopt};
            w.MenuItem("mnuPreferences")->trigger();
            QCOMPARE(stored().toByteArray(), QByteArray("alsa_input.usb-line"));
            w.MenuItem("mnuPreferences")->trigger();  // cancelled
            QCOMPARE(stored().toByteArray(), QByteArray("alsa_input.usb-line"));
        }
        frmMain next(*m_services, m_player, folders);
        m_services->preferencesAnswers = {Preferences{}};
        next.MenuItem("mnuPreferences")->trigger();
        QCOMPARE(m_services->preferencesRequests.size(), size_t(3));
        QCOMPARE(m_services->preferencesRequests[0].first, Preferences{});
        // This request came from the second window, which had never seen the choice itself. The
        // name can have reached it only through the settings file.
        QCOMPARE(m_services->preferencesRequests[2].first, Preferences{"alsa_input.usb-line"});
        QCOMPARE(m_services->preferencesRequests[2].second.size(), size_t(QMediaDevices::audioInputs().size()));
        // Going back to the system default removes the entry. Storing an empty name instead would
        // leave a valid value behind.
        QVERIFY(!stored().isValid());
    }

    // The dialog: the system default first, then the inputs; a chosen input that is gone stays
    // offered and chosen.
    void preferencesDialogOffersTheInputs() {
        const std::vector<InputChoice> inputs{{"mic", "Microphone"}, {"line", "Line In"}};
        PreferencesDialog plain({}, inputs);
        QCOMPARE(plain.Input()->count(), 3);
        QCOMPARE(plain.Input()->itemText(0), QStringLiteral("System default"));
        QCOMPARE(plain.Chosen(), Preferences{});
        // Entry 0 is the system default, so index 2 is the second input of the list. The choice is
        // reported by the device's identifier "line", not by the text shown.
        plain.Input()->setCurrentIndex(2);
        QCOMPARE(plain.Chosen(), Preferences{"line"});
        PreferencesDialog chosen({"line"}, inputs);
        QCOMPARE(chosen.Input()->currentText(), QStringLiteral("Line In"));
        // "usb" is not among the inputs, so an entry is added for it: the default, two inputs and
        // the missing device make four. Without it, opening the dialog and confirming would
        // silently drop the user's choice while the device is unplugged.
        PreferencesDialog gone({"usb"}, inputs);
        QCOMPARE(gone.Input()->count(), 4);
        QCOMPARE(gone.Input()->currentText(), QStringLiteral("usb (not connected)"));
        QCOMPARE(gone.Chosen(), Preferences{"usb"});
    }

    void closeRequest_data() {
        QTest::addColumn<bool>("edited");
        // Answers travel as int, with -1 for a row where no prompt is expected and nothing is
        // queued.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("unchanged: no prompt") << false << -1 << true << false;
        QTest::newRow("cancel keeps the window") << true << int(Answer::Cancel) << false << false;
        QTest::newRow("no closes unsaved") << true << int(Answer::No) << true << false;
        QTest::newRow("yes saves and closes") << true << int(Answer::Yes) << true << true;
    }
    void closeRequest() {
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        const QString a = Write("a.wav", test::Wav16(Ramp(500)));
        OpenFile(a);
        if (edited) {
            Drag(1000, 5000);
            W().MenuItem("mnuReverse")->trigger();
        }
        if (answer >= 0) m_services->promptAnswers.push_back(Answer(answer));
        // The window must be visible first, since its visibility afterwards is what tells whether
        // the close was accepted.
        W().show();
        W().MenuItem("mnuExit")->trigger();
        QCOMPARE(m_services->prompts.size(), size_t(edited ? 1 : 0));
        if (edited) QCOMPARE(m_services->prompts[0].title, QStringLiteral("Exit"));
        QCOMPARE(W().isVisible(), !closes);
        // The window object outlives its closing, so its samples can still be compared with the
        // file. For No they hold the reversal while the file does not; without an edit the two
        // agree although nothing was saved.
        QCOMPARE(test::ReadBytes(a.toStdString()) == test::Wav16(Samples()), saved || !edited);
    }

    // A failed Save keeps the document changed and refuses the close or the Open it came from.
    void failedSaveStopsTheCaller() {
        std::filesystem::create_directory(m_dir->Path() / "sub");
        const QString a = QString::fromStdString((m_dir->Path() / "sub" / "a.wav").string());
        test::WriteBytes(a.toStdString(), test::Wav16(Ramp(500)));
        OpenFile(a);
        Drag(1000, 5000);
        W().MenuItem("mnuReverse")->trigger();
        // The document keeps its path, but the folder is gone, so any attempt to save to it fails.
        std::filesystem::remove_all(m_dir->Path() / "sub");

        W().ToolbarButtonClick("Save");
        QCOMPARE(m_services->messages.size(), size_t(1));
        QCOMPARE(m_services->messages[0].title, QStringLiteral("Sonvira"));
        // The wording comes from whatever failed underneath, so only its presence is checked.
        QVERIFY(!m_services->messages[0].text.isEmpty());
        QVERIFY(W().State().blnChanged);

        W().show();
        // Yes asks for a save first, and the save fails. Closing all the same would lose the work,
        // so the window has to stay open with a second message.
        m_services->promptAnswers.push_back(Answer::Yes);
        W().close();
        QVERIFY(W().isVisible());
        QCOMPARE(m_services->messages.size(), size_t(2));

        m_services->promptAnswers.push_back(Answer::Yes);
        const int dialogs = m_services->openDialogs;
        W().MenuItem("mnuOpen")->trigger();
        // The failed save ends the Open before the dialog appears, and the document is still
        // there, still marked as changed.
        QCOMPARE(m_services->openDialogs, dialogs);
        QVERIFY(W().State().blnChanged);
        // The busy pointer must be taken back before a box is shown, or the user would have to
        // answer it under a waiting cursor. The flag is set by the fake when that goes wrong.
        QVERIFY(!m_services->pointerBusyAtMessage);
    }

    // Errors of Open and Save As are shown and the window goes on, with the arrow pointer.
    void dialogCommandErrorsAreShownAndTheWindowGoesOn() {
        const QString a = Write("a.wav", test::Wav16(Ramp(500)));
        OpenFile(a);
        Drag(1000, 5000);
        W().MenuItem("mnuReverse")->trigger();
        const auto edited = Samples();
        W().show();

        m_services->promptAnswers.push_back(Answer::No);
        // The path is valid but was never written. No was given at the prompt, so the edit
        // survives here only because a failed Open gives nothing up.
        OpenFile(File("missing.wav"));
        QCOMPARE(m_services->messages.size(), size_t(1));
        QVERIFY(m_services->messages[0].text.contains("missing.wav"));
        QCOMPARE(m_services->messages[0].title, QStringLiteral("Sonvira"));
        QVERIFY(Samples() == edited);
        QVERIFY(W().State().blnChanged);
        QCOMPARE(W().windowTitle(), QStringLiteral("a.wav[*] - Sonvira"));

        m_services->saveAnswers.push_back(File("no/such/folder/b.wav"));
        W().MenuItem("mnuSaveAs")->trigger();
        QCOMPARE(m_services->messages.size(), size_t(2));
        QVERIFY(W().State().blnChanged);
        QVERIFY(W().isVisible());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(!m_services->pointerBusyAtMessage);
    }

    // Another program wrote the file after Open: Save asks, No (the default) keeps their file.
    void saveAsksBeforeReplacingAFileChangedOnDisk_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("no keeps the other file") << int(Answer::No);
        QTest::newRow("yes replaces it") << int(Answer::Yes);
    }
    void saveAsksBeforeReplacingAFileChangedOnDisk() {
        QFETCH(int, answer);
        const QString a = Write("a.wav", test::Wav16(Ramp(500)));
        OpenFile(a);
        Drag(1000, 5000);
        W().MenuItem("mnuReverse")->trigger();
        const test::Bytes theirs = test::Wav16(Ramp(300));
        test::WriteBytes(m_dir->File("a.new"), theirs);
        // Writing beside and renaming over the file is how many programs save: the name stays
        // while the file behind it is a new one. With 300 samples for 500 its size differs too.
        std::filesystem::rename(m_dir->File("a.new"), a.toStdString());
        m_services->yesNoAnswers.push_back(Answer(answer) == Answer::Yes);
        W().ToolbarButtonClick("Save");
        QCOMPARE(m_services->questions.size(), size_t(1));
        QCOMPARE(m_services->questions[0].text,
                 QStringLiteral("The file has changed on disk since it was opened. Replace it?"));
        QVERIFY(m_services->messages.empty());
        const bool replaced = Answer(answer) == Answer::Yes;
        QCOMPARE(test::ReadBytes(a.toStdString()) == theirs, !replaced);
        QCOMPARE(W().State().blnChanged, !replaced);
        // After the answer the file is known again only when it was written.
        W().ToolbarButtonClick("Save");
        // After Yes the window knows the file it has just written and saves again without asking,
        // which leaves one question. After No the foreign file is still there, so the same
        // question comes a second time.
        QCOMPARE(m_services->questions.size(), size_t(replaced ? 1 : 2));
    }

    // Open and Add File of a FIFO neither hang nor touch the document: an error box says why.
    void openAndAddRefuseAFifo() {
        const QString a = Write("a.wav", test::Wav16(Ramp(500)));
        OpenFile(a);
        const auto before = Samples();
        const std::string fifo = m_dir->File("fifo");
        // Opening a FIFO for reading waits until somebody opens it for writing, and nobody does
        // here. A reader that opened the path without looking at its kind first would hang the
        // whole test.
        QCOMPARE(mkfifo(fifo.c_str(), 0666), 0);
        m_services->openAnswers.push_back(QString::fromStdString(fifo));
        W().MenuItem("mnuAddFile")->trigger();
        m_services->promptAnswers.push_back(Answer::No);
        OpenFile(QString::fromStdString(fifo));
        QCOMPARE(m_services->messages.size(), size_t(2));
        for (const test::Shown& m : m_services->messages)
            QVERIFY2(m.text.startsWith(QStringLiteral("Invalid File: '") + QString::fromStdString(fifo)),
                     qPrintable(m.text));
        QVERIFY(Samples() == before);
        QCOMPARE(W().windowTitle(), QStringLiteral("a.wav[*] - Sonvira"));
    }

    void addFileCancelledChangesNothing() {
        const QString a = Write("a.wav", test::Wav16(Ramp(500)));
        OpenFile(a);
        const auto before = Samples();
        // Nothing is queued, so the dialog is cancelled and Add File must end without a message
        // and without marking the document.
        W().ToolbarButtonClick("Add");
        QVERIFY(!W().State().blnChanged);
        QVERIFY(Samples() == before);
        QVERIFY(m_services->messages.empty());
        // A rejected file is reported by the reader alone and changes no sample.
        m_services->openAnswers.push_back(Write("bad.wav", test::Bytes(12, 1)));
        W().MenuItem("mnuAddFile")->trigger();
        // Exactly one box: the reader's reason must not be followed by a second, general message
        // from the command.
        QCOMPARE(m_services->messages.size(), size_t(1));
        QVERIFY(m_services->messages[0].text.startsWith(QStringLiteral("Invalid File\n")));
        QVERIFY(Samples() == before);
    }

    // The pointer over the real view: a drag selects, a click does not count, a release beyond
    // the right edge ends at the last sample; the views show the selection in its colours.
    void mouseOverPicWave() {
        const QString a = Write("a.wav", test::Wav16(Ramp(3000)));
        OpenFile(a);
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        WaveView* view = W().PicWave();
        const double tpp = 1440.0 / W().logicalDpiX();
        // These are real mouse events in pixels, so this test also covers the step from pixels to
        // twips that Drag skips.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 50));
        QTest::mouseMove(view, QPoint(300, 50));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(300, 50));
        // The expected values repeat the arithmetic in the same float and double steps, so that
        // they round alike. At 15 twips a pixel, 100 and 300 pixels are 1500 and 4500 twips, and
        // the bounds become 430.4 and 1291.2, so 430 and 1291.
        const float r = static_cast<float>(3000.0 / 10455.0);
        QCOMPARE(W().State().lngSelStart, int(std::nearbyint(double(r) * double(float(100 * tpp)))));
        QCOMPARE(W().State().lngSelEnd, int(std::nearbyint(double(r) * double(float(300 * tpp)))));
        QCOMPARE(EnabledNames(W()).count("mnuCut"), size_t(1));
        const QImage wave = view->grab().toImage();
        QVERIFY(CountColour(wave, qRgb(0, 0, 255)) > 0);
        QVERIFY(CountColour(wave, qRgb(0, 255, 0)) > 0);
        for (int y = 0; y < wave.height(); ++y) {  // blue only within the selection's columns
            // Columns 90 and 310 lie ten pixels outside the drag from 100 to 300, far enough that
            // rounding at the edges cannot reach them.
            for (int x : {90, 310}) QVERIFY(wave.pixel(x, y) != qRgb(0, 0, 255));
        }
        QVERIFY(CountColour(W().PicSel()->grab().toImage(), qRgb(0, 255, 255)) > 0);
        QVERIFY(W().Label("lblSelStart")->text() != QStringLiteral("0:0:0.000"));

        // Press and release on one spot leave start and end equal, which is one sample and too few
        // for the selection commands.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(200, 50));
        QCOMPARE(W().State().lngSelStart, W().State().lngSelEnd);
        QCOMPARE(EnabledNames(W()).count("mnuCut"), size_t(0));

        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(600, 50));
        // Qt keeps sending events to the pressed widget when the pointer leaves it, so positions
        // beyond its width do arrive. They must be limited to the last sample.
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(view->width() + 80, 50));
        QCOMPARE(W().State().lngSelEnd, 3000);
        QVERIFY(!W().State().blnChanged);
    }

    void stereoDragsAndEditsKeepWholeFrames() {
        std::vector<int16_t> tone;  // a tone on the left, silence on the right
        // With the right channel silent, every second value is 0. An edit that began or ended in
        // the middle of a frame would shift the tone into the right channel, where the loop at the
        // end finds it.
        for (int k = 0; k < 3000; ++k) tone.insert(tone.end(), {static_cast<int16_t>(1000 + k % 50), 0});
        OpenFile(Write("lr.wav", test::Wav16(tone, 2)));
        // A forward drag, a second one from an uneven position, one from right to left and one
        // that starts at the right edge. With 6000 samples, position 1000 gives 573.9 and rounds
        // to 574, a right-hand sample, so the start has to move to a frame's edge.
        const std::vector<std::pair<float, float>> drags = {{1000, 5001}, {1003, 2000}, {7000, 1234}, {10455, 9000}};
        for (const auto& [x0, x1] : drags) {
            Drag(x0, x1);
            // Counted from 1, left samples have odd numbers and right ones even numbers. Whole
            // frames therefore begin at an odd and end at an even number, whichever way the drag
            // went.
            QCOMPARE((W().State().lngSelStart - 1) % 2, 0);
            QCOMPARE(W().State().lngSelEnd % 2, 0);
        }
        // The order matters for Paste, which needs the Copy before it, and for Undo, which takes
        // back that Paste. The drag is repeated before each item because the edits move the
        // selection and shorten the file.
        for (const char* item : {"mnuReverse", "mnuDelete", "mnuTo34", "mnuExpBy43", "mnuCopy", "mnuPaste", "mnuUndo"}) {
            Drag(1001, 4003);
            W().MenuItem(item)->trigger();
            const std::vector<int16_t> v = Samples();
            QVERIFY2(v.size() % 2 == 0, item);
            for (size_t i = 1; i < v.size(); i += 2) QVERIFY2(v[i] == 0, item);
        }
    }

    void pointerWithoutFileDoesNothing() {
        W().PicWaveMouseDown(MouseButton::Left, 100);
        W().PicWaveMouseUp(MouseButton::Left, 5000);
        QCOMPARE(EnabledNames(W()), kAlways);
        QVERIFY(m_services->messages.empty());
        QVERIFY(AllBlack(W().PicWave()->Image()));
    }

    void fftDrawsUntilTheNextRedraw() {
        OpenFile(Write("a.wav", test::Wav16(Ramp(3000))));
        Drag(1000, 8000);
        // An image copy stays as it is when the view paints again, since QImage shares its data
        // only until one side writes.
        const QImage waveform = W().PicWave()->Image();
        W().MenuItem("mnuFFT")->trigger();
        QVERIFY(W().PicWave()->Image() != waveform);
        QCOMPARE(CountColour(W().PicWave()->Image(), qRgb(0, 0, 255)), 0);
        QVERIFY(!W().State().blnChanged);
        // The same drag gives the same selection, so the redraw must reproduce the waveform pixel
        // for pixel and leave nothing of the spectrum.
        Drag(1000, 8000);
        QVERIFY(W().PicWave()->Image() == waveform);
    }

    // The view writes the lines of one pixel column that meet as one span: the pixels must be
    // those of each line drawn one after the other. Chains of points inside the clip box (on
    // sixteenths of a pixel, so that no rounding moves them), dense within columns as a
    // spectrum's, some just off the image, with changes of colour.
    void viewLinesAreThePixelsOfEachLineInTurn() {
        constexpr int kW = 200, kH = 100;
        constexpr double kTwips = 15;
        // The reference: a plain Bresenham line that sets its pixels one by one, both ends
        // included. From (0,0) to (2,1), err starts at 2 - 1 = 1, and the pixels are (0,0), (1,1)
        // and (2,1).
        auto plain = [](QImage& image, QPointF a, QPointF b, QRgb colour) {
            // floor is needed because points may lie off the image: -0.5 belongs to pixel -1,
            // while a plain cast would pull it to 0 and draw it inside.
            int x0 = static_cast<int>(std::floor(a.x())), y0 = static_cast<int>(std::floor(a.y()));
            const int x1 = static_cast<int>(std::floor(b.x())), y1 = static_cast<int>(std::floor(b.y()));
            const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
            for (int err = dx + dy;;) {
                // Only the setting of a pixel is limited to the image; the walk itself goes on
                // outside. Cutting the line to the image beforehand could change the error term
                // and with it the pixels that are inside.
                if (x0 >= 0 && x0 < image.width() && y0 >= 0 && y0 < image.height()) image.setPixel(x0, y0, colour);
                if (x0 == x1 && y0 == y1) break;
                const int e2 = 2 * err;
                // Both conditions test the e2 computed before either step, so one round can move
                // in x and in y at once, which is a diagonal step.
                if (e2 >= dy) err += dy, x0 += sx;
                if (e2 <= dx) err += dx, y0 += sy;
            }
        };
        struct Chain {
            double step;         // the largest move to the right, in pixels
            double colourEvery;  // chance of a change of colour a point
        };
        // A step of at most 0.01 pixels averages 0.005, about 200 points in a column, and keeps
        // one colour. The others cover colour changes within a column and moves that skip columns,
        // where joining lines into one span must stop.
        for (const Chain c : {Chain{0.01, 0.0}, Chain{0.05, 0.02}, Chain{1.5, 0.1}, Chain{0.3, 0.5}}) {
            // The seed comes from the step, so each chain is the same in every run and a failure
            // can be repeated.
            std::mt19937 rng(static_cast<uint32_t>(c.step * 1000));
            std::uniform_real_distribution<double> move(0.0, c.step), chance(0.0, 1.0);
            // Heights in sixteenths of a pixel, from one pixel above the image to one below its
            // last row, so some lines cross the edge.
            std::uniform_int_distribution<int> y16(-16, (kH + 1) * 16);
            auto sixteenth = [](double v) { return std::floor(v * 16) / 16; };
            WaveView view(kW * kTwips, kH * kTwips, kTwips);
            view.Clear();
            // On a scaled screen the image has device pixels: the same points, scaled exactly.
            const double r = view.Image().devicePixelRatio();
            // QImage compares format as well as content, so the reference is made with the size,
            // pixel format and ratio the view's image is expected to have.
            QImage want(view.Image().size(), QImage::Format_RGB32);
            want.setDevicePixelRatio(r);
            want.fill(Qt::black);
            // The pen starts at the origin, as the view's own pen must after Clear; the first line
            // is drawn from there by both.
            QPointF pen(0, 0);
            Rgb colour = kGreen;
            for (double walk = 0; walk < kW + 1; walk += move(rng)) {
                if (chance(rng) < c.colourEvery) colour = colour == kGreen ? kBlue : kGreen;
                const QPointF to(sixteenth(walk), y16(rng) / 16.0);
                // A sixteenth of a pixel is 0.9375 twips, which float holds exactly at these
                // sizes. The view and the reference thus start from identical points, and a
                // difference can come only from the drawing.
                view.LineTo(static_cast<float>(to.x() * kTwips), static_cast<float>(to.y() * kTwips), colour);
                plain(want, pen * r, to * r, qRgb(colour.r, colour.g, colour.b));
                pen = to;
            }
            QVERIFY2(view.Image() == want, qPrintable(QString::number(c.step)));
        }

        // The window's plot goes through a picture shown whole: the same image as drawn straight.
        std::vector<float> magnitudes(1 << 16);
        std::mt19937 rng(5);
        std::exponential_distribution<float> level(0.01f);
        for (float& m : magnitudes) m = std::round(level(rng));
        WaveView straight(kW * kTwips, kH * kTwips, kTwips), shown(kW * kTwips, kH * kTwips, kTwips);
        DrawSpectrum(magnitudes, straight);
        ViewPicture picture = shown.Picture();
        DrawSpectrum(magnitudes, picture);
        // The picture is painted apart and handed over in one move, so the view itself is
        // untouched until this call. Both ways must give the same image for the same magnitudes.
        shown.Show(std::move(picture));
        // Two black images would be equal as well, so this makes sure that something was drawn.
        QVERIFY(!AllBlack(shown.Image()));
        QVERIFY(shown.Image() == straight.Image());
    }

    void playAndStop() {
        OpenFile(Write("a.wav", test::Wav16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1, 8000)));
        // The values equal their positions counted from 1, so samples 2 to 4 must be heard as 2,
        // 3, 4, and an error of one at either end shows at once. The commands are enabled by hand
        // because no pointer event did it.
        W().State().lngSelStart = 2;
        W().State().lngSelEnd = 4;
        W().EnableSelectionCommands();
        W().ToolbarButtonClick("Play");
        QCOMPARE(m_player->played.size(), size_t(1));
        QCOMPARE(ValuesOf(m_player->played[0]), (std::vector<int16_t>{2, 3, 4}));
        QCOMPARE(m_player->played[0].FramesPerSecond(), 8000);
        // The play file is written apart from the playing, so the test waits for it before
        // reading. Its size is 44 bytes of header plus 3 samples of 2 bytes, 50 in all.
        W().Player().WaitForPlayFile();
        const test::Bytes played = test::ReadBytes(m_dir->File("temp.wav"));
        QCOMPARE(played.size(), size_t(50));
        QVERIFY(test::Bytes(played.begin() + 44, played.end()) == test::Samples16({2, 3, 4}));
        W().MenuItem("mnuPlaySelection")->trigger();
        QCOMPARE(m_player->played.size(), size_t(2));
        W().ToolbarButtonClick("Stop");
        QCOMPARE(m_player->stops, 1);
        QVERIFY(!m_player->playing);
        QVERIFY(!W().State().blnChanged);

        // A selection left beyond the end after an edit: shown as an error, nothing plays.
        W().State().lngSelEnd = 11;
        W().ToolbarButtonClick("Play");
        QCOMPARE(m_player->played.size(), size_t(2));
        QCOMPARE(m_services->messages.size(), size_t(1));
        QCOMPARE(m_services->messages[0].title, QStringLiteral("Sonvira"));
        QVERIFY(!W().MenuItem("mnuStop")->isEnabled() || W().MenuItem("mnuPlaySelection")->isEnabled());
    }

    // A long selection is handed over in slices between events; a command first completes it,
    // so the sound is the selection as it was when Play was pressed.
    void longSelectionIsCopiedBeforeACommandChangesIt() {
        // Three slices long, so that after Play hands over the first one there is work left for
        // either the next command or the event loop.
        const int n = int(3 * Playback::kSlice);
        OpenFile(Write("long.wav", test::Wav16(Ramp(n), 2, 44100)));
        const auto before = Samples();
        W().State().lngSelStart = 1;
        W().State().lngSelEnd = n;
        W().EnableSelectionCommands();
        W().ToolbarButtonClick("Play");
        QVERIFY(W().Player().Copying());
        QCOMPARE(m_player->played.at(0).Values().size(), Playback::kSlice);
        W().MenuItem("mnuAmpBy2")->trigger();
        // The rest must be copied before Amplify touches the samples. Copied afterwards, the sound
        // would begin at the old level and go on at twice that.
        QVERIFY(!W().Player().Copying());
        QVERIFY(Samples() != before);
        const auto values = ValuesOf(m_player->played.at(0));
        QVERIFY(values == before);
        // Without a command the slices run between events.
        W().ToolbarButtonClick("Play");
        QVERIFY(W().Player().Copying());
        // Waits by running the event loop, which is what lets the remaining slices be copied. The
        // second sound is then the amplified file, taken without a command forcing it.
        QTRY_VERIFY(!W().Player().Copying());
        QVERIFY(ValuesOf(m_player->played.at(1)) == Samples());
    }

    // Stop answers only while sound plays, whatever the selection; the end of the sound, a failed
    // start and Stop each switch it back; Esc stops and Space plays or stops. A click plays from
    // its frame to the end.
    void stopWhileSoundPlays() {
        OpenFile(Write("a.wav", test::Wav16(Ramp(3000))));
        W().show();
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        auto stopOn = [&] {
            const bool item = W().MenuItem("mnuStop")->isEnabled();
            return W().ToolButton("Stop")->isEnabled() == item ? item : throw std::logic_error("Stop differs");
        };
        QVERIFY(!stopOn());
        Drag(4000, 4000);
        QTest::keyClick(&W(), Qt::Key_Space);  // a click: from its frame to the end
        QCOMPARE(m_player->played.size(), size_t(1));
        QCOMPARE(int64_t(m_player->played[0].Frames()), int64_t(3000 - W().State().lngSelStart + 1));
        QVERIFY(stopOn());
        m_player->Finish();
        QVERIFY(!stopOn());

        Drag(1000, 8000);
        QTest::keyClick(&W(), Qt::Key_Space);
        QCOMPARE(m_player->played.size(), size_t(2));
        QVERIFY(stopOn());
        Drag(4000, 4000);  // a plain click ends the selection, not the sound
        QVERIFY(W().MenuItem("mnuPlaySelection")->isEnabled());
        QVERIFY(stopOn());
        m_player->Finish();
        QVERIFY(!stopOn());
        QVERIFY(m_services->messages.empty());

        Drag(1000, 8000);
        W().MenuItem("mnuPlaySelection")->trigger();
        QTest::keyClick(&W(), Qt::Key_Space);  // Space stops
        QCOMPARE(m_player->stops, 1);
        QCOMPARE(m_player->played.size(), size_t(3));
        W().ToolbarButtonClick("Play");
        Drag(4000, 4000);
        QTest::keyClick(&W(), Qt::Key_Escape);  // Esc stops, with no selection too
        QCOMPARE(m_player->stops, 2);
        QVERIFY(!stopOn());

        // A sound that cannot start: the reason in a box, and the window goes on.
        Drag(1000, 8000);
        W().ToolbarButtonClick("Play");
        m_player->Finish("No sound device is available.");
        QCOMPARE(m_services->messages.size(), size_t(1));
        QCOMPARE(m_services->messages[0].text, QStringLiteral("No sound device is available."));
        QVERIFY(!stopOn());  // nothing plays
        QVERIFY(!W().PicWave()->CursorColumn());
        W().ToolbarButtonClick("Play");
        QCOMPARE(m_player->played.size(), size_t(6));
    }

    // The playback cursor follows the frames heard in both views, leaves picSel with the
    // selection and disappears at the end.
    void playbackCursor() {
        OpenFile(Write("a.wav", test::Wav16(Ramp(3000))));
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        Drag(2000, 8000);
        const int32_t start = W().State().lngSelStart;
        W().ToolbarButtonClick("Play");
        const double tpp = 1440.0 / W().logicalDpiX();
        // Turns a place in twips into the pixel column it falls in. floor matches the way a
        // position inside a pixel belongs to that pixel.
        auto column = [&](float twips) { return int(std::floor(twips / tpp)); };
        for (int64_t heard : {int64_t(0), int64_t(700)}) {
            // heard counts frames from the beginning of the sound. In a mono file the sample being
            // heard is the selection's start plus this count.
            m_player->heard = heard;
            // Nothing tells the window that the count moved; it looks at intervals, so the test
            // has to leave time for the next look.
            QTest::qWait(60);
            const CursorPlaces at = PlaybackCursor(W().State(), start + heard, W().PicWave()->Width(), W().PicSel()->Width());
            QVERIFY(at.wave && at.sel);
            QCOMPARE(W().PicWave()->CursorColumn(), std::optional<int>(column(*at.wave)));
            QCOMPARE(W().PicSel()->CursorColumn(), std::optional<int>(column(*at.sel)));
            const QImage shown = W().PicWave()->grab().toImage();
            // Top, middle and bottom together show that the line runs over the full height and
            // lies above the waveform.
            for (int y : {0, shown.height() / 2, shown.height() - 1})
                QCOMPARE(shown.pixel(column(*at.wave), y), WaveView::kCursorColour);
        }
        // An empty optional compares less than any number, so this fails both when the cursor is
        // missing and when it still stands at the left edge.
        QVERIFY(W().PicSel()->CursorColumn() > 0);
        Drag(9000, 9000);  // the selection goes: the cursor leaves picSel only
        QTest::qWait(60);
        QVERIFY(W().PicWave()->CursorColumn());
        QVERIFY(!W().PicSel()->CursorColumn());
        m_player->Finish();
        QVERIFY(!W().PicWave()->CursorColumn());
        QCOMPARE(CountColour(W().PicWave()->grab().toImage(), WaveView::kCursorColour), 0);
    }

    void playFileGoesToAFolderOfTheUsersOwn() {
        // Never beside the program: an installed program's folder belongs to the package.
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(m_dir->File("run")));
        QCOMPARE(PlayFilePath(), File("run") + QStringLiteral("/sonvira/temp.wav"));
        QVERIFY(!std::filesystem::exists(m_dir->File("run")));
        qunsetenv("XDG_RUNTIME_DIR");
        const QString cached = PlayFilePath();
        QCOMPARE(cached, QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/temp.wav"));
        QVERIFY(!cached.startsWith(QCoreApplication::applicationDirPath()));
    }

    void helpOpensThePageAndSaysNothingWithout() {
        W().MenuItem("mnuHelp")->trigger();
        QVERIFY(m_services->opened.empty());
        QVERIFY(m_services->messages.empty());

        test::WriteBytes(m_dir->File("index.htm"), test::Bytes{'<', 'p', '>'});
        W().MenuItem("mnuHelp")->trigger();
        QCOMPARE(m_services->opened, (std::vector<QUrl>{QUrl::fromLocalFile(File("index.htm"))}));

        // The installed data folder stands in for a program folder without the page.
        AppFolders f;
        f.program = File("bin");
        f.data << QString::fromStdString(m_dir->Path().string());
        QCOMPARE(HelpPagePath(f), File("index.htm"));
        QVERIFY(m_services->messages.empty());

        // The page of the user's language where there is one; English and the rest get index.htm.
        test::WriteBytes(m_dir->File("index.de.htm"), test::Bytes{'<', 'p', '>'});
        const std::pair<QLocale, const char*> pages[] = {
            {QLocale(QLocale::German, QLocale::Germany), "index.de.htm"},
            {QLocale(QLocale::German, QLocale::Austria), "index.de.htm"},
            {QLocale(QLocale::English, QLocale::UnitedStates), "index.htm"},
            {QLocale(QLocale::French, QLocale::France), "index.htm"},
            {QLocale::c(), "index.htm"},
        };
        for (const auto& [locale, page] : pages) QCOMPARE(HelpPagePath(f, locale), File(page));
    }

    void aboutNamesTheProgramItsVersionAuthorsAndLicence() {
        W().MenuItem("mnuAbout")->trigger();
        QCOMPARE(m_services->messages.size(), size_t(1));
        QCOMPARE(m_services->messages[0].title, QStringLiteral("About"));
        const QStringList lines = m_services->messages[0].text.split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("Sonvira " SONVIRA_VERSION));
        QVERIFY(lines[1].contains(QStringLiteral("the Sonvira developers")));
        QVERIFY(lines[2].startsWith(QStringLiteral("Copyright")));
        QVERIFY(lines[3].contains(QStringLiteral("GPL-3.0-or-later")));
    }

    // Only the left button selects: a drag with the right or the middle button over the view
    // leaves the selection and the selection commands as they were.
    void otherButtonsSelectNothing() {
        OpenFile(Write("a.wav", test::Wav16(Ramp(3000))));
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        WaveView* view = W().PicWave();
        // First without and then with a selection, because a wrong button could either make one or
        // destroy one.
        for (bool selected : {false, true}) {
            if (selected) Drag(2000, 5000);
            const int32_t s = W().State().lngSelStart, e = W().State().lngSelEnd;
            for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
                // Pressed at 500 and released at 100: with the left button this would select a
                // wide range, so an ignored button is the only way for the bounds to stay.
                QTest::mousePress(view, button, {}, QPoint(500, 50));
                QTest::mouseMove(view, QPoint(100, 50));
                QTest::mouseRelease(view, button, {}, QPoint(100, 50));
                // The right button may have opened the context menu. An open popup takes the
                // pointer events that follow, so it is hidden before the next button is tried.
                if (auto* menu = W().findChild<QMenu*>(QStringLiteral("mnuContext"))) menu->hide();
                QCOMPARE(W().State().lngSelStart, s);
                QCOMPARE(W().State().lngSelEnd, e);
                QCOMPARE(EnabledNames(W()).count("mnuCut"), size_t(selected ? 1 : 0));
            }
        }
    }

    // Undo gives back the selection before the command, and the selection commands follow it.
    void undoToASelectionOfFewerThanThreeSamplesDisablesTheSelectionCommands() {
        OpenFile(Write("a.wav", test::Wav16(Ramp(3000))));
        Drag(2000, 5000);
        W().MenuItem("mnuCopy")->trigger();
        Drag(1000, 1000);  // one sample
        QVERIFY(!W().MenuItem("mnuCut")->isEnabled());
        W().MenuItem("mnuPaste")->trigger();  // mixes at the single sample
        // A wide selection is made after the Paste so that Undo has something to replace;
        // otherwise the single sample would already be selected and the restoring would not show.
        Drag(2000, 5000);
        QVERIFY(W().MenuItem("mnuCut")->isEnabled());
        W().MenuItem("mnuUndo")->trigger();
        QCOMPARE(W().State().lngSelEnd - W().State().lngSelStart, 0);
        QVERIFY(!W().MenuItem("mnuCut")->isEnabled());
        QVERIFY(!W().MenuItem("mnuReverse")->isEnabled());
        W().MenuItem("mnuRedo")->trigger();
        // Redo restores the selection after the command, not the wide one that stood before the
        // Undo, and the commands are set again from that.
        QVERIFY(!W().MenuItem("mnuCut")->isEnabled());  // Paste left the single sample selected
    }

    // Undo and Redo through their shortcuts: enabled by the history, the four procedures leave
    // them alone, Open starts afresh, and undoing back to the saved state clears the flag.
    // A long command runs off the window's thread: after a moment the progress bar and Cancel
    // show, every command is off, the views keep their image; Cancel ends it at once and leaves
    // the samples, the selection, the history, the unsaved-changes mark and the file as before
    // (and so does Esc).
    void longCommandShowsProgressAndCancelLeavesEverythingAsBefore() {
        const QString path = Write("long.wav", test::Wav16(Ramp(400000), 2));
        const QByteArray fileBefore = ReadAll(path);
        W().show();
        OpenFile(path);
        Drag(0, W().PicWave()->Width());
        // Every command below has to leave something intact, so there must be something to lose: a
        // history step, unsaved changes and a picture with a selection.
        W().MenuItem("mnuReverse")->trigger();  // a step to undo, unsaved
        QVERIFY(W().State().blnChanged);
        const QImage picture = W().PicWave()->grab().toImage();
        QVERIFY(!AllBlack(picture));

        // One of each sort: an edit, the writing of a file, a history step, a deletion and a pure
        // display. None of them changes the state, because each is cancelled, so the next round
        // starts from the same point.
        for (const char* item : {"mnuIn", "mnuSave", "mnuUndo", "mnuDelete", "mnuFFT"}) {
            QTest::qWait(0);
            const auto samples = Samples();
            const auto selection = std::pair(W().State().lngSelStart, W().State().lngSelEnd);
            const size_t undos = W().State().history.UndoCount(), redos = W().State().history.RedoCount();
            const std::set<QString> enabled = EnabledNames(W());
            // Each report waits, so the command is caught part-way on any machine.
            qputenv("SONVIRA_SLOW_PROGRESS_MS", "1000");
            bool barShown = false, allOff = false, sameImage = false;
            QElapsedTimer sinceCancel;
            // Started before the command, this fires while trigger() is still running, since the
            // command keeps the window's events going. The extra 250 ms give the bar time to
            // appear. The locals caught by reference stay alive because trigger() returns only
            // after the cancel.
            QTimer::singleShot(frmMain::kProgressAfterMs + 250, &W(), [&] {
                barShown = W().Busy() && W().ProgressBar()->isVisible() && W().CancelButton()->isVisible();
                allOff = EnabledNames(W()).empty();
                sameImage = W().PicWave()->grab().toImage() == picture;
                // Pointer events arriving meanwhile must be dropped. A selection set here would
                // change what the command works on and would break the comparison of the bounds
                // below.
                W().PicWaveMouseDown(MouseButton::Left, 100);  // no new selection meanwhile
                W().PicWaveMouseUp(MouseButton::Left, 200);
                sinceCancel.start();
                // Save is cancelled with the Esc key and the others with the button, so both ways
                // are used. The string_view compares the text, not the two pointers.
                if (std::string_view(item) == "mnuSave") QTest::keyClick(W().menuBar(), Qt::Key_Escape);
                else QTest::mouseClick(W().CancelButton(), Qt::LeftButton);
            });
            W().MenuItem(item)->trigger();
            qunsetenv("SONVIRA_SLOW_PROGRESS_MS");
            QVERIFY2(barShown, item);
            QVERIFY2(allOff, item);
            QVERIFY2(sameImage, item);
            // The pause lasts 1000 ms, so ending within 900 shows that the cancel cuts it short. A
            // timer that was never started would mean that the command ended before the callback
            // ran.
            QVERIFY2(sinceCancel.isValid() && sinceCancel.elapsed() < 900, item);  // not the rest of the pause
            QVERIFY(!W().Busy() && W().ProgressBar()->isHidden() && W().CancelButton()->isHidden());
            QVERIFY2(Samples() == samples, item);
            QCOMPARE(std::pair(W().State().lngSelStart, W().State().lngSelEnd), selection);
            QCOMPARE(W().State().history.UndoCount(), undos);
            QCOMPARE(W().State().history.RedoCount(), redos);
            QVERIFY2(W().State().blnChanged, item);
            QVERIFY(W().isWindowModified());
            QCOMPARE(EnabledNames(W()), enabled);
            QCOMPARE(ReadAll(path), fileBefore);
            QVERIFY(m_services->messages.empty());  // a cancel is no error
            QVERIFY2(W().PicWave()->grab().toImage() == picture, item);  // nor a redraw
        }

        // Uncancelled, the same command ends as it always has, redrawn on the window's thread.
        W().MenuItem("mnuIn")->trigger();
        QVERIFY(Samples() != std::vector<int16_t>(Ramp(400000)));
        QVERIFY(W().PicWave()->grab().toImage() != picture);
        // The reversal and this fade make two steps. A cancelled command that left a step behind
        // would show up as a higher count.
        QCOMPARE(W().State().history.UndoCount(), size_t{2});
    }

    void undoAndRedo() {
        const auto original = Ramp(3000);
        const QString a = Write("a.wav", test::Wav16(original));
        OpenFile(a);
        W().show();
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        Drag(2000, 5000);
        QVERIFY(!W().MenuItem("mnuUndo")->isEnabled() && !W().MenuItem("mnuRedo")->isEnabled());
        QTest::keyClick(&W(), Qt::Key_Delete);
        const auto deleted = Samples();
        QVERIFY(deleted.size() < original.size());
        QVERIFY(W().MenuItem("mnuUndo")->isEnabled() && !W().MenuItem("mnuRedo")->isEnabled());
        // Neither procedure may touch Undo. It depends on the history alone and stays on while the
        // file and selection commands are switched around it.
        W().DisableAll();
        W().EnableSelectionCommands();
        QVERIFY(W().MenuItem("mnuUndo")->isEnabled());

        QTest::keyClick(&W(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(Samples() == original);
        QVERIFY(!W().State().blnChanged);  // back at the opened state
        QVERIFY(!W().MenuItem("mnuUndo")->isEnabled() && W().MenuItem("mnuRedo")->isEnabled());
        // Undo brings back the wide selection that the deletion had used up, and the selection
        // commands must be switched on again with it.
        QVERIFY(W().MenuItem("mnuCut")->isEnabled());  // the restored selection counts

        QTest::keyClick(&W(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(Samples() == deleted);
        QVERIFY(W().State().blnChanged);
        W().MenuItem("mnuUndo")->trigger();
        // The second shortcut of Redo, the one that is not printed in the menu, has to work too.
        QTest::keyClick(&W(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(Samples() == deleted);

        W().MenuItem("mnuUndo")->trigger();
        // Whether the document counts as changed depends on its place in the history, not on
        // whether commands were ever run.
        W().close();  // back at the saved state: no prompt
        QVERIFY(m_services->prompts.empty());
        QVERIFY(!W().isVisible());

        // Closing only hid the window here, because the fixture still owns it. The document is
        // still open, so it can be shown again and edited further.
        W().show();
        Drag(2000, 5000);
        W().MenuItem("mnuReverse")->trigger();
        // This Open is stopped at the prompt, so the reversal stays and its path remains in the
        // queue. Both queued paths are the same file, so it does not matter which of them the next
        // Open takes.
        OpenFile(a);  // no prompt answer queued: Cancel
        m_services->promptAnswers.push_back(Answer::No);
        OpenFile(a);
        QVERIFY(!W().MenuItem("mnuUndo")->isEnabled() && !W().MenuItem("mnuRedo")->isEnabled());
    }
};

// Ends as the program does (Record opens the sound input): the sound library's static teardown
// is not run.
int main(int argc, char** argv) {
    // Kept outside the block, so that the result survives the application and the test object,
    // both of which end with it.
    int status = 0;
    {
        QApplication app(argc, argv);
        // Fixes the resolution at 96 dots an inch, which makes a pixel exactly 15 twips on any
        // machine, so the pixel positions in these tests stay the same.
        app.setAttribute(Qt::AA_Use96Dpi, true);
        // Declared after the application and therefore destroyed before it: widgets must not
        // outlive their QApplication.
        TstFrmMain test;
        status = QTest::qExec(&test, argc, argv);
    }
    // Called after the block, when the window, the fakes and the application have been destroyed
    // in the normal way. The status of the test run is passed on, so a failed test still fails the
    // process.
    EndProcess(status);
}
#include "tst_frmmain.moc"
