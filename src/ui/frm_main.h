// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// frmMain: the one window. It lays out the controls, builds the menus and the toolbar from the
// command table, and wires the parts that do the work: the command host (running commands and
// their states), the navigation (the visible range, zoom, keys), the pointer, the file
// controller (files, recent files, the journal), the transport (play, record, meter) and the
// tool commands (their dialogs). The core decides; the parts only ask it.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <string>

#include <QAccessible>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

#include "editor/disk_budget.h"
#include "editor/editor_state.h"
#include "editor/journal.h"
#include "editor/playback.h"
#include "editor/visible_range.h"
#include "ui/command_host.h"
#include "ui/commands.h"
#include "ui/paths.h"
#include "ui/pointer_input.h"
#include "ui/ui_services.h"
#include "views/canvas.h"
#include "views/views.h"
#include "wave/message_sink.h"
#include "wave/sound_player.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QToolBar;

namespace sonvira {

class AnalyserWindow;
class TimeRuler;
class FileController;
class LevelMeterView;
class Navigator;
class QtRecorder;
class SpectrogramDisplay;
class ToolCommands;
class Transport;
class ViewPanel;
class WaveView;

class frmMain final : public QMainWindow, private LabelSink {
    Q_OBJECT

public:
    // `services` and `player` (may be null: nothing plays) must outlive the window.
    frmMain(UiServices& services, SoundPlayer* player, AppFolders folders, QWidget* parent = nullptr);
    ~frmMain() override;

    EditorState& State() { return m_state; }
    // A menu item by name (mnuOpen, mnuAmplify ...); a submenu's entry in its parent menu.
    QAction* MenuItem(const QString& name) const;
    // A toolbar button by key ("Open", "FadeIn" ...).
    QAction* ToolButton(const QString& key) const;
    QMenu* Menu(const QString& name) const;
    QToolBar* Toolbar() const { return m_toolbar; }
    WaveView* PicWave() const { return m_picWave; }
    // The time ruler over picWave, shown with the channel lanes.
    TimeRuler* Ruler() const;
    // How many times Loop Play has gone round again.
    int LoopRounds() const;
    WaveView* PicSel() const { return m_picSel; }
    QLabel* Label(const QString& name) const;
    // picWave's right-click menu: the selection commands and Paste, the menus' own items.
    QMenu* ContextMenu() const { return m_contextMenu; }
    const QStringList& RecentPaths() const;
    // The file the window works on, empty before the first Open and for a new untitled one.
    const QString& FilePath() const;

    // Where the window's accessibility events go: Qt's, unless a test listens (the offscreen
    // platform has no accessibility, so Qt's drops them there).
    std::function<void(QAccessibleEvent*)> accessibilityUpdate = &QAccessible::updateAccessibility;

    // The toolbar's click: runs the command whose key matches exactly, case included.
    void ToolbarButtonClick(const QString& key);

    // The command-state procedures.
    void DisableAll();
    void EnableFileCommands();
    void DisableSelectionCommands();
    void EnableSelectionCommands();

    // Pointer events of the views, x in twips from the left edge (see PointerInput).
    void PicWaveMouseDown(MouseButton button, float x);
    void PicWaveMouseMove(float x, bool held);
    void PicWaveMouseUp(MouseButton button, float x);
    void PicSelMouseDown(MouseButton button, float x);
    void PicSelMouseMove(float x, bool held);
    void PicSelMouseUp(MouseButton button, float x);
    static constexpr int kEdgeGrabPixels = PointerInput::kEdgeGrabPixels;
    static constexpr int kDragScrollMs = PointerInput::kDragScrollMs;

    // Opens the file at `path` as Open does after its dialog (no prompt: the caller asks); a
    // rejected file is reported and leaves the window without a file. True when it loaded.
    bool OpenPath(const QString& path);
    // At start: offers back the unsaved work of windows that ended without saving (see
    // FileController::OfferRecovery). Returns whether a document was recovered.
    bool OfferRecovery();
    // The journal of this window's unsaved work, or null when it keeps none.
    DocumentJournal* Journal();
    // What the spilled history and the journal take on disk together; null when nothing spills.
    const DiskBudget* Budget() const;

