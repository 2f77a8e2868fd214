#include "ui/frm_main.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <exception>
#include <thread>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>

#include <QAccessible>
#include <QAction>
#include <QAudioDevice>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QInputDialog>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMediaDevices>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include "editor/command_runner.h"
#include "editor/document.h"
#include "editor/recording.h"
#include "views/level_meter.h"
#include "editor/edits.h"
#include "editor/marker_edits.h"
#include "editor/select_range.h"
#include "editor/spill_file.h"
#include "editor/time_text.h"
#include "editor/tools.h"
#include "ui/analyser_window.h"
#include "ui/marker_dialog.h"
#include "ui/level_meter_view.h"
#include "ui/qt_recorder.h"
#include "ui/translations.h"
#include "ui/view_panel.h"
#include "ui/wave_view.h"
#include "views/views.h"
#include "wave/error.h"

namespace sonvira {

namespace {

const QString kAppTitle = QStringLiteral("Sonvira");
// The texts in the user's language, so read when they are shown (not when the program starts).
QString Filter() { return frmMain::tr("Wave Files (*.wav)"); }
QString SavePrompt() { return frmMain::tr("Do you want to save changes to this file?"); }
QString SavePromptTitle() { return frmMain::tr("Exit"); }
QString ChangedOnDiskPrompt() { return frmMain::tr("The file has changed on disk since it was opened. Replace it?"); }
QString AboutText() { return frmMain::tr("Sonvira\nWritten by the Sonvira developers"); }
// The playback cursor's frame interval: 50 frames a second.
constexpr int kCursorMs = 20;

// The views' size in twips at the window's natural size.
constexpr int kViewWidth = 10455, kViewHeight = 3015;

// For assistive technology, in the same order: what each label is (its accessible name is this,
// then its text) and what it shows.
struct LabelAccess {
    const char* name;
    const char* description;
};
constexpr LabelAccess kLabelAccess[] = {
    {QT_TRANSLATE_NOOP("sonvira::frmMain", "Sample rate"),
     QT_TRANSLATE_NOOP("sonvira::frmMain", "The samples per second of each channel")},
    {QT_TRANSLATE_NOOP("sonvira::frmMain", "Channels"),
     QT_TRANSLATE_NOOP("sonvira::frmMain", "Mono, stereo, or the number of channels")},
    {QT_TRANSLATE_NOOP("sonvira::frmMain", "Bits per sample"),
     QT_TRANSLATE_NOOP("sonvira::frmMain", "The size of one sample")},
    {QT_TRANSLATE_NOOP("sonvira::frmMain", "File start"),
     QT_TRANSLATE_NOOP("sonvira::frmMain", "The time at the left edge of the waveform view")},
    {QT_TRANSLATE_NOOP("sonvira::frmMain", "File middle"),
     QT_TRANSLATE_NOOP("sonvira::frmMain", "The time in the middle of the waveform view")},
    {QT_TRANSLATE_NOOP("sonvira::frmMain", "File end"),
     QT_TRANSLATE_NOOP("sonvira::frmMain", "The time at the right edge of the waveform view")},
    {QT_TRANSLATE_NOOP("sonvira::frmMain", "Selection start"),
     QT_TRANSLATE_NOOP("sonvira::frmMain", "The time where the selection starts")},
    {QT_TRANSLATE_NOOP("sonvira::frmMain", "Selection middle"),
     QT_TRANSLATE_NOOP("sonvira::frmMain", "The time in the middle of the selection")},
    {QT_TRANSLATE_NOOP("sonvira::frmMain", "Selection end"),
     QT_TRANSLATE_NOOP("sonvira::frmMain", "The time where the selection ends")},
};
static_assert(std::size(kLabelAccess) == kViewLabels.size());

const LabelAccess* LabelAccessOf(const QString& name) {
    for (size_t i = 0; i < kViewLabels.size(); ++i)
        if (name == QLatin1String(kViewLabels[i].name)) return &kLabelAccess[i];
    return nullptr;
}

std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool InGroup(StateGroup g) { return g == StateGroup::File || g == StateGroup::Paste || g == StateGroup::Selection; }

bool OnSelection(StateGroup g) { return g == StateGroup::Paste || g == StateGroup::Selection; }

const QString kRecentKey = QStringLiteral("recentFiles");
const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kFullScaleKey = QStringLiteral("view/fullScale");
const QString kSnapKey = QStringLiteral("edit/snapToZeroCrossings");
// A line on each take, its frames beside the time the device ran: QT_LOGGING_RULES=sonvira.recording.info=true.
Q_LOGGING_CATEGORY(lcRecording, "sonvira.recording", QtWarningMsg)

// How long a recording device may deliver nothing before the take ends.
constexpr qint64 kQuietDeviceMs = 3000;

// The id of the sound input chosen for recording; none: the system's default.
const QString kInputDeviceKey = QStringLiteral("recording/inputDevice");

// The first local file among dropped URLs; empty when none is one.
QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) return url.toLocalFile();
    return {};
}

// Takes a drawing and keeps none: picSel's stand-in while an edge is dragged in picSel itself.
class DiscardingCanvas final : public Canvas {
public:
    DiscardingCanvas(float width, float height) : m_width(width), m_height(height) {}
    float Width() const override { return m_width; }
    float Height() const override { return m_height; }
    void Clear() override {}
    void LineTo(float, float, Rgb) override {}

private:
    float m_width, m_height;
};

}  // namespace

void frmMain::MessageBoxSink::ShowMessage(const std::string& text) {
    m_owner.OnWindowThread([this, text] { m_owner.m_services.ShowMessage(&m_owner, CoreText(text), kAppTitle); });
}

void frmMain::MessageBoxSink::ShowNote(const std::string& text) {
    m_owner.OnWindowThread([this, text] {
        QLabel* notice = m_owner.m_notice;
        const QString note = CoreText(text);
        notice->setText(notice->text().isEmpty() ? tr("Note: %1").arg(note)
                                                 : notice->text() + QStringLiteral("; ") + note);
    });
}

frmMain::frmMain(UiServices& services, SoundPlayer* player, AppFolders folders, QWidget* parent)
    : QMainWindow(parent),
      m_services(services),
      m_player(player),
      m_folders(std::move(folders)),
      m_playback(std::make_unique<Playback>(player, NativePath(m_folders.playFile))) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(kAppTitle);
    setWindowIcon(QIcon(QStringLiteral(":/sonvira.xpm")));
    setAcceptDrops(true);
    BuildLayout();
    BuildMenus();
    BuildToolbar();
    BuildContextMenu();
    NameButtons();
    // The natural size, which adjustSize would cap at two thirds of the screen.
    resize(sizeHint());
    Load();
    // Without a settings file the window starts as it always has: no recent files, placed by
    // the desktop.
    if (!m_folders.settingsFile.isEmpty()) {
        QSettings settings(m_folders.settingsFile, QSettings::IniFormat);
        m_recent = RecentFiles(settings.value(kRecentKey).toStringList());
        restoreGeometry(settings.value(kGeometryKey).toByteArray());
        m_fullScale = settings.value(kFullScaleKey, false).toBool();
        m_items.at(QStringLiteral("mnuFullScale"))->setChecked(m_fullScale);
        m_snap = settings.value(kSnapKey, false).toBool();
    }
    FitScreen();
    m_items.at(QStringLiteral("mnuSnapZero"))->setChecked(m_snap);
    UpdateRecentMenu();
}

frmMain::~frmMain() {
    if (m_player) {
        m_player->Stop();
        m_player->onFinished = nullptr;
    }
    // Joins the playback file's writer before the window it reports to goes.
    m_playback.reset();
}

