// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/file_controller.h"

#include <exception>
#include <new>

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTimer>

#include "editor/edits.h"
#include "editor/save_as_format.h"
#include "editor/spill_file.h"
#include "editor/time_text.h"
#include "ui/command_host.h"
#include "ui/frm_main.h"
#include "ui/navigator.h"
#include "ui/translations.h"
#include "ui/transport.h"
#include "wave/error.h"

namespace sonvira {

namespace {

// The texts in the user's language, so read when they are shown (not when the program starts).
QString Filter() { return frmMain::tr("Wave Files (*.wav)"); }
QString SavePrompt() { return frmMain::tr("Do you want to save changes to this file?"); }
QString SavePromptTitle() { return frmMain::tr("Exit"); }
QString ChangedOnDiskPrompt() { return frmMain::tr("The file has changed on disk since it was opened. Replace it?"); }
QString ReplacePrompt(const QString& name) { return frmMain::tr("%1 already exists. Replace it?").arg(name); }

const QString kRecentKey = QStringLiteral("recentFiles");

// The formats Save As writes: 16-bit PCM, 24-bit PCM and 32-bit float, and the document's own
// where it is another (8-bit, 32-bit integers), each with its line in the dialog.
std::vector<std::pair<SampleFormat, QString>> SaveFormats(const SampleFormat& own) {
    std::vector<std::pair<SampleFormat, QString>> formats = {
        {SampleFormat::Int(16), frmMain::tr("Wave Files, 16-bit PCM (*.wav)")},
        {SampleFormat::Int(24), frmMain::tr("Wave Files, 24-bit PCM (*.wav)")},
        {SampleFormat::Float32(), frmMain::tr("Wave Files, 32-bit float (*.wav)")},
    };
    if (own == SampleFormat::Int(8)) formats.insert(formats.begin(), {own, frmMain::tr("Wave Files, 8-bit PCM (*.wav)")});
    if (own == SampleFormat::Int(32)) formats.insert(formats.begin() + 2, {own, frmMain::tr("Wave Files, 32-bit PCM (*.wav)")});
    return formats;
}

}  // namespace

FileController::FileController(frmMain& window)
    : m_w(window), m_newLength(QString::fromLatin1(kNewDefaultLength)) {}

FileController::~FileController() = default;

void FileController::StartStorage() {
    const AppFolders& folders = m_w.m_folders;
    if (!folders.historyFolder.isEmpty()) {
        // Undo steps past memory go to the cache folder; those of a window that ended without
        // deleting them (a kill, a crash) go now.
        const std::string folder = frmMain::NativePath(folders.historyFolder);
        RemoveStaleSpillFiles(folder);
        m_diskBudget = std::make_shared<DiskBudget>(folder);
        m_w.m_state.history.SpillTo(folder, m_diskBudget);
    }
    if (!folders.recoveryFolder.isEmpty()) StartJournal();
}

void FileController::StartJournal() {
    try {
        m_journal = std::make_unique<DocumentJournal>(frmMain::NativePath(m_w.m_folders.recoveryFolder));
        m_journal->Attach(m_w.m_state);
        // Its records leave the spilled history that much less room.
        m_journal->SetBudget(m_diskBudget);
        // The writer's thread hands its failure over; the window says so once and goes on.
        m_journal->onFailure = [this](const Text& why) {
            QMetaObject::invokeMethod(
                &m_w, [this, why] { m_w.m_host->ShowError(JournalFailureText(CoreText(why))); }, Qt::QueuedConnection);
        };
    } catch (const Error& e) {
        m_journal.reset();
        QTimer::singleShot(0, &m_w, [this, w = CoreText(e)] { m_w.m_host->ShowError(JournalFailureText(w)); });
    } catch (const std::exception& e) {
        m_journal.reset();
        QTimer::singleShot(0, &m_w, [this, w = QString::fromLocal8Bit(e.what())] {
            m_w.m_host->ShowError(JournalFailureText(w));
        });
    }
}

void FileController::RestoreSettings(const QSettings& settings) {
    m_recent = RecentFiles(settings.value(kRecentKey).toStringList());
}

QString FileController::JournalFailureText(const QString& why) {
    return frmMain::tr("The journal of unsaved changes cannot be written (%1). Editing goes on, but these changes "
                       "cannot be recovered after a crash.")
        .arg(why);
}

void FileController::EndJournal() {
    if (m_journal) m_journal->End();
}

namespace {

QString TimeOf(int64_t secs) { return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("HH:mm:ss")); }

QString LaterEdits(size_t n) {
    return n == 1 ? frmMain::tr("1 later edit could not be read")
                  : frmMain::tr("%1 later edits could not be read").arg(static_cast<qulonglong>(n));
}

}  // namespace

