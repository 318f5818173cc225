#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPressableStyle.h"

#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"

#include <QAbstractButton>
#include <QEvent>

#include <cmath>

namespace kestrovane {

double LiquidPressableStyle::effectiveScale() const
{
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

DSPresentation LiquidPressableStyle::presentation(bool pressed, bool enabled, bool reduceMotion) const
{
    auto presentation = dsMovementScale(effectiveScale(), pressed, { 0.5, 0.5 }, reduceMotion);
    presentation.opacity = enabled ? 1 : disabledOpacity;
    return presentation;
}

std::optional<DSAnimation> LiquidPressableStyle::animation(bool pressed, bool reduceMotion) const
{
    return dsMovementAnimation(pressed ? DS::Glass::Motion::press : DS::Glass::Motion::release, reduceMotion);
}

LiquidPressable::LiquidPressable(QAbstractButton& button, LiquidPressableStyle style)
    : LiquidPressable(button, style, MotionPreferences::shared())
{
}

LiquidPressable::LiquidPressable(QAbstractButton& button, LiquidPressableStyle style, const MotionPreferences& motion)
    : QObject(&button)
    , m_button(button)
    , m_style(style)
    , m_motion(motion)
    , m_effect(new DSPresentationEffect(button))
    , m_scale(new DSMovementAnimator(1, [this](double) { m_effect->setPresentation(presentation()); }, this))
{
    connect(&button, &QAbstractButton::pressed, this, [this] { follow(); });
    connect(&button, &QAbstractButton::released, this, [this] { follow(); });
    button.installEventFilter(this);
    m_effect->setPresentation(presentation());
}

DSPresentation LiquidPressable::presentation() const
{
    return { .opacity = m_button.isEnabled() ? 1 : LiquidPressableStyle::disabledOpacity, .scale = m_scale->value() };
}

bool LiquidPressable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_button)
        return false;
    // A press set from code (setDown) repaints the button; enabling changes the opacity.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)
        follow();
    return false;
}

void LiquidPressable::follow()
{
    const bool down = m_button.isDown();
    const bool reduceMotion = m_motion.reduceMotion();
    if (down != m_shownDown) {
        m_shownDown = down;
        m_scale->animateTo(m_style.presentation(down, true, reduceMotion).scale, m_style.animation(down, reduceMotion));
    }
    m_effect->setPresentation(presentation());
}

}
