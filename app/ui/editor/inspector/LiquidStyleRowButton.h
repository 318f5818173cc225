#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "platform/signal/Connection.h"

#include <QAbstractButton>

#include <functional>

namespace kestrovane {

class DSKeyboardFocusModifier;
class DSMovementAnimator;

// What the rows of the style menu share: 46 high across the menu's width with the content 12 in from
// either side and 7 from top and bottom; the menu's row highlight (radius 8, 3 in from either side) while
// the row is active, gliding in with the hover-in motion and out with the hover-out one; the focus ring
// (radius 8, 3 in from the sides and 2 from top and bottom) only while the row has focus and rings show.
// The row is active while its menu says the pointer is over it, while its focus shows, or while its
// owner holds it active. The whole row is the button: a click, or Space or Return while focused, runs
// its action. The pointer's entry and exit are reported, not acted on: the menu tracks hover.
class LiquidStyleRowButton : public QAbstractButton, public DSAccessible {
public:
    static constexpr int rowHeight = 46;
    static constexpr double horizontalPadding = 12;
    static constexpr double verticalPadding = 7;
    static constexpr double spacing = 12;

    ~LiquidStyleRowButton() override;

    void setOnTap(std::function<void()>);
    void setOnHover(std::function<void(bool)>);
    // Told whenever the row becomes active or stops being so.
    void setOnActiveChange(std::function<void()>);
    void setHovered(bool);
    void setHeldActive(bool);
    bool isHovered() const { return m_hovered; }
    bool isFocusVisible() const;
    bool isActive() const;
    // The highlight as drawn now, 0 to 1.
    double shownHighlight() const;
    DSKeyboardFocusModifier& focusRing() const { return *m_focus; }

    QSize sizeHint() const override;

protected:
    explicit LiquidStyleRowButton(QWidget* parent);

    // The content inside the padding.
    virtual void paintContent(QPainter&, const QRectF& content) = 0;
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void followActive();

    std::function<void()> m_onTap;
    std::function<void(bool)> m_onHover;
    std::function<void()> m_onActiveChange;
    bool m_hovered = false;
    bool m_heldActive = false;
    bool m_shownActive = false;
    DSKeyboardFocusModifier* m_focus;
    DSMovementAnimator* m_highlight;
    Connection m_visibility;
};

}