QString FileController::RecoveryPrompt(const JournalReading& reading, bool unchanged, bool ownCopy) const {
    const JournalContents& c = *reading.contents;
    const QString name = QFileInfo(QFile::decodeName(c.origin.path.c_str())).fileName();
    QString text = frmMain::tr("Sonvira was closed without saving %1 (last edit at %2). Recover the unsaved changes?")
                       .arg(name, TimeOf(c.edits.back().time));
    if (!unchanged)
        text += QStringLiteral("\n\n") +
                (ownCopy ? frmMain::tr("%1 has changed or is gone since. Recover rebuilds it from the journal's own copy.")
                         : frmMain::tr("%1 has changed or is gone since, and the journal holds no copy of its own: "
                                       "the changes cannot be recovered."))
                    .arg(name);
    if (reading.damaged)
        text += QStringLiteral("\n\n") +
                frmMain::tr("The journal is damaged: the edits up to %1 can be recovered; %2.")
                    .arg(TimeOf(c.edits.back().time), LaterEdits(reading.unread));
    return text;
}

// A journal that cannot be replayed whole stays on disk, renamed aside, and the message says
// where; one whose tail a kill cut short goes.
void FileController::SetAsideAndTell(OrphanJournal& orphan, const QString& what) {
    const std::string kept = orphan.SetAside();
    const QString where = QFile::decodeName((kept.empty() ? orphan.Path() : kept).c_str());
    m_w.m_host->ShowError(what + QStringLiteral(" ") + frmMain::tr("The journal was kept as %1.").arg(where));
}

bool FileController::OfferRecovery() {
    if (m_w.m_folders.recoveryFolder.isEmpty()) return false;
    for (OrphanJournal& orphan : FindOrphanJournals(frmMain::NativePath(m_w.m_folders.recoveryFolder))) {
        const JournalReading reading = orphan.Read();
        if (!reading.contents || reading.contents->edits.empty()) {
            // Not one whole edit: nothing was lost that could be given back, unless it is damage.
            if (!reading.damaged) orphan.Remove();
            else SetAsideAndTell(orphan, frmMain::tr("A journal of unsaved changes is damaged: nothing could be read from it."));
            continue;
        }
        const JournalContents& contents = *reading.contents;
        const QString name = QFileInfo(QFile::decodeName(contents.origin.path.c_str())).fileName();
        const bool unchanged = OriginalUnchanged(contents.origin);
        const bool ownCopy = HasOwnCopy(contents);
        switch (m_w.m_services.AskRecovery(&m_w, RecoveryPrompt(reading, unchanged, ownCopy), unchanged || ownCopy)) {
            case UiServices::Recovery::Later: continue;
            case UiServices::Recovery::Discard: orphan.Remove(); continue;
            case UiServices::Recovery::Recover: break;
        }
        RecoveryResult result;
        m_w.m_host->Trapped([&] {
            EndJournal();
            m_w.m_host->RunOffThread([&] { result = RecoverDocument(m_w.m_state, contents, unchanged); });
        });
        if (!result) {
            SetAsideAndTell(orphan, frmMain::tr("The journal of %1 does not fit the file: nothing was recovered.").arg(name));
            if (!m_w.m_state.wave.HasSamples()) continue;
        } else {
            // The window's own journal holds the recovered work now.
            if (m_journal) m_journal->Flush();
            const size_t lost = reading.unread + result.rejected;
            if (reading.damaged || result.rejected > 0)
                SetAsideAndTell(orphan, frmMain::tr("The journal of %1 is damaged: the edits up to %2 were recovered; %3.")
                                            .arg(name, TimeOf(result.lastTime), LaterEdits(lost)));
            else
                orphan.Remove();
        }
        m_filePath = QFile::decodeName(m_w.m_state.wave.Path().c_str());
        AfterRecovery();
        // One document per window: the other journals wait for the next start.
        return static_cast<bool>(result);
    }
    return false;
}

