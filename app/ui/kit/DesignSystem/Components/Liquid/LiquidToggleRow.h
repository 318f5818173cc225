#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"

#include <QWidget>

#include <string>

namespace kestrovane {

class DSKeyboardFocusModifier;
class LiquidToggle;

// A full-width card row with a title and a switch at its trailing end: 44 points high, 14 points of
// padding at the sides, on a card of radius 16 whose shadow lies in the row's margin. The whole card
// is the click target and a focus stop; a click, Space or Return flip the owner's value (a held key
// flips once), and the focus ring is the active border at 0.55. The switch inside takes no click. For
// assistive technology the row is one button named by its title, with the value "On" or "Off", and
// nothing inside it.
class LiquidToggleRow final : public QWidget, public DSAccessible {
public:
    static constexpr qreal rowHeight = 44;
    static constexpr qreal padding = 14;
    static constexpr qreal spacing = 10;
    static constexpr qreal radius = 16;

    // The label is a text key, looked up.
    LiquidToggleRow(const std::string& label, LiquidBinding<bool> on, LiquidControlServices = {}, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    bool isOn() const;
    void toggle();
    void refreshValue();
    LiquidToggle* toggleSwitch() const { return m_switch; }
    DSKeyboardFocusModifier& focusModifier() const { return *m_focus; }
    // The card within the row: all of it but the shadow's margin.
    QRectF cardRect() const;
    // "On" or "Off".
    QString accessibleValue() const;

    QSize sizeHint() const override;
    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QMarginsF margins() const;
    bool inHitShape(QPointF) const;

    QString m_label;
    LiquidBinding<bool> m_on;
    LiquidControlServices m_services;
    LiquidToggle* m_switch;
    DSKeyboardFocusModifier* m_focus;
    bool m_pressed = false;
};

}
