#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"

#include <QWidget>

namespace kestrovane {

class DSMovementAnimator;

// The compact drop-down look of an inspector popover control: the current value (a text, a colour dot)
// and a down chevron 8 points after it, 28 points high, 8 points of padding before and 4 after, on a
// rounded rectangle of radius 8. The fill is the floating control fill while the popover is open, the
// lighter hover fill while the pointer is over it, else clear; open wins over hover. The chevron, in
// the tertiary label colour, turns up while open. It only draws: the button around it passes the two
// states in, takes the clicks and speaks for it to assistive technology.
class InspectorFrameTrailingControl final : public QWidget {
public:
    static constexpr qreal height = 28;
    static constexpr qreal spacing = 8;
    static constexpr qreal leadingPadding = 8;
    static constexpr qreal trailingPadding = 4;
    static constexpr qreal cornerRadius = 8;

    // Owns the content.
    explicit InspectorFrameTrailingControl(QWidget* content, LiquidControlServices = {}, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    bool isPresented() const { return m_isPresented; }
    bool isHovering() const { return m_isHovering; }
    // Animates the fill and the chevron's turn with the glass hover timing.
    void setPresented(bool);
    // Animates the fill with the hover timing.
    void setHovering(bool);
    // The fill now, on its way to the state's.
    QColor controlFill() const;
    // The chevron's turn now, in radians: 0 down, π up.
    double chevronAngle() const;
    QRectF chevronRect() const;
    // Whether the fill or the chevron is still on its way.
    bool isMoving() const;
    // Lays the content out again after it changed its size.
    void contentChanged();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QSize contentSize() const;

    QWidget* m_content;
    LiquidControlServices m_services;
    bool m_isPresented = false;
    bool m_isHovering = false;
    DSMovementAnimator* m_presented;
    DSMovementAnimator* m_hover;
    DSMovementAnimator* m_chevron;
};

}
