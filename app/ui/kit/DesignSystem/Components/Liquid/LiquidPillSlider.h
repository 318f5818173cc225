#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/KeyboardEditingBurst.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillBubble.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillHandle.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillTicks.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/PillSliderModel.h"
#include "app/ui/kit/DesignSystem/DSAnimation.h"
#include "platform/signal/Connection.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace kestrovane {

class DSMovementAnimator;

// The standard slider for one number: a 44-point glass pill with its label at the leading edge, the
// value's text at the trailing edge, eleven tick dots between them, a progress fill behind, a thin
// handle that shows on hover and a value bubble above the handle while dragged. A press anywhere sets
// the value and a drag follows the pointer, onto the nearest detent when there are detents; the arrow
// keys (Left and Down lower, Right and Up raise) and the accessibility actions step to the next detent
// or by a twentieth of the range. The owner learns when a drag or a burst of keys begins and ends; a
// burst ends 0.25 s after its last key, and hiding or destroying the slider ends each edit under way.
// Its height is fixed at 44; it takes the width its owner gives it.
class LiquidPillSlider final : public QWidget, public DSAccessible {
public:
    struct Range {
        double lowerBound = 0;
        double upperBound = 1;
    };
    using Format = std::function<std::string(double)>;
    using Direction = PillSliderModel::Direction;

    LiquidPillSlider(QString label, LiquidBinding<double> value, Range range, std::vector<double> snapValues, std::vector<double> hapticMarks,
        Format format, std::function<void(bool)> onEditingChanged = {}, bool showsDragBubble = true, bool showsValue = true,
        LiquidControlServices = {}, QWidget* parent = nullptr);
    ~LiquidPillSlider() override;

    // The layout of the current size.
    PillSliderModel model() const;
    double value() const;
    QString label() const { return m_label; }
    QString formattedValue() const;
    // Draws the owner's value again after the owner changed it; fill and handle glide there.
    void refreshValue();

    bool isDragging() const { return m_dragging; }
    bool isHovered() const { return m_hovered; }
    bool isEngaged() const { return m_hovered || m_dragging; }
    bool isKeyboardEditing() const { return m_keyboardBurst.isOpen(); }
    bool isFocusRingShown() const;
    // The pieces as they are drawn now, on their way to their targets.
    QRectF shownHandleRect() const;
    double shownHandleOpacity() const;
    LiquidPillTicks shownTicks() const;
    QRectF tickRow() const;
    double shownValueTextOpacity() const;
    // Made at the first drag that shows one.
    LiquidPillBubble* bubble() const { return m_bubble; }

    // A keyboard or accessibility step.
    void adjustValue(Direction);

    QAccessibleInterface* createAccessibleInterface() override;
    QSize sizeHint() const override;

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
    bool reduceMotion() const;
    bool showsBubble() const;
    void dragChanged(double x);
    void dragEnded();
    void endEditsOnRemoval();
    void setDragging(bool, const std::optional<DSAnimation>&);
    void followEngagement(const std::optional<DSAnimation>& handleAnimation);
    void followFraction(bool immediately = false);
    void followHandle(const std::optional<DSAnimation>&);
    void updateBubble();
    void editingChanged(bool);
    double labelWidth() const;

    QString m_label;
    LiquidBinding<double> m_value;
    Range m_range;
    std::vector<double> m_snapValues;
    std::vector<double> m_hapticMarks;
    Format m_format;
    std::function<void(bool)> m_onEditingChanged;
    bool m_showsDragBubble;
    bool m_showsValue;
    LiquidControlServices m_services;

    bool m_dragging = false;
    bool m_pointerDown = false;
    bool m_hovered = false;
    KeyboardEditingBurst m_keyboardBurst;

    DSMovementAnimator* m_engagement;
    DSMovementAnimator* m_fill;
    DSMovementAnimator* m_handlePosition;
    DSMovementAnimator* m_handleOpacity;
    DSMovementAnimator* m_handleWidth;
    DSMovementAnimator* m_handleHeight;
    DSMovementAnimator* m_ring;
    DSMovementAnimator* m_tickScale;
    std::array<DSMovementAnimator*, PillSliderModel::tickCount> m_ticks {};
    double m_fractionTarget = -1;
    QPointer<LiquidPillBubble> m_bubble;
    Connection m_focusVisibility;
};

}
