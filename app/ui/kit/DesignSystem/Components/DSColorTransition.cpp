#include "app/ui/kit/DesignSystem/Components/DSColorTransition.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"

namespace kestrovane {

DSColorTransition::DSColorTransition(RGBAColor initial, std::function<void()> onChange, QObject* parent)
    : QObject(parent)
    , m_from(initial)
    , m_to(initial)
    , m_progress(new DSMovementAnimator(1, [onChange = std::move(onChange)](double) {
        if (onChange)
            onChange();
    }, this))
{
}

RGBAColor DSColorTransition::value() const
{
    return DS::Colors::mix(m_from, m_to, m_progress->value());
}

void DSColorTransition::animateTo(RGBAColor target, const std::optional<DSAnimation>& animation)
{
    if (target == m_to)
        return;
    m_from = value();
    m_to = target;
    m_progress->animateTo(0, std::nullopt);
    m_progress->animateTo(1, animation);
}

}