void frmMain::BuildLayout() {
    const double twipsPerPixel = 1440.0 / std::max(1, logicalDpiX());

    auto* inner = new ViewPanel(twipsPerPixel, this);
    m_panel = inner;
    setCentralWidget(inner);

    m_toolbar = new QToolBar(inner);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(16, 15));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    std::array<QLabel*, kViewLabels.size()> labels{};
    for (size_t i = 0; i < kViewLabels.size(); ++i) {
        auto* label = new QLabel(inner);
        labels[i] = label;
        label->setObjectName(QString::fromLatin1(kViewLabels[i].name));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setAccessibleDescription(tr(kLabelAccess[i].description));
        m_labels[label->objectName()] = label;
        SetLabelText(label, CoreText(kViewLabels[i].layoutCaption));
    }

    m_picWave = new WaveView(kViewWidth, kViewHeight, twipsPerPixel, inner);
    m_picWave->setObjectName(QStringLiteral("picWave"));
    m_picWave->onPressed = [this](MouseButton b, float x) { PicWaveMouseDown(b, x); };
    m_picWave->onReleased = [this](MouseButton b, float x) { PicWaveMouseUp(b, x); };
    m_picWave->onWheel = [this](double steps, float x, bool zoom) { PicWaveWheel(steps, x, zoom); };
    m_picWave->onMoved = [this](float x, bool held) { PicWaveMouseMove(x, held); };
    m_picWave->setMouseTracking(true);

    // Over the bottom of picWave, and only while zoomed: the layout keeps its place.
    m_scroll = new QScrollBar(Qt::Horizontal, inner);
    m_scroll->setObjectName(QStringLiteral("scrWave"));
    m_scroll->setAccessibleName(tr("Waveform position"));
    m_scroll->setAccessibleDescription(tr("Scrolls the zoomed waveform through the file"));
    m_scroll->hide();
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int first) {
        if (!m_scrolling) Trapped([&] { Show({first, m_view.count}); });
    });
    // Its menu opens on the right button's release, after the release has set the commands.
    m_picWave->setContextMenuPolicy(Qt::PreventContextMenu);

    m_picSel = new WaveView(kViewWidth, kViewHeight, twipsPerPixel, inner);
    m_picSel->setObjectName(QStringLiteral("picSel"));
    m_picSel->onPressed = [this](MouseButton b, float x) { PicSelMouseDown(b, x); };
    m_picSel->onReleased = [this](MouseButton b, float x) { PicSelMouseUp(b, x); };
    m_picSel->onMoved = [this](float x, bool held) { PicSelMouseMove(x, held); };
    m_picSel->setMouseTracking(true);

    m_toolbar->setAccessibleName(tr("Toolbar"));
    m_toolbar->setAccessibleDescription(tr("Buttons for the most used commands"));
    m_picWave->setAccessibleName(tr("Waveform"));
    m_picWave->setAccessibleDescription(
        tr("The whole file, the selection in blue. Drag with the left mouse button to select; the right "
           "button opens a menu of the selection commands."));
    m_picSel->setAccessibleName(tr("Selection view"));
    m_picSel->setAccessibleDescription(tr("The selection, magnified"));
    // Drawn again at once on a new size, except while a command runs (see RunOffThread).
    m_picWave->onResized = [this] { ViewResized(); };
    m_picSel->onResized = [this] { ViewResized(); };
    m_picWave->stretchOnResize = m_picSel->stretchOnResize = false;
    inner->Place(m_toolbar, m_picWave, m_scroll, m_picSel, labels);

    // A widget of the status bar rather than its message: hovering a menu item clears messages.
    m_notice = new QLabel(statusBar());
    m_notice->setObjectName(QStringLiteral("lblNotice"));
    m_notice->setAccessibleName(tr("File notes"));
    m_notice->setAccessibleDescription(tr("What the open file needed: a conversion or a repair"));
    statusBar()->addWidget(m_notice, 1);
    m_recordLevels = new QLabel(statusBar());
    m_recordLevels->setObjectName(QStringLiteral("lblRecording"));
    m_recordLevels->setAccessibleName(tr("Recording time"));
    m_recordLevels->setAccessibleDescription(tr("How long the take recorded so far is"));
    m_recordLevels->hide();
    statusBar()->addPermanentWidget(m_recordLevels);
    m_meter = new LevelMeterView(statusBar());
    m_meter->setObjectName(QStringLiteral("mtrRecording"));
    m_meter->setAccessibleName(tr("Level meter"));
    m_meter->setAccessibleDescription(
        tr("Each channel's RMS level bright and its peak dimmer on a scale of -60 to 0 dBFS, a white mark at the "
           "recent peak; the lamp turns red once a sample reached full scale"));
    m_meter->hide();
    statusBar()->addPermanentWidget(m_meter);
    m_progressBar = new QProgressBar(statusBar());
    m_progressBar->setObjectName(QStringLiteral("barProgress"));
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setAccessibleName(tr("Progress"));
    m_progressBar->setAccessibleDescription(tr("How far the running command is"));
    m_progressBar->hide();
    statusBar()->addPermanentWidget(m_progressBar);
    m_cancelButton = new QPushButton(tr("Cancel"), statusBar());
    m_cancelButton->setObjectName(QStringLiteral("cmdCancel"));
    m_cancelButton->setAccessibleDescription(tr("Stops the running command and leaves the file as it was"));
    m_cancelButton->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_cancelAsked = true; });
    statusBar()->addPermanentWidget(m_cancelButton);
    m_cancelKey = new QAction(this);
    m_cancelKey->setObjectName(QStringLiteral("keyCancel"));
    m_cancelKey->setShortcut(QKeySequence(Qt::Key_Escape));
    m_cancelKey->setEnabled(false);
    connect(m_cancelKey, &QAction::triggered, this, [this] { m_cancelAsked = true; });
    addAction(m_cancelKey);
    statusBar()->setSizeGripEnabled(false);
    m_labels[m_notice->objectName()] = m_notice;
}

void frmMain::BuildMenus() {
    for (const CommandEntry& c : Commands()) {
        const QString name = QString::fromLatin1(c.name);
        QMenu* parent = c.parent ? m_menus.at(QString::fromLatin1(c.parent)) : nullptr;
        switch (c.kind) {
            case EntryKind::Menu: {
                QMenu* menu = parent ? parent->addMenu(CommandText(c.caption))
                                     : menuBar()->addMenu(CommandText(c.caption));
                menu->setObjectName(name);
                menu->menuAction()->setObjectName(name);
                m_menus[name] = menu;
                m_items[name] = menu->menuAction();
                break;
            }
            case EntryKind::Item:
            case EntryKind::CheckItem: {
                QAction* item = parent->addAction(CommandText(c.caption));
                item->setObjectName(name);
                item->setCheckable(c.kind == EntryKind::CheckItem);
                QList<QKeySequence> keys;
                for (const QString& k : QString::fromLatin1(c.shortcuts).split(QStringLiteral("; "), Qt::SkipEmptyParts))
                    keys << QKeySequence(k, QKeySequence::PortableText);
                item->setShortcuts(keys);
                connect(item, &QAction::triggered, this, [this, &c] { Run(c); });
                m_items[name] = item;
                break;
            }
            case EntryKind::Separator: {
                QAction* line = parent->addSeparator();
                line->setObjectName(name);
                m_items[name] = line;
                break;
            }
            case EntryKind::KeyOnly: {
                auto* key = new QAction(this);
                key->setObjectName(name);
                key->setShortcut(QKeySequence(QString::fromLatin1(c.shortcuts), QKeySequence::PortableText));
                addAction(key);
                connect(key, &QAction::triggered, this, [this, &c] { Run(c); });
                m_items[name] = key;
                break;
            }
            case EntryKind::ButtonOnly:
            case EntryKind::CliOnly: break;
        }
    }
}

void frmMain::BuildContextMenu() {
    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName(QStringLiteral("mnuContext"));
    // The menus' own items (a submenu by its entry), so that each is enabled exactly as there:
    // every item switched by selection or clipboard whose menu is not itself switched so.
    const char* lastMenu = nullptr;
    for (const CommandEntry& c : Commands()) {
        if ((c.kind != EntryKind::Item && c.kind != EntryKind::Menu) || !c.parent || !OnSelection(c.itemGroup))
            continue;
        const QString parent = QString::fromLatin1(c.parent);
        if (std::any_of(Commands().begin(), Commands().end(), [&](const CommandEntry& p) {
                return parent == QLatin1String(p.name) && OnSelection(p.itemGroup);
            }))
            continue;
        if (lastMenu && std::string_view(lastMenu) != c.parent) m_contextMenu->addSeparator();
        lastMenu = c.parent;
        m_contextMenu->addAction(m_items.at(QString::fromLatin1(c.name)));
    }
}

void frmMain::NameButtons() {
    menuBar()->setAccessibleName(tr("Menu bar"));
    for (const auto& [key, button] : m_buttons) {
        QWidget* widget = m_toolbar->widgetForAction(button);
        if (!widget) continue;
        widget->setAccessibleName(button->toolTip());
        widget->setAccessibleDescription(tr("Toolbar button: %1").arg(button->toolTip()));
    }
}

void frmMain::ShowContextMenu(const QPoint& globalPos) { m_contextMenu->popup(globalPos); }

void frmMain::BuildToolbar() {
    std::vector<const CommandEntry*> buttons;
    for (const CommandEntry& c : Commands())
        if (c.toolKey) buttons.push_back(&c);
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->toolSlot < b->toolSlot; });
    for (const CommandEntry* c : buttons) {
        const QString key = QString::fromLatin1(c->toolKey);
        const QIcon picture(QStringLiteral(":/toolbar/%1.xpm").arg(QString::fromLatin1(c->picture)));
        QAction* button = m_toolbar->addAction(picture, CommandText(c->toolTip));
        button->setObjectName(key);
        button->setData(key);
        button->setToolTip(CommandText(c->toolTip));
        m_buttons[key] = button;
    }
    connect(m_toolbar, &QToolBar::actionTriggered, this,
            [this](QAction* button) { ToolbarButtonClick(button->data().toString()); });
}

