// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's client area: the toolbar, the two views, the scroll bar and the nine labels, laid
// out in twips at its natural size. Larger, the views take the extra width and share the extra
// height and the labels move with them; a row of labels grows as its texts and the font need,
// so no text is ever cut.

#include <array>

#include <QWidget>

class QLabel;
class QScrollBar;
class QToolBar;

namespace sonvira {

class WaveView;

class ViewPanel final : public QWidget {
public:
    // `twipsPerPixel` as the views were made with.
    ViewPanel(double twipsPerPixel, QWidget* parent = nullptr);

    // The children it places; the labels in the order of kViewLabels.
    void Place(QToolBar* toolbar, WaveView* wave, QScrollBar* scroll, WaveView* sel,
               const std::array<QLabel*, 9>& labels);
    // Places everything for the current size, texts and font.
    void LayOut();

    // The twip layout, taller only by what a larger font needs for the labels.
    QSize sizeHint() const override;

    // The smallest height a view is given.
    static constexpr int kMinViewHeight = 40;
    static constexpr int kMinViewWidth = 240;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int Px(int twips) const;
    // How much each row of labels is taller than its twips.
    std::array<int, 3> RowGrowth() const;

    double m_twipsPerPixel;
    QToolBar* m_toolbar = nullptr;
    WaveView* m_wave = nullptr;
    QScrollBar* m_scroll = nullptr;
    WaveView* m_sel = nullptr;
    std::array<QLabel*, 9> m_labels{};
    bool m_layingOut = false;
};

}  // namespace sonvira
