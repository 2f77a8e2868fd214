#pragma once
// frmMain: the one window. It lays out the controls, builds the menus and the toolbar from the
// command table, and wires every event to the editor state and the views; the core decides.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QAccessible>
#include <QMainWindow>
#include <QString>

#include "editor/disk_budget.h"
#include "editor/document.h"
#include "editor/editor_state.h"
#include "editor/journal.h"
#include "editor/playback.h"
#include "editor/tools.h"
#include "editor/visible_range.h"
#include "ui/commands.h"
#include "ui/paths.h"
#include "ui/recent_files.h"
#include "ui/ui_services.h"
#include "views/canvas.h"
#include "wave/message_sink.h"
#include "wave/sound_player.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QScrollBar;
class QToolBar;

namespace sonvira {

class AnalyserWindow;
class QtRecorder;
class RecordingTake;
class LevelMeter;
class LevelMeterView;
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
    WaveView* PicSel() const { return m_picSel; }
    QLabel* Label(const QString& name) const;
    // picWave's right-click menu: the selection commands and Paste, the menus' own items.
    QMenu* ContextMenu() const { return m_contextMenu; }
    const QStringList& RecentPaths() const { return m_recent.Paths(); }
    // The file the window works on, empty before the first Open and for a new untitled one.
    const QString& FilePath() const { return m_filePath; }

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

    // Pointer events of picWave, x in twips from its left edge. A left press within
    // kEdgeGrabPixels of an edge of the selection drags that edge once the pointer moves (the
    // other edge holds); while the button is held the selection is drawn as the release will
    // leave it.
    void PicWaveMouseDown(MouseButton button, float x);
    // The pointer moved over picWave, `held` with the left button down.
    void PicWaveMouseMove(float x, bool held);
    static constexpr int kEdgeGrabPixels = 4;
    // Zoomed, a drag held past the view's left or right edge scrolls the view on, a twentieth
    // of it every kDragScrollMs, the selection following the pointer.
    static constexpr int kDragScrollMs = 50;
    // picSel: a left drag moves the nearer edge of the selection at the view's magnification;
    // the view keeps its picture until the release, with a line where the edge lands.
    void PicSelMouseDown(MouseButton button, float x);
    void PicSelMouseMove(float x, bool held);
    void PicSelMouseUp(MouseButton button, float x);
    // A right press on a marker's line: its Rename and Delete; true when it was on one.
    bool MarkerMenu(float x);
    bool m_markerMenuShown = false;
    void PicWaveMouseUp(MouseButton button, float x);

    // Opens the file at `path` as Open does after its dialog (no prompt: the caller asks); a
    // rejected file is reported and leaves the window without a file. True when it loaded.
    bool OpenPath(const QString& path);

    // At start: offers back the unsaved work of every window that ended without saving (its
    // journal's lock is free). Recover rebuilds that document here; Later keeps it for the next
    // start. Returns whether a document was recovered.
    bool OfferRecovery();
    // The journal of this window's unsaved work, or null when it keeps none.
    DocumentJournal* Journal() { return m_journal.get(); }
    // What the spilled history and the journal take on disk together; null when nothing spills.
    const DiskBudget* Budget() const { return m_diskBudget.get(); }

    // The commands whose work needs the window; the table binds them to their rows, the others
    // run their core function.
    // File > New: after the unsaved-changes prompt, an untitled document from the dialog.
    void New();
    void Open();
    void OpenRecent(const QString& path);
    void ClearRecent();
    void Save();
    void SaveAs();
    void Exit();
    void PlaySelection();
    void StopPlayback();
    // Space: plays a selection of 3 samples or more, or stops the sound that plays.
    void PlayOrStop();
    // At the selection's start, or at the playback cursor while a sound plays.
    void AddMarker();
    void Markers();
    void NextMarker();
    void PreviousMarker();
    void Undo();
    void Redo();
    void FFT();
    // Tools > Record: records from the sound input into the file at the selection's start until
    // Stop; the take is one undo step.
    void Record();
    // Edit > Preferences...: the sound input that records, kept in the settings.
    void Preferences();
    void StopRecording();
    bool Recording() const { return m_take != nullptr; }
    LevelMeterView* Meter() const { return m_meter; }
    // The recorder, made on the first Record; a test may install its own first.
    std::unique_ptr<QtRecorder>& Recorder() { return m_recorder; }
    // The waveform view's zoom: halving or doubling the range around its middle, the selection
    // with a margin, and the whole file (the view as it always was).
    // Selecting without the mouse. Shift+arrows move the selection's end (the start once the
    // end has passed it) by one pixel's worth of samples, with Ctrl by one frame; Shift+Home/End
    // to the file's ends; the arrows alone leave one frame, a pixel's worth on.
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
    // The samples one pixel of the waveform view stands for, in whole frames (at least one).
    int64_t PixelStep() const;
    void ZoomIn();
    void ZoomOut();
    void ZoomToSelection();
    void FitWholeFile();
    // Edit > Snap to Zero Crossings: a selection made with the mouse moves each edge it makes to
    // the nearest zero crossing (core: SnapToZeroCrossings). Remembered in the settings.
    void SnapToZero();
    bool Snapping() const { return m_snap; }
    // View > Full Scale: both views scaled to the full 16-bit range instead of their peaks.
    void FullScale();
    // The range the waveform view shows; {1, 0} for the whole file.
    VisibleRange Shown() const { return m_view; }
    // Shows `range` (made valid for the file) in the waveform view: zooming and scrolling.
    void Show(VisibleRange range);
    // The wheel over picWave: `zoom` zooms around x twips, else scrolls a tenth of the view per notch.
    void PicWaveWheel(double steps, float x, bool zoom);
    QScrollBar* WaveScrollBar() const { return m_scroll; }
    void AddFile();
    void TrimToSelection();
    void InsertSilence();
    void Normalize();
    void Gain();
    void Statistics();
    void SpectrumAnalysis();
    // The analyser's window once Spectrum Analysis has opened it, else null.
    AnalyserWindow* Analyser() const { return m_analyser; }
    // The statistics text the dialog shows and Copy copies.
    QString StatisticsText() const;
    void Help();
    void About();

