#pragma once

#include "app/ui/editor/timeline/TimelineSpeedPopoverContent.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

class DSMovementAnimator;
class EditorToolbarKeyboardFocus;

// A clip's speed trigger: the speedometer and, unless compact, the speed text. A click or Return opens
// and closes the slider popover below it; Space runs onSpace. It never applies a speed itself: the
// popover hands a normalised one to setSpeed. The host is told whether the control holds focus (the
// trigger focused or the popover open).
class TimelineSpeedControl final : public QWidget, public DSAccessible {
public:
    struct Inputs {
        double selectedSpeed = 1;
        std::optional<std::string> identifierSuffix;
        bool usesLegacyAccessibilityIdentifier = false;
        bool isCompact = false;
        bool operator==(const Inputs&) const = default;
    };
    struct Actions {
        std::function<void(double)> setSpeed;
        std::function<void()> onSpace;
        std::function<void(bool)> onFocusChange;
    };
    static constexpr double itemSpacing = 4;
    static constexpr double insets = 4;
    static constexpr double symbolSide = 14;
    static constexpr double focusCornerRadius = 8;

    TimelineSpeedControl(Inputs, Actions, double popoverWidth, QWidget* parent = nullptr);
    ~TimelineSpeedControl() override;

    const Inputs& inputs() const { return m_inputs; }
    void setInputs(Inputs);

    std::string helpText() const;
    std::string speedPickerAccessibilityIdentifier() const;
    std::string speedSliderAccessibilityIdentifier() const;

    bool isPopoverPresented() const { return m_isPopoverPresented; }
    void setPopoverPresented(bool);
    void togglePopover() { setPopoverPresented(!m_isPopoverPresented); }
    bool isHovering() const { return m_isHovering; }
    // The trigger's drawn opacity now (animated on hover).
    double foregroundOpacity() const;
    DSPopover* popover() const { return m_popover; }
    TimelineSpeedPopoverContent* popoverContent() const { return m_content; }

    QSize sizeHint() const override;
    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    std::string identifier(const char* base) const;
    void reportFocus();
    void setHovering(bool);
    void refresh();

    Inputs m_inputs;
    Actions m_actions;
    double m_popoverWidth;
    bool m_isPopoverPresented = false;
    bool m_isHovering = false;
    bool m_isTriggerFocused = false;
    bool m_isOptionFocused = false;
    std::optional<bool> m_reportedFocus;
    EditorToolbarKeyboardFocus* m_keyboardFocus;
    DSMovementAnimator* m_hoverAmount;
    QPointer<DSPopover> m_popover;
    QPointer<TimelineSpeedPopoverContent> m_content;
};

}
