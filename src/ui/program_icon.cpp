// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program_icon.h"

#include <QGuiApplication>

namespace sonvira {

void IdentifyToDesktop() {
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    QGuiApplication::setWindowIcon(ProgramIcon());
}

QIcon ProgramIcon() { return QIcon::fromTheme(QStringLiteral("sonvira"), QIcon(QStringLiteral(":/icons/sonvira.svg"))); }

}  // namespace sonvira
