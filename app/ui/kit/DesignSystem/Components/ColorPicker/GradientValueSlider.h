#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class DSKeyboardFocusModifier;

// The pointer, key and reading rules of the gradient value slider, apart from any widget.
namespace GradientValueSliderRules {

inline constexpr double step = 0.02;

// How far the knob moves: it keeps one point from either end of the track.
qreal travel(qreal width);
// The value under the pointer, so that the knob's centre follows it; clamped into 0 to 1 (a NaN as 0).
double valueAt(qreal x, qreal width);
// The knob's leading edge for the value, clamped first.
qreal knobLeading(double value, qreal width);
// The change an arrow key makes; none for every other key.
std::optional<double> keyDelta(int key);
// "Hue 25%": the value given, unclamped, as a percent rounded with halves away from zero.
std::string accessibilityValueText(double value);

}

// A capsule track filled with a gradient and a white knob that sets a value from 0 to 1: a press sets
// it and a drag follows the pointer; the arrow keys and the accessibility actions step it. It serves the
// colour picker's hue. The owner holds the value and calls update() after changing it.
class GradientValueSlider final : public QWidget, public DSAccessible {
public:
    // The colours lie evenly along the track, leading to trailing.
    GradientValueSlider(LiquidBinding<double> value, std::vector<RGBAColor> gradient, QWidget* parent = nullptr);

    // The eleven colours of the hue circle, red at both ends; made once for the process.
    static const std::vector<RGBAColor>& hueColors();

    double value() const { return m_value.get(); }
    const std::vector<RGBAColor>& gradient() const { return m_gradient; }
    // A keyboard or accessibility step, clamped.
    void adjust(double delta);
    std::string accessibilityValueText() const;
    bool isFocusRingShown() const;

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    bool inTrack(QPointF) const;
    void write(double);

    LiquidBinding<double> m_value;
    std::vector<RGBAColor> m_gradient;
    DSKeyboardFocusModifier* m_focus;
    // A press in the capsule began a drag.
    bool m_dragging = false;
};

}
