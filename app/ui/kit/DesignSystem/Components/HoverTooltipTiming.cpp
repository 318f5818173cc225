#include "app/ui/kit/DesignSystem/Components/HoverTooltipTiming.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace kestrovane {

HoverTooltipTiming::HoverTooltipTiming(QWidget& control, bool hasText, MainExecutor& executor, std::function<void(bool)> onShowsChange)
    : m_control(control)
    , m_hasText(hasText)
    , m_executor(executor)
    , m_onShowsChange(std::move(onShowsChange))
{
    control.installEventFilter(this);
}

HoverTooltipTiming::~HoverTooltipTiming()
{
    m_task.cancel();
}

void HoverTooltipTiming::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    updateHover(hovering);
}

void HoverTooltipTiming::setSuppressed(bool suppressed)
{
    if (suppressed == m_suppressed)
        return;
    m_suppressed = suppressed;
    if (suppressed)
        hide();
}

void HoverTooltipTiming::setHasText(bool hasText)
{
    if (hasText == m_hasText)
        return;
    m_hasText = hasText;
    if (!hasText)
        hide();
}

void HoverTooltipTiming::restart()
{
    hide();
    updateHover(m_hovering);
}

bool HoverTooltipTiming::eventFilter(QObject* watched, QEvent* event)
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

void HoverTooltipTiming::updateHover(bool hovering)
{
    m_task.cancel();
    m_waiting = false;
    if (!m_hasText || !hovering || !m_control.isEnabled() || m_suppressed || !m_control.isVisible()) {
        hide();
        return;
    }
    m_waiting = true;
    // The task may outlive the control; it checks that the timing is still there.
    QPointer<HoverTooltipTiming> self(this);
    m_task = m_executor.postAfter(delay, [self] {
        if (!self)
            return;
        self->m_waiting = false;
        self->setShowsTooltip(true);
    });
}

void HoverTooltipTiming::hide()
{
    m_task.cancel();
    m_task = {};
    m_waiting = false;
    setShowsTooltip(false);
}

void HoverTooltipTiming::setShowsTooltip(bool shows)
{
    if (shows == m_showsTooltip)
        return;
    m_showsTooltip = shows;
    if (m_onShowsChange)
        m_onShowsChange(shows);
}

}
