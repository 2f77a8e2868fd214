// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frm_main.h"

#include <algorithm>
#include <iterator>

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QIcon>
#include <QApplication>
#include <QKeySequence>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "ui/file_controller.h"
#include "ui/navigator.h"
#include "ui/program_icon.h"
#include "ui/tool_commands.h"
#include "ui/translations.h"
#include "ui/transport.h"
#include "ui/view_panel.h"
#include "ui/wave_view.h"

namespace sonvira {

namespace {

// The views' size in twips at the window's natural size.
constexpr int kViewWidth = 10455, kViewHeight = 3015;

// For assistive technology, in the same order: what each label is (its accessible name is this,
// then its text) and what it shows.
struct LabelAccess {
    // Both texts are untranslated source strings; they pass through tr() at the moment they are
    // given to a widget.
    const char* name;
    const char* description;
};
// QT_TRANSLATE_NOOP merely marks a text for the translation tools. Its context must be the class's
// full name, sonvira::frmMain, or tr() will not find the translation later.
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
// The two tables are paired by index, so a label added to one alone must not compile. The order is
// not checked: a row moved here must move in kViewLabels too.
static_assert(std::size(kLabelAccess) == kViewLabels.size());

// Finds a label's texts by the index its name has in kViewLabels. A name that is not there gives
// nullptr, and SetLabelText then falls back on the object name.
const LabelAccess* LabelAccessOf(const QString& name) {
    for (size_t i = 0; i < kViewLabels.size(); ++i)
        if (name == QLatin1String(kViewLabels[i].name)) return &kLabelAccess[i];
    return nullptr;
}

// Tells which rows belong in the context menu: those whose state follows the selection or the
// clipboard, not merely an open file.
bool OnSelection(StateGroup g) { return g == StateGroup::Paste || g == StateGroup::Selection; }

const QString kGeometryKey = QStringLiteral("window/geometry");

// The first local file among dropped URLs; empty when none is one.
QString DroppedFile(const QMimeData* data) {
    // Text or an image dragged from another program has no URLs and ends here with an empty
    // string, which both drag handlers take as a refusal.
    if (!data || !data->hasUrls()) return {};
    // A web address is passed over, not taken as a failure: with a web link first and a local file
    // second, the file is returned. Further files of the same drop are ignored.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) return url.toLocalFile();
    return {};
}

}  // namespace

QString frmMain::AppTitle() { return QStringLiteral("Sonvira"); }

std::string frmMain::NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

void frmMain::MessageBoxSink::ShowMessage(const Text& text) {
    m_owner.m_host->OnWindowThread(
        [this, text] { m_owner.m_services.ShowMessage(&m_owner, CoreText(text), AppTitle()); });
}

void frmMain::MessageBoxSink::ShowNote(const Text& text) {
    m_owner.m_host->OnWindowThread([this, text] {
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
      m_host(std::make_unique<CommandHost>(*this)),
      m_nav(std::make_unique<Navigator>(*this)),
      m_pointer(std::make_unique<PointerInput>(*this)),
      m_files(std::make_unique<FileController>(*this)),
      m_tools(std::make_unique<ToolCommands>(*this)),
      m_transport(std::make_unique<Transport>(*this, player, NativePath(m_folders.playFile))) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(AppTitle());
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);
    BuildLayout();
    BuildMenus();
    BuildToolbar();
    BuildContextMenu();
    NameButtons();
    // The natural size, which adjustSize would cap at two thirds of the screen.
    resize(sizeHint());
    Load();
    RestoreSettings();
    FitScreen();
    m_items.at(QStringLiteral("mnuSnapZero"))->setChecked(m_nav->Snapping());
    m_files->UpdateRecentMenu();
}

// The transport goes first (the member order): it stops the player and joins the playback
// file's writer before the parts they report to go.
frmMain::~frmMain() = default;

void frmMain::RestoreSettings() {
    // Without a settings file the window starts as it always has: no recent files, placed by
    // the desktop.
    if (m_folders.settingsFile.isEmpty()) return;
    const QSettings settings(m_folders.settingsFile, QSettings::IniFormat);
    m_files->RestoreSettings(settings);
    restoreGeometry(settings.value(kGeometryKey).toByteArray());
    m_nav->RestoreSettings(settings);
}

// --- layout -------------------------------------------------------------------------------------

void frmMain::BuildLayout() {
    auto* inner = new ViewPanel(1440.0 / std::max(1, logicalDpiX()), this);
    m_panel = inner;
    setCentralWidget(inner);

    m_toolbar = new QToolBar(inner);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(16, 15));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolbar->setAccessibleName(tr("Toolbar"));
    m_toolbar->setAccessibleDescription(tr("Buttons for the most used commands"));

    const auto labels = BuildLabels();
    BuildViews();
    inner->Place(m_toolbar, m_picWave, m_nav->ScrollBar(), m_picSel, labels);
    BuildStatusBar();
}

std::array<QLabel*, kViewLabels.size()> frmMain::BuildLabels() {
    std::array<QLabel*, kViewLabels.size()> labels{};
    for (size_t i = 0; i < kViewLabels.size(); ++i) {
        auto* label = new QLabel(m_panel);
        labels[i] = label;
        label->setObjectName(QString::fromLatin1(kViewLabels[i].name));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setAccessibleDescription(tr(kLabelAccess[i].description));
        m_labels[label->objectName()] = label;
        SetLabelText(label, CoreText(kViewLabels[i].layoutCaption));
    }
    return labels;
}

void frmMain::BuildViews() {
    WaveView::InstallAccessibility();
    const double twipsPerPixel = 1440.0 / std::max(1, logicalDpiX());
    m_picWave = new WaveView(kViewWidth, kViewHeight, twipsPerPixel, m_panel);
    m_picWave->setObjectName(QStringLiteral("picWave"));
    m_picWave->onPressed = [this](MouseButton b, float x) { m_pointer->WaveDown(b, x); };
    m_picWave->onReleased = [this](MouseButton b, float x) { m_pointer->WaveUp(b, x); };
    m_picWave->onWheel = [this](double steps, float x, bool zoom) { m_nav->Wheel(steps, x, zoom); };
    m_picWave->onMoved = [this](float x, bool held) { m_pointer->WaveMove(x, held); };
    m_picWave->onControlClick = [this](float x, float y) { return m_nav->ChooseChannelAt(x, y); };
    m_picWave->setMouseTracking(true);
    m_nav->MakeScrollBar(m_panel);
    m_nav->MakeRuler(m_picWave);
    // Its menu opens on the right button's release, after the release has set the commands.
    m_picWave->setContextMenuPolicy(Qt::PreventContextMenu);
    m_picWave->onMenuKey = [this] { OpenContextMenuAtSelection(); };

    m_picSel = new WaveView(kViewWidth, kViewHeight, twipsPerPixel, m_panel);
    m_picSel->setObjectName(QStringLiteral("picSel"));
    m_picSel->onPressed = [this](MouseButton b, float x) { m_pointer->SelDown(b, x); };
    m_picSel->onReleased = [this](MouseButton b, float x) { m_pointer->SelUp(b, x); };
    m_picSel->onMoved = [this](float x, bool held) { m_pointer->SelMove(x, held); };
    m_picSel->setMouseTracking(true);

    m_picWave->setAccessibleName(tr("Waveform"));
    m_picWave->setAccessibleDescription(
        tr("The whole file, the selection in blue. Drag with the left mouse button to select; the right "
           "button opens a menu of the selection commands."));
    m_picSel->setAccessibleName(tr("Selection view"));
    m_picSel->setAccessibleDescription(tr("The selection, magnified"));
    // Drawn again at once on a new size, except while a command runs (see RunOffThread).
    m_picWave->onResized = [this] { m_nav->ViewResized(); };
    m_picSel->onResized = [this] { m_nav->ViewResized(); };
    m_picWave->stretchOnResize = m_picSel->stretchOnResize = false;
}

void frmMain::OpenContextMenuAtSelection() {
    // Below the selection's start where the view shows it, else below the view's middle.
    const VisibleRange shown = m_nav->Shown();
    double at = 0.5;
    if (m_state.wave.HasSamples() && shown.count > 0) {
        const double start = static_cast<double>(m_state.lngSelStart - shown.first) / shown.count;
        if (start >= 0 && start <= 1) at = start;
    }
    const QPoint point(static_cast<int>(at * m_picWave->width()), m_picWave->height() / 2);
    m_contextMenu->popup(m_picWave->mapToGlobal(point));
}

std::vector<QWidget*> frmMain::TabStops() const {
    // The toolbar, the two views, then what the status bar holds. Kept here rather than in the
    // focus chain: the toolbar moves its buttons to new places in the chain as it lays them out.
    std::vector<QWidget*> stops;
    auto add = [&stops](QWidget* w) {
        if (w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) stops.push_back(w);
    };
    for (QAction* button : m_toolbar->actions()) add(m_toolbar->widgetForAction(button));
    add(m_picWave);
    add(m_picSel);
    for (QWidget* control : statusBar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) add(control);
    return stops;
}

bool frmMain::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> stops = TabStops();
    const auto at = std::find(stops.begin(), stops.end(), QApplication::focusWidget());
    if (stops.empty() || at == stops.end()) {
        // From elsewhere (nothing, or a dialog's child): into the cycle at its start or end.
        if (stops.empty()) return QMainWindow::focusNextPrevChild(next);
        (next ? stops.front() : stops.back())->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    const auto i = static_cast<size_t>(at - stops.begin());
    const size_t to = next ? (i + 1) % stops.size() : (i + stops.size() - 1) % stops.size();
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void frmMain::BuildStatusBar() {
    // A widget of the status bar rather than its message: hovering a menu item clears messages.
    m_notice = new QLabel(statusBar());
    m_notice->setObjectName(QStringLiteral("lblNotice"));
    m_notice->setAccessibleName(tr("File notes"));
    m_notice->setAccessibleDescription(tr("What the open file needed: a conversion or a repair"));
    statusBar()->addWidget(m_notice, 1);
    m_nav->AddStatusWidgets(statusBar());
    m_transport->AddStatusWidgets(statusBar());
    m_host->AddStatusWidgets(statusBar());
    statusBar()->setSizeGripEnabled(false);
    m_labels[m_notice->objectName()] = m_notice;
}

// Shrinks the window to the free part of the screen and moves it to the top left corner there. It
// does nothing if the window already fits in both directions.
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

// --- menus, toolbar, context menu ---------------------------------------------------------------

void frmMain::BuildMenus() {
    for (const CommandEntry& c : Commands()) AddMenuEntry(c);
}

void frmMain::AddMenuEntry(const CommandEntry& c) {
    const QString name = QString::fromLatin1(c.name);
    QMenu* parent = c.parent ? m_menus.at(QString::fromLatin1(c.parent)) : nullptr;
    switch (c.kind) {
        case EntryKind::Menu: {
            QMenu* menu = parent ? parent->addMenu(CommandText(c.caption)) : menuBar()->addMenu(CommandText(c.caption));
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
            connect(item, &QAction::triggered, this, [this, &c] { m_host->Run(c); });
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
            connect(key, &QAction::triggered, this, [this, &c] { m_host->Run(c); });
            m_items[name] = key;
            break;
        }
        case EntryKind::ButtonOnly:
        case EntryKind::CliOnly: break;
    }
}

void frmMain::BuildContextMenu() {
    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName(QStringLiteral("mnuContext"));
    // The menus' own items (a submenu by its entry), so that each is enabled exactly as there:
    // every item switched by selection or clipboard whose menu is not itself switched so.
    const char* lastMenu = nullptr;
    for (const CommandEntry& c : Commands()) {
        // Play stays on it, though a click now plays too.
        const bool play = std::string_view(c.name) == "mnuPlaySelection";
        if ((c.kind != EntryKind::Item && c.kind != EntryKind::Menu) || !c.parent || (!OnSelection(c.itemGroup) && !play))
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
        // Named by its command: the tip where it names the command in full ("Amplify by 1.2" for
        // the item "By 1.2"), else the menu's caption ("Open", not the tip "Opens a file").
        const auto entry = std::find_if(Commands().begin(), Commands().end(), [&](const CommandEntry& c) {
            return c.toolKey && key == QLatin1String(c.toolKey);
        });
        QString command = button->toolTip();
        if (entry != Commands().end() && entry->get().caption) {
            const QString caption =
                CommandText(entry->get().caption).remove(QLatin1Char('&')).remove(QStringLiteral("..."));
            if (!command.endsWith(caption, Qt::CaseInsensitive)) command = caption;
        }
        widget->setAccessibleName(command);
        widget->setAccessibleDescription(button->toolTip());
        widget->setFocusPolicy(Qt::TabFocus);
    }
}

void frmMain::BuildToolbar() {
    for (const CommandEntry* c : ToolbarRows()) {
        const QString key = QString::fromLatin1(c->toolKey);
        const QIcon picture(QStringLiteral(":/toolbar/%1.xpm").arg(QString::fromLatin1(c->picture)));
        QAction* button = m_toolbar->addAction(picture, CommandText(c->toolTip));
        button->setObjectName(key);
        button->setData(key);
        button->setToolTip(CommandText(c->toolTip));
        m_buttons[key] = button;
    }
    connect(m_toolbar, &QToolBar::actionTriggered, this,
            [this](QAction* button) { m_host->ToolbarButtonClick(button->data().toString()); });
}

void frmMain::Load() {
    m_state.Initialise();
    m_state.messages = &m_messages;
    m_state.onRedraw = [this] { m_host->OnWindowThread([this] { m_nav->Redraw(); }); };
    m_state.onPasteAvailable = [this] { m_host->OnWindowThread([this] { m_host->SetPasteEnabled(true); }); };
    m_transport->Connect();
    m_files->StartStorage();
    m_items.at(QStringLiteral("mnuMix"))->setChecked(true);
    m_host->DisableAll();
    m_host->UpdateHistoryCommands();
}

// --- labels and lookups -------------------------------------------------------------------------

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
    if (it != m_labels.end()) SetLabelText(it->second, LabelText(label, text));
}

void frmMain::SetLabelText(QLabel* label, const QString& text) {
    label->setText(text);
    // A longer text moves its neighbours now rather than at the next layout request.
    if (m_panel) m_panel->LayOut();
    const LabelAccess* access = LabelAccessOf(label->objectName());
    const QString name = access ? tr(access->name) : label->objectName();
    // A text that says what it is already ("Sample Rate: 44100") is the name as it stands.
    const QString named = text.isEmpty()                                ? name
                          : text.startsWith(name, Qt::CaseInsensitive) ? text
                                                                        : name + QStringLiteral(": ") + text;
    // Setting a name announces it: an unchanged one is not set again.
    if (label->accessibleName() != named) label->setAccessibleName(named);
}

void frmMain::ClearSelectionLabels() {
    for (const char* name : {"lblSelStart", "lblSelMid", "lblSelEnd"})
        SetLabelText(m_labels.at(QString::fromLatin1(name)), QString());
}

// --- window events ------------------------------------------------------------------------------

void frmMain::closeEvent(QCloseEvent* event) {
    if (!m_files->MayClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_folders.settingsFile.isEmpty()) return;
    QSettings settings(m_folders.settingsFile, QSettings::IniFormat);
    const QByteArray geometry = saveGeometry();
    const bool stored = settings.contains(kGeometryKey);
    if (stored ? settings.value(kGeometryKey).toByteArray() != geometry : m_placeChanged)
        settings.setValue(kGeometryKey, geometry);
}

void frmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_sinceShown.isValid()) m_sinceShown.start();
}

void frmMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (isVisible() && (!event->spontaneous() || m_sinceShown.elapsed() > 1000)) m_placeChanged = true;
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (isVisible() && (!event->spontaneous() || m_sinceShown.elapsed() > 1000)) m_placeChanged = true;
}

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (m_host->Busy()) return;
    if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty() || m_host->Busy()) return;
    event->acceptProposedAction();
    // After the drop has finished: the prompt must not hold up the program the file came from.
    QTimer::singleShot(0, this, [this, path] {
        if (!m_host->Busy()) m_files->OpenDropped(path);
    });
}

// --- the parts' commands, as the table and the tests reach them ---------------------------------

const QStringList& frmMain::RecentPaths() const { return m_files->RecentPaths(); }
const QString& frmMain::FilePath() const { return m_files->FilePath(); }
void frmMain::ToolbarButtonClick(const QString& key) { m_host->ToolbarButtonClick(key); }
void frmMain::DisableAll() { m_host->DisableAll(); }
void frmMain::EnableFileCommands() { m_host->EnableFileCommands(); }
void frmMain::DisableSelectionCommands() { m_host->DisableSelectionCommands(); }
void frmMain::EnableSelectionCommands() { m_host->EnableSelectionCommands(); }
bool frmMain::Busy() const { return m_host->Busy(); }
QProgressBar* frmMain::ProgressBar() const { return m_host->ProgressBar(); }
QPushButton* frmMain::CancelButton() const { return m_host->CancelButton(); }

