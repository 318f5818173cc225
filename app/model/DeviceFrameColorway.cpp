#include "app/model/DeviceFrameColorway.h"

#include "app/model/PersistedEnumDecoder.h"

#include <algorithm>
#include <initializer_list>

namespace kestrovane {

namespace {

using Colorway = DeviceFrameColorway;

Colorway keepOr(Colorway colorway, std::initializer_list<Colorway> kept, Colorway otherwise)
{
    return std::find(kept.begin(), kept.end(), colorway) != kept.end() ? colorway : otherwise;
}

}

DeviceFrameColorway resolvedColorway(DeviceFrameColorway colorway, DeviceFrameStyle style)
{
    switch (style) {
    case DeviceFrameStyle::macBook:
        return keepOr(colorway, { Colorway::silver, Colorway::starlight, Colorway::spaceGray, Colorway::skyBlue }, Colorway::standard);
    case DeviceFrameStyle::macBookFlat:
        return keepOr(colorway, { Colorway::standard, Colorway::starlight, Colorway::skyBlue }, Colorway::silver);
    case DeviceFrameStyle::iPad:
        if (colorway == Colorway::silver)
            return Colorway::starlight;
        return keepOr(colorway, { Colorway::standard, Colorway::blue, Colorway::purple, Colorway::starlight }, Colorway::standard);
    case DeviceFrameStyle::iPadFlat:
        return keepOr(colorway, { Colorway::standard, Colorway::blue, Colorway::purple, Colorway::starlight }, Colorway::silver);
    case DeviceFrameStyle::iPhone:
        return keepOr(colorway,
            { Colorway::standard, Colorway::blue, Colorway::white, Colorway::black, Colorway::aluminumWhite,
                Colorway::aluminumBlack, Colorway::mistBlue, Colorway::sage, Colorway::lavender },
            Colorway::aluminumBlack);
    case DeviceFrameStyle::iPhoneFlat:
        return keepOr(colorway,
            { Colorway::aluminumWhite, Colorway::aluminumBlack, Colorway::mistBlue, Colorway::sage, Colorway::lavender },
            Colorway::silver);
    case DeviceFrameStyle::none:
    case DeviceFrameStyle::browserLight:
    case DeviceFrameStyle::browserDark:
    case DeviceFrameStyle::desktopLight:
    case DeviceFrameStyle::desktopDark:
        break;
    }
    return Colorway::standard;
}

DeviceFrameColorway defaultColorway(DeviceFrameStyle style)
{
    switch (style) {
    case DeviceFrameStyle::macBookFlat:
    case DeviceFrameStyle::iPadFlat:
    case DeviceFrameStyle::iPhoneFlat:
        return Colorway::silver;
    case DeviceFrameStyle::iPhone:
        return Colorway::aluminumBlack;
    default:
        return Colorway::standard;
    }
}

DeviceFrameColorway decodedDeviceFrameColorway(PersistedEnumDecoder& decoder, DeviceFrameStyle style)
{
    constexpr std::string_view key = "deviceFrameColorway";
    bool styleRecognised = !decoder.hasUnknownValue("deviceFrameStyle");
    Colorway fallback = defaultColorway(style);
    auto text = decoder.container().readStringIfPresent(key);
    if (!text)
        return style == DeviceFrameStyle::iPhoneFlat ? Colorway::silver : Colorway::standard;
    if (styleRecognised) {
        if (auto colorway = enumFromRawValue<Colorway>(*text))
            return resolvedColorway(*colorway, style);
    }
    decoder.remember(key, { *text, std::string(rawValue(fallback)), std::string(rawValue(style)) });
    return fallback;
}

}
