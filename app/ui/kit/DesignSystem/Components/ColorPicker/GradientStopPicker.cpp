#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientStopPicker.h"

#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"

namespace kestrovane {

HSBColorPickerView* GradientStopPicker::make(LiquidBinding<RGBAColor> color, QWidget* parent)
{
    return new HSBColorPickerView(std::move(color), accessibilityIDPrefix, parent);
}

}
