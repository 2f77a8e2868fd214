#include "ui/wave_view.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QMouseEvent>
#include <QPainter>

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
      m_widthTwips(widthTwips),
      m_heightTwips(heightTwips),
      m_twipsPerPixel(twipsPerPixel),
      m_image(std::max(1, static_cast<int>(std::lround(widthTwips / twipsPerPixel))),
              std::max(1, static_cast<int>(std::lround(heightTwips / twipsPerPixel))), QImage::Format_RGB32) {
    m_image.fill(Qt::black);
    setFixedSize(m_image.size());
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WaveView::Clear() {
    m_pending.clear();
    m_image.fill(Qt::black);
    m_flushedPen = QPointF(0, 0);
    update();
}

void WaveView::LineTo(float x, float y, Rgb colour) {
    if (m_pending.empty()) update();
    m_pending.push_back({QPointF(x / m_twipsPerPixel, y / m_twipsPerPixel), qRgb(colour.r, colour.g, colour.b)});
}

void WaveView::Flush() {
    if (m_pending.empty()) return;
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF box(-4.0, -4.0, m_image.width() + 8.0, m_image.height() + 8.0);
    // Runs of one colour go out as one polyline; a run breaks where a segment leaves the view.
    std::vector<QPointF> run;
    QRgb runColour = 0;
    auto flushRun = [&] {
        if (run.size() >= 2) {
            painter.setPen(QPen(QColor(runColour), 0));
            painter.drawPolyline(run.data(), static_cast<int>(run.size()));
        }
        run.clear();
    };
    QPointF pen = m_flushedPen;
    for (const Pending& p : m_pending) {
        const QPointF to = Finite(p.to);
        QPointF a = pen, b = to;
        pen = to;
        if (!ClipSegment(a, b, box)) {
            flushRun();
            continue;
        }
        if (p.colour != runColour || run.empty() || run.back() != a) {
            flushRun();
            runColour = p.colour;
            run.push_back(a);
        }
        run.push_back(b);
    }
    flushRun();
    m_flushedPen = pen;
    m_pending.clear();
}

const QImage& WaveView::Image() {
    Flush();
    return m_image;
}

void WaveView::paintEvent(QPaintEvent*) {
    Flush();
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

void WaveView::mousePressEvent(QMouseEvent* event) {
    const auto button = ButtonOf(event->button());
    if (button && onPressed) onPressed(*button, static_cast<float>(event->position().x() * m_twipsPerPixel));
}

void WaveView::mouseReleaseEvent(QMouseEvent* event) {
    const auto button = ButtonOf(event->button());
    if (button && onReleased) onReleased(*button, static_cast<float>(event->position().x() * m_twipsPerPixel));
}

}  // namespace sonvira