    // The commands whose work needs the window; the table binds them to their rows, the others
    // run their core function. Each hands over to the part that owns it.
    void New();
    void Open();
    void OpenRecent(const QString& path);
    void ClearRecent();
    void Save();
    void SaveAs();
    void SaveCopy();
    void Exit();
    void PlaySelection();
    void StopPlayback();
    void PlayOrStop();
    void AddMarker();
    void Markers();
    void NextMarker();
    void PreviousMarker();
    void Undo();
    void Redo();
    void FFT();
    void Record();
    void Preferences();
    void StopRecording();
    bool Recording() const;
    LevelMeterView* Meter() const;
    // The recorder, made on the first Record; a test may install its own first.
    std::unique_ptr<QtRecorder>& Recorder();
    void SelectAll();
    void SelectRange();
    void ExtendLeft();
    void ExtendRight();
    void ExtendFrameLeft();
    void ExtendFrameRight();
    void ExtendHome();
    void ExtendEnd();
    void MoveLeft();
    void MoveRight();
    int64_t PixelStep() const;
    void ZoomIn();
    void ZoomOut();
    void ZoomToSelection();
    void FitWholeFile();
    void SnapToZero();
    bool Snapping() const;
    void FullScale();
    void ChannelLanes();
    void FitLevel();
    void Spectrogram();
    void SpectrogramSettings();
    // The spectrogram's settings and cache (tests).
    SpectrogramDisplay& SpectrogramView();
    void LoopPlay();
    // The range the waveform view shows; {1, 0} for the whole file.
    VisibleRange Shown() const;
    // Shows `range` (made valid for the file) in the waveform view: zooming and scrolling.
    void Show(VisibleRange range);
    void PicWaveWheel(double steps, float x, bool zoom);
    QScrollBar* WaveScrollBar() const;
    void AddFile();
    void TrimToSelection();
    void InsertSilence();
    void Normalize();
    void Gain();
    void Statistics();
    void SpectrumAnalysis();
    // The analyser's window once Spectrum Analysis has opened it, else null.
    AnalyserWindow* Analyser() const;
    // The statistics text the dialog shows and Copy copies.
    QString StatisticsText() const;
    void Help();
    void About();

    Playback& Player();

    // A long command runs on a worker thread while the window stays live (see CommandHost).
    static constexpr int kProgressAfterMs = CommandHost::kProgressAfterMs;
    bool Busy() const;
    QProgressBar* ProgressBar() const;
    QPushButton* CancelButton() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // A dropped local file opens as Open opens it, after the same prompt.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Tab and Shift+Tab through TabStops.
    bool focusNextPrevChild(bool next) override;
    // Whether the window was moved or resized since it first showed (see m_placeChanged).
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The parts work on the window's state, widgets and services.
    friend class CommandHost;
    friend class FileController;
    friend class Navigator;
    friend class PointerInput;
    friend class ToolCommands;
    friend class Transport;

    // "Invalid File" and the like, as a box with the application's title.
    class MessageBoxSink final : public MessageSink {
    public:
        explicit MessageBoxSink(frmMain& owner) : m_owner(owner) {}
        void ShowMessage(const Text& text) override;
        // A note on the file that loaded goes to the notice line; it does not block.
        void ShowNote(const Text& text) override;

    private:
        frmMain& m_owner;
    };

    void SetCaption(std::string_view label, const std::string& text) override;

    // The application's title, on the window and its message boxes.
    static QString AppTitle();
    static std::string NativePath(const QString& path);

    void BuildLayout();
    std::array<QLabel*, kViewLabels.size()> BuildLabels();
    void BuildViews();
    void BuildStatusBar();
    void BuildMenus();
    void AddMenuEntry(const CommandEntry& c);
    void BuildToolbar();
    void BuildContextMenu();
    // Accessible names and descriptions of the toolbar's buttons, from their tool tips.
    void NameButtons();
    // Where Tab and Shift+Tab go, in order.
    std::vector<QWidget*> TabStops() const;
    // The Menu key: the selection's menu, where the selection starts.
    void OpenContextMenuAtSelection();
    void Load();
    void RestoreSettings();
    // Smaller than the layout when that does not fit the screen (a small or much scaled one).
    void FitScreen();
    // A label's text, with its accessible name: what it is, then the text.
    void SetLabelText(QLabel* label, const QString& text);
    // Empties the selection's labels: a new document has no selection yet.
    void ClearSelectionLabels();

    UiServices& m_services;
    SoundPlayer* m_player;
    AppFolders m_folders;
    MessageBoxSink m_messages{*this};
    EditorState m_state;

    ViewPanel* m_panel = nullptr;   // the central widget
    QToolBar* m_toolbar = nullptr;  // children of the central widget, owned by it
    WaveView* m_picWave = nullptr;
    WaveView* m_picSel = nullptr;
    QLabel* m_notice = nullptr;  // in the status bar; says what a loaded file needed (converted, repaired)
    QMenu* m_contextMenu = nullptr;
    std::map<QString, QLabel*> m_labels;
    std::map<QString, QAction*> m_items;
    std::map<QString, QMenu*> m_menus;
    std::map<QString, QAction*> m_buttons;

    // The parts, made before the layout and gone before the state they work on. The transport
    // goes first: it stops the player that reports to the others.
    std::unique_ptr<CommandHost> m_host;
    std::unique_ptr<Navigator> m_nav;
    std::unique_ptr<PointerInput> m_pointer;
    std::unique_ptr<FileController> m_files;
    std::unique_ptr<ToolCommands> m_tools;
    std::unique_ptr<Transport> m_transport;
    // Moved or resized by the user or the program since the window showed; the desktop's own
    // placing in its first second does not count. A start and quit that changed nothing writes
    // no settings.
    bool m_placeChanged = false;
    QElapsedTimer m_sinceShown;
};

}  // namespace sonvira
