#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"

#include <QAbstractButton>

namespace kestrovane {

class DSMovementAnimator;

// The kit's on/off switch, 36 × 22: an accent track when on and a dark one when off, with a shaded
// rim, and a white thumb that springs between 2 points from either end. A click flips the owner's
// value with the level-change haptic; it shrinks to 0.96 while pressed and draws at 0.45 while
// disabled. It has no accessible name or value of its own: its owner labels it.
class LiquidToggle final : public QAbstractButton {
public:
    static constexpr QSize switchSize { 36, 22 };
    static constexpr qreal thumbSide = 18;
    static constexpr qreal onOffset = 16;
    static constexpr qreal offOffset = 2;

    explicit LiquidToggle(LiquidBinding<bool> on, LiquidControlServices = {}, QWidget* parent = nullptr);

    bool isOn() const;
    // The haptic, then the flip.
    void toggle();
    // Draws the owner's value again after the owner changed it; the switch animates there.
    void refreshValue();
    // The thumb's offset from the leading edge as drawn now.
    qreal shownThumbOffset() const;

    QSize sizeHint() const override { return switchSize; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void follow();

    LiquidBinding<bool> m_on;
    LiquidControlServices m_services;
    DSMovementAnimator* m_track;
    DSMovementAnimator* m_thumb;
    std::optional<bool> m_shown;
};

}
