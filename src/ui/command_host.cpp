// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/command_host.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeySequence>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include "editor/command_runner.h"
#include "ui/analyser_window.h"
#include "ui/file_controller.h"
#include "ui/frm_main.h"
#include "ui/navigator.h"
#include "ui/tool_commands.h"
#include "ui/translations.h"
#include "ui/transport.h"
#include "ui/wave_view.h"
#include "wave/error.h"

namespace sonvira {

namespace {

bool InGroup(StateGroup g) { return g == StateGroup::File || g == StateGroup::Paste || g == StateGroup::Selection; }

}  // namespace

void CommandHost::AddStatusWidgets(QStatusBar* bar) {
    m_progressBar = new QProgressBar(bar);
    m_progressBar->setObjectName(QStringLiteral("barProgress"));
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setAccessibleName(frmMain::tr("Progress"));
    m_progressBar->setAccessibleDescription(frmMain::tr("How far the running command is"));
    m_progressBar->hide();
    bar->addPermanentWidget(m_progressBar);
    m_cancelButton = new QPushButton(frmMain::tr("Cancel"), bar);
    m_cancelButton->setObjectName(QStringLiteral("cmdCancel"));
    m_cancelButton->setAccessibleDescription(frmMain::tr("Stops the running command and leaves the file as it was"));
    m_cancelButton->hide();
    QObject::connect(m_cancelButton, &QPushButton::clicked, &m_w, [this] { m_cancelAsked = true; });
    bar->addPermanentWidget(m_cancelButton);
    m_cancelKey = new QAction(&m_w);
    m_cancelKey->setObjectName(QStringLiteral("keyCancel"));
    m_cancelKey->setShortcut(QKeySequence(Qt::Key_Escape));
    // From the analyser's window too, whose analysis runs here as well.
    m_cancelKey->setShortcutContext(Qt::ApplicationShortcut);
    m_cancelKey->setEnabled(false);
    QObject::connect(m_cancelKey, &QAction::triggered, &m_w, [this] { m_cancelAsked = true; });
    m_w.addAction(m_cancelKey);
}

void CommandHost::ToolbarButtonClick(const QString& key) {
    for (const CommandEntry& c : Commands())
        if (c.toolKey && key == QLatin1String(c.toolKey)) {
            Run(c);
            return;
        }
}

void CommandHost::Run(const CommandEntry& command) {
    // Nothing starts while a command runs (its items are off; a key may still arrive).
    if (m_busy) return;
    // A selection still being handed to the player is copied whole before any command may
    // change the samples it comes from.
    m_w.m_transport->Player().FinishCopy();
    Trapped([&] {
        if (const WindowHandler handler = WindowHandlerOf(command)) {
            (m_w.*handler)();
        } else if (command.run) {
            CommandContext context{m_w.m_state, command.arg ? CommandArgs{command.arg} : CommandArgs{},
                                   m_w.m_picWave->Width(), {}};
            if (command.kind == EntryKind::CheckItem) command.run(context);
            else RunOffThread([&] { command.run(context); });
            if (command.kind == EntryKind::CheckItem) CheckOnly(command);
        }
    });
}

void CommandHost::CheckOnly(const CommandEntry& command) {
    for (const CommandEntry& c : Commands())
        if (c.kind == EntryKind::CheckItem && c.parent && std::strcmp(c.parent, command.parent) == 0)
            m_w.m_items.at(QString::fromLatin1(c.name))->setChecked(&c == &command);
}

void CommandHost::ShowFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Error& e) {
        if (e.Number() != kErrCancel) ShowError(CoreText(e));
    } catch (const std::bad_alloc&) {
        ShowError(CoreText(Message("Out of memory")));
    } catch (const std::exception& e) {
        ShowError(CoreText(e.what()));
    }
}

void CommandHost::Trapped(const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        ShowFailure(std::current_exception());
    }
    UpdateHistoryCommands();
    UpdateChannelCommands();
    m_w.m_files->UpdateCaption();
    m_w.m_nav->AnnounceSelection();
}

void CommandHost::ShowError(const QString& description) {
    m_w.m_services.ShowMessage(&m_w, description, frmMain::AppTitle());
}