void frmMain::Load() {
    m_state.Initialise();
    m_state.messages = &m_messages;
    m_state.onRedraw = [this] { OnWindowThread([this] { Redraw(); }); };
    m_state.onPasteAvailable = [this] {
        OnWindowThread([this] {
            m_items.at(QStringLiteral("mnuPaste"))->setEnabled(true);
            m_buttons.at(QStringLiteral("Paste"))->setEnabled(true);
        });
    };
    if (m_player)
        m_player->onFinished = [this](const std::string& failure) {
            PlaybackEnded();
            if (!failure.empty()) ShowError(CoreText(failure));
        };
    // The writer's thread hands its error over to the window's.
    m_playback->SetPlayFileErrorHandler([this](const std::string& description) {
        QMetaObject::invokeMethod(
            this, [this, d = CoreText(description)] { ShowError(d); }, Qt::QueuedConnection);
    });
    m_cursorTimer = new QTimer(this);
    m_cursorTimer->setInterval(kCursorMs);
    m_cursorTimer->setTimerType(Qt::PreciseTimer);
    connect(m_cursorTimer, &QTimer::timeout, this, [this] { UpdatePlaybackCursor(); });
    // The rest of a long selection goes over between events, a slice at a time.
    m_copyTimer = new QTimer(this);
    m_copyTimer->setInterval(0);
    connect(m_copyTimer, &QTimer::timeout, this, [this] {
        if (!m_playback->CopyMore()) m_copyTimer->stop();
    });
    if (!m_folders.historyFolder.isEmpty()) {
        // Undo steps past memory go to the cache folder; those of a window that ended without
        // deleting them (a kill, a crash) go now.
        const std::string folder = NativePath(m_folders.historyFolder);
        RemoveStaleSpillFiles(folder);
        m_diskBudget = std::make_shared<DiskBudget>(folder);
        m_state.history.SpillTo(folder, m_diskBudget);
    }
    if (!m_folders.recoveryFolder.isEmpty()) {
        try {
            m_journal = std::make_unique<DocumentJournal>(NativePath(m_folders.recoveryFolder));
            m_journal->Attach(m_state);
            // Its records leave the spilled history that much less room.
            m_journal->SetBudget(m_diskBudget);
            // The writer's thread hands its failure over; the window says so once and goes on.
            m_journal->onFailure = [this](const std::string& why) {
                QMetaObject::invokeMethod(
                    this, [this, w = CoreText(why)] { ShowError(JournalFailureText(w)); }, Qt::QueuedConnection);
            };
        } catch (const std::exception& e) {
            m_journal.reset();
            QTimer::singleShot(0, this, [this, w = CoreText(e.what())] { ShowError(JournalFailureText(w)); });
        }
    }
    m_items.at(QStringLiteral("mnuMix"))->setChecked(true);
    DisableAll();
    UpdateHistoryCommands();
}

QString frmMain::JournalFailureText(const QString& why) const {
    return tr("The journal of unsaved changes cannot be written (%1). Editing goes on, but these changes "
              "cannot be recovered after a crash.")
        .arg(why);
}

void frmMain::EndJournal() {
    if (m_journal) m_journal->End();
}

bool frmMain::OfferRecovery() {
    if (m_folders.recoveryFolder.isEmpty()) return false;
    for (OrphanJournal& orphan : FindOrphanJournals(NativePath(m_folders.recoveryFolder))) {
        const auto contents = ReadJournal(orphan.Path());
        if (!contents || contents->edits.empty()) {
            // Not one whole edit: nothing was lost that could be given back.
            orphan.Remove();
            continue;
        }
        const JournalOrigin& origin = contents->origin;
        const QString name = QFileInfo(QFile::decodeName(origin.path.c_str())).fileName();
        const QString when =
            QDateTime::fromSecsSinceEpoch(contents->edits.back().time).toString(QStringLiteral("HH:mm"));
        QString text = tr("Sonvira was closed without saving %1 (last edit at %2). Recover the unsaved changes?")
                           .arg(name, when);
        const bool unchanged = OriginalUnchanged(origin);
        const bool ownCopy = HasOwnCopy(*contents);
        if (!unchanged)
            text += QStringLiteral("\n\n") +
                    (ownCopy ? tr("%1 has changed or is gone since. Recover rebuilds it from the journal's own copy.")
                             : tr("%1 has changed or is gone since, and the journal holds no copy of its own: "
                                  "the changes cannot be recovered."))
                        .arg(name);
        switch (m_services.AskRecovery(this, text, unchanged || ownCopy)) {
            case UiServices::Recovery::Later: continue;
            case UiServices::Recovery::Discard: orphan.Remove(); continue;
            case UiServices::Recovery::Recover: break;
        }
        bool recovered = false;
        Trapped([&] {
            EndJournal();
            RunOffThread([&] { recovered = static_cast<bool>(RecoverDocument(m_state, *contents, unchanged)); });
        });
        if (!recovered) {
            ShowError(tr("The journal of %1 does not fit the file: nothing was recovered.").arg(name));
            continue;
        }
        // The window's own journal holds the recovered work now.
        if (m_journal) m_journal->Flush();
        orphan.Remove();
        m_filePath = QFile::decodeName(m_state.wave.Path().c_str());
        AfterRecovery();
        // One document per window: the other journals wait for the next start.
        return true;
    }
    return false;
}

void frmMain::AfterRecovery() {
    if (m_playback->IsPlaying()) StopPlayback();
    EnableFileCommands();
    if (m_state.SelectionCounts()) EnableSelectionCommands();
    else DisableSelectionCommands();
    const bool paste = m_state.ClipUpper() >= 2;
    m_items.at(QStringLiteral("mnuPaste"))->setEnabled(paste);
    m_buttons.at(QStringLiteral("Paste"))->setEnabled(paste);
    const char* modes[] = {"mnuMix", "mnuInsert", "mnuOverwrite"};
    if (m_state.bytPasteMode <= kPasteOverwrite)
        if (QAction* item = MenuItem(QString::fromLatin1(modes[m_state.bytPasteMode]))) item->setChecked(true);
    UpdateHistoryCommands();
    Redraw();
    UpdateCaption();
}

QAction* frmMain::MenuItem(const QString& name) const {
    auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second;
}

QAction* frmMain::ToolButton(const QString& key) const {
    auto it = m_buttons.find(key);
    return it == m_buttons.end() ? nullptr : it->second;
}

QMenu* frmMain::Menu(const QString& name) const {
    auto it = m_menus.find(name);
    return it == m_menus.end() ? nullptr : it->second;
}

QLabel* frmMain::Label(const QString& name) const {
    auto it = m_labels.find(name);
    return it == m_labels.end() ? nullptr : it->second;
}

void frmMain::SetCaption(std::string_view label, const std::string& text) {
    auto it = m_labels.find(QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size())));
    if (it != m_labels.end()) SetLabelText(it->second, CoreText(text));
}

void frmMain::SetLabelText(QLabel* label, const QString& text) {
    label->setText(text);
    // A longer text moves its neighbours now rather than at the next layout request.
    if (m_panel) m_panel->LayOut();
    const LabelAccess* access = LabelAccessOf(label->objectName());
    const QString name = access ? tr(access->name) : label->objectName();
    label->setAccessibleName(text.isEmpty() ? name : name + QStringLiteral(": ") + text);
}

void frmMain::AnnounceSelection() {
    if (!m_state.wave.HasSamples() || m_dragging) return;
    const std::pair selection(m_state.lngSelStart, m_state.lngSelEnd);
    if (selection == m_announcedSelection) return;
    m_announcedSelection = selection;
    const QString text = tr("Selection: start %1, end %2, length %3")
                             .arg(selection.first)
                             .arg(selection.second)
                             .arg(selection.second - selection.first + 1);
    m_picSel->setAccessibleDescription(text);
    QAccessibleValueChangeEvent event(m_picWave, text);
    if (accessibilityUpdate) accessibilityUpdate(&event);
}

void frmMain::ToolbarButtonClick(const QString& key) {
    for (const CommandEntry& c : Commands())
        if (c.toolKey && key == QLatin1String(c.toolKey)) {
            Run(c);
            return;
        }
}

void frmMain::Run(const CommandEntry& command) {
    // Nothing starts while a command runs (its items are off; a key may still arrive).
    if (m_busy) return;
    // A selection still being handed to the player is copied whole before any command may
    // change the samples it comes from.
    m_playback->FinishCopy();
    Trapped([&] {
        if (const WindowHandler handler = WindowHandlerOf(command)) {
            (this->*handler)();
        } else if (command.run) {
            CommandContext context{m_state, command.arg ? CommandArgs{command.arg} : CommandArgs{},
                                   m_picWave->Width(), {}};
            if (command.kind == EntryKind::CheckItem) command.run(context);
            else RunOffThread([&] { command.run(context); });
            if (command.kind == EntryKind::CheckItem) CheckOnly(command);
        }
    });
}

void frmMain::CheckOnly(const CommandEntry& command) {
    for (const CommandEntry& c : Commands())
        if (c.kind == EntryKind::CheckItem && c.parent && std::strcmp(c.parent, command.parent) == 0)
            m_items.at(QString::fromLatin1(c.name))->setChecked(&c == &command);
}

template <class F>
void frmMain::Trapped(F&& body) {
    try {
        body();
    } catch (const Error& e) {
        if (e.Number() != kErrCancel) ShowError(CoreText(e.Description()));
    } catch (const std::bad_alloc&) {
        ShowError(CoreText("Out of memory"));
    } catch (const std::exception& e) {
        ShowError(CoreText(e.what()));
    }
    UpdateHistoryCommands();
    UpdateCaption();
    AnnounceSelection();
}