void FileController::AfterRecovery() {
    const EditorState& state = m_w.m_state;
    CommandHost& host = *m_w.m_host;
    if (m_w.m_transport->Player().IsPlaying()) m_w.m_transport->StopPlayback();
    host.EnableFileCommands();
    host.AfterSelectionMoved();
    host.SetPasteEnabled(state.ClipUpper() >= 2);
    const char* modes[] = {"mnuMix", "mnuInsert", "mnuOverwrite"};
    if (state.bytPasteMode <= kPasteOverwrite)
        if (QAction* item = m_w.MenuItem(QString::fromLatin1(modes[state.bytPasteMode]))) item->setChecked(true);
    host.UpdateHistoryCommands();
    host.UpdateChannelCommands();
    m_w.m_nav->Redraw();
    UpdateCaption();
}

// --- open and new -------------------------------------------------------------------------------

void FileController::AfterNewDocument() {
    // A new document has no selection yet.
    m_w.m_host->DisableSelectionCommands();
    m_w.ClearSelectionLabels();
    m_w.m_host->EnableFileCommands();
}

void FileController::New() {
    if (!AskToSave()) return;
    const auto format = m_w.m_services.AskNewFormat(&m_w, m_newFormat, m_newLength);
    if (!format) return;
    Transport& transport = *m_w.m_transport;
    transport.Player().FinishCopy();
    m_w.m_host->RunOffThread([&] { NewDocument(m_w.m_state, *format); });
    EndJournal();
    m_newFormat = *format;
    m_newLength = QString::fromStdString(FormatTimeText(static_cast<double>(format->frames) / format->rate));
    if (transport.Player().IsPlaying()) transport.StopPlayback();
    m_w.m_notice->clear();
    m_w.m_notice->setToolTip(QString());
    AfterNewDocument();
    m_filePath.clear();
    m_dialogFileName.clear();
    m_w.centralWidget()->setToolTip(QString());
    UpdateCaption();
}

void FileController::Open() {
    if (!AskToSave()) return;
    const auto path = m_w.m_services.GetOpenFileName(&m_w, Filter(), m_dialogFileName);
    if (!path) return;
    m_dialogFileName = *path;
    LoadFile(*path);
}

bool FileController::OpenPath(const QString& path) {
    bool loaded = false;
    m_w.m_host->Trapped([&] { loaded = LoadFile(path); });
    return loaded;
}

void FileController::OpenDropped(const QString& path) {
    m_w.m_host->Trapped([&] {
        if (AskToSave()) LoadFile(path);
    });
}

bool FileController::LoadFile(const QString& path) {
    Transport& transport = *m_w.m_transport;
    QLabel* notice = m_w.m_notice;
    transport.Player().FinishCopy();
    // The notes of the new file replace those of the old one; a rejected file brings none.
    const QString before = notice->text();
    notice->clear();
    bool loaded = false;
    m_w.m_host->RunOffThread([&] { loaded = OpenDocument(m_w.m_state, frmMain::NativePath(path)); });
    // A rejected file changed nothing: the open document stays as it was, with its commands.
    if (!loaded) {
        notice->setText(before);
        return false;
    }
    notice->setToolTip(notice->text());
    EndJournal();
    if (transport.Player().IsPlaying()) transport.StopPlayback();
    m_w.m_nav->ShowWhole();
    AfterNewDocument();
    m_filePath = path;
    Remember(path);
    UpdateCaption();
    return true;
}

