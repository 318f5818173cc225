#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"

#include <QAbstractButton>

#include <functional>

namespace kestrovane {

class DSKeyboardFocusModifier;
class DSMovementAnimator;

// One round colour swatch of the inspector (border colours, device colourways, light and dark): a dot
// of diameter points in its colour, a ring gap around it, and while it is the current choice a 2-point
// ring in the label colour at 0.36 around that. The dot's 1-point edge, in the separator colour,
// brightens from 0.25 to 0.4 while the pointer is over an unselected swatch. The swatch shrinks to 94 %
// while pressed; a click, or Space or Return while it has the focus (a round ring), calls onSelect, also
// when it is selected already. Its circle is its hit shape. For assistive technology it is a button
// named by its colour's name with the value "Selected" or "Not selected".
class DeviceFrameSwatch final : public QAbstractButton, public DSAccessible {
public:
    static constexpr qreal ringWidth = 2;
    static constexpr double ringOpacity = 0.36;
    static constexpr double edgeOpacity = 0.25;
    static constexpr double hoveredEdgeOpacity = 0.4;
    static constexpr double pressedScale = 0.94;

    // The accessibility identifier becomes the object name; the colour is shown normalised.
    DeviceFrameSwatch(const RGBAColor& fill, bool isSelected, std::function<void()> onSelect, const QString& accessibilityLabelText,
        const QString& accessibilityID, double diameter = 24, double ringGap = 3, QWidget* parent = nullptr);

    RGBAColor fill() const { return m_fill; }
    void setFill(const RGBAColor&);
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool);
    bool isHovered() const { return m_hovered; }
    // The cell's side: the diameter and the ring gap on either side.
    double side() const { return m_diameter + 2 * m_ringGap; }
    double diameter() const { return m_diameter; }
    // The dot's edge opacity in the swatch's state now, hover moving it.
    double edgeOpacityNow() const;
    QString accessibilityValue() const;
    DSKeyboardFocusModifier& focusModifier() const { return *m_focus; }

    QSize sizeHint() const override;
    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool hitButton(const QPoint&) const override;

private:
    void select();

    RGBAColor m_fill;
    bool m_isSelected;
    std::function<void()> m_onSelect;
    double m_diameter;
    double m_ringGap;
    bool m_hovered = false;
    DSKeyboardFocusModifier* m_focus;
    DSMovementAnimator* m_hover;
};

}
