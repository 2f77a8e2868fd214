// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program_icon.h"

namespace sonvira {

QIcon ProgramIcon() { return QIcon::fromTheme(QStringLiteral("sonvira"), QIcon(QStringLiteral(":/icons/sonvira.svg"))); }

}  // namespace sonvira
