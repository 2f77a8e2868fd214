// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ui_services.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace sonvira {

std::optional<QString> QtUiServices::GetOpenFileName(QWidget* owner, const QString& filter,
                                                     const QString& fileName) {
    const QString path = QFileDialog::getOpenFileName(owner, QString(), fileName, filter);
    // Qt reports a cancelled dialog as an empty path.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtUiServices::GetSaveFileName(QWidget* owner, const QString& filter,
                                                     const QString& fileName) {
    // Qt's save dialog confirms before replacing a file unless told otherwise.
    const QString path = QFileDialog::getSaveFileName(owner, QString(), fileName, filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtUiServices::GetSaveFileNameAs(QWidget* owner, const QStringList& filters,
                                                       const QString& fileName, int& chosen) {
    QString selected = filters.value(chosen);
    const QString path = QFileDialog::getSaveFileName(owner, QString(), fileName, filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty()) return std::nullopt;
    if (const auto at = filters.indexOf(selected); at >= 0) chosen = static_cast<int>(at);
    return path;
}

UiServices::Answer QtUiServices::AskYesNoCancel(QWidget* owner, const QString& text, const QString& title) {
    const auto button = QMessageBox::question(owner, title, text,
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                              QMessageBox::Yes);
    if (button == QMessageBox::Yes) return Answer::Yes;
    if (button == QMessageBox::No) return Answer::No;
    // Reached for Cancel and also when the box is closed by Escape or its window button, so no
    // answer never counts as Yes or No.
    return Answer::Cancel;
}

// No is the default button, so pressing Enter at once does not confirm; anything but Yes gives
// false.
bool QtUiServices::AskYesNo(QWidget* owner, const QString& text, const QString& title) {
    return QMessageBox::question(owner, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void QtUiServices::ShowMessage(QWidget* owner, const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, owner);
    box.exec();
}

UiServices::Recovery QtUiServices::AskRecovery(QWidget* owner, const QString& text, bool canRecover) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Sonvira"), text, QMessageBox::NoButton, owner);
    box.setObjectName(QStringLiteral("dlgRecovery"));
    // Without something to recover the button is not made and the pointer stays null, which the
    // default button and the test after exec() have to allow for.
    QPushButton* recover = canRecover ? box.addButton(QCoreApplication::translate("sonvira::UiServices", "&Recover"), QMessageBox::AcceptRole) : nullptr;
    QPushButton* discard = box.addButton(QCoreApplication::translate("sonvira::UiServices", "&Discard"), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(QCoreApplication::translate("sonvira::UiServices", "&Later"), QMessageBox::RejectRole);
    box.setDefaultButton(recover ? recover : later);
    // Escape and closing the window count as Later, so neither can discard anything.
    box.setEscapeButton(later);
    box.exec();
    // The buttons are custom ones, so the answer is read from clickedButton(). `recover` is tested
    // first, because a null clickedButton() would otherwise equal a missing Recover button.
    if (recover && box.clickedButton() == recover) return Recovery::Recover;
    if (box.clickedButton() == discard) return Recovery::Discard;
    return Recovery::Later;
}

bool QtUiServices::OpenDocument(const QUrl& url) { return QDesktopServices::openUrl(url); }

std::optional<double> QtUiServices::AskLevel(QWidget* owner, const LevelRequest& request) {
    LevelDialog dialog(request, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Value();
}

std::optional<QString> QtUiServices::AskTime(QWidget* owner, const TimeRequest& request) {
    TimeDialog dialog(request, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The text comes back as typed, not as a parsed time; with a check in the request, it has
    // passed that check.
    return dialog.Field()->text();
}

std::optional<std::pair<QString, QString>> QtUiServices::AskRange(QWidget* owner, const RangeRequest& request) {
    RangeDialog dialog(request, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return std::pair(dialog.Start()->text(), dialog.End()->text());
}

void QtUiServices::ShowStatistics(QWidget* owner, const QString& text) {
    StatisticsDialog dialog(text, owner);
    dialog.exec();
}

std::optional<NewFormat> QtUiServices::AskNewFormat(QWidget* owner, const NewFormat& initial, const QString& length) {
    NewFileDialog dialog(initial, length, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // NewFileDialog sets the format before it accepts, so it is present here.
    return dialog.Format();
}

std::optional<Preferences> QtUiServices::AskPreferences(QWidget* owner, const Preferences& current,
                                                        const std::vector<InputChoice>& inputs) {
    PreferencesDialog dialog(current, inputs, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // An empty device id in the result is a real choice, the system default; backing out is the
    // nullopt above.
    return dialog.Chosen();
}

}  // namespace sonvira
