#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanChrome.h"

#include <QObject>

#include <functional>

namespace kestrovane {

class DSMovementAnimator;

// The animation of one span's chrome looks, kept by the lane for each span it draws (or by the span's
// widget): hover comes in quickly and goes slowly, selection settles in and dissolves out, the ring
// dissolves, grabbing springs. Width is never animated. Reduced motion drops all but the hover timing,
// as the kit's movement helpers decide. onChange runs on each animation step so the owner repaints.
class LiquidSpanChromeMotion final : public QObject {
public:
    // Starts at the chrome's flags, without animating to them.
    LiquidSpanChromeMotion(const LiquidSpanChrome&, std::function<void()> onChange, QObject* parent);

    // Animates towards the chrome's flags, each look with its own motion; unchanged flags do nothing.
    void follow(const LiquidSpanChrome&);
    LiquidSpanChromeAmounts amounts() const;
    bool isAnimating() const;

private:
    DSMovementAnimator* m_hovered;
    DSMovementAnimator* m_selected;
    DSMovementAnimator* m_outlined;
    DSMovementAnimator* m_grabbed;
    LiquidSpanChromeAmounts m_targets;
};

}
