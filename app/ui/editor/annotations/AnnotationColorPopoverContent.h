#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

namespace kestrovane {

class DSHoverAnimation;
class FloatingSwatchButton;
class HSBColorPickerView;

// The button at the end of the palette that opens the custom picker: a 20 pt circle of the current
// colour with a 2 pt conic ring of the given colours, clockwise from three o'clock, growing to 1.12
// while hovered.
class AnnotationCustomColorButton final : public QAbstractButton {
public:
    static constexpr int diameter = 20;
    static constexpr double ringWidth = 2;
    static constexpr double hoverScale = 1.12;

    AnnotationCustomColorButton(QColor, std::vector<QColor> borderColors, std::function<void()> action, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(QColor);
    double scale() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_color;
    std::vector<QColor> m_borderColors;
    std::function<void()> m_action;
    DSHoverAnimation* m_hover;
};

// The colour popover's content: the palette of six colours and the custom button, or, once the custom
// button is pressed, the HSB picker writing every change to the selection at once. The host owns both
// the face (showsCustomColor) and the colour, and decides what a swatch choice does; it calls refresh()
// after either changes.
class AnnotationColorPopoverContent final : public QWidget {
public:
    static constexpr int pickerWidth = 260;
    static constexpr int pickerPadding = 12;
    static constexpr int paletteSpacing = 8;
    static constexpr int palettePadding = 10;

    static const std::array<RGBAColor, 6>& palette();
    // A colour as the controls draw it: its normalised form, so a broken colour still draws.
    static QColor drawnColor(const RGBAColor&);

    AnnotationColorPopoverContent(LiquidBinding<bool> showsCustomColor, LiquidBinding<RGBAColor> selection,
        std::function<void(const RGBAColor&)> onSwatchSelected, QWidget* parent = nullptr);

    void refresh();
    // The palette's swatches, in palette order; the picker, once shown.
    const std::vector<FloatingSwatchButton*>& swatches() const { return m_swatches; }
    AnnotationCustomColorButton& customButton() const { return *m_custom; }
    HSBColorPickerView* picker() const { return m_picker; }
    QWidget& paletteFace() const { return *m_palette; }

private:
    LiquidBinding<bool> m_showsCustomColor;
    LiquidBinding<RGBAColor> m_selection;
    std::function<void(const RGBAColor&)> m_onSwatchSelected;
    QWidget* m_palette;
    std::vector<FloatingSwatchButton*> m_swatches;
    AnnotationCustomColorButton* m_custom;
    HSBColorPickerView* m_picker = nullptr;
};

}