// What the worker's command reports: kept for the window's timer to show, and whether Cancel
// was pressed.
class frmMain::WorkerProgress final : public Progress {
public:
    explicit WorkerProgress(frmMain& owner) : m_owner(owner) {}

protected:
    bool Report(int64_t done, int64_t total) override {
        m_owner.m_progressDone = done;
        m_owner.m_progressTotal = total;
        for (int waited = 0; waited < m_owner.m_reportPauseMs && !m_owner.m_cancelAsked; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !m_owner.m_cancelAsked;
    }

private:
    frmMain& m_owner;
};

void frmMain::OnWindowThread(std::function<void()> f) {
    if (QThread::currentThread() == thread()) {
        f();
        return;
    }
    const std::lock_guard lock(m_deferredMutex);
    m_deferred.push_back(std::move(f));
}

void frmMain::RunOffThread(const std::function<void()>& work) {
    if (m_busy) throw std::logic_error("a second command while one runs");
    m_busy = true;
    m_picWave->stretchOnResize = m_picSel->stretchOnResize = true;
    m_reportPauseMs = std::clamp(qEnvironmentVariableIntValue("SONVIRA_SLOW_PROGRESS_MS"), 0, 1000);
    m_cancelAsked = false;
    m_progressDone = 0;
    m_progressTotal = 0;
    // Every item and button off, as each was, to be put back as it was.
    std::vector<std::pair<QAction*, bool>> wasEnabled;
    for (auto* actions : {&m_items, &m_buttons})
        for (const auto& [name, action] : *actions) {
            wasEnabled.emplace_back(action, action->isEnabled());
            action->setEnabled(false);
        }
    if (m_analyser) m_analyser->SetHeld(true);
    m_cancelKey->setEnabled(true);

    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        WorkerProgress progress(*this);
        ProgressScope scope(progress);
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QElapsedTimer since;
    since.start();
    bool shown = false;
    QTimer tick;
    tick.setInterval(50);
    connect(&tick, &QTimer::timeout, &loop, [&] {
        if (since.elapsed() < kProgressAfterMs) return;
        const int64_t total = m_progressTotal, done = m_progressDone;
        m_progressBar->setValue(total > 0 ? static_cast<int>(std::clamp<int64_t>(done * 1000 / total, 0, 1000)) : 0);
        if (!shown) {
            shown = true;
            m_progressBar->show();
            m_cancelButton->show();
            QApplication::setOverrideCursor(Qt::BusyCursor);
        }
    });
    tick.start();
    // Input still arrives (the window moves, repaints, takes Cancel); nothing else starts.
    loop.exec();
    worker.join();
    tick.stop();
    if (shown) {
        m_progressBar->hide();
        m_cancelButton->hide();
        QApplication::restoreOverrideCursor();
    }
    m_cancelKey->setEnabled(false);
    for (const auto& [action, enabled] : wasEnabled) action->setEnabled(enabled);
    std::vector<std::function<void()>> deferred;
    {
        const std::lock_guard lock(m_deferredMutex);
        deferred.swap(m_deferred);
    }
    m_busy = false;
    m_picWave->stretchOnResize = m_picSel->stretchOnResize = false;
    if (m_analyser) m_analyser->SetHeld(false);
    for (const auto& f : deferred) f();
    UpdateStopCommand();
    if (failure) std::rethrow_exception(failure);
}

void frmMain::ShowError(const QString& description) { m_services.ShowMessage(this, description, kAppTitle); }

// --- command states -----------------------------------------------------------------------------

void frmMain::SetGroupEnabled(StateGroup group, bool enabled) {
    for (const CommandEntry& c : Commands()) {
        if (c.kind != EntryKind::ButtonOnly && c.itemGroup == group) m_items.at(QString::fromLatin1(c.name))->setEnabled(enabled);
        if (c.toolKey && c.buttonGroup == group) m_buttons.at(QString::fromLatin1(c.toolKey))->setEnabled(enabled);
    }
    UpdateStopCommand();
}

void frmMain::UpdateStopCommand() {
    const bool on = m_playback->IsPlaying() || Recording() ||
                    m_items.at(QStringLiteral("mnuPlaySelection"))->isEnabled();
    m_items.at(QStringLiteral("mnuStop"))->setEnabled(on);
    m_buttons.at(QStringLiteral("Stop"))->setEnabled(on);
}

void frmMain::DisableAll() {
    for (const CommandEntry& c : Commands()) {
        if (c.kind != EntryKind::ButtonOnly && InGroup(c.itemGroup))
            m_items.at(QString::fromLatin1(c.name))->setEnabled(false);
        if (c.toolKey && InGroup(c.buttonGroup)) m_buttons.at(QString::fromLatin1(c.toolKey))->setEnabled(false);
    }
    UpdateStopCommand();
}

void frmMain::EnableFileCommands() {
    SetGroupEnabled(StateGroup::File, true);
    if (m_state.ClipUpper() >= 2) SetGroupEnabled(StateGroup::Paste, true);
}

void frmMain::DisableSelectionCommands() { SetGroupEnabled(StateGroup::Selection, false); }
void frmMain::EnableSelectionCommands() { SetGroupEnabled(StateGroup::Selection, true); }

void frmMain::UpdateHistoryCommands() {
    m_items.at(QStringLiteral("mnuUndo"))->setEnabled(m_state.history.CanUndo());
    m_items.at(QStringLiteral("mnuRedo"))->setEnabled(m_state.history.CanRedo());
}

// --- views and pointer --------------------------------------------------------------------------

void frmMain::Redraw() {
    m_view = Clamped(m_view, m_state.wave.DLen(), ViewPixels());
    m_peak.reset();
    DrawWave(m_state, *m_picWave, *m_picSel, *this, m_view, m_fullScale);
    m_picWave->ShowLevelScale(m_fullScale);
    if (IsWhole(m_view, m_state.wave.DLen()))
        SetLabelText(m_labels.at(QString::fromLatin1(kViewLabels[kLabelStart].name)),
                     CoreText(kViewLabels[kLabelStart].layoutCaption));
    UpdateScrollBar();
    // The analyser follows the selection and the samples while it is open.
    if (m_analyser && m_analyser->isVisible()) m_analyser->ScheduleRefresh();
}

void frmMain::RedrawWaveView() {
    // While a command runs on its thread the samples are its own; the view keeps its image.
    if (m_busy || !m_state.wave.HasSamples()) return;
    if (!m_peak) m_peak = m_fullScale ? int16_t{32767} : WavePeak(m_state);
    DrawWaveView(m_state, *m_picWave, *this, m_view, *m_peak);
    if (IsWhole(m_view, m_state.wave.DLen()))
        SetLabelText(m_labels.at(QString::fromLatin1(kViewLabels[kLabelStart].name)),
                     CoreText(kViewLabels[kLabelStart].layoutCaption));
    UpdateScrollBar();
}

int frmMain::ViewPixels() const { return m_picWave->width(); }

void frmMain::ViewResized() {
    // While a command runs on its thread the samples are its own: the views stay stretched
    // until it has ended.
    if (m_busy) {
        if (!m_redrawAfterBusy) {
            m_redrawAfterBusy = true;
            const std::lock_guard lock(m_deferredMutex);
            m_deferred.push_back([this] {
                m_redrawAfterBusy = false;
                if (m_state.wave.HasSamples()) Redraw();
            });
        }
        return;
    }
    if (m_state.wave.HasSamples()) Redraw();
    else {
        m_picWave->Clear();
        m_picSel->Clear();
        m_picWave->ShowLevelScale(false);
    }
}

void frmMain::FitScreen() {
    const QScreen* on = screen();
    if (!on) return;
    const QRect room = on->availableGeometry();
    if (room.width() >= width() && room.height() >= height()) return;
    // The window's frame is not known before it is shown: room is left for a title bar.
    const QSize fits = size().boundedTo(room.size() - QSize(0, std::min(room.height() / 10, 40)))
                           .expandedTo(minimumSizeHint());
    resize(fits);
    move(room.topLeft());
}

void frmMain::UpdateScrollBar() {
    const int32_t L = m_state.wave.DLen();
    const bool zoomed = m_state.wave.HasSamples() && !IsWhole(m_view, L);
    m_scrolling = true;
    if (zoomed) {
        m_scroll->setRange(1, L - m_view.count + 1);
        m_scroll->setPageStep(m_view.count);
        m_scroll->setSingleStep(std::max(1, m_view.count / 20));
        m_scroll->setValue(m_view.first);
    }
    m_scrolling = false;
    m_scroll->setVisible(zoomed);
}

void frmMain::Show(VisibleRange range) {
    if (m_busy || !m_state.wave.HasSamples()) return;
    const VisibleRange next = Clamped(range, m_state.wave.DLen(), ViewPixels());
    if (next == m_view) return;
    m_view = next;
    RedrawWaveView();
    // The cursor's place moved with the range.
    if (m_playback->IsPlaying()) UpdatePlaybackCursor();
}

int64_t frmMain::PixelStep() const {
    const int64_t C = std::max<int16_t>(1, m_state.wave.GetNoOfChannels());
    const double perPixel = static_cast<double>(ShownCount(m_view, m_state.wave.DLen())) / std::max(1, ViewPixels());
    return C * std::max<int64_t>(1, std::llround(perPixel / static_cast<double>(C)));
}

void frmMain::AfterKeySelection(bool endMoves) {
    AfterSelectionMoved();
    Redraw();
    Show(Revealing(m_view, m_state.wave.DLen(), ViewPixels(), m_state.lngSelStart, m_state.lngSelEnd, endMoves));
}

void frmMain::Extend(int64_t delta) {
    if (!m_state.wave.HasSamples()) return;
    MoveSelectionEdge(m_state, delta, m_movingStart);
    AfterKeySelection(!m_movingStart);
}

void frmMain::SelectAll() {
    if (!m_state.wave.HasSamples()) return;
    sonvira::SelectAll(m_state);
    m_movingStart = false;
    AfterKeySelection(true);
}

void frmMain::ExtendLeft() { Extend(-PixelStep()); }
void frmMain::ExtendRight() { Extend(PixelStep()); }
void frmMain::ExtendFrameLeft() { Extend(-std::max<int64_t>(1, m_state.wave.GetNoOfChannels())); }
void frmMain::ExtendFrameRight() { Extend(std::max<int64_t>(1, m_state.wave.GetNoOfChannels())); }
void frmMain::ExtendHome() { Extend(-int64_t{m_state.wave.DLen()}); }
void frmMain::ExtendEnd() { Extend(m_state.wave.DLen()); }

void frmMain::MoveLeft() {
    if (!m_state.wave.HasSamples()) return;
    CollapseSelection(m_state, -PixelStep());
    m_movingStart = false;
    AfterKeySelection(true);
}

void frmMain::MoveRight() {
    if (!m_state.wave.HasSamples()) return;
    CollapseSelection(m_state, PixelStep());
    m_movingStart = false;
    AfterKeySelection(true);
}

void frmMain::SelectRange() {
    if (!m_state.wave.HasSamples()) return;
    const clsWaveFile& wave = m_state.wave;
    auto parse = [&wave](const QString& s, const QString& e) {
        return ParseTypedRange(s.toStdString(), e.toStdString(), wave);
    };
    RangeRequest request{tr("Select Range"), QString::number(m_state.lngSelStart), QString::number(m_state.lngSelEnd),
                         [parse](const QString& s, const QString& e) {
                             const TypedRange r = parse(s, e);
                             return r.accepted ? QString() : CoreText(r.error);
                         },
                         [parse, &wave](const QString& s, const QString& e) {
                             const TypedRange r = parse(s, e);
                             const int64_t n = int64_t{r.end} - r.start + 1;
                             const double seconds = static_cast<double>(n) / wave.GetSampleRate();
                             return tr("Length: %1 samples (%2)")
                                 .arg(n)
                                 .arg(QString::fromStdString(FormatTimeText(seconds)));
                         }};
    const auto answer = m_services.AskRange(this, request);
    if (!answer) return;
    const TypedRange r = parse(answer->first, answer->second);
    if (!r.accepted) return;
    m_state.lngSelStart = r.start;
    m_state.lngSelEnd = r.end;
    m_state.SnapSelectionToFrames();
    m_movingStart = false;
    AfterKeySelection(false);
}

void frmMain::ZoomIn() { Show(Zoomed(m_view, m_state.wave.DLen(), ViewPixels(), 0.5, 0.5)); }
void frmMain::ZoomOut() { Show(Zoomed(m_view, m_state.wave.DLen(), ViewPixels(), 2.0, 0.5)); }
void frmMain::ZoomToSelection() {
    Show(ZoomedTo(m_state.lngSelStart, m_state.lngSelEnd, m_state.wave.DLen(), ViewPixels()));
}
void frmMain::FitWholeFile() { Show({}); }

void frmMain::SnapToZero() {
    m_snap = m_items.at(QStringLiteral("mnuSnapZero"))->isChecked();
    if (!m_folders.settingsFile.isEmpty()) QSettings(m_folders.settingsFile, QSettings::IniFormat).setValue(kSnapKey, m_snap);
}

void frmMain::FullScale() {
    m_fullScale = m_items.at(QStringLiteral("mnuFullScale"))->isChecked();
    if (!m_folders.settingsFile.isEmpty())
        QSettings(m_folders.settingsFile, QSettings::IniFormat).setValue(kFullScaleKey, m_fullScale);
    m_picWave->ShowLevelScale(m_fullScale && m_state.wave.HasSamples());
    if (!m_busy && m_state.wave.HasSamples()) Redraw();
}

void frmMain::PicWaveWheel(double steps, float x, bool zoom) {
    if (m_busy || !m_state.wave.HasSamples()) return;
    const int32_t L = m_state.wave.DLen();
    Trapped([&] {
        if (zoom) Show(Zoomed(m_view, L, ViewPixels(), std::pow(0.5, steps), x / m_picWave->Width()));
        else if (!IsWhole(m_view, L))
            Show(Scrolled(m_view, L, ViewPixels(), -std::llround(steps * m_view.count / 10.0)));
    });
}

void frmMain::PicWaveMouseDown(MouseButton button, float x) {
    if (m_busy) return;
    // Without samples there is nothing to select.
    if (!m_state.wave.HasSamples()) return;
    // A drag is announced once, when it ends.
    if (button == MouseButton::Right && MarkerMenu(x)) {
        m_markerMenuShown = true;
        return;
    }
    m_dragging = button == MouseButton::Left;
    m_movingStart = false;
    if (m_dragging) {
        m_drag = Drag::New;
        m_moved = false;
        m_beforePress = {m_state.lngSelStart, m_state.lngSelEnd};
        m_grabbedEnd = EdgeUnder(x);
    }
    Trapped([&] { m_state.PointerPressed(button, x, m_picWave->Width(), m_view); });
    if (m_dragging) m_pressStart = m_state.lngSelStart;
}

std::optional<bool> frmMain::EdgeUnder(float x) const {
    if (!m_state.wave.HasSamples() || m_state.lngSelEnd <= m_state.lngSelStart) return std::nullopt;
    const float perPixel = m_picWave->Width() / static_cast<float>(std::max(1, m_picWave->width()));
    // The edges stand where the plot puts the selection's first and last samples.
    auto pixelsTo = [&](int32_t index) {
        const auto at = PlaybackCursor(m_state, index, m_picWave->Width(), m_picSel->Width(), m_view).wave;
        return at ? std::abs(*at - x) / perPixel : std::numeric_limits<float>::infinity();
    };
    const float toStart = pixelsTo(m_state.lngSelStart), toEnd = pixelsTo(m_state.lngSelEnd);
    if (std::min(toStart, toEnd) > kEdgeGrabPixels) return std::nullopt;
    return toEnd <= toStart;
}

void frmMain::UpdatePointerShapes(std::optional<float> waveX) {
    const bool onEdge = m_drag == Drag::Edge || (m_drag == Drag::None && !m_busy && waveX && EdgeUnder(*waveX));
    if (onEdge) m_picWave->setCursor(Qt::SizeHorCursor);
    else m_picWave->unsetCursor();
    // Any place in picSel drags the nearer edge, while it shows a selection.
    if (m_state.wave.HasSamples() && m_state.lngSelEnd > m_state.lngSelStart) m_picSel->setCursor(Qt::SizeHorCursor);
    else m_picSel->unsetCursor();
}

bool frmMain::HoldsStart() const {
    const int64_t C = std::max<int16_t>(1, m_state.wave.GetNoOfChannels());
    return (m_state.lngSelStart - 1) / C == (m_pressStart - 1) / C;
}

void frmMain::SnapDragged() {
    if (!m_snap) return;
    if (m_drag == Drag::New) return SnapToZeroCrossings(m_state);
    // An edge drag snaps the edge it moved, not the one it held.
    SnapToZeroCrossings(m_state, !HoldsStart(), HoldsStart());
}

void frmMain::DragTo(float x, float w, VisibleRange shown) {
    m_state.lngSelStart = m_pressStart;
    const EditorState::Range r = m_state.DraggedTo(x, w, shown);
    m_state.lngSelStart = r.start;
    m_state.lngSelEnd = r.end;
    SnapDragged();
    // picSel keeps its picture while its own edge is dragged: the samples stay under the pointer.
    DiscardingCanvas frozen(m_picSel->Width(), m_picSel->Height());
    Canvas& sel = m_drag == Drag::Magnified ? static_cast<Canvas&>(frozen) : *m_picSel;
    Trapped([&] { DrawWave(m_state, *m_picWave, sel, *this, m_view, m_fullScale); });
    if (IsWhole(m_view, m_state.wave.DLen()))
        SetLabelText(m_labels.at(QString::fromLatin1(kViewLabels[kLabelStart].name)),
                     CoreText(kViewLabels[kLabelStart].layoutCaption));
    if (m_drag == Drag::Magnified) {
        const int32_t moved = HoldsStart() ? m_state.lngSelEnd : m_state.lngSelStart;
        const auto at = PlaybackCursor(m_state, moved, m_picSel->Width(), m_picSel->Width(), m_magnified).wave;
        m_picSel->SetGuide(at ? *at : std::clamp(x, 0.0f, m_picSel->Width() - 1));
    }
}

void frmMain::PicWaveMouseMove(float x, bool held) {
    if (m_busy || !m_state.wave.HasSamples()) return;
    if (held && m_dragging && (m_drag == Drag::New || m_drag == Drag::Edge)) {
        if (!m_moved) {
            m_moved = true;
            // An edge pressed on: the other edge holds, as if the press had been there.
            if (m_grabbedEnd) {
                m_drag = Drag::Edge;
                m_pressStart = *m_grabbedEnd ? m_beforePress.start : m_beforePress.end;
            }
        }
        DragTo(x, m_picWave->Width(), m_view);
        m_dragX = x;
        const bool outside = x < 0 || x > m_picWave->Width();
        if (outside && !IsWhole(m_view, m_state.wave.DLen())) {
            if (!m_dragScroll) {
                m_dragScroll = new QTimer(this);
                m_dragScroll->setInterval(kDragScrollMs);
                connect(m_dragScroll, &QTimer::timeout, this, [this] { DragScroll(); });
            }
            if (!m_dragScroll->isActive()) m_dragScroll->start();
        } else if (m_dragScroll) {
            m_dragScroll->stop();
        }
    }
    UpdatePointerShapes(x);
}

void frmMain::DragScroll() {
    const int32_t L = m_state.wave.DLen();
    const bool dragging = m_dragging && (m_drag == Drag::New || m_drag == Drag::Edge);
    if (!dragging || m_busy || !m_state.wave.HasSamples() || IsWhole(m_view, L)) return m_dragScroll->stop();
    const VisibleRange before = m_view;
    const int64_t step = std::max<int64_t>(1, m_view.count / 20);
    Show(Scrolled(m_view, L, ViewPixels(), m_dragX < 0 ? -step : step));
    if (m_view == before) return m_dragScroll->stop();  // at the file's end
    DragTo(m_dragX, m_picWave->Width(), m_view);
}

bool frmMain::MarkerMenu(float x) {
    const auto columns = m_picWave->MarkColumns();
    const double perPixel = m_picWave->Width() / std::max(1, m_picWave->width());
    const int pointer = static_cast<int>(x / perPixel);
    size_t index = columns.size();
    for (size_t i = 0; i < columns.size(); ++i)
        if (std::abs(columns[i] - pointer) <= 2) index = i;
    if (index == columns.size()) return false;
    QMenu menu(this);
    QAction* rename = menu.addAction(tr("&Rename Marker..."));
    QAction* remove = menu.addAction(tr("&Delete Marker"));
    QAction* chosen = menu.exec(QCursor::pos());
    Trapped([&] {
        if (chosen == remove) {
            sonvira::DeleteMarker(m_state, index);
        } else if (chosen == rename) {
            bool ok = false;
            const QString name = QInputDialog::getText(
                this, tr("Rename Marker"), tr("&Name:"), QLineEdit::Normal,
                QString::fromStdString(m_state.wave.Markers().points.at(index).name), &ok);
            if (ok) RenameMarker(m_state, index, name.toStdString());
        }
    });
    return true;
}

void frmMain::AddMarker() {
    const auto heard = m_playback->HeardIndex();
    const int64_t index = heard ? *heard : m_state.lngSelStart;
    const int64_t frame = FrameOfIndex(m_state, static_cast<int32_t>(std::max<int64_t>(index, 1)));
    sonvira::AddMarker(m_state, frame, std::to_string(m_state.wave.Markers().points.size() + 1));
}

void frmMain::Markers() {
    MarkerDialog dialog(m_state, [this] { UpdateHistoryCommands(); UpdateCaption(); }, this);
    dialog.exec();
}

void frmMain::NextMarker() {
    if (GoToNextMarker(m_state)) AfterSelectionMoved();
}

void frmMain::PreviousMarker() {
    if (GoToPreviousMarker(m_state)) AfterSelectionMoved();
}

void frmMain::PicWaveMouseUp(MouseButton button, float x) {
    if (m_busy) return;
    if (std::exchange(m_markerMenuShown, false) && button == MouseButton::Right) return;
    const bool drag = button == MouseButton::Left && (m_drag == Drag::New || m_drag == Drag::Edge);
    m_dragging = false;
    if (m_dragScroll) m_dragScroll->stop();
    if (m_state.wave.HasSamples()) {
        Trapped([&] {
            // The release finds the selection as the press left it, whatever was drawn meanwhile.
            if (drag) m_state.lngSelStart = m_pressStart;
            m_state.PointerReleased(button, x, m_picWave->Width(), m_view);
            if (drag) SnapDragged();
            if (m_state.SelectionCounts()) EnableSelectionCommands();
            else DisableSelectionCommands();
            Redraw();
        });
    }
    if (drag) m_drag = Drag::None;
    UpdatePointerShapes(x);
    if (button == MouseButton::Right) ShowContextMenu(QCursor::pos());
}

void frmMain::PicSelMouseDown(MouseButton button, float x) {
    if (m_busy || button != MouseButton::Left || m_dragging || !m_state.wave.HasSamples()) return;
    const int32_t S = m_state.lngSelStart, E = m_state.lngSelEnd;
    if (E <= S) return;  // picSel shows nothing
    m_drag = Drag::Magnified;
    m_dragging = true;
    m_moved = false;
    m_magnified = {S, E - S + 1};
    m_beforePress = {S, E};
    m_pressStart = x < m_picSel->Width() / 2 ? E : S;  // the far edge holds
}

void frmMain::PicSelMouseMove(float x, bool held) {
    if (m_busy || !m_state.wave.HasSamples()) return;
    if (held && m_drag == Drag::Magnified) {
        m_moved = true;
        DragTo(x, m_picSel->Width(), m_magnified);
    }
    UpdatePointerShapes(std::nullopt);
}

void frmMain::PicSelMouseUp(MouseButton button, float x) {
    if (button != MouseButton::Left || m_drag != Drag::Magnified) return;
    m_dragging = false;
    m_picSel->SetGuide(std::nullopt);
    if (!m_busy && m_moved && m_state.wave.HasSamples()) {
        Trapped([&] {
            m_state.lngSelStart = m_pressStart;
            m_state.PointerReleased(button, x, m_picSel->Width(), m_magnified);
            SnapDragged();
            AfterSelectionMoved();
            Redraw();
        });
    }
    m_drag = Drag::None;
    UpdatePointerShapes(std::nullopt);
}

// --- file commands ------------------------------------------------------------------------------

bool frmMain::ConfirmOverwriteLoss(const std::string& path) {
    const std::string loss = m_state.wave.OverwriteLoss(path);
    return loss.empty() ||
           m_services.AskYesNo(this, tr("%1 Save anyway?").arg(CoreText(loss)), kAppTitle);
}

bool frmMain::TrySave() {
    try {
        if (m_filePath.isEmpty()) return SaveUnder();
        if (!ConfirmOverwriteLoss({})) return false;
        try {
            RunOffThread([&] { SaveDocument(m_state, clsWaveFile::IfChanged::Refuse, true); });
        } catch (const Error& e) {
            if (e.Number() != kErrFileChanged) throw;
            if (!m_services.AskYesNo(this, ChangedOnDiskPrompt(), kAppTitle)) return false;
            RunOffThread([&] { SaveDocument(m_state, clsWaveFile::IfChanged::Replace, true); });
        }
        EndJournal();
        Remember(m_filePath);
        return true;
    } catch (const Error& e) {
        if (e.Number() != kErrCancel) ShowError(CoreText(e.Description()));
    } catch (const std::bad_alloc&) {
        ShowError(CoreText("Out of memory"));
    } catch (const std::exception& e) {
        ShowError(CoreText(e.what()));
    }
    return false;
}

bool frmMain::AskToSave() {
    if (!m_state.blnChanged) return true;
    switch (m_services.AskYesNoCancel(this, SavePrompt(), SavePromptTitle())) {
        case UiServices::Answer::Cancel: return false;
        case UiServices::Answer::Yes: return TrySave();  // a failed save stops the caller
        case UiServices::Answer::No: EndJournal(); return true;
    }
    return false;
}

void frmMain::New() {
    if (!AskToSave()) return;
    const auto format = m_services.AskNewFormat(this, m_newFormat, m_newLength);
    if (!format) return;
    m_playback->FinishCopy();
    RunOffThread([&] { NewDocument(m_state, *format); });
    EndJournal();
    m_newFormat = *format;
    m_newLength = QString::fromStdString(FormatTimeText(static_cast<double>(format->frames) / format->rate));
    if (m_playback->IsPlaying()) StopPlayback();
    m_notice->clear();
    m_notice->setToolTip(QString());
    DisableSelectionCommands();
    for (const char* name : {"lblSelStart", "lblSelMid", "lblSelEnd"})
        SetLabelText(m_labels.at(QString::fromLatin1(name)), QString());
    EnableFileCommands();
    m_filePath.clear();
    m_dialogFileName.clear();
    centralWidget()->setToolTip(QString());
    UpdateCaption();
}

void frmMain::Open() {
    if (!AskToSave()) return;
    const auto path = m_services.GetOpenFileName(this, Filter(), m_dialogFileName);
    if (!path) return;
    m_dialogFileName = *path;
    LoadFile(*path);
}

bool frmMain::OpenPath(const QString& path) {
    bool loaded = false;
    Trapped([&] { loaded = LoadFile(path); });
    return loaded;
}

bool frmMain::LoadFile(const QString& path) {
    m_playback->FinishCopy();
    // The notes of the new file replace those of the old one; a rejected file brings none.
    const QString notice = m_notice->text();
    m_notice->clear();
    bool loaded = false;
    RunOffThread([&] { loaded = OpenDocument(m_state, NativePath(path)); });
    // A rejected file changed nothing: the open document stays as it was, with its commands.
    if (!loaded) {
        m_notice->setText(notice);
        return false;
    }
    m_notice->setToolTip(m_notice->text());
    EndJournal();
    if (m_playback->IsPlaying()) StopPlayback();
    // A new file shows whole.
    if (!IsWhole(m_view, m_state.wave.DLen())) {
        m_view = {};
        RedrawWaveView();
    }
    // A new document has no selection yet.
    DisableSelectionCommands();
    for (const char* name : {"lblSelStart", "lblSelMid", "lblSelEnd"})
        SetLabelText(m_labels.at(QString::fromLatin1(name)), QString());
    EnableFileCommands();
    m_filePath = path;
    Remember(path);
    UpdateCaption();
    return true;
}

void frmMain::OpenRecent(const QString& path) {
    if (!QFileInfo::exists(path)) {
        m_recent.Remove(path);
        StoreRecent();
        UpdateRecentMenu();
        ShowError(tr("%1 no longer exists. It is removed from the recent files.").arg(path));
        return;
    }
    if (!AskToSave()) return;
    LoadFile(path);
}

void frmMain::ClearRecent() {
    m_recent.Clear();
    StoreRecent();
    UpdateRecentMenu();
}

void frmMain::Remember(const QString& path) {
    if (path.isEmpty()) return;
    m_recent.Add(path);
    StoreRecent();
    UpdateRecentMenu();
}

void frmMain::StoreRecent() {
    if (m_folders.settingsFile.isEmpty()) return;
    QSettings settings(m_folders.settingsFile, QSettings::IniFormat);
    settings.setValue(kRecentKey, m_recent.Paths());
}

void frmMain::UpdateRecentMenu() {
    QMenu* menu = m_menus.at(QStringLiteral("mnuRecent"));
    for (QAction* item : m_recentItems) delete item;
    m_recentItems.clear();
    QAction* before = m_items.at(QStringLiteral("mnuRecentSeparator"));
    const QStringList& paths = m_recent.Paths();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString path = paths[i];
        QString text = path;
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* item = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(text), menu);
        item->setObjectName(QStringLiteral("mnuRecentFile%1").arg(i + 1));
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] { Trapped([&] { OpenRecent(path); }); });
        menu->insertAction(before, item);
        m_recentItems.push_back(item);
    }
    before->setVisible(!paths.isEmpty());
}

