#include "app/model/look/DeviceFrameColorway.h"

#include "app/model/coding/PersistedEnumDecoder.h"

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

namespace kestrovane {

namespace {

enum class Family { laptop, tablet, other };

Family familyOf(DeviceFrameStyle style)
{
    switch (style) {
    case DeviceFrameStyle::macBook:
    case DeviceFrameStyle::macBookFlat:
        return Family::laptop;
    case DeviceFrameStyle::iPad:
    case DeviceFrameStyle::iPadFlat:
        return Family::tablet;
    default:
        return Family::other;
    }
}

// One row of a table whose entries depend on the style's family.
struct ByFamily {
    std::string_view laptop;
    std::string_view tablet;
    std::string_view other;

    std::string_view operator()(DeviceFrameStyle style) const
    {
        switch (familyOf(style)) {
        case Family::laptop:
            return laptop;
        case Family::tablet:
            return tablet;
        case Family::other:
            break;
        }
        return other;
    }
};

ByFamily sameForAll(std::string_view value)
{
    return { value, value, value };
}

ByFamily swatchHex(Colorway colorway)
{
    switch (colorway) {
    case Colorway::standard:
        return { "#2E3642", "#6B696E", "#8E8B86" };
    case Colorway::blue:
        return { "#47546A", "#D7E5E6", "#47546A" };
    case Colorway::starlight:
        return { "#F0E4D3", "#E5E0D8", "#F0E4D3" };
    case Colorway::spaceGray:
        return { "#4A4C50", "#6B696E", "#4A4C50" };
    case Colorway::purple:
        return sameForAll("#E3DEE9");
    case Colorway::white:
        return sameForAll("#D9D7D2");
    case Colorway::black:
        return sameForAll("#3B3A38");
    case Colorway::aluminumWhite:
        return sameForAll("#F5F5F5");
    case Colorway::aluminumBlack:
        return sameForAll("#353839");
    case Colorway::silver:
        return sameForAll("#E3E4E6");
    case Colorway::mistBlue:
        return sameForAll("#96AED1");
    case Colorway::sage:
        return sameForAll("#A9B689");
    case Colorway::lavender:
        return sameForAll("#DFCEEA");
    case Colorway::skyBlue:
        return sameForAll("#C8D8E0");
    case Colorway::unknown:
        break;
    }
    return sameForAll("#353839");
}

ByFamily nameKey(Colorway colorway)
{
    switch (colorway) {
    case Colorway::standard:
        return { "deviceFrameColor.midnight", "deviceFrameColor.spaceGray", "deviceFrameColor.natural" };
    case Colorway::blue:
        return sameForAll("deviceFrameColor.blue");
    case Colorway::purple:
        return sameForAll("deviceFrameColor.purple");
    case Colorway::white:
    case Colorway::aluminumWhite:
        return sameForAll("deviceFrameColor.white");
    case Colorway::silver:
        return sameForAll("deviceFrameColor.silver");
    case Colorway::starlight:
        return sameForAll("deviceFrameColor.starlight");
    case Colorway::spaceGray:
        return sameForAll("deviceFrameColor.spaceGray");
    case Colorway::mistBlue:
        return sameForAll("deviceFrameColor.mistBlue");
    case Colorway::sage:
        return sameForAll("deviceFrameColor.sage");
    case Colorway::lavender:
        return sameForAll("deviceFrameColor.lavender");
    case Colorway::skyBlue:
        return sameForAll("deviceFrameColor.skyBlue");
    case Colorway::black:
    case Colorway::aluminumBlack:
    case Colorway::unknown:
        break;
    }
    return sameForAll("deviceFrameColor.black");
}

// A colourway → picture table with the picture for every colourway not listed.
struct ChromeTable {
    std::initializer_list<std::pair<Colorway, std::string_view>> named;
    std::string_view otherwise;

