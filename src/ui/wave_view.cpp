// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/wave_view.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>

#include "editor/time_text.h"
#include "views/views.h"

namespace sonvira {

namespace {

// Buttons without a counterpart give nothing, and the press and release handlers then make no
// call.
std::optional<MouseButton> ButtonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return MouseButton::Left;
        case Qt::RightButton: return MouseButton::Right;
        case Qt::MiddleButton: return MouseButton::Middle;
        default: return std::nullopt;
    }
}

// Clips the segment a-b to `box` (Liang-Barsky). Lines far outside the view (a negative peak
// scales samples far beyond the edges) are cut here rather than handed to the rasteriser.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& box) {
    // The part of the segment still kept, as fractions of the way from a to b. An edge the line
    // enters through raises t0, one it leaves through lowers t1. From x = -12 to 8 with the left
    // edge at -2, t is -10 / -20 = 0.5, so a moves to -2.
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            // The segment runs parallel to this edge, so no crossing exists: it is either wholly
            // outside or not limited by this edge. This also avoids a division by zero.
            if (q[i] < 0.0) return false;
        } else {
            const double t = q[i] / p[i];
            if (p[i] < 0.0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
        }
    }
    if (t0 > t1) return false;
    // Both new ends are reckoned from the old start, which the next line overwrites.
    const QPointF a0 = a;
    a = QPointF(a0.x() + t0 * dx, a0.y() + t0 * dy);
    b = QPointF(a0.x() + t1 * dx, a0.y() + t1 * dy);
    return true;
}

QPointF Finite(QPointF p) {
    // Infinite or undefined coordinates (a scale divided by a zero peak) go to a far edge.
    auto fix = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1e9, 1e9); };
    // An undefined value becomes 0 and an infinite one 1e9 or -1e9. Finite ends keep the
    // differences in ClipSegment from turning into NaN.
    return {fix(p.x()), fix(p.y())};
}

}  // namespace

WaveView::WaveView(float widthTwips, float heightTwips, double twipsPerPixel, QWidget* parent)
    : QWidget(parent),
      m_layoutWidthTwips(widthTwips),
      m_layoutHeightTwips(heightTwips),
      m_layoutPixels(std::max(1, static_cast<int>(std::lround(widthTwips / twipsPerPixel))),
                     std::max(1, static_cast<int>(std::lround(heightTwips / twipsPerPixel)))),
      m_widthTwips(widthTwips),
      m_heightTwips(heightTwips),
      m_twipsPerPixel(twipsPerPixel) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Reached by Tab and by a click, so that every key works without a mouse.
    setFocusPolicy(Qt::StrongFocus);
    resize(m_layoutPixels);
    Remake();
}

QPointF WaveView::Device(float x, float y) const {
    // Divided first and then scaled, so that at a ratio of 1 the pixels are exactly the
    // twips' own.
    const double ratio = m_image.devicePixelRatio();
    // At 15 twips per pixel and a ratio of 2, 150 twips become device pixel 20.
    return {x / m_twipsPerPixel * ratio, y / m_twipsPerPixel * ratio};
}

