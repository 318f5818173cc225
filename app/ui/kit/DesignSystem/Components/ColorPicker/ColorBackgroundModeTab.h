#pragma once

#include <QAbstractButton>

#include <functional>

namespace kestrovane {

class DSHoverAnimation;
class DSKeyboardFocusModifier;

// One tab of the gradient editor's stop selector ("Start Color", "End Color"): its caption centred on a
// rounded plate (radius 6). Selected, it lies on the faint wash with a separator border in the label
// colour; otherwise it shows the hover wash and a border only while the pointer is over it, in the
// secondary colour. A click, or Space or Return with keyboard focus, runs onTap. The owner sets the
// selection.
class ColorBackgroundModeTab final : public QAbstractButton {
public:
    ColorBackgroundModeTab(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool);
    bool isHovering() const;
    // How much of the hover look shows now, 0 to 1.
    double hoverAmount() const;
    bool isFocusRingShown() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<void()> m_onTap;
    bool m_selected = false;
    DSHoverAnimation* m_hover;
    DSKeyboardFocusModifier* m_focus;
};

}