    Playback& Player() { return *m_playback; }

    // A long command runs on a worker thread while the window stays live; after kProgressAfterMs
    // its progress bar and Cancel show in the status bar, and every command is off until it ends.
    static constexpr int kProgressAfterMs = 300;
    bool Busy() const { return m_busy; }
    QProgressBar* ProgressBar() const { return m_progressBar; }
    QPushButton* CancelButton() const { return m_cancelButton; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // A dropped local file opens as Open opens it, after the same prompt.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // "Invalid File" and the like, as a box with the application's title.
    class MessageBoxSink final : public MessageSink {
    public:
        explicit MessageBoxSink(frmMain& owner) : m_owner(owner) {}
        void ShowMessage(const std::string& text) override;
        // A note on the file that loaded goes to the notice line; it does not block.
        void ShowNote(const std::string& text) override;

    private:
        frmMain& m_owner;
    };

    void SetCaption(std::string_view label, const std::string& text) override;

    void BuildLayout();
    void BuildMenus();
    void BuildToolbar();
    void BuildContextMenu();
    // Accessible names and descriptions of the toolbar's buttons, from their tool tips.
    void NameButtons();
    void ShowContextMenu(const QPoint& globalPos);
    void Load();
    bool LoadFile(const QString& path);

    // Runs a command; an error it does not trap itself is shown in a box, the window goes on.
    void Run(const CommandEntry& command);
    template <class F> void Trapped(F&& body);
    void ShowError(const QString& description);

    // Runs `work` (a command over m_state) on a worker thread that reports to the progress bar,
    // and returns when it has ended, with its exception. Meanwhile the window only repaints and
    // moves: the views keep their image, nothing here reads or changes the state.
    void RunOffThread(const std::function<void()>& work);
    // Runs `f` on the window's thread: now when called there, else once the worker has ended
    // (the redraw, the paste-available switch and the messages of a command run off the thread).
    void OnWindowThread(std::function<void()> f);
    class WorkerProgress;

    void SetGroupEnabled(StateGroup group, bool enabled);
    // Stop: on while sound plays, else as the selection commands are.
    void UpdateStopCommand();
    // Moves the playback cursor to the sample heard, or ends it once nothing plays.
    void UpdatePlaybackCursor();
    void PlaybackEnded();
    void UpdateHistoryCommands();
    // A check item that ran: it alone of its menu's check items is checked.
    void CheckOnly(const CommandEntry& command);
    void Redraw();
    // picWave alone, the file unchanged: what zooming and scrolling redraw.
    void RedrawWaveView();
    int ViewPixels() const;
    // A view's size or pixel ratio changed: both are drawn again at their new sizes.
    void ViewResized();
    bool m_redrawAfterBusy = false;
    // Smaller than the layout when that does not fit the screen (a small or much scaled one).
    void FitScreen();
    // The views and the commands after the keys or Select Range moved the selection; zoomed, the
    // selection comes into sight, or its moving edge (the end when `endMoves`) when too long.
    void AfterKeySelection(bool endMoves);
    void Extend(int64_t delta);
    // The scroll bar shows the zoomed range, and only while zoomed.
    void UpdateScrollBar();
    void AfterHistoryStep();
    // The selection commands follow a selection that a command moved.
    void AfterSelectionMoved();
    // "NAME[*] - Sonvira", the mark following blnChanged.
    void UpdateCaption();
    // A label's text, with its accessible name: what it is, then the text.
    void SetLabelText(QLabel* label, const QString& text);
    // Tells assistive technology about a new selection: its start, end and length.
    void AnnounceSelection();
    // The recent files: a file opened or saved goes to the front; the menu and the settings follow.
    void Remember(const QString& path);
    void UpdateRecentMenu();
    void StoreRecent();

    // The unsaved-changes prompt: true when the caller may go on.
    bool AskToSave();
    // Save with its error shown; false when it failed or was cancelled (the document stays
    // changed). An untitled document is saved as Save As saves it.
    bool TrySave();
    // Save As; false when cancelled. An untitled document becomes the file it was saved as.
    bool SaveUnder();
    // Asks before 16-bit samples are written over the converted file at `path` (empty: the
    // file that was opened). True when nothing is lost or the user said Yes.
    bool ConfirmOverwriteLoss(const std::string& path);

    // Ends the journal: the document has no unsaved work any more that it should keep.
    void EndJournal();
    QString JournalFailureText(const QString& why) const;
    void AfterRecovery();

    UiServices& m_services;
    SoundPlayer* m_player;
    AppFolders m_folders;
    MessageBoxSink m_messages{*this};
    EditorState m_state;
    QString m_dialogFileName;  // the shared file dialog offers the name chosen last
    std::unique_ptr<Playback> m_playback;
    std::unique_ptr<DocumentJournal> m_journal;
    // The disk the document's files in the user's folders may take (the spilled undo steps).
    std::shared_ptr<DiskBudget> m_diskBudget;
    QTimer* m_cursorTimer = nullptr;
    QTimer* m_copyTimer = nullptr;
    QString m_filePath;
    std::pair<int32_t, int32_t> m_announcedSelection{0, 0};
    bool m_dragging = false;
    // The left-button drag under way: in picWave from the press, in picWave by one edge, or by
    // one edge in picSel.
    enum class Drag { None, New, Edge, Magnified };
    Drag m_drag = Drag::None;
    bool m_moved = false;                  // the pointer moved since the press
    EditorState::Range m_beforePress{1, 1};  // the selection the press found
    std::optional<bool> m_grabbedEnd;      // the press was on an edge: the end (true) or the start
    int32_t m_pressStart = 1;              // lngSelStart as the release must find it: the held edge
    VisibleRange m_magnified;              // what picSel showed at its press
    bool m_snap = false;
    QTimer* m_dragScroll = nullptr;
    float m_dragX = 0;  // where the pointer of the drag was last, in twips
    void DragScroll();
    // Which edge of the selection lies under x in picWave, if one does (true: the end).
    std::optional<bool> EdgeUnder(float x) const;
    // The drag's selection at x in a view of width w showing `shown`, snapped when asked, drawn.
    void DragTo(float x, float w, VisibleRange shown);
    // The selection's start is the edge the drag holds.
    bool HoldsStart() const;
    void SnapDragged();
    // The resize shape over picWave's edges (x: the pointer there) and over picSel.
    void UpdatePointerShapes(std::optional<float> waveX);
    RecentFiles m_recent;
    QMenu* m_contextMenu = nullptr;
    AnalyserWindow* m_analyser = nullptr;  // a window of its own, owned as a child
    double m_normalizeDb = kNormalizeDefaultDb;  // the dialogs offer the value used last
    double m_gainDb = 0;
    QString m_silenceText = QStringLiteral("0:00:01.000");
    std::unique_ptr<QtRecorder> m_recorder;
    std::unique_ptr<RecordingTake> m_take;
    QTimer* m_recordTimer = nullptr;
    QLabel* m_recordLevels = nullptr;  // in the status bar while recording: the time
    LevelMeterView* m_meter = nullptr;  // beside it
    std::unique_ptr<LevelMeter> m_levels;
    void DrainRecording();
    NewFormat m_newFormat;  // File > New offers the format chosen last
    QString m_newLength = QString::fromLatin1(kNewDefaultLength);
    std::vector<QAction*> m_recentItems;

    bool m_busy = false;
    std::atomic<bool> m_cancelAsked{false};
    std::atomic<int64_t> m_progressDone{0}, m_progressTotal{0};
    // A pause at each report of a command run off the thread (SONVIRA_SLOW_PROGRESS_MS): how
    // the tests catch a command part-way on any machine.
    int m_reportPauseMs = 0;
    std::mutex m_deferredMutex;
    std::vector<std::function<void()>> m_deferred;
    QProgressBar* m_progressBar = nullptr;  // in the status bar, hidden while no command runs
    QPushButton* m_cancelButton = nullptr;
    QAction* m_cancelKey = nullptr;  // Esc while a command runs (Stop, Esc otherwise, is off then)

    ViewPanel* m_panel = nullptr;   // the central widget
    QToolBar* m_toolbar = nullptr;  // children of the central widget, owned by it
    WaveView* m_picWave = nullptr;
    WaveView* m_picSel = nullptr;
    QScrollBar* m_scroll = nullptr;
    VisibleRange m_view;
    std::optional<int16_t> m_peak;  // picWave's scale while the samples stay as they are
    bool m_scrolling = false;       // the scroll bar is being set, not moved by the user
    bool m_fullScale = false;
    bool m_movingStart = false;  // the keys move the selection's start rather than its end
    QLabel* m_notice = nullptr;  // in the status bar; says what a loaded file needed (converted, repaired)
    std::map<QString, QLabel*> m_labels;
    std::map<QString, QAction*> m_items;
    std::map<QString, QMenu*> m_menus;
    std::map<QString, QAction*> m_buttons;
};

}  // namespace sonvira
