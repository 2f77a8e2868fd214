#include "ui/wave_view.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>

#include "views/views.h"

namespace sonvira {

namespace {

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
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
        } else {
            const double t = q[i] / p[i];
            if (p[i] < 0.0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
        }
    }
    if (t0 > t1) return false;
    const QPointF a0 = a;
    a = QPointF(a0.x() + t0 * dx, a0.y() + t0 * dy);
    b = QPointF(a0.x() + t1 * dx, a0.y() + t1 * dy);
    return true;
}

QPointF Finite(QPointF p) {
    // Infinite or undefined coordinates (a scale divided by a zero peak) go to a far edge.
    auto fix = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1e9, 1e9); };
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
    resize(m_layoutPixels);
    Remake();
}

QPointF WaveView::Device(float x, float y) const {
    // Divided first and then scaled, so that at a ratio of 1 the pixels are exactly the
    // twips' own.
    const double ratio = m_image.devicePixelRatio();
    return {x / m_twipsPerPixel * ratio, y / m_twipsPerPixel * ratio};
}

void WaveView::Remake() {
    const double ratio = devicePixelRatioF();
    const QSize pixels(std::max(1, width()), std::max(1, height()));
    const QSize device(std::max(1, static_cast<int>(std::lround(pixels.width() * ratio))),
                       std::max(1, static_cast<int>(std::lround(pixels.height() * ratio))));
    m_widthTwips = pixels.width() == m_layoutPixels.width()
                       ? m_layoutWidthTwips
                       : static_cast<float>(m_layoutWidthTwips + (pixels.width() - m_layoutPixels.width()) * m_twipsPerPixel);
    m_heightTwips = pixels.height() == m_layoutPixels.height()
                        ? m_layoutHeightTwips
                        : static_cast<float>(m_layoutHeightTwips + (pixels.height() - m_layoutPixels.height()) * m_twipsPerPixel);
    if (!m_image.isNull() && m_image.size() == device && m_image.devicePixelRatio() == ratio) return;
    QImage next;
    if (m_image.isNull()) {
        next = QImage(device, QImage::Format_RGB32);
        next.fill(Qt::black);
    } else {
        // Until the owner draws again: the old picture stretched.
        Flush();
        const double sx = static_cast<double>(device.width()) / m_image.width();
        const double sy = static_cast<double>(device.height()) / m_image.height();
        m_flushedPen = QPointF(m_flushedPen.x() * sx, m_flushedPen.y() * sy);
        next = m_image.scaled(device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    next.setDevicePixelRatio(ratio);
    m_image = std::move(next);
    update();
}

void WaveView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize before = m_image.size();
    const double ratio = m_image.devicePixelRatio();
    Remake();
    if (onResized && (m_image.size() != before || m_image.devicePixelRatio() != ratio)) onResized();
}

void WaveView::Clear() {
    m_pending.clear();
    m_marks.clear();
    m_image.fill(Qt::black);
    m_flushedPen = QPointF(0, 0);
    update();
}

void WaveView::LineTo(float x, float y, Rgb colour) {
    if (m_pending.empty()) update();
    m_pending.push_back({Device(x, y), qRgb(colour.r, colour.g, colour.b)});
    // A spectrum hands over one point per bin, up to 2^30: they go into the image in bounded
    // batches (the same lines in the same order) instead of being kept until the paint.
    if (m_pending.size() >= kPendingLimit) Flush();
}

// One-pixel line from a to b (both already clipped near the image), straight into the image:
// a redraw hands over some 20,000 mostly tall segments, which a general painter fills far slower.
static void PlotLine(QImage& image, QPointF a, QPointF b, QRgb colour) {
    int x0 = static_cast<int>(std::floor(a.x())), y0 = static_cast<int>(std::floor(a.y()));
    const int x1 = static_cast<int>(std::floor(b.x())), y1 = static_cast<int>(std::floor(b.y()));
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const int w = image.width(), h = image.height();
    const qsizetype stride = image.bytesPerLine() / 4;
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    for (int err = dx + dy;;) {
        if (static_cast<unsigned>(x0) < static_cast<unsigned>(w) && static_cast<unsigned>(y0) < static_cast<unsigned>(h))
            bits[y0 * stride + x0] = colour;
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

void WaveView::Flush() {
    if (m_pending.empty()) return;
    const QRectF box(-2.0, -2.0, m_image.width() + 4.0, m_image.height() + 4.0);
    QPointF pen = m_flushedPen;
    for (const Pending& p : m_pending) {
        const QPointF to = Finite(p.to);
        QPointF a = pen, b = to;
        pen = to;
        if (ClipSegment(a, b, box)) PlotLine(m_image, a, b, 0xFF000000u | p.colour);
    }
    m_flushedPen = pen;
    m_pending.clear();
}

void WaveView::Mark(float x, Rgb colour, const std::string& name) {
    if (!std::isfinite(x)) return;
    const int column = std::clamp(static_cast<int>(std::floor(x / m_twipsPerPixel)), 0, std::max(1, width()) - 1);
    m_marks.push_back({column, qRgb(colour.r, colour.g, colour.b), QString::fromStdString(name)});
    update();
}

std::vector<int> WaveView::MarkColumns() const {
    std::vector<int> columns;
    for (const Marked& m : m_marks) columns.push_back(m.column);
    return columns;
}

const QImage& WaveView::Image() {
    Flush();
    return m_image;
}

void WaveView::SetCursor(std::optional<float> xTwips) {
    std::optional<int> column;
    if (xTwips && std::isfinite(*xTwips)) column = static_cast<int>(std::floor(*xTwips / m_twipsPerPixel));
    if (column && (*column < 0 || *column >= width())) column = std::clamp(*column, 0, std::max(1, width()) - 1);
    if (column == m_cursor) return;
    // Only the old and the new column need painting again.
    if (m_cursor) update(*m_cursor, 0, 1, height());
    if (column) update(*column, 0, 1, height());
    m_cursor = column;
}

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
    if (m_cursor) painter.fillRect(*m_cursor, 0, 1, height(), QColor::fromRgb(kCursorColour));
}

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
    const auto ticks = LevelScale(m_heightTwips, static_cast<float>((metrics.height() + 2) * m_twipsPerPixel));
    if (ticks.empty()) return;
    auto caption = [](int db) { return db == 0 ? QStringLiteral("0 dBFS") : QString::number(db); };
    int textWidth = 0;
    for (const LevelTick& t : ticks) textWidth = std::max(textWidth, metrics.horizontalAdvance(caption(t.db)));
    constexpr int kTick = 5, kSpace = 3;
    // A dimmed strip, so that the captions read over a loud plot.
    painter.fillRect(0, 0, kTick + kSpace + textWidth + kSpace, height(), QColor(0, 0, 0, 170));
    painter.setPen(QColor(220, 220, 220));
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
    const auto button = ButtonOf(event->button());
    if (button && onPressed) onPressed(*button, static_cast<float>(event->position().x() * m_twipsPerPixel));
}

void WaveView::mouseReleaseEvent(QMouseEvent* event) {
    const auto button = ButtonOf(event->button());
    if (button && onReleased) onReleased(*button, static_cast<float>(event->position().x() * m_twipsPerPixel));
}

void WaveView::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const int units = delta.y() != 0 ? delta.y() : delta.x();
    if (units == 0 || !onWheel) return event->ignore();
    event->accept();
    onWheel(units / 120.0, static_cast<float>(event->position().x() * m_twipsPerPixel),
            event->modifiers().testFlag(Qt::ControlModifier));
}

}  // namespace sonvira
