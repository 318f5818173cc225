#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPressableStyle.h"

#include <QAbstractButton>
#include <QPainterPath>

#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

class FloatingToolbarTooltipModifier;

// What the buttons of a floating bar share: the action on click and on Space and Return (through the
// kit's focus ring), the hit area of their outline, a hover flag, an optional press style, an optional
// floating-bar tooltip, a single accessibility element, and their bounds as a control region of the
// bar, so the bar does not drag from them.
class FloatingBarButton : public QAbstractButton, public DSAccessible {
public:
    struct Parts {
        DSKeyboardFocusShape focusShape;
        std::optional<LiquidPressableStyle> pressStyle;
        // A localizable key; none means no tooltip.
        std::optional<std::string> tooltipTitle;
    };

    bool isHovering() const { return m_isHovering; }
    // None without a tooltip.
    FloatingToolbarTooltipModifier* tooltip() const { return m_tooltip; }
    DSKeyboardFocusModifier& focus() const { return *m_focus; }

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    FloatingBarButton(std::function<void()> action, Parts, LiquidControlServices, QWidget* parent);

    const LiquidControlServices& services() const { return m_services; }
    // Whether the pointer's entry sets the hover flag now; its exit always clears it.
    virtual bool takesHoverOnEntry() const { return true; }
    // The hover flag the tooltip follows; the button's own unless it masks it.
    virtual bool tooltipHover() const { return m_isHovering; }
    virtual void hoverChanged() {}
    // The outline that takes clicks, in the button's coordinates.
    virtual QPainterPath hitShape() const = 0;
    virtual QString accessibleLabel() const = 0;
    virtual QString accessibleValue() const { return {}; }
    virtual QString accessibleHint() const { return {}; }
    // Passes a change of tooltipHover() on to the tooltip.
    void refreshTooltipHover();

    bool hitButton(const QPoint&) const override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void setHovering(bool);

    std::function<void()> m_action;
    LiquidControlServices m_services;
    DSKeyboardFocusModifier* m_focus;
    FloatingToolbarTooltipModifier* m_tooltip = nullptr;
    bool m_isHovering = false;
};

}