void FileController::AddFile() {
    const auto path = m_w.m_services.GetOpenFileName(&m_w, Filter(), m_dialogFileName);
    if (!path) return;
    m_dialogFileName = *path;
    m_w.m_host->RunOffThread([&] { sonvira::AddFile(m_w.m_state, frmMain::NativePath(*path)); });
}

// --- recent files -------------------------------------------------------------------------------

void FileController::OpenRecent(const QString& path) {
    if (!QFileInfo::exists(path)) {
        m_recent.Remove(path);
        StoreRecent();
        UpdateRecentMenu();
        m_w.m_host->ShowError(frmMain::tr("%1 no longer exists. It is removed from the recent files.").arg(path));
        return;
    }
    if (!AskToSave()) return;
    LoadFile(path);
}

void FileController::ClearRecent() {
    m_recent.Clear();
    StoreRecent();
    UpdateRecentMenu();
}

void FileController::Remember(const QString& path) {
    if (path.isEmpty()) return;
    m_recent.Add(path);
    StoreRecent();
    UpdateRecentMenu();
}

void FileController::StoreRecent() {
    if (m_w.m_folders.settingsFile.isEmpty()) return;
    QSettings settings(m_w.m_folders.settingsFile, QSettings::IniFormat);
    settings.setValue(kRecentKey, m_recent.Paths());
}

// About as wide as a menu may be beside the others: sixty average characters.
constexpr int kRecentColumns = 60;

void FileController::UpdateRecentMenu() {
    QMenu* menu = m_w.m_menus.at(QStringLiteral("mnuRecent"));
    for (QAction* item : m_recentItems) delete item;
    m_recentItems.clear();
    QAction* before = m_w.m_items.at(QStringLiteral("mnuRecentSeparator"));
    const QStringList& paths = m_recent.Paths();
    // A long path loses its middle, so that the menu stays narrow and the name shows; the
    // whole path is the item's tip.
    const QFontMetrics metrics(menu->font());
    menu->setToolTipsVisible(true);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString path = paths[i];
        QString text = metrics.elidedText(path, Qt::ElideMiddle, metrics.averageCharWidth() * kRecentColumns);
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* item = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(text), menu);
        item->setObjectName(QStringLiteral("mnuRecentFile%1").arg(i + 1));
        item->setData(path);
        item->setToolTip(path);
        QObject::connect(item, &QAction::triggered, &m_w, [this, path] { m_w.m_host->Trapped([&] { OpenRecent(path); }); });
        menu->insertAction(before, item);
        m_recentItems.push_back(item);
    }
    before->setVisible(!paths.isEmpty());
}

void FileController::UpdateCaption() {
    const QString& title = frmMain::AppTitle();
    if (m_filePath.isEmpty() && m_w.m_state.wave.HasSamples()) {
        m_w.setWindowTitle(frmMain::tr("Untitled") + QStringLiteral("[*] - ") + title);
    } else if (m_filePath.isEmpty()) {
        m_w.setWindowTitle(title);
    } else {
        m_w.setWindowTitle(QFileInfo(m_filePath).fileName() + QStringLiteral("[*] - ") + title);
        m_w.centralWidget()->setToolTip(QDir::toNativeSeparators(m_filePath));
    }
    m_w.setWindowModified(m_w.m_state.blnChanged);
}

// --- save ---------------------------------------------------------------------------------------

bool FileController::ConfirmOverwriteLoss(const std::string& path) {
    const Text loss = m_w.m_state.wave.OverwriteLoss(path);
    return loss.Empty() ||
           m_w.m_services.AskYesNo(&m_w, frmMain::tr("%1 Save anyway?").arg(CoreText(loss)), frmMain::AppTitle());
}

