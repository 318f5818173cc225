#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace kestrovane {

class DSKeyboardFocusModifier;
class DSMovementAnimator;

// A colour swatch of the annotation colour popover: a 20-point circle of the colour, ringed 2 points
// inside its edge in white (0.96) while selected, growing to 1.15 while hovered. Focused, Space and
// Return both select it while it is enabled (its focus ring has radius 10, opacity 0.62, width 1.5).
// Its accessible name and value are the host's.
class FloatingSwatchButton final : public QAbstractButton {
public:
    static constexpr int diameter = 20;
    static constexpr double hoverScale = 1.15;

    FloatingSwatchButton(QColor, bool isSelected, QString accessibilityLabel, QString accessibilityValue, std::function<void()> action,
        QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool);
    // The circle's scale now.
    double scale() const;
    DSKeyboardFocusModifier& focus() const { return *m_focus; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent*) override;

private:
    QColor m_color;
    bool m_isSelected;
    std::function<void()> m_action;
    DSMovementAnimator* m_hover;
    DSKeyboardFocusModifier* m_focus;
};

}
