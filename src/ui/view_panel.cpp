// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view_panel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QToolBar>

#include "ui/wave_view.h"

namespace sonvira {

namespace {

// The layout at the natural size, in twips.
constexpr int kInnerWidth = 10725, kInnerHeight = 8130, kToolbarHeight = 405;
constexpr int kViewLeft = 120, kViewWidth = 10455, kViewHeight = 3015;
constexpr int kPicWaveTop = 840, kPicSelTop = 4440;
// Between neighbouring labels of a row once a text pushes one aside.
constexpr int kLabelGap = 240;

struct LabelGeometry {
    int left, top, width, height;
};
// In the order of kViewLabels: three rows of three, above picWave, under it and under picSel.
constexpr LabelGeometry kLabelGeometry[] = {
    {120, 480, 2055, 255},   {2280, 480, 1335, 255},  {3720, 480, 2775, 255},
    {120, 3960, 855, 375},   {5160, 3960, 1215, 375}, {9360, 3960, 1215, 375},
    {120, 7560, 1215, 375},  {5160, 7560, 1215, 375}, {9360, 7560, 1215, 375},
};

// Rounds down where plain division rounds towards zero: 5 gives 2, -3 gives -2. The lower view
// takes the rest, 3 or -1, so the two shares always add up to the whole.
int FloorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

ViewPanel::ViewPanel(double twipsPerPixel, QWidget* parent) : QWidget(parent), m_twipsPerPixel(twipsPerPixel) {}

int ViewPanel::Px(int twips) const { return qRound(twips / m_twipsPerPixel); }

void ViewPanel::Place(QToolBar* toolbar, WaveView* wave, QScrollBar* scroll, WaveView* sel,
                      const std::array<QLabel*, 9>& labels) {
    m_toolbar = toolbar;
    m_wave = wave;
    m_scroll = scroll;
    m_sel = sel;
    m_labels = labels;
    // The labels must be stored before this, as sizeHint measures them. An unchanged size or a
    // hidden panel brings no resize event at once, hence the explicit LayOut.
    resize(sizeHint());
    LayOut();
}

std::array<int, 3> ViewPanel::RowGrowth() const {
    std::array<int, 3> grow{};
    for (size_t i = 0; i < m_labels.size(); ++i) {
        const QLabel* label = m_labels[i];
        if (!label) continue;
        const int need = std::max(label->sizeHint().height(), label->fontMetrics().height());
        // Growth starts at zero, so a row never gets lower than its twips. At 15 twips per pixel a
        // row of 255 has 17 pixels; a label needing 20 makes it grow by 3.
        grow[i / 3] = std::max(grow[i / 3], need - Px(kLabelGeometry[i].height));
    }
    return grow;
}

QSize ViewPanel::sizeHint() const {
    const auto grow = RowGrowth();
    return {std::max(Px(kInnerWidth), minimumWidth()), Px(kInnerHeight) + grow[0] + grow[1] + grow[2]};
}

bool ViewPanel::event(QEvent* event) {
    // A label's text or the font changed its size hint.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange) LayOut();
    return QWidget::event(event);
}

void ViewPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void ViewPanel::LayOut() {
    // Nothing can be laid out before Place. The changes below can send events back here, and the
    // flag ends such a nested call at once.
    if (!m_wave || m_layingOut) return;
    m_layingOut = true;
    const auto grow = RowGrowth();
    std::array<int, 9> text{};
    for (size_t i = 0; i < m_labels.size(); ++i) text[i] = m_labels[i] ? m_labels[i]->sizeHint().width() : 0;
    const int W = width(), H = height();
    const int gap = Px(kLabelGap);

    // The views: the extra width, and the extra height shared between them.
    const int dW = W - Px(kInnerWidth);
    // The rows' growth comes off first, so at sizeHint's height nothing is left over and the views
    // keep their natural height.
    const int dH = H - Px(kInnerHeight) - (grow[0] + grow[1] + grow[2]);
    const int viewWidth = std::max(1, Px(kViewWidth) + dW);
    const int waveHeight = std::max(1, Px(kViewHeight) + FloorHalf(dH));
    const int selHeight = std::max(1, Px(kViewHeight) + dH - FloorHalf(dH));
    const int waveDown = grow[0];
    const int selDown = grow[0] + grow[1] + (waveHeight - Px(kViewHeight));
    // A row grows downwards, so its own growth does not move it. With growths of 3 and 2 and the
    // upper view 10 pixels taller, the lower view moves by 15, the row between by 13.
    const std::array<int, 3> rowDown{0, selDown - grow[1], selDown + (selHeight - Px(kViewHeight))};

    m_toolbar->setGeometry(0, 0, W, Px(kToolbarHeight));
    m_wave->setGeometry(Px(kViewLeft), Px(kPicWaveTop) + waveDown, viewWidth, waveHeight);
    const int barHeight = m_scroll->sizeHint().height();
    m_scroll->setGeometry(Px(kViewLeft), Px(kPicWaveTop + kViewHeight) + selDown - grow[1] - barHeight, viewWidth,
                          barHeight);
    m_sel->setGeometry(Px(kViewLeft), Px(kPicSelTop) + selDown, viewWidth, selHeight);

    std::array<QRect, 9> box;
    auto row = [&](size_t i) { return i / 3; };
    auto top = [&](size_t i) { return Px(kLabelGeometry[i].top) + rowDown[row(i)]; };
    auto height = [&](size_t i) { return Px(kLabelGeometry[i].height) + grow[row(i)]; };
    auto nominalWidth = [&](size_t i) { return std::max(text[i], Px(kLabelGeometry[i].width)); };

    // Above picWave: at their places unless the text before pushes one on.
    int textEnd = std::numeric_limits<int>::min() / 2;
    std::array<int, 3> left{};
    for (size_t i = 0; i < 3; ++i) {
        // At 15 twips per pixel a first text of 150 pixels runs from 8 to 158; with the gap of 16
        // the second label moves from 152 to 174.
        left[i] = std::max(Px(kLabelGeometry[i].left), textEnd + gap);
        textEnd = left[i] + text[i];
    }
    for (size_t i = 0; i < 3; ++i) {
        int w = nominalWidth(i);
        if (i < 2 && left[i + 1] > Px(kLabelGeometry[i + 1].left)) w = std::max(text[i], left[i + 1] - gap - left[i]);
        if (i == 2) w = std::max(text[i], std::min(w, W - left[i]));
        box[i] = QRect(left[i], top(i), w, height(i));
    }
    int minWidth = textEnd + (Px(kInnerWidth) - Px(kViewLeft + kViewWidth));

    // Under each view: the start at its left edge, the end at its right edge, the middle where it
    // stands in the view, never over the other two texts.
    for (size_t first : {size_t{3}, size_t{6}}) {
        const size_t s = first, m = first + 1, e = first + 2;
        box[s] = QRect(Px(kLabelGeometry[s].left), top(s), nominalWidth(s), height(s));
        const int endWidth = nominalWidth(e);
        // A wider box grows to the left, which keeps its right edge in line with the view's.
        const int endLeft = Px(kLabelGeometry[e].left) + dW - (endWidth - Px(kLabelGeometry[e].width));
        box[e] = QRect(endLeft, top(e), endWidth, height(e));
        // For 5160 this is 5040 / 10455, about 0.482: 100 extra pixels move the middle label by
        // 48.
        const double along = static_cast<double>(kLabelGeometry[m].left - kViewLeft) / kViewWidth;
        int midLeft = Px(kLabelGeometry[m].left) + static_cast<int>(std::lround(dW * along));
        // If both limits clash the outer maximum wins, so the label keeps clear of the start text.
        midLeft = std::max(std::min(midLeft, endLeft - gap - text[m]), box[s].left() + text[s] + gap);
        int midWidth = nominalWidth(m);
        if (midLeft + midWidth > endLeft - gap) midWidth = std::max(text[m], endLeft - gap - midLeft);
        box[m] = QRect(midLeft, top(m), midWidth, height(m));
        minWidth = std::max(minWidth, Px(kViewLeft) + text[s] + text[m] + text[e] + 2 * gap +
                                          (Px(kInnerWidth) - Px(kViewLeft + kViewWidth)));
    }
    for (size_t i = 0; i < m_labels.size(); ++i)
        if (m_labels[i]) m_labels[i]->setGeometry(box[i]);

    minWidth = std::max(minWidth, Px(kInnerWidth) - Px(kViewWidth) + kMinViewWidth);
    const int minHeight = Px(kInnerHeight) - 2 * Px(kViewHeight) + grow[0] + grow[1] + grow[2] + 2 * kMinViewHeight;
    if (minimumSize() != QSize(minWidth, minHeight)) {
        setMinimumSize(minWidth, minHeight);
        updateGeometry();
    }
    m_layingOut = false;
}

}  // namespace sonvira