bool FileController::TrySave() {
    try {
        if (m_filePath.isEmpty()) return SaveUnder();
        if (!ConfirmOverwriteLoss({})) return false;
        try {
            m_w.m_host->RunOffThread([&] { SaveDocument(m_w.m_state, clsWaveFile::IfChanged::Refuse, true); });
        } catch (const Error& e) {
            if (e.Number() != kErrFileChanged) throw;
            if (!m_w.m_services.AskYesNo(&m_w, ChangedOnDiskPrompt(), frmMain::AppTitle())) return false;
            m_w.m_host->RunOffThread([&] { SaveDocument(m_w.m_state, clsWaveFile::IfChanged::Replace, true); });
        }
        EndJournal();
        Remember(m_filePath);
        return true;
    } catch (...) {
        m_w.m_host->ShowFailure(std::current_exception());
    }
    return false;
}

bool FileController::AskToSave() {
    if (!m_w.m_state.blnChanged) return true;
    switch (m_w.m_services.AskYesNoCancel(&m_w, SavePrompt(), SavePromptTitle())) {
        case UiServices::Answer::Cancel: return false;
        case UiServices::Answer::Yes: return TrySave();  // a failed save stops the caller
        case UiServices::Answer::No: EndJournal(); return true;
    }
    return false;
}

void FileController::Save() { TrySave(); }

void FileController::SaveAs() { SaveUnder(); }

void FileController::SaveCopy() {
    const auto target = AskSaveTarget();
    if (!target) return;
    m_w.m_host->RunOffThread([&] { SaveCopyDocument(m_w.m_state, *target, true); });
    // A copy over the document's own file saved it.
    if (!m_w.m_state.blnChanged) EndJournal();
    UpdateCaption();
}

std::optional<std::string> FileController::AskSaveTarget(SampleFormat* format) {
    std::optional<QString> typed;
    if (format) {
        const auto formats = SaveFormats(*format);
        QStringList filters;
        int chosen = 0;
        for (const auto& [f, text] : formats) {
            if (f == *format) chosen = static_cast<int>(filters.size());
            filters << text;
        }
        typed = m_w.m_services.GetSaveFileNameAs(&m_w, filters, m_dialogFileName, chosen);
        if (chosen >= 0 && chosen < static_cast<int>(formats.size())) *format = formats[static_cast<size_t>(chosen)].first;
    } else {
        typed = m_w.m_services.GetSaveFileName(&m_w, Filter(), m_dialogFileName);
    }
    if (!typed) return std::nullopt;
    const std::string target = WithWavExtension(frmMain::NativePath(*typed));
    m_dialogFileName = QFile::decodeName(target.c_str());
    // The dialog asked about the name typed, not about the one with ".wav" added.
    if (target != frmMain::NativePath(*typed) && QFileInfo::exists(m_dialogFileName) &&
        !m_w.m_services.AskYesNo(&m_w, ReplacePrompt(QFileInfo(m_dialogFileName).fileName()), frmMain::AppTitle()))
        return std::nullopt;
    if (!ConfirmOverwriteLoss(target)) return std::nullopt;
    return target;
}

bool FileController::SaveUnder() {
    SampleFormat format = m_w.m_state.wave.Format();
    const auto target = AskSaveTarget(&format);
    if (!target) return false;
    // Another format converts the document first, so that it is what the new file holds.
    const bool converts = format != m_w.m_state.wave.Format();
    m_w.m_host->RunOffThread([&] { SaveAsDocumentIn(m_w.m_state, *target, format, true); });
    if (converts) {
        m_w.m_nav->Redraw();
        m_w.m_host->UpdateHistoryCommands();
    }
    // The document is the file it was saved as: Save, the caption, the recent files and the
    // journal of the next edit follow it.
    EndJournal();
    m_filePath = QFile::decodeName(target->c_str());
    Remember(m_filePath);
    UpdateCaption();
    return true;
}

bool FileController::MayClose() {
    // The command must end first (Cancel ends it at once): its state cannot be saved or dropped.
    if (m_w.m_host->Busy()) return false;
    m_w.m_transport->StopRecording();
    if (!AskToSave()) return false;
    // Saved, unchanged or given up: nothing is left to recover.
    EndJournal();
    return true;
}

}  // namespace sonvira
