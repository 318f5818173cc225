#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/model/look/DeviceFrameStyle.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kestrovane {

class PersistedEnumDecoder;

enum class DeviceFrameColorway {
    standard, blue, purple, white, black, aluminumWhite, aluminumBlack, silver, starlight, spaceGray, mistBlue, sage, lavender, skyBlue, unknown
};

template<>
struct EnumRawValues<DeviceFrameColorway> {
    static constexpr std::string_view typeName = "DeviceFrameColorway";
    static constexpr RawValueCase<DeviceFrameColorway> cases[] = {
        { DeviceFrameColorway::standard, "standard" },
        { DeviceFrameColorway::blue, "blue" },
        { DeviceFrameColorway::purple, "purple" },
        { DeviceFrameColorway::white, "white" },
        { DeviceFrameColorway::black, "black" },
        { DeviceFrameColorway::aluminumWhite, "aluminumWhite" },
        { DeviceFrameColorway::aluminumBlack, "aluminumBlack" },
        { DeviceFrameColorway::silver, "silver" },
        { DeviceFrameColorway::starlight, "starlight" },
        { DeviceFrameColorway::spaceGray, "spaceGray" },
        { DeviceFrameColorway::mistBlue, "mistBlue" },
        { DeviceFrameColorway::sage, "sage" },
        { DeviceFrameColorway::lavender, "lavender" },
        { DeviceFrameColorway::skyBlue, "skyBlue" },
        { DeviceFrameColorway::unknown, "unknown" },
    };
    static constexpr DeviceFrameColorway decodingFallback = DeviceFrameColorway::unknown;
};

// The colourway actually used when a stored colourway meets a frame style.
DeviceFrameColorway resolvedColorway(DeviceFrameColorway, DeviceFrameStyle);

// The colourways a style offers, in the order the inspector shows them.
std::vector<DeviceFrameColorway> availableColorways(DeviceFrameStyle);

// The swatch the inspector shows for a colourway on a style.
RGBAColor swatchColor(DeviceFrameColorway, DeviceFrameStyle);

// The localization key of the colourway's name on a style ("deviceFrameColor.…").
std::string_view displayNameKey(DeviceFrameColorway, DeviceFrameStyle);

// The frame picture the renderer draws for a style in a colourway; none for styles drawn without one.
std::optional<std::string_view> chromeAssetName(DeviceFrameStyle, DeviceFrameColorway);

// The colourway a style falls back to when its stored colourway cannot be used as read.
DeviceFrameColorway defaultColorway(DeviceFrameStyle);

// Reads "deviceFrameColorway" in the context of the style already read. The colourway's meaning
// depends on the style, so whenever the style was not recognised (the decoder remembered a string for
// "deviceFrameStyle") the colourway string is remembered verbatim too, with the style as context.
DeviceFrameColorway decodedDeviceFrameColorway(PersistedEnumDecoder&, DeviceFrameStyle);

}
