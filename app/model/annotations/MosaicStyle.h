#pragma once

#include "platform/json/EnumRawValues.h"

#include <string>

namespace kestrovane {

// How a mosaic hides what lies under it.
enum class MosaicStyle {
    pixelate,
    blur,
};

template<>
struct EnumRawValues<MosaicStyle> {
    static constexpr std::string_view typeName = "MosaicStyle";
    static constexpr RawValueCase<MosaicStyle> cases[] = {
        { MosaicStyle::pixelate, "pixelate" },
        { MosaicStyle::blur, "blur" },
    };
};

// The style's name as the controls show it and the undo step of a new mosaic is named.
std::string localizedName(MosaicStyle);

}
