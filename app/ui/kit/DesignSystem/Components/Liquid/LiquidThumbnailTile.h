#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"

#include <QAbstractButton>

#include <functional>

namespace kestrovane {

class DSKeyboardFocusModifier;
class DSMovementAnimator;

// What the inspector's square thumbnail buttons share (LiquidBorderTile, LiquidCursorTile): a glass card
// as wide as the cell and as high as it is wide, the active card while the tile's choice is the current
// one, a soft shadow while hovered, the press scale 0.97, the kit's focus ring at the card's radius with
// Space and Return running the tap once (the keys go no further), and the value "Selected" or "Not
// selected" for assistive technology. The card lies margin points inside the widget so the hover shadow
// shows. Selection belongs to the caller: a tile only shows isActive and calls onTap. The caller names
// the tile (accessibleName, objectName) and gives its help text.
class LiquidThumbnailTile : public QAbstractButton, public DSAccessible {
public:
    static constexpr int margin = 6;
    static constexpr double pressedScale = 0.97;
    static constexpr double hoverShadowOpacity = 0.25;
    static constexpr int hoverShadowRadius = 6;
    static constexpr QPointF hoverShadowOffset { 0, 1 };

    LiquidThumbnailTile(double radius, bool isActive, std::function<void()> onTap, QWidget* parent);

    double radius() const { return m_radius; }
    bool isActive() const { return m_isActive; }
    void setActive(bool);
    void setOnTap(std::function<void()>);
    bool isHovered() const { return m_hovered; }
    // How far the hover shadow is shown now, 0 to 1.
    double hoverAmount() const;
    DSKeyboardFocusModifier& focusModifier() const { return *m_focus; }
    // The help text, shown as plain text in the tooltip and read as the description.
    void setHelpText(const QString&);
    QString accessibilityValue() const;
    // The card: the square the widget holds inside its margin.
    QRectF cardRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override;
    QAccessibleInterface* createAccessibleInterface() override;

protected:
    // The tile's own picture over the card.
    virtual void paintPicture(QPainter&, const QRectF& card) = 0;

    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    bool hitButton(const QPoint&) const override;

private:
    void tap();
    void setHovered(bool);

    double m_radius;
    bool m_isActive;
    std::function<void()> m_onTap;
    DSKeyboardFocusModifier* m_focus;
    DSMovementAnimator* m_hover;
    bool m_hovered = false;
};

}
