#pragma once

#include <QRectF>
#include <QWidget>

#include <optional>
#include <string>

class QLabel;

namespace kestrovane {

// The small window above a floating bar that shows its tooltips. It is a frameless tooltip window of
// its own (the bar's window is too small to hold it), transient for the bar, transparent for input and
// shown without activation. It is either shown (alpha 1) or hidden (alpha 0): without a compositor a
// window cannot fade.
class FloatingBarTooltipWindow final : public QWidget {
public:
    // The gap between the window's bottom edge and the anchor's top.
    static constexpr qreal anchorGap = 8;

    // The parent is the bar's window, whose screen keeps the tooltip in view; none means the main
    // screen.
    explicit FloatingBarTooltipWindow(QWidget* parentWindow = nullptr);

    // Shows the title (a localizable key, shown as plain text) centred above the anchor, in screen
    // coordinates. No title, or an anchor of zero width, hides the window and forgets the title.
    void present(const std::optional<std::string>& title, const QRectF& anchorRect);
    // Hides the window and forgets the title.
    void dismiss();

    // 1 while shown, 0 while hidden.
    double alpha() const { return m_alpha; }
    const std::optional<std::string>& title() const { return m_title; }
    QLabel& label() const { return *m_label; }

    // Where a window of that size goes for the anchor, in a visible frame (Qt's screen coordinates,
    // y down): centred on the anchor and kept inside the frame, the left edge winning when the
    // window is wider; its bottom edge 8 points above the anchor's top.
    static QRect placement(QSize windowSize, const QRectF& anchorRect, const QRectF& visibleFrame);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void setAlpha(double);
    QRectF visibleFrame() const;

    QLabel* m_label;
    std::optional<std::string> m_title;
    double m_alpha = 0;
};

}
