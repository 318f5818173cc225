#pragma once

#include <QAbstractButton>

namespace kestrovane {

class DSHoverAnimation;
class DSMovementAnimator;

// A sidebar row: its label on a rounded fill that shows selection and hover, both animated with the
// kit's hover motion, in the label colour when selected and the secondary label colour otherwise. It
// takes keyboard focus in the tab chain, draws the kit's ring only for keyboard focus, and Space or
// Return clicks it.
class SettingsSidebarOptionButton final : public QAbstractButton {
public:
    static constexpr int minHeight = 32;
    static constexpr int cornerRadius = 8;
    static constexpr int horizontalPadding = 8;
    static constexpr int labelSpacing = 8;

    // Takes the label's pieces, left to right; a stretch follows them.
    SettingsSidebarOptionButton(std::initializer_list<QWidget*> label, QWidget* parent = nullptr);

    void setSelected(bool);
    bool isSelected() const { return m_selected; }
    bool isHovering() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyTextColor();

    bool m_selected = false;
    DSHoverAnimation* m_hover;
    DSMovementAnimator* m_selection;
};

}