void frmMain::UpdateCaption() {
    if (m_filePath.isEmpty() && m_state.wave.HasSamples()) {
        setWindowTitle(tr("Untitled") + QStringLiteral("[*] - ") + kAppTitle);
    } else if (m_filePath.isEmpty()) {
        setWindowTitle(kAppTitle);
    } else {
        setWindowTitle(QFileInfo(m_filePath).fileName() + QStringLiteral("[*] - ") + kAppTitle);
        centralWidget()->setToolTip(QDir::toNativeSeparators(m_filePath));
    }
    setWindowModified(m_state.blnChanged);
}

void frmMain::Save() { TrySave(); }

void frmMain::SaveAs() { SaveUnder(); }

bool frmMain::SaveUnder() {
    const auto path = m_services.GetSaveFileName(this, Filter(), m_dialogFileName);
    if (!path) return false;
    m_dialogFileName = *path;
    const std::string target = NativePath(*path);
    if (!ConfirmOverwriteLoss(target)) return false;
    RunOffThread([&] { SaveDocument(m_state, target, true); });
    EndJournal();
    if (m_filePath.isEmpty()) m_filePath = *path;
    Remember(*path);
    UpdateCaption();
    return true;
}

void frmMain::Exit() { close(); }

void frmMain::closeEvent(QCloseEvent* event) {
    // The command must end first (Cancel ends it at once): its state cannot be saved or dropped.
    if (m_busy) {
        event->ignore();
        return;
    }
    StopRecording();
    if (!AskToSave()) {
        event->ignore();
        return;
    }
    event->accept();
    // Saved, unchanged or given up: nothing is left to recover.
    EndJournal();
    if (!m_folders.settingsFile.isEmpty()) {
        QSettings settings(m_folders.settingsFile, QSettings::IniFormat);
        settings.setValue(kGeometryKey, saveGeometry());
    }
}

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (m_busy) return;
    if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty() || m_busy) return;
    event->acceptProposedAction();
    // After the drop has finished: the prompt must not hold up the program the file came from.
    QTimer::singleShot(0, this, [this, path] {
        if (m_busy) return;
        Trapped([&] {
            if (AskToSave()) LoadFile(path);
        });
    });
}

