#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;

namespace kestrovane {

class LiquidCompactSlider;

// The speed popover's content: the "Speed" header with the value shown, and the slider over 1 to 8 on
// the 0.1 grid, which takes the keyboard as the popover opens (the arrows step by 0.1). A plain drag
// is held by the menu's preset speeds within a few points of each; a drag with Shift moves a tenth as
// fast and reaches every step. The slider moves a draft; a value is handed on once, when an adjustment ends or the
// popover closes, and never when it is the clip's speed or the value handed on last. It lies on the
// popover's card, which is the menu background.
class TimelineSpeedPopoverContent final : public QWidget {
public:
    static constexpr double insets = 12;
    static constexpr double rowSpacing = 8;
    static constexpr double rowWidth = 148;
    static constexpr double sliderHeight = 22;
    // How near a preset a plain drag must come to be held by it, in points.
    static constexpr double presetDetentReach = 3;

    TimelineSpeedPopoverContent(double selectedSpeed, std::string accessibilityIdentifier, std::function<void(double)> onSpeedChange,
        std::function<void(bool)> onOptionFocusChange, QWidget* parent = nullptr);

    // The clip's speed as the model now has it; taken into the draft unless the slider is being adjusted.
    void setSelectedSpeed(double);
    // The popover closes: what is left of the draft is committed.
    void removed();

    std::optional<double> draftSpeed() const { return m_draftSpeed; }
    bool isEditing() const { return m_isEditing; }
    double shownSpeed() const { return m_draftSpeed.value_or(m_selectedSpeed); }
    LiquidCompactSlider& slider() const { return *m_slider; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent*) override;

private:
    void handleEditingChanged(bool editing);
    void commitDraftIfNeeded();
    void refresh();

    double m_selectedSpeed;
    std::function<void(double)> m_onSpeedChange;
    std::function<void(bool)> m_onOptionFocusChange;
    std::optional<double> m_draftSpeed;
    bool m_isEditing = false;
    std::optional<double> m_lastCommittedSpeed;
    bool m_removed = false;
    QLabel* m_title;
    QLabel* m_value;
    LiquidCompactSlider* m_slider;
};

}
