#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanChromeMotion.h"

#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"

namespace kestrovane {

LiquidSpanChromeMotion::LiquidSpanChromeMotion(const LiquidSpanChrome& chrome, std::function<void()> onChange, QObject* parent)
    : QObject(parent)
    , m_targets(chrome.amounts())
{
    const auto changed = [onChange = std::move(onChange)](double) {
        if (onChange)
            onChange();
    };
    m_hovered = new DSMovementAnimator(m_targets.hovered, changed, this);
    m_selected = new DSMovementAnimator(m_targets.selected, changed, this);
    m_outlined = new DSMovementAnimator(m_targets.outlined, changed, this);
    m_grabbed = new DSMovementAnimator(m_targets.grabbed, changed, this);
}

void LiquidSpanChromeMotion::follow(const LiquidSpanChrome& chrome)
{
    const auto targets = chrome.amounts();
    if (targets.hovered != m_targets.hovered)
        m_hovered->animateTo(targets.hovered, dsHoverAnimation(chrome.isHovered));
    if (targets.selected != m_targets.selected)
        m_selected->animateTo(targets.selected, dsMovementAnimation(chrome.isSelected ? DS::Glass::Motion::settle : DS::Glass::Motion::dissolve));
    if (targets.outlined != m_targets.outlined)
        m_outlined->animateTo(targets.outlined, dsMovementAnimation(DS::Glass::Motion::dissolve));
    if (targets.grabbed != m_targets.grabbed)
        m_grabbed->animateTo(targets.grabbed, dsMovementAnimation(DS::Glass::Motion::release));
    m_targets = targets;
}

LiquidSpanChromeAmounts LiquidSpanChromeMotion::amounts() const
{
    return { m_hovered->value(), m_selected->value(), m_outlined->value(), m_grabbed->value() };
}

bool LiquidSpanChromeMotion::isAnimating() const
{
    return m_hovered->isRunning() || m_selected->isRunning() || m_outlined->isRunning() || m_grabbed->isRunning();
}

}