// --- add file, fft, undo and redo ---------------------------------------------------------------

void frmMain::AddFile() {
    const auto path = m_services.GetOpenFileName(this, Filter(), m_dialogFileName);
    if (!path) return;
    m_dialogFileName = *path;
    RunOffThread([&] { sonvira::AddFile(m_state, NativePath(*path)); });
}

void frmMain::FFT() {
    // Transform and plot on the worker, into a picture that the view shows once it is whole; a
    // cancel drops it, and the view keeps what it showed.
    ViewPicture plot = m_picWave->Picture();
    RunOffThread([&] { ShowFFT(m_state, plot); });
    m_picWave->Show(std::move(plot));
}

// --- level and cleanup tools --------------------------------------------------------------------

void frmMain::TrimToSelection() {
    RunOffThread([&] { sonvira::TrimToSelection(m_state); });
    AfterSelectionMoved();
}

void frmMain::InsertSilence() {
    const int32_t rate = m_state.wave.SamplesPerSecond();
    TimeRequest request{tr("Insert Silence"), tr("&Duration (h:m:s.mmm):"), m_silenceText,
                        [rate](const QString& text) {
                            const ParsedTime t = ParseTimeText(text.toStdString());
                            if (!t.seconds) return CoreText(t.error);
                            const auto frames = TimeToFrames(*t.seconds, rate);
                            if (!frames) return tr("That is too long.");
                            if (*frames < 1) return tr("The silence must last at least one frame.");
                            return QString();
                        }};
    const auto text = m_services.AskTime(this, request);
    if (!text) return;
    m_silenceText = *text;
    const auto frames = TimeToFrames(*ParseTimeText(text->toStdString()).seconds, rate);
    RunOffThread([&] { sonvira::InsertSilence(m_state, frames.value_or(0)); });
    AfterSelectionMoved();
}

