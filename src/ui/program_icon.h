// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the desktop knows the program: its entry's name and its icon.

#include <QIcon>

namespace sonvira {

// The desktop entry is named after the AppStream component: org.sonvira.Sonvira.desktop.
inline constexpr char kDesktopFileName[] = "org.sonvira.Sonvira";

// The theme's icon, scalable where the theme has the SVG; the built-in SVG where no theme has it
// (a program run from its build folder).
QIcon ProgramIcon();

// Tells the desktop which entry and icon the application's windows belong to.
void IdentifyToDesktop();

}  // namespace sonvira
