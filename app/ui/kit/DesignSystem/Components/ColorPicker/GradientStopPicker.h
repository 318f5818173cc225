#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"

class QWidget;

namespace kestrovane {

class HSBColorPickerView;

// The editor of one gradient stop: the colour picker on the stop's colour, its identifiers under
// "hsbColorPicker".
namespace GradientStopPicker {

inline constexpr const char* accessibilityIDPrefix = "hsbColorPicker";

HSBColorPickerView* make(LiquidBinding<RGBAColor> color, QWidget* parent = nullptr);

}

}
