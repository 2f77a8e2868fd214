// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's side of the command table: the rows it shows, and the handlers it binds to the
// rows whose work needs the window (a dialog, a view, the player, the window itself).

#include <functional>
#include <vector>

#include "commands/command_table.h"

namespace sonvira {

class frmMain;

using CommandEntry = CommandRow;

// The rows with a menu item, a separator, a button or a key, in menu order (each parent before its
// children); buttons carry their slot.
const std::vector<std::reference_wrapper<const CommandEntry>>& Commands();

// The window's own handler for a row; nullptr where the row's core function does the work.
using WindowHandler = void (frmMain::*)();
WindowHandler WindowHandlerOf(const CommandEntry& command);

}  // namespace sonvira