void WaveView::Remake() {
    const double ratio = devicePixelRatioF();
    const QSize pixels(std::max(1, width()), std::max(1, height()));
    const QSize device(std::max(1, static_cast<int>(std::lround(pixels.width() * ratio))),
                       std::max(1, static_cast<int>(std::lround(pixels.height() * ratio))));
    // At the layout's pixel size its exact twips are used, free of rounding; otherwise only the
    // difference is converted. A layout of 10455 twips is 697 pixels at 15 per pixel, and at 707
    // pixels the width becomes 10605.
    m_widthTwips = pixels.width() == m_layoutPixels.width()
                       ? m_layoutWidthTwips
                       : static_cast<float>(m_layoutWidthTwips + (pixels.width() - m_layoutPixels.width()) * m_twipsPerPixel);
    m_heightTwips = pixels.height() == m_layoutPixels.height()
                        ? m_layoutHeightTwips
                        : static_cast<float>(m_layoutHeightTwips + (pixels.height() - m_layoutPixels.height()) * m_twipsPerPixel);
    // The twip size above is updated even when the image can stay as it is.
    if (!m_image.isNull() && m_image.size() == device && m_image.devicePixelRatio() == ratio) return;
    QImage next;
    if (m_image.isNull() || !stretchOnResize) {
        // Queued points are in the old image's pixels and would land in the wrong place in the new
        // one.
        m_pending.clear();
        m_flushedPen = QPointF(0, 0);
        next = QImage(device, QImage::Format_RGB32);
        next.fill(Qt::black);
    } else {
        // Until the owner draws again: the old picture stretched.
        Flush();
        // The lines were flushed first, while their coordinates still fitted the image. The pen is
        // scaled along with the picture so that the next line starts where the stretched one ends.
        const double sx = static_cast<double>(device.width()) / m_image.width();
        const double sy = static_cast<double>(device.height()) / m_image.height();
        m_flushedPen = QPointF(m_flushedPen.x() * sx, m_flushedPen.y() * sy);
        next = m_image.scaled(device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // Device reads the ratio from the image, so it has to be set before further points are mapped.
    next.setDevicePixelRatio(ratio);
    m_image = std::move(next);
    update();
}

void WaveView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize before = m_image.size();
    const double ratio = m_image.devicePixelRatio();
    Remake();
    // Called after Remake, so the owner can draw straight into the new image, and only if that
    // image differs in size or ratio.
    if (onResized && (m_image.size() != before || m_image.devicePixelRatio() != ratio)) onResized();
}

// Marks go with the picture, while the cursor and the guide stay.
void WaveView::Clear() {
    m_pending.clear();
    m_marks.clear();
    m_image.fill(Qt::black);
    m_flushedPen = QPointF(0, 0);
    update();
}

void WaveView::MoveTo(float x, float y) {
    Flush();
    m_flushedPen = Device(x, y);
}

void WaveView::FillRect(float x, float y, float w, float h, Rgb colour) {
    Flush();
    const double ratio = m_image.devicePixelRatio();
    const QPointF a = Finite(Device(x, y)) / ratio, b = Finite(Device(x + w, y + h)) / ratio;
    // The painter works in logical pixels on an image with a pixel ratio.
    QPainter painter(&m_image);
    painter.fillRect(QRectF(a, b), QColor(colour.r, colour.g, colour.b));
    update();
}

void WaveView::Pixels(float x, float y, float w, float h, const uint32_t* pixels, int columns, int rows) {
    Flush();
    const QImage picture(reinterpret_cast<const uchar*>(pixels), columns, rows, columns * 4, QImage::Format_RGB32);
    const double ratio = m_image.devicePixelRatio();
    const QPointF a = Finite(Device(x, y)) / ratio, b = Finite(Device(x + w, y + h)) / ratio;
    // The painter works in logical pixels on an image with a pixel ratio.
    QPainter painter(&m_image);
    painter.drawImage(QRectF(a, b), picture);
    update();
}

void WaveView::Text(float x, float y, Rgb colour, const std::string& text) {
    Flush();
    QPainter painter(&m_image);
    painter.setFont(font());
    painter.setPen(QColor(colour.r, colour.g, colour.b));
    const double ratio = m_image.devicePixelRatio();
    const QPointF at = Finite(Device(x, y));
    // The painter works in logical pixels on an image with a pixel ratio.
    painter.drawText(QPointF(at.x() / ratio, at.y() / ratio + painter.fontMetrics().ascent()), QString::fromStdString(text));
    update();
}

void WaveView::LineTo(float x, float y, Rgb colour) {
    // One request is enough for a whole batch, since paintEvent flushes whatever has been queued
    // by then.
    if (m_pending.empty()) update();
    m_pending.push_back({Device(x, y), qRgb(colour.r, colour.g, colour.b)});
    // A spectrum hands over one point per bin, up to 2^30: they go into the image in bounded
    // batches (the same lines in the same order) instead of being kept until the paint.
    if (m_pending.size() >= kPendingLimit) Flush();
}

// One-pixel lines (both ends already clipped near the image), straight into the image: a
// redraw hands over some 20,000 mostly tall segments, which a general painter fills far slower.
// A spectrum hands over hundreds of thousands of lines a pixel column: lines within one column
// that meet make one span, written once when the next line goes elsewhere, which sets the same
// pixels in the same colour.
class LineWriter {
public:
    // The pixel pointer is taken once, so the image must outlive the writer and not be replaced
    // meanwhile. The stride is counted in pixels of four bytes.
    explicit LineWriter(QImage& image)
        : m_bits(reinterpret_cast<QRgb*>(image.bits())),
          m_stride(image.bytesPerLine() / 4),
          m_width(image.width()),
          m_height(image.height()) {}
    // Writes the last span, which no further line would push out.
    ~LineWriter() { EndSpan(); }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void Line(QPointF a, QPointF b, QRgb colour) {
        // Clipped ends can be slightly negative. Rounding down puts -0.5 in column -1, outside the
        // image, where a plain cast would draw it in column 0.
        int x0 = static_cast<int>(std::floor(a.x())), y0 = static_cast<int>(std::floor(a.y()));
        const int x1 = static_cast<int>(std::floor(b.x())), y1 = static_cast<int>(std::floor(b.y()));
        if (x0 == x1) {
            const int lo = std::min(y0, y1), hi = std::max(y0, y1);
            // Spans that overlap or touch are joined: 10 to 20 takes in 21 to 30, but 22 to 30
            // would leave row 21 unset and so starts a new span.
            if (m_span && x0 == m_spanX && colour == m_spanColour && lo <= m_spanHi + 1 && hi >= m_spanLo - 1) {
                m_spanLo = std::min(m_spanLo, lo);
                m_spanHi = std::max(m_spanHi, hi);
                return;
            }
            EndSpan();
            m_span = true, m_spanX = x0, m_spanLo = lo, m_spanHi = hi, m_spanColour = colour;
            return;
        }
        // The waiting span is written first, so that lines of different colours cover each other
        // in the order they were given.
        EndSpan();
        // Bresenham's algorithm, with dy kept negative so that one error term serves both axes.
        // From (0,0) to (3,1) it sets (0,0), (1,0), (2,1) and (3,1), both ends included.
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        for (int err = dx + dy;;) {
            Put(x0, y0, colour);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }

private:
    void Put(int x, int y, QRgb colour) {
        // As unsigned, a negative coordinate becomes a huge one, so a single comparison checks
        // both limits.
        if (static_cast<unsigned>(x) < static_cast<unsigned>(m_width) && static_cast<unsigned>(y) < static_cast<unsigned>(m_height))
            m_bits[y * m_stride + x] = colour;
    }
    void EndSpan() {
        if (!m_span) return;
        m_span = false;
        for (int y = m_spanLo; y <= m_spanHi; ++y) Put(m_spanX, y, m_spanColour);
    }

    QRgb* m_bits;
    qsizetype m_stride;
    int m_width, m_height;
    bool m_span = false;
    int m_spanX = 0, m_spanLo = 0, m_spanHi = 0;
    QRgb m_spanColour = 0;
};

// The pending lines into the image, from the pen on; the pen ends at the last point.
static void DrawPending(QImage& image, QPointF& pen, std::vector<PendingLine>& pending) {
    if (pending.empty()) return;
    // Two pixels wider than the image on every side, so the ends made by clipping fall outside the
    // visible part.
    const QRectF box(-2.0, -2.0, image.width() + 4.0, image.height() + 4.0);
    const double left = box.left(), right = box.right(), top = box.top(), bottom = box.bottom();
    auto inside = [&](QPointF p) { return p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom; };
    LineWriter writer(image);
    for (const PendingLine& p : pending) {
        const QPointF to = Finite(p.to);
        QPointF a = pen, b = to;
        // The pen takes the unclipped point even if nothing is drawn; otherwise the next line
        // would start at the cut and change its slope.
        pen = to;
        // Lines inside: the clip would keep a and make b a + (b - a), which is what is drawn,
        // without its divisions.
        if (inside(a) && inside(b)) {
            writer.Line(a, QPointF(a.x() + (b.x() - a.x()), a.y() + (b.y() - a.y())), 0xFF000000u | p.colour);
        } else if (ClipSegment(a, b, box)) {
            writer.Line(a, b, 0xFF000000u | p.colour);
        }
    }
    pending.clear();
}

void WaveView::Flush() { DrawPending(m_image, m_flushedPen, m_pending); }

ViewPicture::ViewPicture(QImage image, float widthTwips, float heightTwips, double twipsPerPixel)
    : m_image(std::move(image)), m_widthTwips(widthTwips), m_heightTwips(heightTwips), m_twipsPerPixel(twipsPerPixel) {
    // A QImage made from a size and a format starts with undefined pixels.
    m_image.fill(Qt::black);
}

void ViewPicture::Clear() {
    m_pending.clear();
    m_image.fill(Qt::black);
    m_flushedPen = QPointF(0, 0);
}

void ViewPicture::LineTo(float x, float y, Rgb colour) {
    // As WaveView::Device maps them.
    const double ratio = m_image.devicePixelRatio();
    m_pending.push_back({QPointF(x / m_twipsPerPixel * ratio, y / m_twipsPerPixel * ratio), qRgb(colour.r, colour.g, colour.b)});
    // Keeps the queue to at most 65536 points, however many are handed over.
    if (m_pending.size() >= (size_t{1} << 16)) Flush();
}

void ViewPicture::MoveTo(float x, float y) {
    Flush();
    const double ratio = m_image.devicePixelRatio();
    m_flushedPen = QPointF(x / m_twipsPerPixel * ratio, y / m_twipsPerPixel * ratio);
}

void ViewPicture::Flush() { DrawPending(m_image, m_flushedPen, m_pending); }

// Takes over size, ratio and twip extent, so Show can simply move the picture in if the view has
// not changed by then.
ViewPicture WaveView::Picture() const {
    QImage image(m_image.size(), m_image.format());
    image.setDevicePixelRatio(m_image.devicePixelRatio());
    return ViewPicture(std::move(image), m_widthTwips, m_heightTwips, m_twipsPerPixel);
}

void WaveView::Show(ViewPicture&& picture) {
    // Points still queued in the picture would be missing from the image taken below. The view's
    // own queue and marks belong to the old picture and are dropped, so new marks have to follow
    // this call.
    picture.Flush();
    m_pending.clear();
    m_marks.clear();
    if (picture.m_image.size() == m_image.size() && picture.m_image.devicePixelRatio() == m_image.devicePixelRatio()) {
        m_image = std::move(picture.m_image);
        m_flushedPen = picture.m_flushedPen;
    } else {
        // The view was resized while the picture was drawn: stretched, as a resize stretches
        // what the view shows.
        const double sx = static_cast<double>(m_image.width()) / picture.m_image.width();
        const double sy = static_cast<double>(m_image.height()) / picture.m_image.height();
        // Read before m_image is replaced, since the stretched picture must carry the view's ratio
        // and not its own.
        const double ratio = m_image.devicePixelRatio();
        m_image = picture.m_image.scaled(m_image.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        m_image.setDevicePixelRatio(ratio);
        m_flushedPen = QPointF(picture.m_flushedPen.x() * sx, picture.m_flushedPen.y() * sy);
    }
    update();
}

void WaveView::Mark(float x, Rgb colour, const std::string& name) {
    if (!std::isfinite(x)) return;
    // Positions beyond the view are pinned to its edge columns: in a view of 697 pixels at 15
    // twips each, 10455 gives 697 and is drawn at 696.
    const int column = std::clamp(static_cast<int>(std::floor(x / m_twipsPerPixel)), 0, std::max(1, width()) - 1);
    m_marks.push_back({column, qRgb(colour.r, colour.g, colour.b), QString::fromStdString(name)});
    update();
}

std::vector<int> WaveView::MarkColumns() const {
    std::vector<int> columns;
    for (const Marked& m : m_marks) columns.push_back(m.column);
    return columns;
}

// Flushes first, so the image includes every line handed over so far. The reference is to the
// view's own image, which later drawing changes.
const QImage& WaveView::Image() {
    Flush();
    return m_image;
}

// No position, or one that is not finite, gives no column; others are limited to the view's width.
std::optional<int> WaveView::Column(std::optional<float> xTwips) const {
    std::optional<int> column;
    if (xTwips && std::isfinite(*xTwips)) column = static_cast<int>(std::floor(*xTwips / m_twipsPerPixel));
    if (column && (*column < 0 || *column >= width())) column = std::clamp(*column, 0, std::max(1, width()) - 1);
    return column;
}

void WaveView::MoveLine(std::optional<int>& line, std::optional<float> xTwips) {
    const std::optional<int> column = Column(xTwips);
    // Columns are compared, not twips, so movement within one pixel causes no repaint.
    if (column == line) return;
    // Only the old and the new column need painting again.
    if (line) update(*line, 0, 1, height());
    if (column) update(*column, 0, 1, height());
    line = column;
}

void WaveView::SetCursor(std::optional<float> xTwips) { MoveLine(m_cursor, xTwips); }

void WaveView::SetGuide(std::optional<float> xTwips) { MoveLine(m_guide, xTwips); }

void WaveView::paintEvent(QPaintEvent* event) {
    // Moved to a screen of another pixel ratio: drawn again once this paint is over.
    if (devicePixelRatioF() != m_image.devicePixelRatio() && !m_remakeAsked) {
        m_remakeAsked = true;
        QTimer::singleShot(0, this, [this] {
            m_remakeAsked = false;
            const double before = m_image.devicePixelRatio();
            Remake();
            if (onResized && m_image.devicePixelRatio() != before) onResized();
        });
    }
    Flush();
    QPainter painter(this);
    const QRectF area(event->rect());
    const double ratio = m_image.devicePixelRatio();
    painter.drawImage(area, m_image,
                      QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
    if (m_levelScale) PaintLevelScale(painter);
    for (const Marked& m : m_marks) {
        const QColor colour = QColor::fromRgb(m.colour);
        painter.fillRect(m.column, 0, 1, height(), colour);
        if (m.name.isEmpty()) continue;
        painter.setPen(colour);
        painter.drawText(QPoint(m.column + 3, painter.fontMetrics().ascent() + 2), m.name);
    }
    if (m_guide) painter.fillRect(*m_guide, 0, 1, height(), QColor::fromRgb(kGuideColour));
    if (m_cursor) painter.fillRect(*m_cursor, 0, 1, height(), QColor::fromRgb(kCursorColour));
    if (hasFocus() && m_focusFrame) {
        // Over everything but outside Image(): the frame is no part of what the view shows.
        painter.setPen(QPen(QColor::fromRgb(kFocusColour), 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void WaveView::keyPressEvent(QKeyEvent* event) {
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey && onMenuKey) {
        onMenuKey();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WaveView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The frame marks a focus the keyboard moved; a click shows where it is already. It stays
    // when the window comes back to the front.
    // A Tab that a hidden button passed on after a click is no keyboard's.
    const Qt::FocusReason r = event->reason();
    if (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason)
        m_focusFrame = LastInputWasKey();
    else if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
        m_focusFrame = false;
    update();
}

void WaveView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) m_focusFrame = false;
    update();
}

namespace {

// A chart whose value is the selection as text: screen readers read it on focus and on change.
// The value interface carries only numbers over AT-SPI, so the text is also the view's read-only
// text.
class WaveViewAccessible final : public QAccessibleWidget,
                                 public QAccessibleValueInterface,
                                 public QAccessibleTextInterface {
public:
    explicit WaveViewAccessible(WaveView* view) : QAccessibleWidget(view, QAccessible::Chart) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // Read-only text without a caret or a selection of its own.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return View()->AccessibleValue().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(View()->AccessibleValue().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return View()->AccessibleValue();
        return QAccessibleWidget::text(t);
    }
    // The selection has no number of its own: the value is its text, the range empty.
    QVariant currentValue() const override { return View()->AccessibleValue(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 0.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    const WaveView* View() const { return static_cast<const WaveView*>(widget()); }
};

// Whether the user's last press was a key rather than a mouse button.
class InputWatch final : public QObject {
public:
    bool key = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) key = true;
        else if (event->type() == QEvent::MouseButtonPress) key = false;
        return false;
    }
};

InputWatch* g_inputWatch = nullptr;

QAccessibleInterface* WaveViewFactory(const QString&, QObject* object) {
    auto* view = dynamic_cast<WaveView*>(object);
    return view ? new WaveViewAccessible(view) : nullptr;
}

}  // namespace

void WaveView::InstallAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(WaveViewFactory);
        return true;
    }();
    (void)installed;
    if (!g_inputWatch && QCoreApplication::instance()) {
        g_inputWatch = new InputWatch;
        g_inputWatch->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(g_inputWatch);
    }
}

bool WaveView::LastInputWasKey() { return g_inputWatch && g_inputWatch->key; }

void WaveView::ShowLevelScale(bool on) {
    if (on == m_levelScale) return;
    m_levelScale = on;
    update();
}

void WaveView::PaintLevelScale(QPainter& painter) {
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter.setFont(small);
    const QFontMetrics metrics = painter.fontMetrics();
    // The caption height plus two pixels is passed in twips, the unit of the view height beside
    // it.
    const auto ticks = LevelScale(m_heightTwips, static_cast<float>((metrics.height() + 2) * m_twipsPerPixel));
    if (ticks.empty()) return;
    auto caption = [](int db) { return db == 0 ? QStringLiteral("0 dBFS") : QString::number(db); };
    int textWidth = 0;
    for (const LevelTick& t : ticks) textWidth = std::max(textWidth, metrics.horizontalAdvance(caption(t.db)));
    constexpr int kTick = 5, kSpace = 3;
    // A dimmed strip, so that the captions read over a loud plot.
    painter.fillRect(0, 0, kTick + kSpace + textWidth + kSpace, height(), QColor(0, 0, 0, 170));
    painter.setPen(QColor(220, 220, 220));
    // Keeps captions at the edges whole: with a height of 201 and a text height of 14, a tick at
    // 200 gets its caption at 187 instead of 193.
    const int lastTop = std::max(0, height() - metrics.height());
    for (const LevelTick& t : ticks)
        for (const float y : {t.above, t.below}) {
            const double at = y / m_twipsPerPixel;
            painter.drawLine(QPointF(0, at + 0.5), QPointF(kTick, at + 0.5));
            const int top = std::clamp(static_cast<int>(std::lround(at - metrics.height() / 2.0)), 0, lastTop);
            painter.drawText(QRect(kTick + kSpace, top, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             caption(t.db));
        }
}

void WaveView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier) && onControlClick &&
        onControlClick(static_cast<float>(event->position().x() * m_twipsPerPixel),
                       static_cast<float>(event->position().y() * m_twipsPerPixel)))
        return;
    const auto button = ButtonOf(event->button());
    if (button && onPressed) onPressed(*button, static_cast<float>(event->position().x() * m_twipsPerPixel));
}

void WaveView::mouseReleaseEvent(QMouseEvent* event) {
    const auto button = ButtonOf(event->button());
    if (button && onReleased) onReleased(*button, static_cast<float>(event->position().x() * m_twipsPerPixel));
}

void WaveView::mouseMoveEvent(QMouseEvent* event) {
    if (onMoved)
        onMoved(static_cast<float>(event->position().x() * m_twipsPerPixel), event->buttons().testFlag(Qt::LeftButton));
}

void WaveView::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // Horizontal movement counts only when there is no vertical one.
    const int units = delta.y() != 0 ? delta.y() : delta.x();
    // An ignored event goes on to the parent widget.
    if (units == 0 || !onWheel) return event->ignore();
    event->accept();
    // A usual wheel notch is 120 units, so finer devices give fractions: 60 units make half a
    // step.
    onWheel(units / 120.0, static_cast<float>(event->position().x() * m_twipsPerPixel),
            event->modifiers().testFlag(Qt::ControlModifier));
}

QString SelectionText(const EditorState& state) {
    const clsWaveFile& wave = state.wave;
    const int64_t channels = std::max<int64_t>(1, wave.GetNoOfChannels());
    const double rate = static_cast<double>(wave.GetSampleRate()) / static_cast<double>(channels);
    if (rate <= 0) return {};
    // Whole frames: the start's frame up to the end of the end's frame.
    const double start = static_cast<double>((state.lngSelStart - 1) / channels) / rate;
    const double end = static_cast<double>((state.lngSelEnd + channels - 1) / channels) / rate;
    const QLocale locale;
    const auto time = [&](double seconds) {
        return QString::fromStdString(FormatTimeText(seconds)).replace(QLatin1Char('.'), locale.decimalPoint());
    };
    QString text = QCoreApplication::translate("sonvira::WaveView", "Selection %1 to %2, %3 seconds")
                       .arg(time(start), time(end), locale.toString(end - start, 'f', 3));
    if (channels == 2) text += QCoreApplication::translate("sonvira::WaveView", ", left and right");
    else if (channels > 2) text += QCoreApplication::translate("sonvira::WaveView", ", all %1 channels").arg(channels);
    return text;
}

}  // namespace sonvira