void frmMain::PicWaveMouseDown(MouseButton button, float x) { m_pointer->WaveDown(button, x); }
void frmMain::PicWaveMouseMove(float x, bool held) { m_pointer->WaveMove(x, held); }
void frmMain::PicWaveMouseUp(MouseButton button, float x) { m_pointer->WaveUp(button, x); }
void frmMain::PicSelMouseDown(MouseButton button, float x) { m_pointer->SelDown(button, x); }
void frmMain::PicSelMouseMove(float x, bool held) { m_pointer->SelMove(x, held); }
void frmMain::PicSelMouseUp(MouseButton button, float x) { m_pointer->SelUp(button, x); }

bool frmMain::OpenPath(const QString& path) { return m_files->OpenPath(path); }
bool frmMain::OfferRecovery() { return m_files->OfferRecovery(); }
DocumentJournal* frmMain::Journal() { return m_files->Journal(); }
const DiskBudget* frmMain::Budget() const { return m_files->Budget(); }
void frmMain::New() { m_files->New(); }
void frmMain::Open() { m_files->Open(); }
void frmMain::OpenRecent(const QString& path) { m_files->OpenRecent(path); }
void frmMain::ClearRecent() { m_files->ClearRecent(); }
void frmMain::Save() { m_files->Save(); }
void frmMain::SaveAs() { m_files->SaveAs(); }
void frmMain::SaveCopy() { m_files->SaveCopy(); }
void frmMain::AddFile() { m_files->AddFile(); }
void frmMain::Exit() { close(); }

