#pragma once

#include <QAbstractButton>

#include <functional>
#include <optional>
#include <string>

class QPainter;

namespace kestrovane {

class DSMovementAnimator;
class EditorToolbarKeyboardFocus;
class EditorToolbarTooltip;

// The icon button of the editor's drawing and recognition bars: the symbol in the control icon size,
// in the label colour while active and the secondary label colour otherwise, `width` wide and 32 high,
// on a rounded plate (radius 6) while active, with a lighter plate while hovered and not active; the
// whole frame takes clicks. Return runs the action, Space too when spaceActivates (otherwise Space
// travels on to the bar's owner); the focus ring has radius 6; the tooltip follows the hover.
// The plates of the editor's toolbar buttons: the control fill at its opacity, and the lighter hover
// fill over it at its own.
void paintToolbarButtonPlates(QPainter&, const QRectF&, double cornerRadius, double fillOpacity, double hoverOpacity);

class DrawToolIconButton final : public QAbstractButton {
public:
    static constexpr int height = 32;
    static constexpr double cornerRadius = 6;

    DrawToolIconButton(std::string icon, bool isActive, bool spaceActivates, std::optional<std::string> tooltip, int width,
        std::function<void()> action, QWidget* parent = nullptr);

    bool isActive() const { return m_isActive; }
    void setActive(bool);
    bool isHovering() const { return m_isHovering; }
    // The plates' opacities now: the active plate, and the hover plate over it.
    double activeFillOpacity() const;
    double hoverFillOpacity() const;
    QColor iconColor() const;
    EditorToolbarTooltip& tooltip() const { return *m_tooltip; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent*) override;

private:
    std::string m_icon;
    bool m_isActive;
    bool m_isHovering = false;
    std::function<void()> m_action;
    DSMovementAnimator* m_hover;
    EditorToolbarKeyboardFocus* m_focus;
    EditorToolbarTooltip* m_tooltip;
};

}
