#pragma once

#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"

#include <QAbstractButton>

#include <array>

#include <functional>

namespace kestrovane {

class DSKeyboardFocusModifier;
class DSMovementAnimator;

// What the image grid's three swatches share: a square tile of corner radius 10 inside a small margin
// for its lift, a button whose action is its tap (the pressable look at 0.95, Space and Return through
// the focus ring, radius 10, 0.62, 1.5) and a hover lift (1.04 and 1.5 points up, with the glass hover
// timing). The rounded tile is its hit area. Each kind draws its content and border. The drop shadow
// and the selection glow reach past the gaps between tiles, so the grid casts them beneath the tiles:
// a swatch never covers its neighbour's tile, and each gets the clicks and hover on its own.
class LiquidSwatch : public QAbstractButton {
public:
    static constexpr qreal radius = 10;
    static constexpr qreal hoverScale = 1.04;
    static constexpr qreal hoverLift = 1.5;

    LiquidSwatch(std::function<void()> onTap, QWidget* parent);

    // The margin around the tile in which its lift is drawn: less than half the grid's spacing at the
    // sides and below.
    static QMarginsF margin();
    // The drop shadow and the glow (clear unless selected and of a kind that glows).
    std::array<DSShadow, 2> shadows() const;
    // The tile as drawn now, lifted, in the parent's coordinates.
    QRectF presentedTileRect() const;
    QRectF tileRect() const;
    bool isHovered() const { return m_hovered; }
    // How far the lift is now, 0 to 1.
    double hoverAmount() const;
    bool isSwatchSelected() const { return m_selected; }
    void setSwatchSelected(bool);
    void setOnTap(std::function<void()>);
    DSKeyboardFocusModifier& focusModifier() const { return *m_focus; }
    // The border and its width in the swatch's state now.
    virtual std::pair<RGBAColor, qreal> border() const = 0;

protected:
    // Whether the selection glow is cast when selected.
    virtual bool glows() const { return true; }
    virtual void paintContent(QPainter&, const QRectF& tile) = 0;

    bool hitButton(const QPoint&) const override;
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void updateWithShadow();

    std::function<void()> m_onTap;
    DSKeyboardFocusModifier* m_focus;
    DSMovementAnimator* m_hover;
    bool m_hovered = false;
    bool m_selected = false;
};

}