void frmMain::Normalize() {
    LevelRequest request{tr("Normalize"), tr("&Peak level (dBFS):"), kNormalizeMinDb,
                         kNormalizeMaxDb, m_normalizeDb, nullptr};
    const auto db = m_services.AskLevel(this, request);
    if (!db) return;
    m_normalizeDb = RoundToTenthDb(*db);
    RunOffThread([&] { sonvira::Normalize(m_state, m_normalizeDb); });
}

void frmMain::Gain() {
    LevelRequest request{tr("Gain"), tr("&Gain (dB):"), kGainMinDb, kGainMaxDb, m_gainDb,
                         [this](double db) {
                             // Called from the field's signal, where an error must not escape.
                             int64_t n = 0;
                             try {
                                 n = CountGainClamps(m_state, db);
                             } catch (const std::exception&) {
                                 return QString();
                             }
                             return n == 0 ? tr("No sample would be clamped.")
                                  : n == 1 ? tr("1 sample would be clamped.")
                                           : tr("%1 samples would be clamped.").arg(n);
                         }};
    const auto db = m_services.AskLevel(this, request);
    if (!db) return;
    m_gainDb = RoundToTenthDb(*db);
    RunOffThread([&] { sonvira::Gain(m_state, m_gainDb); });
}

QString frmMain::StatisticsText() const {
    const sonvira::Statistics st = ComputeStatistics(m_state);
    const auto lines = StatisticsLines(st);
    const int channels = static_cast<int>(st.channels.size());
    static const std::pair<const char*, const char*> kNames[] = {
        {"peak", QT_TR_NOOP("Peak (sample value)")},
        {"peak_dbfs", QT_TR_NOOP("Peak (dBFS)")},
        {"rms_dbfs", QT_TR_NOOP("RMS (dBFS)")},
        {"dc_offset", QT_TR_NOOP("DC offset")},
        {"clipped", QT_TR_NOOP("Samples at limit")},
        {"length_samples", QT_TR_NOOP("Length (samples)")},
        {"length_time", QT_TR_NOOP("Length (time)")},
    };
    // Tab-separated columns, so that the copied text pastes into a spreadsheet as a table.
    QString text = tr("%1, samples %2..%3\n\n")
                       .arg(st.wholeFile ? tr("Whole file") : tr("Selection"))
                       .arg(st.range.first)
                       .arg(st.range.last);
    text += tr("Channel");
    for (int c = 1; c <= channels; ++c)
        text += QLatin1Char('\t') + (channels == 1   ? tr("Mono")
                                     : channels == 2 ? (c == 1 ? tr("Left") : tr("Right"))
                                                     : QString::number(c));
    text += QLatin1Char('\n');
    for (const auto& [key, caption] : kNames) {
        text += tr(caption);
        for (const StatisticsLine& l : lines)
            if (l.name == key) text += QLatin1Char('\t') + QString::fromStdString(l.value);
        text += QLatin1Char('\n');
    }
    return text;
}

