#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

class DSKeyboardFocusModifier;

// The pointer, key and reading rules of the saturation–brightness square, apart from any widget.
namespace SBAreaRules {

// One step of an arrow key or an accessibility action.
inline constexpr double step = 0.02;
inline constexpr qreal knobDiameter = 14;
inline constexpr qreal cornerRadius = 6;

struct Position {
    double saturation = 0;
    double brightness = 0;

    bool operator==(const Position&) const = default;
};

// Saturation across, brightness up, each clamped into 0 to 1 (a NaN as 0).
Position atPoint(QPointF, QSizeF);
// Where the knob's centre lies: on the square's edge at 0 and 1.
QPointF knobCentre(double saturation, double brightness, QSizeF);
struct Delta {
    double saturation = 0;
    double brightness = 0;
};
// The change an arrow key makes; none for every other key.
std::optional<Delta> keyDelta(int key);
// "Saturation 40%, Brightness 100%": percents rounded with halves away from zero.
std::string accessibilityValueText(double saturation, double brightness);

}

// The square of the colours of one hue: saturation grows to the right and brightness upwards. A press
// anywhere sets both and a drag follows the pointer; the arrow keys and the accessibility actions step
// them. Every change writes both values and then runs onChange, also when a step leaves them as they
// were. The owner holds the values; after it changes them (or the hue) it calls update(). Drawn as the
// colour picker frames it: clipped to a rounded rectangle of radius 6 with a faint separator border.
class SBArea final : public QWidget, public DSAccessible {
public:
    SBArea(std::function<double()> hue, LiquidBinding<double> saturation, LiquidBinding<double> brightness, std::function<void()> onChange,
        QWidget* parent = nullptr);

    double hue() const { return m_hue(); }
    double saturation() const { return m_saturation.get(); }
    double brightness() const { return m_brightness.get(); }

    // Adds the deltas, clamps both values into 0 to 1, writes both and runs onChange.
    void adjust(double saturationDelta, double brightnessDelta);
    std::string accessibilityValueText() const;
    bool isFocusRingShown() const;

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void follow(QPointF);
    void write(double saturation, double brightness);

    std::function<double()> m_hue;
    LiquidBinding<double> m_saturation;
    LiquidBinding<double> m_brightness;
    std::function<void()> m_onChange;
    DSKeyboardFocusModifier* m_focus;
};

}
