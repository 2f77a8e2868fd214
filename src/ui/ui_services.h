// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's dialogs and its one call into the desktop, behind an interface so that a test can
// answer them without a blocking dialog.

#include <optional>
#include <utility>

#include <QString>
#include <QStringList>
#include <QUrl>

#include "ui/tool_dialogs.h"

class QWidget;

namespace sonvira {

class UiServices {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~UiServices() = default;
    // The open dialog, offering `fileName` (the name chosen last). The chosen full path, or
    // nothing when the user cancelled.
    virtual std::optional<QString> GetOpenFileName(QWidget* owner, const QString& filter,
                                                   const QString& fileName) = 0;
    // The save dialog; it asks before it replaces an existing file.
    virtual std::optional<QString> GetSaveFileName(QWidget* owner, const QString& filter,
                                                   const QString& fileName) = 0;
    // Save As: the same with a choice of `filters` (each a file format), `chosen` the one
    // offered and on return the one the user took. By default the first dialog, the choice kept.
    virtual std::optional<QString> GetSaveFileNameAs(QWidget* owner, const QStringList& filters,
                                                     const QString& fileName, int& chosen) {
        return GetSaveFileName(owner, filters.value(chosen), fileName);
    }
    // A question with Yes, No and Cancel; closing the box counts as Cancel.
    virtual Answer AskYesNoCancel(QWidget* owner, const QString& text, const QString& title) = 0;
    // A question with Yes and No, No the default; closing the box counts as No. True for Yes.
    virtual bool AskYesNo(QWidget* owner, const QString& text, const QString& title) = 0;
    // A message with an OK button; returns once it was acknowledged.
    virtual void ShowMessage(QWidget* owner, const QString& text, const QString& title) = 0;
    // Opens a local document with the desktop's associated program. True only means that a
    // launcher was started.
    virtual bool OpenDocument(const QUrl& url) = 0;

    // The tools' dialogs. A level in dB, or nothing when cancelled; a time as typed (it passed
    // the request's check), or nothing; the statistics text with its Copy button. By default
    // they answer as cancelled, so a stand-in need not know them.
    virtual std::optional<double> AskLevel(QWidget* owner, const LevelRequest& request) {
        (void)owner, (void)request;
        return std::nullopt;
    }
    virtual std::optional<QString> AskTime(QWidget* owner, const TimeRequest& request) {
        (void)owner, (void)request;
        return std::nullopt;
    }
    virtual void ShowStatistics(QWidget* owner, const QString& text) { (void)owner, (void)text; }
    // File > New's dialog, offering `initial` with its length as `length`; nothing when cancelled.
    virtual std::optional<NewFormat> AskNewFormat(QWidget* owner, const NewFormat& initial, const QString& length) {
        (void)owner, (void)initial, (void)length;
        return std::nullopt;
    }
    // Two bounds as typed (they passed the request's check), or nothing when cancelled.
    virtual std::optional<std::pair<QString, QString>> AskRange(QWidget* owner, const RangeRequest& request) {
        (void)owner, (void)request;
        return std::nullopt;
    }

    // Edit > Preferences..., offering `current` and the inputs the system lists; the settings
    // chosen, or nothing when cancelled.
    virtual std::optional<Preferences> AskPreferences(QWidget* owner, const Preferences& current,
                                                      const std::vector<InputChoice>& inputs) {
        (void)owner, (void)current, (void)inputs;
        return std::nullopt;
    }

    // The recovery prompt: Recover (offered only when `canRecover`), Discard or Later; closing
    // the box counts as Later. A stand-in that does not know it answers Later.
    enum class Recovery { Recover, Discard, Later };
    virtual Recovery AskRecovery(QWidget* owner, const QString& text, bool canRecover) {
        (void)owner, (void)text, (void)canRecover;
        return Recovery::Later;
    }
};

// The real dialogs and QDesktopServices.
class QtUiServices final : public UiServices {
public:
    std::optional<QString> GetOpenFileName(QWidget* owner, const QString& filter,
                                           const QString& fileName) override;
    std::optional<QString> GetSaveFileName(QWidget* owner, const QString& filter,
                                           const QString& fileName) override;
    std::optional<QString> GetSaveFileNameAs(QWidget* owner, const QStringList& filters, const QString& fileName,
                                             int& chosen) override;
    Answer AskYesNoCancel(QWidget* owner, const QString& text, const QString& title) override;
    bool AskYesNo(QWidget* owner, const QString& text, const QString& title) override;
    void ShowMessage(QWidget* owner, const QString& text, const QString& title) override;
    bool OpenDocument(const QUrl& url) override;
    std::optional<double> AskLevel(QWidget* owner, const LevelRequest& request) override;
    std::optional<QString> AskTime(QWidget* owner, const TimeRequest& request) override;
    void ShowStatistics(QWidget* owner, const QString& text) override;
    std::optional<NewFormat> AskNewFormat(QWidget* owner, const NewFormat& initial, const QString& length) override;
    std::optional<std::pair<QString, QString>> AskRange(QWidget* owner, const RangeRequest& request) override;
    Recovery AskRecovery(QWidget* owner, const QString& text, bool canRecover) override;
    std::optional<Preferences> AskPreferences(QWidget* owner, const Preferences& current,
                                              const std::vector<InputChoice>& inputs) override;
};

}  // namespace sonvira
