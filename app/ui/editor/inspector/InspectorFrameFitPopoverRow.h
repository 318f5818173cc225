#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"

#include <QAbstractButton>

#include <functional>
#include <string>

namespace kestrovane {

class DSKeyboardFocusModifier;
class DSMovementAnimator;

// One choice in an inspector choice popover: its title and a checkmark at the trailing end, 32 points
// high, 8 points of padding at the sides, on a rounded rectangle of radius 8 filled with the active
// fill while it is the selected choice, else with the menu row hover while the pointer is over it. The
// checkmark of an unselected row is invisible but keeps its width, so the titles line up. A click, or
// Space or Return while it has the focus, calls onSelect, also for the selected row. For assistive
// technology it is a button named by its title with the value "Selected" or "Not selected".
class InspectorFrameFitPopoverRow final : public QAbstractButton, public DSAccessible {
public:
    static constexpr qreal rowHeight = 32;
    static constexpr qreal padding = 8;
    static constexpr qreal spacing = 8;
    static constexpr qreal cornerRadius = 8;

    // The title is a text key, looked up; the accessibility identifier becomes the object name.
    InspectorFrameFitPopoverRow(const std::string& title, bool isSelected, const std::string& accessibilityID, std::function<void()> onSelect,
        QWidget* parent = nullptr);

    bool isSelected() const { return m_isSelected; }
    void setSelected(bool);
    bool isHovering() const { return m_isHovering; }
    QString accessibilityValue() const;
    DSKeyboardFocusModifier& focusModifier() const { return *m_focus; }
    // The fill now, on its way to the state's.
    QColor fill() const;
    // The checkmark's opacity: 1 while selected, else 0.
    double checkmarkOpacity() const { return m_isSelected ? 1 : 0; }
    QRectF checkmarkRect() const;

    QSize sizeHint() const override;
    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool hitButton(const QPoint&) const override;

private:
    void select();

    std::function<void()> m_onSelect;
    bool m_isSelected;
    bool m_isHovering = false;
    DSKeyboardFocusModifier* m_focus;
    DSMovementAnimator* m_hover;
};

}
