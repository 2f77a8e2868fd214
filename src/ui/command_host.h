// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command host of the window: runs a command from its row (the window's handler or the
// core's function), traps what it throws into a box, runs long work on a worker thread with the
// progress bar and Cancel, and keeps the command states (the four procedures, Stop, Undo/Redo).
// It owns the progress bar, the Cancel button and key, and the work deferred to the window's
// thread. It calls back the window (its items, buttons and views), the transport (a copy still
// going to the player, whether sound plays), the file controller (the caption) and the
// navigation (the selection's announcement).

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include <QString>

#include "ui/commands.h"

class QAction;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace sonvira {

class frmMain;

class CommandHost {
public:
    explicit CommandHost(frmMain& window) : m_w(window) {}

    // The progress bar and Cancel at the status bar's right end, and Esc for Cancel.
    void AddStatusWidgets(QStatusBar* bar);

    // Runs a command; an error it does not trap itself is shown in a box, the window goes on.
    void Run(const CommandEntry& command);
    void ToolbarButtonClick(const QString& key);
    // Runs `body`, shows what it throws (a cancel says nothing), then brings the history
    // commands, the caption and the selection's announcement up to date.
    void Trapped(const std::function<void()>& body);
    void ShowError(const QString& description);
    // What a command threw, in a box; a cancel says nothing.
    void ShowFailure(const std::exception_ptr& failure);

    // After kProgressAfterMs a command run off the thread shows its progress bar and Cancel,
    // and every command is off until it ends.
    static constexpr int kProgressAfterMs = 300;
    // Runs `work` (a command over the state) on a worker thread that reports to the progress
    // bar, and returns when it has ended, with its exception. Meanwhile the window only repaints
    // and moves: the views keep their image, nothing here reads or changes the state.
    void RunOffThread(const std::function<void()>& work);
    // Runs `f` on the window's thread: now when called there, else once the worker has ended
    // (the redraw, the paste-available switch and the messages of a command run off the thread).
    void OnWindowThread(std::function<void()> f);
    // Runs `f` once the command that runs now has ended (on the window's thread).
    void AfterCommand(std::function<void()> f);
    bool Busy() const { return m_busy; }
    QProgressBar* ProgressBar() const { return m_progressBar; }
    QPushButton* CancelButton() const { return m_cancelButton; }

    // The command-state procedures and the commands that follow their own state.
    void DisableAll();
    void EnableFileCommands();
    void DisableSelectionCommands();
    void EnableSelectionCommands();
    // The selection commands follow a selection that a command moved.
    void AfterSelectionMoved();
    void SetPasteEnabled(bool enabled);
    // Stop: on while sound plays or records, else as the selection commands are.
    void UpdateStopCommand();
    void UpdateHistoryCommands();
    // The channel tools and the choice of Left or Right only in a file of two or more channels,
    // once the file commands are on: after every command (Trapped), a recovery and a take.
    void UpdateChannelCommands();

private:
    class WorkerProgress;
    void SetGroupEnabled(StateGroup group, bool enabled);
    // A check item that ran: it alone of its menu's check items is checked.
    void CheckOnly(const CommandEntry& command);
    // Shows the progress of the worker from kProgressAfterMs on; true once shown.
    void ShowProgress(bool& shown, int64_t elapsedMs);
    // While a command runs: the views stretch on a resize, the analyser and the spectrogram wait.
    void HoldViews(bool held);

    frmMain& m_w;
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
};

}  // namespace sonvira
