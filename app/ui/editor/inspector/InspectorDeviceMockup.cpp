#include "app/ui/editor/inspector/InspectorDeviceMockup.h"

#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorTexts.h"

#include <algorithm>

namespace kestrovane {

namespace {

bool isOfferedColorway(DeviceFrameColorway colorway, DeviceFrameStyle style)
{
    const auto offered = availableColorways(style);
    return std::ranges::find(offered, colorway) != offered.end();
}

bool isLegacyColorway(DeviceFrameColorway colorway, DeviceFrameStyle style)
{
    return !isOfferedColorway(colorway, style) && resolvedColorway(colorway, style) == colorway;
}

}

const std::array<InspectorDeviceMockup::Tile, 4>& InspectorDeviceMockup::tiles()
{
    static constexpr std::array<Tile, 4> tiles { {
        { InspectorDeviceStyleTile::macBook, "laptop", "deviceFrame.macBook", DeviceFrameStyle::macBook, DeviceFrameStyle::macBookFlat },
        { InspectorDeviceStyleTile::browser, "macwindow", "deviceFrame.browser", DeviceFrameStyle::browserLight, DeviceFrameStyle::browserDark },
        { InspectorDeviceStyleTile::iPhone, "iphone", "deviceFrame.iPhone", DeviceFrameStyle::iPhone, DeviceFrameStyle::iPhoneFlat },
        { InspectorDeviceStyleTile::iPad, "tablet", "deviceFrame.iPad", DeviceFrameStyle::iPad, DeviceFrameStyle::iPadFlat },
    } };
    return tiles;
}

bool InspectorDeviceMockup::isTileActive(const Tile& tile, DeviceFrameStyle style)
{
    return style == tile.style || style == tile.otherStyle;
}

bool InspectorDeviceMockup::isDeviceStyle(DeviceFrameStyle style) { return currentLook(style).has_value(); }

bool InspectorDeviceMockup::isDesktopStyle(DeviceFrameStyle style) { return style == DeviceFrameStyle::desktopLight || style == DeviceFrameStyle::desktopDark; }

bool InspectorDeviceMockup::isRotatable(DeviceFrameStyle style)
{
    return style == DeviceFrameStyle::iPad || style == DeviceFrameStyle::iPadFlat || style == DeviceFrameStyle::iPhone || style == DeviceFrameStyle::iPhoneFlat;
}

std::optional<DeviceFrameLook> InspectorDeviceMockup::currentLook(DeviceFrameStyle style)
{
    switch (style) {
    case DeviceFrameStyle::macBook:
    case DeviceFrameStyle::iPad:
    case DeviceFrameStyle::iPhone:
        return DeviceFrameLook::realistic;
    case DeviceFrameStyle::macBookFlat:
    case DeviceFrameStyle::iPadFlat:
    case DeviceFrameStyle::iPhoneFlat:
        return DeviceFrameLook::flat;
    default:
        return std::nullopt;
    }
}

std::optional<DeviceFrameColorway> InspectorDeviceMockup::legacyColorway(DeviceFrameStyle style, DeviceFrameColorway projectColorway, const SessionLegacyColorways& session)
{
    if (isLegacyColorway(projectColorway, style))
        return projectColorway;
    const auto remembered = session.find(style);
    if (remembered != session.end() && isLegacyColorway(remembered->second, style))
        return remembered->second;
    return std::nullopt;
}

std::vector<DeviceFrameColorway> InspectorDeviceMockup::displayedColorways(DeviceFrameStyle style, DeviceFrameColorway projectColorway, const SessionLegacyColorways& session)
{
    auto colorways = availableColorways(style);
    if (const auto legacy = legacyColorway(style, projectColorway, session))
        colorways.push_back(*legacy);
    return colorways;
}

bool InspectorDeviceMockup::rememberLegacyColorwayIfNeeded(DeviceFrameStyle style, DeviceFrameColorway projectColorway, SessionLegacyColorways& session)
{
    const auto legacy = legacyColorway(style, projectColorway, session);
    if (!legacy)
        return false;
    const auto remembered = session.find(style);
    if (remembered != session.end() && remembered->second == *legacy)
        return false;
    session[style] = *legacy;
    return true;
}

std::string_view InspectorDeviceMockup::colorwayLabelKey(DeviceFrameColorway colorway, DeviceFrameStyle style)
{
    if (style == DeviceFrameStyle::iPhone && !isOfferedColorway(colorway, DeviceFrameStyle::iPhone)) {
        switch (colorway) {
        case DeviceFrameColorway::standard:
            return "deviceFrameColor.naturalTitanium";
        case DeviceFrameColorway::blue:
            return "deviceFrameColor.blueTitanium";
        case DeviceFrameColorway::white:
            return "deviceFrameColor.whiteTitanium";
        case DeviceFrameColorway::black:
            return "deviceFrameColor.blackTitanium";
        default:
            break;
        }
    }
    return displayNameKey(colorway, style);
}

std::string InspectorDeviceMockup::currentColorLabel(DeviceFrameStyle style, DeviceFrameColorway colorway)
{
    if (isWindowFrame(style))
        return inspectorText(isDarkVariant(style) ? "Dark" : "Light");
    return inspectorText(colorwayLabelKey(colorway, style));
}

RGBAColor InspectorDeviceMockup::colorFill(DeviceFrameStyle style, DeviceFrameColorway colorway)
{
    if (isWindowFrame(style))
        return variantFill(isDarkVariant(style) ? InspectorLightDarkVariant::dark : InspectorLightDarkVariant::light);
    return swatchColor(colorway, style).normalized();
}

DeviceFrameStyle InspectorDeviceMockup::variantStyle(InspectorLightDarkVariant variant, DeviceFrameStyle current)
{
    const bool dark = variant == InspectorLightDarkVariant::dark;
    if (isDesktopStyle(current))
        return dark ? DeviceFrameStyle::desktopDark : DeviceFrameStyle::desktopLight;
    return dark ? DeviceFrameStyle::browserDark : DeviceFrameStyle::browserLight;
}

RGBAColor InspectorDeviceMockup::variantFill(InspectorLightDarkVariant variant)
{
    return variant == InspectorLightDarkVariant::dark ? RGBAColor { 0.12, 0.12, 0.13, 1 } : RGBAColor { 1, 1, 1, 1 };
}

std::string_view InspectorDeviceMockup::variantLabel(InspectorLightDarkVariant variant)
{
    return variant == InspectorLightDarkVariant::dark ? "Dark" : "Light";
}

}