void frmMain::PlaySelection() { m_transport->PlaySelection(); }
void frmMain::StopPlayback() { m_transport->StopPlayback(); }
void frmMain::PlayOrStop() { m_transport->PlayOrStop(); }
void frmMain::Record() { m_transport->Record(); }
void frmMain::Preferences() { m_transport->Preferences(); }
void frmMain::StopRecording() { m_transport->StopRecording(); }
bool frmMain::Recording() const { return m_transport->Recording(); }
LevelMeterView* frmMain::Meter() const { return m_transport->Meter(); }
std::unique_ptr<QtRecorder>& frmMain::Recorder() { return m_transport->Recorder(); }
Playback& frmMain::Player() { return m_transport->Player(); }

void frmMain::SelectAll() { m_nav->SelectAll(); }
void frmMain::SelectRange() { m_nav->SelectRange(); }
void frmMain::ExtendLeft() { m_nav->Extend(-m_nav->PixelStep()); }
void frmMain::ExtendRight() { m_nav->Extend(m_nav->PixelStep()); }
void frmMain::ExtendFrameLeft() { m_nav->ExtendByFrame(-1); }
void frmMain::ExtendFrameRight() { m_nav->ExtendByFrame(1); }
void frmMain::ExtendHome() { m_nav->Extend(-int64_t{m_state.wave.DLen()}); }
void frmMain::ExtendEnd() { m_nav->Extend(m_state.wave.DLen()); }
void frmMain::MoveLeft() { m_nav->Collapse(-m_nav->PixelStep()); }
void frmMain::MoveRight() { m_nav->Collapse(m_nav->PixelStep()); }
int64_t frmMain::PixelStep() const { return m_nav->PixelStep(); }
void frmMain::ZoomIn() { m_nav->ZoomIn(); }
void frmMain::ZoomOut() { m_nav->ZoomOut(); }
void frmMain::ZoomToSelection() { m_nav->ZoomToSelection(); }
void frmMain::FitWholeFile() { m_nav->FitWholeFile(); }
void frmMain::SnapToZero() { m_nav->SnapToZero(); }
bool frmMain::Snapping() const { return m_nav->Snapping(); }
void frmMain::FullScale() { m_nav->FullScale(); }
void frmMain::ChannelLanes() { m_nav->ChannelLanes(); }
void frmMain::FitLevel() { m_nav->FitLevel(); }
void frmMain::Spectrogram() { m_nav->Spectrogram(); }
void frmMain::SpectrogramSettings() { m_nav->SpectrogramSettings(); }
SpectrogramDisplay& frmMain::SpectrogramView() { return m_nav->SpectrogramView(); }
void frmMain::LoopPlay() { m_transport->LoopPlay(); }
TimeRuler* frmMain::Ruler() const { return m_nav->Ruler(); }
int frmMain::LoopRounds() const { return m_transport->LoopRounds(); }
VisibleRange frmMain::Shown() const { return m_nav->Shown(); }
void frmMain::Show(VisibleRange range) { m_nav->Show(range); }
void frmMain::PicWaveWheel(double steps, float x, bool zoom) { m_nav->Wheel(steps, x, zoom); }
QScrollBar* frmMain::WaveScrollBar() const { return m_nav->ScrollBar(); }

void frmMain::AddMarker() { m_tools->AddMarker(); }
void frmMain::Markers() { m_tools->Markers(); }
void frmMain::NextMarker() { m_tools->NextMarker(); }
void frmMain::PreviousMarker() { m_tools->PreviousMarker(); }
void frmMain::Undo() { m_tools->Undo(); }
void frmMain::Redo() { m_tools->Redo(); }
void frmMain::FFT() { m_tools->FFT(); }
void frmMain::TrimToSelection() { m_tools->TrimToSelection(); }
void frmMain::InsertSilence() { m_tools->InsertSilence(); }
void frmMain::Normalize() { m_tools->Normalize(); }
void frmMain::Gain() { m_tools->Gain(); }
void frmMain::Statistics() { m_tools->Statistics(); }
void frmMain::SpectrumAnalysis() { m_tools->SpectrumAnalysis(); }
AnalyserWindow* frmMain::Analyser() const { return m_tools->Analyser(); }
QString frmMain::StatisticsText() const { return m_tools->StatisticsText(); }
void frmMain::Help() { m_tools->Help(); }
void frmMain::About() { m_tools->About(); }

}  // namespace sonvira
