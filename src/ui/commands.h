#pragma once
// Every command of the window, once: where it stands in the menus and on the toolbar, its
// caption, shortcut and tool tip, the handler it runs and which command-state procedures switch
// it. The menu bar, the toolbar, the toolbar's dispatch and the four procedures all read this.

#include <span>

namespace sonvira {

class frmMain;

// Which of DisableAll / EnableFileCommands / Disable-, EnableSelectionCommands set an item.
enum class StateGroup {
    Always,     // never touched: Open, Exit, the paste modes, Help, About, the menu titles
    File,       // off in DisableAll, on in EnableFileCommands
    Paste,      // off in DisableAll, on in EnableFileCommands with a clipboard, on after Copy
    Selection,  // off in DisableAll and DisableSelectionCommands, on in EnableSelectionCommands;
                // Stop also stays on while sound plays
    History,    // Undo / Redo: on exactly when there is a step; the four procedures leave it
};

// KeyOnly: a shortcut of the window with no menu item or button (Space).
enum class EntryKind { Menu, Item, CheckItem, Separator, ButtonOnly, KeyOnly };

struct CommandEntry {
    const char* name;     // mnuOpen ...; for a button without menu item, a name of its own
    const char* parent;   // the menu it stands in; nullptr on the menu bar or for ButtonOnly
    EntryKind kind;
    const char* caption;  // with "&" before the access key
    const char* shortcuts;  // portable key text, several separated by "; " ("" for none)
    StateGroup itemGroup;
    const char* toolKey;  // the toolbar button's key, nullptr without a button
    const char* toolTip;
    StateGroup buttonGroup;
    int toolSlot;         // 0-based place on the toolbar
    void (frmMain::*run)();
};

// Menu entries in menu order (each parent before its children); buttons carry their slot.
std::span<const CommandEntry> Commands();

inline constexpr int kToolbarButtons = 15;

}  // namespace sonvira
