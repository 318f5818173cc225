#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/SwatchCircleButtonStyle.h"

#include <QAbstractButton>

#include <functional>

namespace kestrovane {

class DSHoverAnimation;
class DSKeyboardFocusModifier;
class DSMovementAnimator;

// One square tile of the colour background grid, as wide as its column: a button drawn in the swatch
// look around the content its kind paints. A click, or Space or Return with keyboard focus, runs onTap
// once. Hover and press animate; the owner learns of every change of the look (to draw the shadow,
// which the owner casts). With `reportsSelection`, assistive technology hears whether it is selected.
class BackgroundSwatchButton : public QAbstractButton, public DSAccessible {
public:
    BackgroundSwatchButton(std::function<void()> onTap, bool reportsSelection, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool);
    bool isHovering() const;
    bool reportsSelection() const { return m_reportsSelection; }
    void setOnTap(std::function<void()>);
    // Told whenever the tile's look moves (hover, press, selection).
    void setOnLookChanged(std::function<void()>);

    SwatchCircleButtonStyle style() const { return { m_selected, isHovering() }; }
    // How far hover and press have gone now, 0 to 1; the scale drawn now.
    double hoverAmount() const;
    double scale() const;
    bool isFocusRingShown() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return { 28, 28 }; }

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    // The tile's own content in the rounded shape of these bounds.
    virtual void paintContent(QPainter&, const QRectF& bounds) const = 0;

    void paintEvent(QPaintEvent*) override;

private:
    void tap();
    void followPress();
    void lookChanged();

    std::function<void()> m_onTap;
    std::function<void()> m_onLookChanged;
    bool m_reportsSelection;
    bool m_selected = false;
    bool m_shownDown = false;
    DSHoverAnimation* m_hover;
    DSMovementAnimator* m_press;
    DSKeyboardFocusModifier* m_focus;
};

}
