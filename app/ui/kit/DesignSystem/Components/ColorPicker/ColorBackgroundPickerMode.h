#pragma once

#include "platform/json/EnumRawValues.h"

namespace kestrovane {

// Which editor the colour background picker shows; view state, never stored.
enum class ColorBackgroundPickerMode { solid, gradient };

template<>
struct EnumRawValues<ColorBackgroundPickerMode> {
    static constexpr std::string_view typeName = "ColorBackgroundPickerMode";
    static constexpr RawValueCase<ColorBackgroundPickerMode> cases[] = {
        { ColorBackgroundPickerMode::solid, "solid" },
        { ColorBackgroundPickerMode::gradient, "gradient" },
    };
};

}
