// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands layer, above the editor. Every command, once: its batch step (word, arguments, their check, help), the core function
// that does it, and where the window shows it (menu item, caption with access key, shortcuts,
// toolbar button, picture, tool tip, command-state group). The window builds its menus, toolbar,
// states and dispatch from this table, sonvira-cli its steps and --help.
//
// A row's `name` is its id. Work that needs a front end (a dialog, a canvas, printing) has no
// core function, or one only the batch uses: the window and the CLI bind their own handlers to
// those ids. docs/architecture.md says how to add a command.

#include <span>
#include <string>
#include <vector>

#include "editor/editor_state.h"

namespace sonvira {

// Which of DisableAll / EnableFileCommands / Disable-, EnableSelectionCommands set an item.
enum class StateGroup {
    Always,     // never touched: Open, Exit, the paste modes, Help, About, the menu titles
    File,       // off in DisableAll, on in EnableFileCommands
    Paste,      // off in DisableAll, on in EnableFileCommands with a clipboard, on after Copy
    Selection,  // off in DisableAll and DisableSelectionCommands, on in EnableSelectionCommands;
                // Stop also stays on while sound plays
    History,    // Undo / Redo: on exactly when there is a step; the four procedures leave it
};

// How the window shows a row. KeyOnly: a shortcut of the window with no menu item or button
// (Space). CliOnly rows are batch steps with no place in the window. A Menu row that has a step
// word is the step its items run with their own argument.
enum class EntryKind { Menu, Item, CheckItem, Separator, ButtonOnly, KeyOnly, CliOnly };

using CommandArgs = std::vector<std::string>;

// What a core function gets: the state and the step's arguments (for a window item, the
// argument of its row).
struct CommandContext {
    EditorState& state;
    CommandArgs args;
    float viewWidth = 0;  // the waveform view's width in twips, for the pointer steps
    std::string note;     // set by the command: a remark beside its result ("12 samples clamped")
};

// Runs the command; a sonvira::Error or std::runtime_error fails it.
using CoreCommand = void (*)(CommandContext&);
// Checks a step's arguments before anything runs: empty, or the text of the usage error.
using ArgCheck = std::string (*)(const CommandArgs&);

struct CommandRow {
    const char* name;  // mnuOpen ...; a button or step without menu item has a name of its own

    // The window.
    const char* parent = nullptr;  // the menu it stands in; nullptr on the menu bar or outside it
    EntryKind kind = EntryKind::Item;
    const char* caption = "";    // with "&" before the access key
    const char* shortcuts = "";  // portable key text, several separated by "; "
    StateGroup itemGroup = StateGroup::Always;
    const char* toolKey = nullptr;  // the toolbar button's key, nullptr without a button
    const char* picture = nullptr;  // the button's picture, resources/toolbar/NAME.xpm
    const char* toolTip = nullptr;
    StateGroup buttonGroup = StateGroup::Always;

    // The batch step.
    const char* cliWord = nullptr;  // nullptr: not a step
    const char* params = "";        // shown in --help, separated by spaces: "S E"
    const char* help = "";
    ArgCheck check = nullptr;

    // The work.
    CoreCommand run = nullptr;
    const char* arg = nullptr;  // the argument a window item passes to `run`, nullptr for none
};

// The rows in menu order (each parent before its children).
std::span<const CommandRow> CommandTable();
// The rows with a toolbar button, in the toolbar's order.
const std::vector<const CommandRow*>& ToolbarRows();
// The rows with a step word, in the order of --help.
const std::vector<const CommandRow*>& StepRows();
// The row of that name, or nullptr.
const CommandRow* FindCommand(const char* name);
// The number of arguments the row's step takes.
size_t ParamCount(const CommandRow& row);

// Argument checks.
std::string ExpectChoice(const std::string& value, const std::vector<std::string>& choices);
bool ParseInt32(const std::string& text, int32_t& value);
bool ParseFloat(const std::string& text, float& value);

}  // namespace sonvira