void frmMain::Statistics() { m_services.ShowStatistics(this, StatisticsText()); }

void frmMain::SpectrumAnalysis() {
    if (!m_analyser) m_analyser = new AnalyserWindow(m_state, m_services, this);
    m_analyser->show();
    m_analyser->raise();
    m_analyser->activateWindow();
    m_analyser->Refresh();
}

void frmMain::AfterSelectionMoved() {
    if (m_state.SelectionCounts()) EnableSelectionCommands();
    else DisableSelectionCommands();
}

void frmMain::AfterHistoryStep() {
    if (m_state.SelectionCounts()) EnableSelectionCommands();
    else DisableSelectionCommands();
}

void frmMain::Undo() {
    bool done = false;
    RunOffThread([&] { done = sonvira::Undo(m_state); });
    if (done) AfterHistoryStep();
}

void frmMain::Redo() {
    bool done = false;
    RunOffThread([&] { done = sonvira::Redo(m_state); });
    if (done) AfterHistoryStep();
}

// --- playback, help, about ----------------------------------------------------------------------

void frmMain::PlaySelection() {
    m_playback->PlayPart(m_state.wave, m_state.lngSelStart, m_state.lngSelEnd);
    if (m_playback->Copying()) m_copyTimer->start();
    UpdateStopCommand();
    if (m_playback->IsPlaying()) {
        UpdatePlaybackCursor();
        m_cursorTimer->start();
    }
}

void frmMain::StopPlayback() {
    if (Recording()) {
        StopRecording();
        return;
    }
    m_playback->Stop();
    PlaybackEnded();
}

void frmMain::Record() {
    if (Recording() || m_busy || !m_state.wave.HasSamples()) return;
    m_playback->FinishCopy();
    if (m_playback->IsPlaying()) StopPlayback();
    if (!m_recorder) m_recorder = std::make_unique<QtRecorder>();
    QByteArray device;
    if (!m_folders.settingsFile.isEmpty())
        device = QSettings(m_folders.settingsFile, QSettings::IniFormat).value(kInputDeviceKey).toByteArray();
    const QString why =
        m_recorder->Start(device, m_state.wave.GetNoOfChannels(), m_state.wave.SamplesPerSecond());
    if (!why.isEmpty()) {
        ShowError(why);
        return;
    }
    m_take = std::make_unique<RecordingTake>(m_state);
    qCInfo(lcRecording).nospace() << "recording at value " << m_take->Position();
    m_levels = std::make_unique<LevelMeter>(m_state.wave.GetNoOfChannels());
    DisableAll();
    UpdateStopCommand();
    m_recordLevels->setText(tr("Recording"));
    m_recordLevels->show();
    m_meter->Show(*m_levels);
    m_meter->setToolTip({});
    m_meter->show();
    if (!m_recordTimer) {
        m_recordTimer = new QTimer(this);
        m_recordTimer->setInterval(50);
        connect(m_recordTimer, &QTimer::timeout, this, [this] { DrainRecording(); });
    }
    m_recordTimer->start();
}

void frmMain::Preferences() {
    sonvira::Preferences current;
    if (!m_folders.settingsFile.isEmpty())
        current.inputDevice = QSettings(m_folders.settingsFile, QSettings::IniFormat).value(kInputDeviceKey).toByteArray();
    std::vector<InputChoice> inputs;
    for (const QAudioDevice& d : QMediaDevices::audioInputs()) inputs.push_back({d.id(), d.description()});
    const auto chosen = m_services.AskPreferences(this, current, inputs);
    if (!chosen || m_folders.settingsFile.isEmpty()) return;
    QSettings settings(m_folders.settingsFile, QSettings::IniFormat);
    if (chosen->inputDevice.isEmpty()) settings.remove(kInputDeviceKey);
    else settings.setValue(kInputDeviceKey, QString::fromUtf8(chosen->inputDevice));
}

void frmMain::DrainRecording() {
    if (!Recording()) return;
    std::vector<int16_t> values;
    const QString failure = m_recorder->Drain(values);
    QString outOfMemory;
    try {
        m_take->Append(values);
    } catch (const Error& e) {
        outOfMemory = CoreText(e.Description());
    } catch (const std::bad_alloc&) {
        outOfMemory = CoreText("Out of memory");
    }
    if (!failure.isEmpty() && failure != QLatin1String("Out of memory")) {
        // A device that fails leaves the file as it was.
        m_recordTimer->stop();
        m_recorder->Stop();
        m_take->Abandon();
        m_take.reset();
        m_recordLevels->hide();
        m_meter->hide();
        EnableFileCommands();
        if (m_state.SelectionCounts()) EnableSelectionCommands();
        UpdateHistoryCommands();
        ShowError(failure);
        return;
    }
    if (!outOfMemory.isEmpty() || !failure.isEmpty()) {
        StopRecording();
        ShowError(outOfMemory.isEmpty() ? CoreText("Out of memory") : outOfMemory);
        return;
    }
    // A device that is pulled out may go quiet without any error; it delivers every few
    // hundredths of a second while it works. What came before is kept, as when memory runs out:
    // a short stall of a busy machine must not throw a take away.
    if (m_recorder->QuietForMs() > kQuietDeviceMs) {
        StopRecording();
        ShowError(tr("The sound input device delivers no sound. The recording has ended; what was recorded is kept."));
        return;
    }
    m_levels->Update(values, m_recordTimer->interval() / 1000.0);
    m_meter->Show(*m_levels);
    m_recordLevels->setText(tr("Recording %1").arg(QString::fromStdString(FormatTimeText(
        static_cast<double>(m_take->Frames()) / std::max(m_state.wave.SamplesPerSecond(), 1)))));
    // The figures, for a reader that cannot see the bars.
    auto db = [](double v) { return std::isinf(v) ? QStringLiteral("-inf") : QString::number(v, 'f', 1); };
    QStringList parts;
    const auto& levels = m_levels->Channels();
    bool clipped = false;
    for (size_t c = 0; c < levels.size(); ++c) {
        clipped |= levels[c].clipped;
        const QString name = levels.size() == 2 ? (c == 0 ? tr("L") : tr("R")) : QString::number(c + 1);
        parts << tr("%1: peak %2 dBFS, RMS %3 dBFS").arg(name, db(levels[c].peakDb), db(levels[c].rmsDb));
    }
    if (clipped) parts << tr("CLIP");
    m_meter->setToolTip(parts.join(QStringLiteral("   ")));
    Redraw();
}

void frmMain::StopRecording() {
    if (!Recording()) return;
    m_recordTimer->stop();
    m_recorder->Stop();
    std::vector<int16_t> rest;
    (void)m_recorder->Drain(rest);
    int64_t frames = 0;
    Trapped([&] {
        try {
            m_take->Append(rest);
        } catch (const std::exception&) {
            // Out of room for the last piece: what came before is kept.
        }
        frames = m_take->Finish();
    });
    m_take.reset();
    qCInfo(lcRecording).nospace() << "take of " << frames << " frames at " << m_state.wave.SamplesPerSecond()
                                  << " Hz, recorded for " << m_recorder->ElapsedMs() << " ms";
    m_recordLevels->hide();
    m_meter->hide();
    EnableFileCommands();
    if (m_state.SelectionCounts()) EnableSelectionCommands();
    else DisableSelectionCommands();
    Redraw();
    UpdateHistoryCommands();
    UpdateCaption();
}

void frmMain::PlayOrStop() {
    if (Recording() || m_playback->IsPlaying()) StopPlayback();
    else if (m_state.wave.HasSamples() && m_state.SelectionCounts()) PlaySelection();
}

void frmMain::UpdatePlaybackCursor() {
    if (m_busy) return;  // the samples are the worker's; the cursor moves on afterwards
    const auto index = m_playback->HeardIndex();
    if (!index) return PlaybackEnded();
    // Zoomed, the view pages on so that the sound heard stays in sight.
    const int32_t L = m_state.wave.DLen();
    if (!IsWhole(m_view, L) && *index >= 1 && *index <= L) {
        const VisibleRange next = Following(m_view, L, ViewPixels(), static_cast<int32_t>(*index));
        if (next != m_view) {
            m_view = next;
            RedrawWaveView();
        }
    }
    const CursorPlaces at = PlaybackCursor(m_state, *index, m_picWave->Width(), m_picSel->Width(), m_view);
    m_picWave->SetCursor(at.wave);
    m_picSel->SetCursor(at.sel);
}

void frmMain::PlaybackEnded() {
    m_cursorTimer->stop();
    m_picWave->SetCursor(std::nullopt);
    m_picSel->SetCursor(std::nullopt);
    UpdateStopCommand();
}

void frmMain::Help() {
    // A missing page or viewer is not reported.
    const QString page = HelpPagePath(m_folders);
    if (!page.isEmpty()) m_services.OpenDocument(QUrl::fromLocalFile(page));
}

void frmMain::About() { m_services.ShowMessage(this, AboutText(), tr("About")); }

}  // namespace sonvira
