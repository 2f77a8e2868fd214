// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Edit > Markers...: the markers with their places (h:m:s.mmm and frame) and names; a name is
// edited in place, a marker deleted with its button. Each change is one undoable command.

#include <QDialog>

#include "editor/editor_state.h"

class QTableWidget;

namespace sonvira {

class MarkerDialog final : public QDialog {
    Q_OBJECT
public:
    // `changed` runs after each change, for the window's views and states.
    MarkerDialog(EditorState& state, std::function<void()> changed, QWidget* parent = nullptr);

private:
    void Fill();
    EditorState& m_state;
    std::function<void()> m_changed;
    QTableWidget* m_table;
    bool m_filling = false;
};

}  // namespace sonvira
