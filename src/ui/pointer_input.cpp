// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pointer_input.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <QCursor>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "editor/marker_edits.h"
#include "editor/select_range.h"
#include "editor/tools.h"
#include "ui/command_host.h"
#include "ui/frm_main.h"
#include "ui/navigator.h"
#include "ui/wave_view.h"
#include "views/views.h"

namespace sonvira {

void PointerInput::WaveDown(MouseButton button, float x) {
    if (m_w.m_host->Busy()) return;
    EditorState& state = m_w.m_state;
    // Without samples there is nothing to select.
    if (!state.wave.HasSamples()) return;
    if (button == MouseButton::Right && MarkerMenu(x)) {
        m_markerMenuShown = true;
        return;
    }
    m_dragging = button == MouseButton::Left;
    m_w.m_nav->ResetMovingEdge();
    if (m_dragging) {
        m_drag = Drag::New;
        m_moved = false;
        m_beforePress = {state.lngSelStart, state.lngSelEnd};
        m_grabbedEnd = EdgeUnder(x);
    }
    m_w.m_host->Trapped([&] { state.PointerPressed(button, x, m_w.m_picWave->Width(), m_w.m_nav->Shown()); });
    if (m_dragging) m_pressStart = state.lngSelStart;
}

std::optional<bool> PointerInput::EdgeUnder(float x) const {
    const EditorState& state = m_w.m_state;
    if (!state.wave.HasSamples() || state.lngSelEnd <= state.lngSelStart) return std::nullopt;
    const WaveView& wave = *m_w.m_picWave;
    const float perPixel = wave.Width() / static_cast<float>(std::max(1, wave.width()));
    // The edges stand where the plot puts the selection's first and last samples.
    auto pixelsTo = [&](int32_t index) {
        const auto at = CursorAt(state, index, wave, *m_w.m_picSel, m_w.m_nav->Shown(), m_w.m_nav->Look()).wave;
        return at ? std::abs(*at - x) / perPixel : std::numeric_limits<float>::infinity();
    };
    const float toStart = pixelsTo(state.lngSelStart), toEnd = pixelsTo(state.lngSelEnd);
    if (std::min(toStart, toEnd) > kEdgeGrabPixels) return std::nullopt;
    return toEnd <= toStart;
}

void PointerInput::UpdatePointerShapes(std::optional<float> waveX) {
    const bool onEdge =
        m_drag == Drag::Edge || (m_drag == Drag::None && !m_w.m_host->Busy() && waveX && EdgeUnder(*waveX));
    if (onEdge) m_w.m_picWave->setCursor(Qt::SizeHorCursor);
    else m_w.m_picWave->unsetCursor();
    // Any place in picSel drags the nearer edge, while it shows a selection.
    const EditorState& state = m_w.m_state;
    if (state.wave.HasSamples() && state.lngSelEnd > state.lngSelStart) m_w.m_picSel->setCursor(Qt::SizeHorCursor);
    else m_w.m_picSel->unsetCursor();
}

bool PointerInput::HoldsStart() const {
    const int64_t C = std::max<int16_t>(1, m_w.m_state.wave.GetNoOfChannels());
    return (m_w.m_state.lngSelStart - 1) / C == (m_pressStart - 1) / C;
}

void PointerInput::SnapDragged() {
    if (!m_w.m_nav->Snapping()) return;
    if (m_drag == Drag::New) return SnapToZeroCrossings(m_w.m_state);
    // An edge drag snaps the edge it moved, not the one it held.
    SnapToZeroCrossings(m_w.m_state, !HoldsStart(), HoldsStart());
}

void PointerInput::DragTo(float x, float w, VisibleRange shown) {
    EditorState& state = m_w.m_state;
    WaveView& sel = *m_w.m_picSel;
    state.lngSelStart = m_pressStart;
    const EditorState::Range r = state.DraggedTo(x, w, shown);
    state.lngSelStart = r.start;
    state.lngSelEnd = r.end;
    SnapDragged();
    // picSel keeps its picture while its own edge is dragged: the samples stay under the pointer.
    DiscardingCanvas frozen(sel.Width(), sel.Height());
    Canvas& selCanvas = m_drag == Drag::Magnified ? static_cast<Canvas&>(frozen) : sel;
    m_w.m_host->Trapped([&] { m_w.m_nav->DrawViews(selCanvas); });
    m_w.m_nav->ShowStartLabel();
    if (m_drag == Drag::Magnified) {
        const int32_t moved = HoldsStart() ? state.lngSelEnd : state.lngSelStart;
        const auto at = PlaybackCursor(state, moved, sel.Width(), sel.Width(), m_magnified).wave;
        sel.SetGuide(at ? *at : std::clamp(x, 0.0f, sel.Width() - 1));
    }
}

void PointerInput::WaveMove(float x, bool held) {
    if (m_w.m_host->Busy() || !m_w.m_state.wave.HasSamples()) return;
    if (held && m_dragging && (m_drag == Drag::New || m_drag == Drag::Edge)) {
        if (!m_moved) {
            m_moved = true;
            // An edge pressed on: the other edge holds, as if the press had been there.
            if (m_grabbedEnd) {
                m_drag = Drag::Edge;
                m_pressStart = *m_grabbedEnd ? m_beforePress.start : m_beforePress.end;
            }
        }
        DragTo(x, m_w.m_picWave->Width(), m_w.m_nav->Shown());
        m_dragX = x;
        const bool outside = x < 0 || x > m_w.m_picWave->Width();
        if (outside && !IsWhole(m_w.m_nav->Shown(), m_w.m_state.wave.DLen())) {
            if (!m_dragScroll) {
                m_dragScroll = new QTimer(&m_w);
                m_dragScroll->setInterval(kDragScrollMs);
                QObject::connect(m_dragScroll, &QTimer::timeout, &m_w, [this] { DragScroll(); });
            }
            if (!m_dragScroll->isActive()) m_dragScroll->start();
        } else if (m_dragScroll) {
            m_dragScroll->stop();
        }
    }
    UpdatePointerShapes(x);
    m_w.m_nav->UpdateReadouts(x);
}

void PointerInput::DragScroll() {
    const int32_t L = m_w.m_state.wave.DLen();
    Navigator& nav = *m_w.m_nav;
    const bool dragging = m_dragging && (m_drag == Drag::New || m_drag == Drag::Edge);
    if (!dragging || m_w.m_host->Busy() || !m_w.m_state.wave.HasSamples() || IsWhole(nav.Shown(), L))
        return m_dragScroll->stop();
    const VisibleRange before = nav.Shown();
    const int64_t step = std::max<int64_t>(1, before.count / 20);
    nav.Show(Scrolled(before, L, nav.ViewPixels(), m_dragX < 0 ? -step : step));
    if (nav.Shown() == before) return m_dragScroll->stop();  // at the file's end
    DragTo(m_dragX, m_w.m_picWave->Width(), nav.Shown());
}

bool PointerInput::MarkerMenu(float x) {
    const WaveView& wave = *m_w.m_picWave;
    const auto columns = wave.MarkColumns();
    const double perPixel = wave.Width() / std::max(1, wave.width());
    const int pointer = static_cast<int>(x / perPixel);
    size_t index = columns.size();
    for (size_t i = 0; i < columns.size(); ++i)
        if (std::abs(columns[i] - pointer) <= 2) index = i;
    if (index == columns.size()) return false;
    QMenu menu(&m_w);
    QAction* rename = menu.addAction(frmMain::tr("&Rename Marker..."));
    QAction* remove = menu.addAction(frmMain::tr("&Delete Marker"));
    QAction* chosen = menu.exec(QCursor::pos());
    EditorState& state = m_w.m_state;
    m_w.m_host->Trapped([&] {
        if (chosen == remove) {
            sonvira::DeleteMarker(state, index);
        } else if (chosen == rename) {
            bool ok = false;
            const QString name = QInputDialog::getText(
                &m_w, frmMain::tr("Rename Marker"), frmMain::tr("&Name:"), QLineEdit::Normal,
                QString::fromStdString(state.wave.Markers().points.at(index).name), &ok);
            if (ok) RenameMarker(state, index, name.toStdString());
        }
    });
    return true;
}

void PointerInput::WaveUp(MouseButton button, float x) {
    if (m_w.m_host->Busy()) return;
    if (std::exchange(m_markerMenuShown, false) && button == MouseButton::Right) return;
    const bool drag = button == MouseButton::Left && (m_drag == Drag::New || m_drag == Drag::Edge);
    m_dragging = false;
    if (m_dragScroll) m_dragScroll->stop();
    EditorState& state = m_w.m_state;
    if (state.wave.HasSamples()) {
        m_w.m_host->Trapped([&] {
            // The release finds the selection as the press left it, whatever was drawn meanwhile.
            if (drag) state.lngSelStart = m_pressStart;
            state.PointerReleased(button, x, m_w.m_picWave->Width(), m_w.m_nav->Shown());
            if (drag) SnapDragged();
            m_w.m_host->AfterSelectionMoved();
            m_w.m_nav->Redraw();
        });
    }
    if (drag) m_drag = Drag::None;
    UpdatePointerShapes(x);
    if (button == MouseButton::Right) m_w.m_contextMenu->popup(QCursor::pos());
}

void PointerInput::SelDown(MouseButton button, float x) {
    const EditorState& state = m_w.m_state;
    if (m_w.m_host->Busy() || button != MouseButton::Left || m_dragging || !state.wave.HasSamples()) return;
    const int32_t S = state.lngSelStart, E = state.lngSelEnd;
    if (E <= S) return;  // picSel shows nothing
    m_drag = Drag::Magnified;
    m_dragging = true;
    m_moved = false;
    m_magnified = {S, E - S + 1};
    m_beforePress = {S, E};
    m_pressStart = x < m_w.m_picSel->Width() / 2 ? E : S;  // the far edge holds
}

void PointerInput::SelMove(float x, bool held) {
    if (m_w.m_host->Busy() || !m_w.m_state.wave.HasSamples()) return;
    if (held && m_drag == Drag::Magnified) {
        m_moved = true;
        DragTo(x, m_w.m_picSel->Width(), m_magnified);
    }
    UpdatePointerShapes(std::nullopt);
}

void PointerInput::SelUp(MouseButton button, float x) {
    if (button != MouseButton::Left || m_drag != Drag::Magnified) return;
    m_dragging = false;
    m_w.m_picSel->SetGuide(std::nullopt);
    EditorState& state = m_w.m_state;
    if (!m_w.m_host->Busy() && m_moved && state.wave.HasSamples()) {
        m_w.m_host->Trapped([&] {
            state.lngSelStart = m_pressStart;
            state.PointerReleased(button, x, m_w.m_picSel->Width(), m_magnified);
            SnapDragged();
            m_w.m_host->AfterSelectionMoved();
            m_w.m_nav->Redraw();
        });
    }
    m_drag = Drag::None;
    UpdatePointerShapes(std::nullopt);
}

}  // namespace sonvira
