#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/CompactSliderModel.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/KeyboardEditingBurst.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "platform/exec/MainExecutor.h"
#include "platform/signal/Connection.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace kestrovane {

class DSMovementAnimator;
class LiquidCompactSliderBubble;

// The small horizontal slider for a value in a closed range: a glass well with a leading fill, a thin
// thumb, a value bubble above it while dragged, and the focus look in its border. A press anywhere on
// the well sets the value and a drag follows the pointer; with Shift held the drag is fine: the value
// moves from where it is at a tenth of the pointer's pace (a press with Shift sets nothing). The arrow
// keys (Left and Down lower, Right and Up raise) and the accessibility increment and decrement actions
// step it. The owner learns when
// an edit begins and ends, so it can file a drag or a burst of keys as one change: a drag begins at
// its first change and ends when the button is let go; a keyboard edit begins at its first effective
// step and ends 0.25 s after the last one. Hiding or destroying the slider ends each edit under way.
// It fills the size its owner gives it; the owner sets its accessible name.
class LiquidCompactSlider final : public QWidget, public DSAccessible {
public:
    using ValueLabel = std::function<std::string(double)>;
    using Direction = CompactSliderModel::Direction;

    static constexpr double keyboardEditingEndDelay = KeyboardEditingBurst::endDelay;

    LiquidCompactSlider(LiquidBinding<double> value, double lower, double upper, std::optional<double> step = {}, bool showsThumbAtLowerBound = true,
        ValueLabel valueLabel = {}, std::function<void(bool)> onEditingChanged = {}, LiquidControlServices = {}, QWidget* parent = nullptr);
    ~LiquidCompactSlider() override;

    // The layout of the current size and value.
    CompactSliderModel model() const;
    double value() const;
    // Draws the owner's value again after the owner changed it; the thumb glides there.
    void refreshValue();

    bool isDragging() const { return m_dragging; }
    // Shift is held in the drag under way.
    bool isFineDragging() const { return m_dragging && m_fineDrag; }
    // How much slower than the pointer a fine drag moves the value.
    static constexpr double fineDragPace = 0.1;
    bool isHovered() const { return m_hovered; }
    bool isKeyboardEditing() const { return m_keyboardBurst.isOpen(); }
    bool isFocusRingShown() const;
    // Where the thumb is drawn now, on its way to the value's place.
    double shownThumbCentre() const;
    // Made at the first drag with a value label.
    LiquidCompactSliderBubble* bubble() const;

    // A keyboard or accessibility step.
    void adjustValue(Direction);
    std::string accessibilityValueText() const;
    // Reads the value out in this text rather than the value label's or a percentage, without
    // drawing a bubble.
    void setAccessibilityValueText(ValueLabel);
    // Assistive technology's increase and decrease do these instead of a step of the slider's own.
    void setAccessibilityAdjustment(std::function<void()> increase, std::function<void()> decrease);

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    bool inHitShape(QPointF) const;
    void dragChanged(double x, bool fine);
    void dragEnded();
    void endEditsOnRemoval();
    void followEngagement();
    void followThumb();
    void updateBubble();
    void editingChanged(bool);

    LiquidBinding<double> m_value;
    double m_lower;
    double m_upper;
    std::optional<double> m_step;
    bool m_showsThumbAtLowerBound;
    ValueLabel m_valueLabel;
    ValueLabel m_accessibilityValueText;
    std::function<void()> m_accessibilityIncrease;
    std::function<void()> m_accessibilityDecrease;
    std::function<void(bool)> m_onEditingChanged;
    LiquidControlServices m_services;

    bool m_dragging = false;
    bool m_pointerDown = false;
    // Once Shift goes down or up in a drag, the drag moves the value from where it was then: the
    // pointer's x and the value's place at that moment.
    bool m_fineDrag = false;
    std::optional<std::pair<double, double>> m_dragAnchor;
    bool m_hovered = false;
    KeyboardEditingBurst m_keyboardBurst;

    DSMovementAnimator* m_engagement;
    DSMovementAnimator* m_thumb;
    double m_thumbTarget = -1;
    QPointer<LiquidCompactSliderBubble> m_bubble;
    Connection m_focusVisibility;
};

}