// What the worker's command reports: kept for the window's timer to show, and whether Cancel
// was pressed.
class CommandHost::WorkerProgress final : public Progress {
public:
    explicit WorkerProgress(CommandHost& owner) : m_owner(owner) {}

protected:
    bool Report(int64_t done, int64_t total) override {
        m_owner.m_progressDone = done;
        m_owner.m_progressTotal = total;
        for (int waited = 0; waited < m_owner.m_reportPauseMs && !m_owner.m_cancelAsked; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !m_owner.m_cancelAsked;
    }

private:
    CommandHost& m_owner;
};

void CommandHost::OnWindowThread(std::function<void()> f) {
    if (QThread::currentThread() == m_w.thread()) {
        f();
        return;
    }
    AfterCommand(std::move(f));
}

void CommandHost::AfterCommand(std::function<void()> f) {
    const std::lock_guard lock(m_deferredMutex);
    m_deferred.push_back(std::move(f));
}

void CommandHost::ShowProgress(bool& shown, int64_t elapsedMs) {
    if (elapsedMs < kProgressAfterMs) return;
    const int64_t total = m_progressTotal, done = m_progressDone;
    m_progressBar->setValue(total > 0 ? static_cast<int>(std::clamp<int64_t>(done * 1000 / total, 0, 1000)) : 0);
    if (shown) return;
    shown = true;
    m_progressBar->show();
    m_cancelButton->show();
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void CommandHost::RunOffThread(const std::function<void()>& work) {
    if (m_busy) throw std::logic_error("a second command while one runs");
    m_busy = true;
    HoldViews(true);
    m_reportPauseMs = std::clamp(qEnvironmentVariableIntValue("SONVIRA_SLOW_PROGRESS_MS"), 0, 1000);
    m_cancelAsked = false;
    m_progressDone = 0;
    m_progressTotal = 0;
    // Every item and button off, as each was, to be put back as it was.
    std::vector<std::pair<QAction*, bool>> wasEnabled;
    for (auto* actions : {&m_w.m_items, &m_w.m_buttons})
        for (const auto& [name, action] : *actions) {
            wasEnabled.emplace_back(action, action->isEnabled());
            action->setEnabled(false);
        }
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
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] { ShowProgress(shown, since.elapsed()); });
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
    HoldViews(false);
    for (const auto& f : deferred) f();
    UpdateStopCommand();
    if (failure) std::rethrow_exception(failure);
}

void CommandHost::HoldViews(bool held) {
    // The command may change the samples the spectrogram reads: it stops before the command
    // starts and goes on after it.
    if (held) m_w.m_nav->HoldSpectrogram();
    else m_w.m_nav->ResumeSpectrogram();
    m_w.m_picWave->stretchOnResize = m_w.m_picSel->stretchOnResize = held;
    m_w.m_tools->HoldAnalyser(held);
}

// --- command states -----------------------------------------------------------------------------

void CommandHost::SetGroupEnabled(StateGroup group, bool enabled) {
    for (const CommandEntry& c : Commands()) {
        if (c.kind != EntryKind::ButtonOnly && c.itemGroup == group)
            m_w.m_items.at(QString::fromLatin1(c.name))->setEnabled(enabled);
        if (c.toolKey && c.buttonGroup == group) m_w.m_buttons.at(QString::fromLatin1(c.toolKey))->setEnabled(enabled);
    }
    UpdateStopCommand();
}

void CommandHost::UpdateStopCommand() {
    // Only while there is sound to stop.
    const bool on = m_w.m_transport->Player().IsPlaying() || m_w.m_transport->Recording();
    m_w.m_items.at(QStringLiteral("mnuStop"))->setEnabled(on);
    m_w.m_buttons.at(QStringLiteral("Stop"))->setEnabled(on);
}

void CommandHost::DisableAll() {
    for (const CommandEntry& c : Commands()) {
        if (c.kind != EntryKind::ButtonOnly && InGroup(c.itemGroup))
            m_w.m_items.at(QString::fromLatin1(c.name))->setEnabled(false);
        if (c.toolKey && InGroup(c.buttonGroup)) m_w.m_buttons.at(QString::fromLatin1(c.toolKey))->setEnabled(false);
    }
    UpdateStopCommand();
}

void CommandHost::EnableFileCommands() {
    SetGroupEnabled(StateGroup::File, true);
    if (m_w.m_state.ClipUpper() >= 2) SetGroupEnabled(StateGroup::Paste, true);
}

void CommandHost::UpdateChannelCommands() {
    const clsWaveFile& wave = m_w.m_state.wave;
    const bool on = !m_busy && m_w.m_items.at(QStringLiteral("mnuChannels"))->isEnabled() && wave.HasSamples() &&
                    wave.GetNoOfChannels() >= 2;
    for (const CommandEntry& c : Commands())
        if (c.parent && std::strcmp(c.parent, "mnuChannels") == 0) m_w.m_items.at(QString::fromLatin1(c.name))->setEnabled(on);
    // A mono file has no left or right channel to choose.
    for (const char* name : {"mnuEditChannelLeft", "mnuEditChannelRight"})
        m_w.m_items.at(QString::fromLatin1(name))->setEnabled(on || !wave.HasSamples());
}

void CommandHost::DisableSelectionCommands() { SetGroupEnabled(StateGroup::Selection, false); }
void CommandHost::EnableSelectionCommands() { SetGroupEnabled(StateGroup::Selection, true); }

void CommandHost::AfterSelectionMoved() {
    if (m_w.m_state.SelectionCounts()) EnableSelectionCommands();
    else DisableSelectionCommands();
}

void CommandHost::SetPasteEnabled(bool enabled) {
    m_w.m_items.at(QStringLiteral("mnuPaste"))->setEnabled(enabled);
    m_w.m_buttons.at(QStringLiteral("Paste"))->setEnabled(enabled);
}

void CommandHost::UpdateHistoryCommands() {
    m_w.m_items.at(QStringLiteral("mnuUndo"))->setEnabled(m_w.m_state.history.CanUndo());
    m_w.m_items.at(QStringLiteral("mnuRedo"))->setEnabled(m_w.m_state.history.CanRedo());
}

}  // namespace sonvira
