#include "app/ui/home/FloatingBarChromeController.h"

#include "app/ui/home/FloatingBarTooltipWindow.h"

namespace kestrovane {

FloatingBarChromeController::FloatingBarChromeController(QWidget& barWindow, QWidget* pill)
    : m_barWindow(barWindow.window())
    , m_pill(pill)
    , m_tooltip(new FloatingBarTooltipWindow(barWindow.window()))
{
}

FloatingBarChromeController::~FloatingBarChromeController()
{
    delete m_tooltip.data();
}

FloatingBarTooltipWindow* FloatingBarChromeController::tooltipWindow() const
{
    return m_tooltip;
}

void FloatingBarChromeController::attach(QWidget& barWindow)
{
    m_barWindow = barWindow.window();
}

void FloatingBarChromeController::syncFrame(double pillHeight, double pillWidth, double bottomInset, std::vector<FloatingBarPillSegment> segments)
{
    m_lastPillHeight = pillHeight;
    m_lastPillWidth = pillWidth;
    m_lastBottomInset = bottomInset;
    m_lastPillSegments = std::move(segments);
}

void FloatingBarChromeController::refreshVisibility()
{
    // The tooltip window shows only while a control asks for it; there is no shadow window yet.
    if (m_tooltip && (!m_barWindow || !m_barWindow->isVisible()))
        m_tooltip->dismiss();
}

void FloatingBarChromeController::updateTooltip(const std::optional<std::string>& title, std::optional<double> controlMidXInWindow)
{
    if (!m_tooltip)
        return;
    if (!title || !controlMidXInWindow || !m_barWindow) {
        m_tooltip->dismiss();
        return;
    }
    const QRect content = m_barWindow->geometry();
    const qreal top = m_pill ? m_pill->mapToGlobal(QPointF(0, 0)).y() : content.y();
    m_tooltip->present(title, QRectF(content.x() + *controlMidXInWindow, top, 1, 0));
}

FloatingBarTooltipBridge::Handler FloatingBarChromeController::tooltipHandler(std::weak_ptr<FloatingBarChromeController> controller)
{
    return [controller = std::move(controller)](std::optional<std::string> title, std::optional<double> midX) {
        if (const auto alive = controller.lock())
            alive->updateTooltip(title, midX);
    };
}

}
