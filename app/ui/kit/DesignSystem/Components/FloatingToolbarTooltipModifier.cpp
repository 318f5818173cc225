#include "app/ui/kit/DesignSystem/Components/FloatingToolbarTooltipModifier.h"

#include "app/ui/kit/DesignSystem/Components/FloatingBarTooltipBridge.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace kestrovane {

FloatingToolbarTooltipModifier::FloatingToolbarTooltipModifier(QWidget& control, std::optional<std::string> title, MainExecutor& executor)
    : QObject(&control)
    , m_control(control)
    , m_title(std::move(title))
    , m_executor(executor)
{
    control.installEventFilter(this);
}

FloatingToolbarTooltipModifier::~FloatingToolbarTooltipModifier()
{
    hide();
}

void FloatingToolbarTooltipModifier::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    updateHover(hovering);
}

void FloatingToolbarTooltipModifier::setSuppressed(bool suppressed)
{
    if (suppressed == m_suppressed)
        return;
    m_suppressed = suppressed;
    if (suppressed)
        hide();
}

bool FloatingToolbarTooltipModifier::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_control)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        updateHover(m_hovering);
        break;
    case QEvent::Hide:
        hide();
        break;
    case QEvent::EnabledChange:
        if (!m_control.isEnabled())
            hide();
        break;
    default:
        break;
    }
    return false;
}

void FloatingToolbarTooltipModifier::updateHover(bool hovering)
{
    m_task.cancel();
    m_waiting = false;
    if (!m_title || !hovering || !m_control.isEnabled() || m_suppressed || !m_control.isVisible()) {
        hide();
        return;
    }
    m_waiting = true;
    // The task may outlive the control; it checks that the modifier is still there.
    QPointer<FloatingToolbarTooltipModifier> self(this);
    m_task = m_executor.postAfter(delay, [self] {
        if (!self)
            return;
        self->m_waiting = false;
        self->setShowsTooltip(true);
    });
}

void FloatingToolbarTooltipModifier::hide()
{
    m_task.cancel();
    m_task = {};
    m_waiting = false;
    setShowsTooltip(false);
}

void FloatingToolbarTooltipModifier::setShowsTooltip(bool shows)
{
    if (shows == m_showsTooltip)
        return;
    m_showsTooltip = shows;
    // The bar that was told it shows is the one told it no longer does.
    if (shows)
        m_bar = FloatingBarTooltipBridgeModifier::forWidget(m_control);
    if (m_bar)
        m_bar->setShowing(*this, shows);
}

}
