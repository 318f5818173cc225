#pragma once

#include <QRectF>
#include <QWidget>

#include <vector>

namespace kestrovane {

// A floating bar (the capture toolbar, the recording overlays) moves its window when dragged anywhere
// but on its controls. Each control of the bar publishes its bounds as a control region; the bar's drag
// surface lies over the whole bar and lets presses on those regions, grown by 1 point, through to the
// controls. While the bar has published no region, every press passes through and nothing drags.

// The control's bounds, in order among the bar's controls, for the bar it sits in; they follow every
// move and resize of the control and of the widgets around it. Once per control.
void floatingBarControlRegion(QWidget& control);

class FloatingBarWindowDragOverlay;
// The surface over the whole bar, on top of its content; made once per bar.
FloatingBarWindowDragOverlay& floatingBarDragSurface(QWidget& bar);

// The surface itself: it takes the first click of an inactive window and moves the window with a
// WindowDragGesture.
class FloatingBarWindowDragOverlay final : public QWidget {
public:
    explicit FloatingBarWindowDragOverlay(QWidget& bar);

    // The grown margin around each control region that still reaches the control.
    static constexpr qreal controlMargin = 1;
    // Whether a press at the point in the surface's bounds starts a drag: never while no region is
    // known, outside the bounds, or inside a region grown by the margin.
    static bool startsDrag(const QRectF& bounds, const std::vector<QRectF>& excludedRects, QPointF);

    // The regions in the surface's own coordinates, in the controls' order.
    const std::vector<QRectF>& excludedRects() const { return m_excludedRects; }
    // Collects the regions again from the bar's controls.
    void updateExcludedRects();

protected:
    bool eventFilter(QObject*, QEvent*) override;

private:
    QWidget& m_bar;
    std::vector<QRectF> m_excludedRects;
};

}
