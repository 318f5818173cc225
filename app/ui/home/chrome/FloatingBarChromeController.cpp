#include "app/ui/home/chrome/FloatingBarChromeController.h"

#include "app/ui/home/chrome/FloatingBarShadowWindow.h"
#include "app/ui/home/chrome/FloatingBarTooltipWindow.h"
#include "app/ui/home/chrome/WindowMoveWatch.h"
#include "app/ui/kit/Utilities/UncompositedWindowMask.h"
#include "platform/compositing/DesktopCompositing.h"
#include "platform/exec/MainExecutor.h"

namespace kestrovane {

namespace {

// The chrome's watch among the bar's children, found by name: one per chrome.
constexpr const char* moveWatchName = "kestrovaneFloatingBarChromeMoveWatch";

}

FloatingBarChromeController::FloatingBarChromeController(QWidget& barWindow, Services services)
    : m_executor(services.executor ? *services.executor : MainExecutor::shared())
    , m_isComposited(services.hasCompositingManager ? std::move(services.hasCompositingManager) : std::function<bool()>(&DesktopCompositing::applicationIsComposited))
    , m_shadow(new FloatingBarShadowWindow(barWindow.window(), m_isComposited))
    , m_tooltip(new FloatingBarTooltipWindow(barWindow.window()))
    , m_self(std::make_shared<FloatingBarChromeController*>(this))
{
    attach(barWindow);
    // The shadow shows only where a compositing manager runs, which may start or stop at any time.
    if (const auto* changes = DesktopCompositing::applicationChanges())
        m_compositingChange = changes->connect([this] { refreshVisibility(); });
}

FloatingBarChromeController::~FloatingBarChromeController()
{
    m_self.reset();
    delete m_moveWatch.data();
    delete m_shadow.data();
    delete m_tooltip.data();
}

FloatingBarTooltipWindow* FloatingBarChromeController::tooltipWindow() const
{
    return m_tooltip;
}

FloatingBarShadowWindow* FloatingBarChromeController::shadowWindow() const
{
    return m_shadow;
}

int FloatingBarChromeController::moveWatchCount() const
{
    return m_barWindow ? int(m_barWindow->findChildren<QObject*>(moveWatchName, Qt::FindDirectChildrenOnly).size()) : 0;
}

void FloatingBarChromeController::attach(QWidget& bar)
{
    QWidget* window = bar.window();
    m_barWindow = window;
    // A window's own companions are not made again: re-parenting would take them off the screen.
    for (QWidget* companion : { static_cast<QWidget*>(m_shadow.data()), static_cast<QWidget*>(m_tooltip.data()) }) {
        if (companion && companion->parentWidget() != window)
            companion->setParent(window, companion->windowFlags());
    }
    delete m_moveWatch.data();
    m_moveWatch = new WindowMoveWatch(
        *window,
        [self = std::weak_ptr(m_self)] {
            if (const auto live = self.lock())
                (*live)->barMoved();
        },
        [self = std::weak_ptr(m_self)](bool shown) {
            if (const auto live = self.lock())
                (*live)->barShownOrHidden(shown);
        });
    m_moveWatch->setObjectName(moveWatchName);
    // Where nothing composites, the bar is only its pills: the clear room around them would be black.
    UncompositedWindowMask::install(*window, m_isComposited);
}

void FloatingBarChromeController::barMoved()
{
    // Handled a turn later, when the move is over: the tooltip goes, the shadow follows.
    m_executor.post([self = std::weak_ptr(m_self)] {
        const auto live = self.lock();
        if (!live)
            return;
        (*live)->updateTooltip(std::nullopt, std::nullopt);
        (*live)->reposition();
    });
}

// Whoever takes the bar off the screen (its owner, a capture, the window system), its companions go
// with it at once: they are windows of their own, and a shadow left behind would stand as an empty
// shell over whatever comes next, a recording or an editor. A bar that shows again is followed like a
// move.
void FloatingBarChromeController::barShownOrHidden(bool shown)
{
    if (shown)
        barMoved();
    else
        reposition();
}

void FloatingBarChromeController::syncFrame(double pillHeight, double pillWidth, double bottomInset)
{
    syncFrame(pillHeight, pillWidth, bottomInset, { { 0, pillWidth } });
}

void FloatingBarChromeController::syncFrame(double pillHeight, double pillWidth, double bottomInset, std::vector<FloatingBarPillSegment> segments)
{
    m_lastPillHeight = pillHeight;
    m_lastPillWidth = pillWidth;
    m_lastBottomInset = bottomInset;
    m_lastPillSegments = std::move(segments);
    reposition();
}

void FloatingBarChromeController::refreshVisibility()
{
    reposition();
}

Rect FloatingBarChromeController::frameOf(const QWidget& window)
{
    const QRect frame = window.geometry();
    return { double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height()) };
}

void FloatingBarChromeController::reposition()
{
    if (!m_barWindow)
        return;
    const Rect frame = frameOf(*m_barWindow);
    m_pillRectInWindow = FloatingBarChromeGeometry::pillRect(frame, m_lastPillWidth, m_lastPillHeight, m_lastBottomInset);
    if (!m_shadow)
        return;
    // A bar off the screen is as good as transparent.
    const double alpha = m_barWindow->isVisible() ? m_barWindow->windowOpacity() : 0;
    m_shadow->update(FloatingBarChromeGeometry::shadowRects(frame, m_lastPillHeight, m_lastBottomInset, m_lastPillSegments), alpha);
    if (!m_barWindow->isVisible() && m_tooltip)
        m_tooltip->dismiss();
}

void FloatingBarChromeController::updateTooltip(const std::optional<std::string>& title, std::optional<double> controlMidXInWindow)
{
    if (!m_tooltip)
        return;
    if (!m_barWindow || !title || !controlMidXInWindow) {
        m_tooltip->dismiss();
        return;
    }
    const Rect frame = frameOf(*m_barWindow);
    m_tooltip->present(title, Rect { frame.minX() + *controlMidXInWindow, m_pillRectInWindow.minY(), 1, 0 });
}

FloatingBarTooltipBridge::Handler FloatingBarChromeController::tooltipHandler(std::weak_ptr<FloatingBarChromeController> controller)
{
    return [controller = std::move(controller)](std::optional<std::string> title, std::optional<double> midX) {
        if (const auto alive = controller.lock())
            alive->updateTooltip(title, midX);
    };
}

}
