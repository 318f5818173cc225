#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"

#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "app/ui/kit/Utilities/WidgetTeardown.h"

#include <QEvent>
#include <QWidget>

namespace kestrovane {

DSHoverAnimation::DSHoverAnimation(QWidget& widget, std::function<void()> onChange)
    : DSHoverAnimation(widget, DS::Motion::hover, std::move(onChange))
{
}

DSHoverAnimation::DSHoverAnimation(QWidget& widget, const DSAnimation& motion, std::function<void()> onChange)
    : DSHoverAnimation(widget, motion, motion, std::move(onChange))
{
}

DSHoverAnimation::DSHoverAnimation(QWidget& widget, const DSAnimation& in, const DSAnimation& out, std::function<void()> onChange)
    : QObject(&widget)
    , m_widget(widget)
    , m_onChange(std::move(onChange))
    , m_motionIn(in)
    , m_motionOut(out)
    , m_motion(&MotionPreferences::shared())
    , m_amount(new DSMovementAnimator(0, [this](double) { m_onChange(); }, this))
{
    widget.setAttribute(Qt::WA_Hover);
    widget.installEventFilter(this);
}

double DSHoverAnimation::amount() const
{
    return m_amount->value();
}

bool DSHoverAnimation::eventFilter(QObject* watched, QEvent* event)
{
    // The pointer leaving a widget that is being destroyed must not reach its owner's callback: the
    // owner's part of the widget is gone already.
    const bool crossing = event->type() == QEvent::Enter || event->type() == QEvent::Leave;
    if (watched == &m_widget && crossing && !WidgetTeardown::hasBegun(m_widget))
        setHovering(event->type() == QEvent::Enter);
    return false;
}

void DSHoverAnimation::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_amount->animateTo(hovering ? 1 : 0, dsMovementAnimation(hovering ? m_motionIn : m_motionOut, m_motion->reduceMotion()));
    m_onChange();
}

}
