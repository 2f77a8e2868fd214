// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's files: New, Open (from the dialog, the recent files or a drop), Save and Save As
// with their prompts, the recent files and their menu, the caption, the journal of unsaved work
// and the recovery of another window's, and the disk budget of the spilled history. It owns the
// file's path, the file dialog's last name, the journal, the budget and the recent files. It
// calls back the window (labels, the notice line), the command host (running the load or save,
// command states, errors), the navigation (a new file shows whole, the redraw) and the transport
// (a new file stops the sound).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "editor/disk_budget.h"
#include "editor/journal.h"
#include "editor/document.h"
#include "ui/recent_files.h"

class QAction;
class QSettings;

namespace sonvira {

class frmMain;

class FileController {
public:
    explicit FileController(frmMain& window);
    ~FileController();

    // The spilled history and the journal in the user's folders, as the window starts.
    void StartStorage();
    void RestoreSettings(const QSettings& settings);

    // File > New: after the unsaved-changes prompt, an untitled document from the dialog.
    void New();
    void Open();
    // Opens `path` as Open does after its dialog (no prompt); true when it loaded.
    bool OpenPath(const QString& path);
    void OpenRecent(const QString& path);
    void ClearRecent();
    void Save();
    void SaveAs();
    // File > Save a Copy...: writes the document to another file, which it does not become.
    void SaveCopy();
    // Edit > Add File: the file chosen in the dialog goes in at the selection.
    void AddFile();
    // A dropped file: after the prompt, opened as Open opens it.
    void OpenDropped(const QString& path);
    // The window is closing: false when the user kept it (or a command still runs).
    bool MayClose();

    // At start: offers back the unsaved work of every window that ended without saving (its
    // journal's lock is free). Recover rebuilds that document here; Later keeps it for the next
    // start. Returns whether a document was recovered.
    bool OfferRecovery();
    // The journal of this window's unsaved work, or null when it keeps none.
    DocumentJournal* Journal() { return m_journal.get(); }
    const DiskBudget* Budget() const { return m_diskBudget.get(); }

    const QString& FilePath() const { return m_filePath; }
    const QStringList& RecentPaths() const { return m_recent.Paths(); }
    // "NAME[*] - Sonvira", the mark following blnChanged.
    void UpdateCaption();
    void UpdateRecentMenu();

private:
    bool LoadFile(const QString& path);
    // The unsaved-changes prompt: true when the caller may go on.
    bool AskToSave();
    // Save with its error shown; false when it failed or was cancelled (the document stays
    // changed). An untitled document is saved as Save As saves it.
    bool TrySave();
    // Save As; false when cancelled. The document becomes the file it was saved as.
    bool SaveUnder();
    // The file a save dialog chose, ".wav" added to a name without extension; nothing when the
    // user cancelled or would not replace a file. With `format`, the dialog offers the formats
    // Save As writes (the document's own first chosen) and sets it to the one taken.
    std::optional<std::string> AskSaveTarget(SampleFormat* format = nullptr);
    // Asks before 16-bit samples are written over the converted file at `path` (empty: the
    // file that was opened). True when nothing is lost or the user said Yes.
    bool ConfirmOverwriteLoss(const std::string& path);
    // The window after a new document: no selection yet, its file commands on.
    void AfterNewDocument();
    // Ends the journal: the document has no unsaved work any more that it should keep.
    void EndJournal();
    void StartJournal();
    static QString JournalFailureText(const QString& why);
    void AfterRecovery();
    QString RecoveryPrompt(const JournalReading& reading, bool unchanged, bool ownCopy) const;
    void SetAsideAndTell(OrphanJournal& orphan, const QString& what);
    // The recent files: a file opened or saved goes to the front; the menu and the settings follow.
    void Remember(const QString& path);
    void StoreRecent();

    frmMain& m_w;
    QString m_filePath;
    QString m_dialogFileName;  // the shared file dialog offers the name chosen last
    std::unique_ptr<DocumentJournal> m_journal;
    // The disk the document's files in the user's folders may take (the spilled undo steps).
    std::shared_ptr<DiskBudget> m_diskBudget;
    RecentFiles m_recent;
    std::vector<QAction*> m_recentItems;
    NewFormat m_newFormat;  // File > New offers the format chosen last
    QString m_newLength;
};

}  // namespace sonvira