    std::string_view operator()(Colorway colorway) const
    {
        for (const auto& [listed, name] : named) {
            if (listed == colorway)
                return name;
        }
        return otherwise;
    }
};

}

std::vector<DeviceFrameColorway> availableColorways(DeviceFrameStyle style)
{
    switch (style) {
    case DeviceFrameStyle::macBook:
        return { Colorway::skyBlue, Colorway::silver, Colorway::starlight, Colorway::standard };
    case DeviceFrameStyle::macBookFlat:
        return { Colorway::silver, Colorway::skyBlue, Colorway::starlight, Colorway::standard };
    case DeviceFrameStyle::iPad:
        return { Colorway::blue, Colorway::purple, Colorway::standard, Colorway::starlight };
    case DeviceFrameStyle::iPadFlat:
        return { Colorway::silver, Colorway::blue, Colorway::purple, Colorway::standard, Colorway::starlight };
    case DeviceFrameStyle::iPhone:
        return { Colorway::aluminumBlack, Colorway::aluminumWhite, Colorway::mistBlue, Colorway::sage, Colorway::lavender };
    case DeviceFrameStyle::iPhoneFlat:
        return { Colorway::silver, Colorway::aluminumBlack, Colorway::aluminumWhite, Colorway::mistBlue, Colorway::sage, Colorway::lavender };
    default:
        return { Colorway::standard };
    }
}

RGBAColor swatchColor(DeviceFrameColorway colorway, DeviceFrameStyle style)
{
    return RGBAColor::fromHex(swatchHex(colorway)(style)).value_or(RGBAColor { 0, 0, 0, 1 });
}

std::string_view displayNameKey(DeviceFrameColorway colorway, DeviceFrameStyle style)
{
    return nameKey(colorway)(style);
}

std::optional<std::string_view> chromeAssetName(DeviceFrameStyle style, DeviceFrameColorway colorway)
{
    switch (style) {
    case DeviceFrameStyle::macBook:
        return ChromeTable { { { Colorway::silver, "device_frame_macbook_silver" }, { Colorway::starlight, "device_frame_macbook_starlight" },
                                 { Colorway::spaceGray, "device_frame_macbook_spacegray" }, { Colorway::skyBlue, "device_frame_macbook_skyblue" } },
            "device_frame_macbook" }(colorway);
    case DeviceFrameStyle::macBookFlat:
        return ChromeTable { { { Colorway::standard, "device_frame_macbook_flat_midnight" }, { Colorway::starlight, "device_frame_macbook_flat_starlight" },
                                 { Colorway::skyBlue, "device_frame_macbook_flat_skyblue" } },
            "device_frame_macbook_flat" }(colorway);
    case DeviceFrameStyle::iPhone:
        return ChromeTable { { { Colorway::standard, "device_frame_iphone" }, { Colorway::blue, "device_frame_iphone_blue" },
                                 { Colorway::white, "device_frame_iphone_white" }, { Colorway::black, "device_frame_iphone_black" },
                                 { Colorway::aluminumWhite, "device_frame_iphone_white_aluminum" }, { Colorway::mistBlue, "device_frame_iphone_mistblue" },
                                 { Colorway::sage, "device_frame_iphone_sage" }, { Colorway::lavender, "device_frame_iphone_lavender" } },
            "device_frame_iphone_black_aluminum" }(colorway);
    case DeviceFrameStyle::iPhoneFlat:
        return ChromeTable { { { Colorway::aluminumWhite, "device_frame_iphone_flat_white" }, { Colorway::aluminumBlack, "device_frame_iphone_flat_black" },
                                 { Colorway::mistBlue, "device_frame_iphone_flat_mistblue" }, { Colorway::sage, "device_frame_iphone_flat_sage" },
                                 { Colorway::lavender, "device_frame_iphone_flat_lavender" } },
            "device_frame_iphone_flat" }(colorway);
    default:
        return std::nullopt;
    }
}

}
