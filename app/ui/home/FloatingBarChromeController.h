#pragma once

#include "app/ui/kit/DesignSystem/Components/FloatingBarTooltipBridge.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class FloatingBarTooltipWindow;

// A stretch of a floating bar's pill row, in points from the row's left edge, both ends included.
struct FloatingBarPillSegment {
    double lower = 0;
    double upper = 0;

    bool operator==(const FloatingBarPillSegment&) const = default;
};

// The windows that keep a floating bar company; for now its tooltip window, placed above the bar's pill.
class FloatingBarChromeController final {
public:
    // The bar's window and the pill inside it whose top edge the tooltips stand on (the window's own
    // top without one). Either may go before the controller.
    explicit FloatingBarChromeController(QWidget& barWindow, QWidget* pill = nullptr);
    ~FloatingBarChromeController();
    FloatingBarChromeController(const FloatingBarChromeController&) = delete;
    FloatingBarChromeController& operator=(const FloatingBarChromeController&) = delete;

    // With a title and the control's centre x in the bar window's coordinates, while the bar window is
    // there: the tooltip stands above the pill at that x. Anything else hides it.
    void updateTooltip(const std::optional<std::string>& title, std::optional<double> controlMidXInWindow);

    FloatingBarTooltipWindow* tooltipWindow() const;
    // The window that draws the pills' soft shadow; none while the bar has no shadow window.
    QWidget* shadowWindow() const { return nullptr; }

    // The bar's window from now on; the companion windows stay with the bar they were made for.
    void attach(QWidget& barWindow);
    // The pills' shape inside the bar window: their height, the width of their row, how far above the
    // window's bottom they sit, and the stretch of each pill along the row. Kept as the last values;
    // the companion windows follow them.
    void syncFrame(double pillHeight, double pillWidth, double bottomInset, std::vector<FloatingBarPillSegment> segments);
    // Shows or hides the companion windows as the bar window is shown or hidden.
    void refreshVisibility();

    std::optional<double> lastPillHeight() const { return m_lastPillHeight; }
    std::optional<double> lastPillWidth() const { return m_lastPillWidth; }
    std::optional<double> lastBottomInset() const { return m_lastBottomInset; }
    const std::vector<FloatingBarPillSegment>& lastPillSegments() const { return m_lastPillSegments; }

    // A bridge handler that passes its calls on to the controller while it lives and drops them after.
    static FloatingBarTooltipBridge::Handler tooltipHandler(std::weak_ptr<FloatingBarChromeController>);

private:
    QPointer<QWidget> m_barWindow;
    QPointer<QWidget> m_pill;
    QPointer<FloatingBarTooltipWindow> m_tooltip;
    std::optional<double> m_lastPillHeight;
    std::optional<double> m_lastPillWidth;
    std::optional<double> m_lastBottomInset;
    std::vector<FloatingBarPillSegment> m_lastPillSegments;
};

}
