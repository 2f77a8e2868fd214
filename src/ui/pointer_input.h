// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pointer over the views: selecting by dragging in picWave (a new selection, or one edge
// of it), dragging an edge in picSel at its magnification, the drag that scrolls a zoomed view
// on, the pointer's shapes, and the marker menu on a right press. It owns the drag under way.
// It calls back the window (the views, the context menu), the navigation (the visible range,
// Snap to Zero Crossings) and the command host (trapping, the selection commands).

#include <cstdint>
#include <optional>

#include "editor/editor_state.h"
#include "editor/visible_range.h"

class QTimer;

namespace sonvira {

class frmMain;

class PointerInput {
public:
    explicit PointerInput(frmMain& window) : m_w(window) {}

    // Pointer events of picWave, x in twips from its left edge. A left press within
    // kEdgeGrabPixels of an edge of the selection drags that edge once the pointer moves (the
    // other edge holds); while the button is held the selection is drawn as the release will
    // leave it.
    static constexpr int kEdgeGrabPixels = 4;
    // Zoomed, a drag held past the view's left or right edge scrolls the view on, a twentieth
    // of it every kDragScrollMs, the selection following the pointer.
    static constexpr int kDragScrollMs = 50;
    void WaveDown(MouseButton button, float x);
    // The pointer moved over picWave, `held` with the left button down.
    void WaveMove(float x, bool held);
    void WaveUp(MouseButton button, float x);
    // picSel: a left drag moves the nearer edge of the selection at the view's magnification;
    // the view keeps its picture until the release, with a line where the edge lands.
    void SelDown(MouseButton button, float x);
    void SelMove(float x, bool held);
    void SelUp(MouseButton button, float x);
    // A drag is announced once, when it ends.
    bool Dragging() const { return m_dragging; }

private:
    // A right press on a marker's line: its Rename and Delete; true when it was on one.
    bool MarkerMenu(float x);
    void DragScroll();
    // Which edge of the selection lies under x in picWave, if one does (true: the end).
    std::optional<bool> EdgeUnder(float x) const;
    // The drag's selection at x in a view of width w showing `shown`, snapped when asked, drawn.
    void DragTo(float x, float w, VisibleRange shown);
    // The selection's start is the edge the drag holds.
    bool HoldsStart() const;
    void SnapDragged();
    // The resize shape over picWave's edges (x: the pointer there) and over picSel.
    void UpdatePointerShapes(std::optional<float> waveX);

    frmMain& m_w;
    bool m_markerMenuShown = false;
    bool m_dragging = false;
    // The left-button drag under way: in picWave from the press, in picWave by one edge, or by
    // one edge in picSel.
    enum class Drag { None, New, Edge, Magnified };
    Drag m_drag = Drag::None;
    bool m_moved = false;                    // the pointer moved since the press
    EditorState::Range m_beforePress{1, 1};  // the selection the press found
    std::optional<bool> m_grabbedEnd;        // the press was on an edge: the end (true) or the start
    int32_t m_pressStart = 1;                // lngSelStart as the release must find it: the held edge
    VisibleRange m_magnified;                // what picSel showed at its press
    QTimer* m_dragScroll = nullptr;
    float m_dragX = 0;  // where the pointer of the drag was last, in twips
};

}  // namespace sonvira
