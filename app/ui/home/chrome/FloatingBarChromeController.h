#pragma once

#include "app/ui/home/chrome/FloatingBarChromeGeometry.h"
#include "app/ui/kit/DesignSystem/Components/FloatingBarTooltipBridge.h"
#include "platform/signal/Connection.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class FloatingBarShadowWindow;
class FloatingBarTooltipWindow;
class MainExecutor;
class WindowMoveWatch;

// What a chrome runs on.
struct FloatingBarChromeServices {
    // Where the moves are handled; the application's when not given.
    MainExecutor* executor = nullptr;
    // Whether translucent windows show now; by default the desktop's answer (a compositing manager on
    // the X screen, always on Wayland).
    std::function<bool()> hasCompositingManager;
};

// The two windows that keep a floating bar company: the shadow window below it, which draws a soft
// shadow around each of the bar's pills (only where a compositing manager shows translucent windows),
// and the tooltip window above it, which shows the title of the control under the pointer a few
// points above the pills. The owner attaches the chrome to its bar, gives it the pills' shape whenever
// it lays the bar out and forwards the bar's tooltip reports; every move of the bar hides the tooltip
// and puts the shadow in place again, a turn later, and the bar's hiding, by anyone, takes both off the
// screen before it returns. Frames are the toolkit's screen coordinates (y down). Main thread only.
class FloatingBarChromeController final {
public:
    using Services = FloatingBarChromeServices;

    // Made for the bar's window, and attached to it.
    explicit FloatingBarChromeController(QWidget& barWindow, Services = {});
    ~FloatingBarChromeController();
    FloatingBarChromeController(const FloatingBarChromeController&) = delete;
    FloatingBarChromeController& operator=(const FloatingBarChromeController&) = delete;

    // Follows that bar from now on: the companion windows become its own (the shadow below it, the
    // tooltip above) unless they are already, its moves are watched by one watch, made anew, and where
    // the desktop does not composite its window's shape mask keeps to what it paints.
    void attach(QWidget& barWindow);
    // The pills' shape inside the bar window: their height, the width of their row, how far above the
    // window's bottom they sit, and the stretch of each pill along the row (one pill over the whole
    // width without a list). Kept as the last values; the companion windows follow them at once.
    void syncFrame(double pillHeight, double pillWidth, double bottomInset);
    void syncFrame(double pillHeight, double pillWidth, double bottomInset, std::vector<FloatingBarPillSegment> segments);
    // Puts the shadow in place again with the last values and the bar's alpha now; the owner calls it
    // after it changes the bar's alpha or frame itself.
    void refreshVisibility();

    // With a title and the control's centre x in the bar window's coordinates, while the bar is there:
    // the tooltip stands above the pills at that x. Anything else hides it.
    void updateTooltip(const std::optional<std::string>& title, std::optional<double> controlMidXInWindow);

    FloatingBarTooltipWindow* tooltipWindow() const;
    FloatingBarShadowWindow* shadowWindow() const;
    QWidget* barWindow() const { return m_barWindow; }
    // The pill row as of the last reposition, in screen coordinates; empty before the first.
    const Rect& pillRectInWindow() const { return m_pillRectInWindow; }
    // The bar's moves it watches: one watch, whatever the number of attachments.
    int moveWatchCount() const;

    double lastPillHeight() const { return m_lastPillHeight; }
    double lastPillWidth() const { return m_lastPillWidth; }
    double lastBottomInset() const { return m_lastBottomInset; }
    const std::vector<FloatingBarPillSegment>& lastPillSegments() const { return m_lastPillSegments; }

    // A bridge handler that passes its calls on to the controller while it lives and drops them after.
    static FloatingBarTooltipBridge::Handler tooltipHandler(std::weak_ptr<FloatingBarChromeController>);

private:
    void reposition();
    void barMoved();
    void barShownOrHidden(bool shown);
    static Rect frameOf(const QWidget&);

    MainExecutor& m_executor;
    std::function<bool()> m_isComposited;
    QPointer<QWidget> m_barWindow;
    QPointer<FloatingBarShadowWindow> m_shadow;
    QPointer<FloatingBarTooltipWindow> m_tooltip;
    QPointer<WindowMoveWatch> m_moveWatch;
    std::shared_ptr<FloatingBarChromeController*> m_self;
    Rect m_pillRectInWindow;
    double m_lastPillHeight = 0;
    double m_lastPillWidth = 0;
    double m_lastBottomInset = 0;
    std::vector<FloatingBarPillSegment> m_lastPillSegments;
    Connection m_compositingChange;
};

}
