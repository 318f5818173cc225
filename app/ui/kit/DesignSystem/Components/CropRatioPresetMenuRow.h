#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"

#include <QAbstractButton>

#include <functional>

namespace kestrovane {

class DSMovementAnimator;

// One row of the crop ratio menu: the title in the body font, semibold, keeping its width before the
// gap to the checkmark shrinks (to 8 at the least), and the checkmark in the 16 points always kept
// for it at the trailing edge, shown only on the selected row; 10 in from either side and 8 above and
// below. The selected row lies on the active fill ringed 1.5 wide in the active border at 0.62 and has
// no hover look of its own; the others take the menu row hover fill while the pointer is over them.
// Hover and selection changes glide with the glass hover motion. A click runs onTap. Read as its title
// with the value "Selected" or "Not selected".
class CropRatioPresetMenuRow final : public QAbstractButton, public DSAccessible {
public:
    static constexpr double cornerRadius = 8;
    static constexpr double horizontalPadding = 10;
    static constexpr double verticalPadding = 8;
    static constexpr double spacing = 8;
    static constexpr double checkmarkWidth = 16;
    static constexpr double selectedBorderOpacity = 0.62;
    static constexpr double selectedBorderWidth = 1.5;

    CropRatioPresetMenuRow(QString title, bool isSelected, const QString& accessibilityIdentifier, std::function<void()> onTap,
        QWidget* parent = nullptr);

    QString title() const { return m_title; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool);
    bool isHovering() const { return m_isHovering; }
    // As drawn now, on their way to their targets.
    double shownHover() const;
    double shownSelection() const;
    // The title as it fits the row now: whole while it fits, else cut with "…".
    QString shownTitle() const;

    QSize sizeHint() const override;
    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QString m_title;
    bool m_isSelected;
    std::function<void()> m_onTap;
    bool m_isHovering = false;
    DSMovementAnimator* m_hover;
    DSMovementAnimator* m_selection;
};

}
