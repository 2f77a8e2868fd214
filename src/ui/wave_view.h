// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// picWave and picSel: auto-redraw views. Drawing goes into an image that the view repaints
// from, so nothing is redrawn when the window is uncovered. Coordinates are twips. The image has
// the screen's device pixels, so lines stay one device pixel thin on a scaled screen.

#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QWidget>

#include "editor/editor_state.h"
#include "views/canvas.h"

namespace sonvira {

// The selection as a screen reader says it: "Selection 0:00:01.250 to 0:00:02.000, 0.750
// seconds, left and right", the numbers in the user's locale.
QString SelectionText(const EditorState& state);

// A line to a point in pixels, waiting to go into an image.
struct PendingLine {
    QPointF to;
    QRgb colour;
};

// A surface of a view's size that is no widget (WaveView::Picture): a plot of many points is
// drawn into it on a worker thread and then shown whole by WaveView::Show, so that the window
// neither waits for the lines nor shows half of them when the plot is cancelled.
class ViewPicture final : public Canvas {
public:
    float Width() const override { return m_widthTwips; }
    float Height() const override { return m_heightTwips; }
    void Clear() override;
    void LineTo(float x, float y, Rgb colour) override;
    void MoveTo(float x, float y) override;

private:
    friend class WaveView;
    ViewPicture(QImage image, float widthTwips, float heightTwips, double twipsPerPixel);
    void Flush();

    QImage m_image;
    float m_widthTwips, m_heightTwips;
    double m_twipsPerPixel;
    QPointF m_flushedPen;
    std::vector<PendingLine> m_pending;
};

class WaveView final : public QWidget, public Canvas {
public:
    // A view of the laid-out size in twips, shown at `twipsPerPixel` (1440 / logical DPI).
    WaveView(float widthTwips, float heightTwips, double twipsPerPixel, QWidget* parent = nullptr);

    // The current size in twips: exactly the laid-out size while the view has its laid-out
    // pixels, and a pixel's twips more or less per pixel it grew or shrank.
    float Width() const override { return m_widthTwips; }
    float Height() const override { return m_heightTwips; }
    void Clear() override;
    void LineTo(float x, float y, Rgb colour) override;
    void MoveTo(float x, float y) override;
    void FillRect(float x, float y, float w, float h, Rgb colour) override;
    void Text(float x, float y, Rgb colour, const std::string& text) override;
    void Pixels(float x, float y, float w, float h, const uint32_t* pixels, int columns, int rows) override;
    void Mark(float x, Rgb colour, const std::string& name) override;
    // The pixel columns of the markers drawn, in their order.
    std::vector<int> MarkColumns() const;

    // What the view shows, with every line drawn so far (the playback cursor not included), in
    // device pixels (its devicePixelRatio is the screen's).
    const QImage& Image();

    // A blank surface of the view's size; Show puts what was drawn into it in place of the
    // view's lines and markers.
    ViewPicture Picture() const;
    void Show(ViewPicture&& picture);

    // The playback cursor: a vertical line at x twips over the drawing, or none.
    void SetCursor(std::optional<float> xTwips);
    std::optional<int> CursorColumn() const { return m_cursor; }
    static constexpr QRgb kCursorColour = 0xFFFF0000u;  // red: plain on every colour of the plots
    // A line where a dragged selection edge will land, over the drawing; none when nullopt.
    void SetGuide(std::optional<float> xTwips);
    std::optional<int> GuideColumn() const { return m_guide; }
    static constexpr QRgb kGuideColour = 0xFFFFFFFFu;

    // The level scale in dBFS at the left edge, over the picture (not part of Image()), for a
    // plot at full scale.
    void ShowLevelScale(bool on);
    bool LevelScaleShown() const { return m_levelScale; }

    // A button pressed or released over the view, x in twips from its left edge.
    std::function<void(MouseButton, float)> onPressed;
    std::function<void(MouseButton, float)> onReleased;
    // The left button pressed with Ctrl at (x, y) twips; true when that took the click, which
    // then goes no further.
    std::function<bool(float x, float y)> onControlClick;
    // The pointer moved over the view, or anywhere while a button is held there (`held`: the
    // left button), x in twips; the view tracks the pointer so that it can change its shape.
    std::function<void(float, bool held)> onMoved;
    // The wheel turned over the view by `steps` notches (positive: away from the user, or to
    // the left on a horizontal wheel), at x twips; `zoom` when Ctrl was held.
    std::function<void(double steps, float x, bool zoom)> onWheel;
    // The Menu key or Shift+F10 was pressed while the view had the focus.
    std::function<void()> onMenuKey;
    // The view's size or the screen's pixel ratio changed: what it showed is only stretched to
    // the new image until it is drawn again.
    std::function<void()> onResized;
    // Whether the picture is stretched to a new size meanwhile; else the view starts black,
    // for an owner that draws again at once.
    bool stretchOnResize = true;

    // What assistive technology reads as the view's value (the selection, as text); the owner
    // announces a change (one event, for the view that has the focus).
    void SetAccessibleValue(const QString& text) { m_accessibleValue = text; }
    const QString& AccessibleValue() const { return m_accessibleValue; }
    // Makes the views known to assistive technology as charts with a value, and watches whether
    // the user works by keyboard (for the focus frame); once per application.
    static void InstallAccessibility();
    // The frame of a view the keyboard gave the focus to.
    static constexpr QRgb kFocusColour = 0xFFFFD700u;  // gold: plain on black and on the blue selection

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    using Pending = PendingLine;
    void Flush();
    // A new image for the current size and pixel ratio, when either changed.
    void Remake();
    QPointF Device(float x, float y) const;
    static constexpr size_t kPendingLimit = size_t{1} << 16;

    const float m_layoutWidthTwips, m_layoutHeightTwips;
    const QSize m_layoutPixels;
    float m_widthTwips;
    float m_heightTwips;
    double m_twipsPerPixel;
    QImage m_image;
    QPointF m_flushedPen;  // pixels: where the first pending line starts
    std::vector<Pending> m_pending;
    std::optional<int> m_cursor;  // pixel column
    bool m_remakeAsked = false;
    bool m_levelScale = false;
    void PaintLevelScale(QPainter& painter);
    std::optional<int> m_guide;   // pixel column
    std::optional<int> Column(std::optional<float> xTwips) const;
    // Moves the cursor's or the guide's column to x twips (none: away).
    void MoveLine(std::optional<int>& line, std::optional<float> xTwips);
    struct Marked {
        int column;
        QRgb colour;
        QString name;
    };
    std::vector<Marked> m_marks;  // painted over the image, under the cursor
    static bool LastInputWasKey();
    QString m_accessibleValue;
    bool m_focusFrame = false;  // the focus came from the keyboard
};

}  // namespace sonvira
