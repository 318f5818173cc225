#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/model/look/DeviceFrameColorway.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/look/DeviceFrameStyle.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// The device kinds the mockup controls offer as tiles, in their order.
enum class InspectorDeviceStyleTile { macBook, browser, iPhone, iPad };

template<>
struct EnumRawValues<InspectorDeviceStyleTile> {
    static constexpr std::string_view typeName = "InspectorDeviceStyleTile";
    static constexpr RawValueCase<InspectorDeviceStyleTile> cases[] = {
        { InspectorDeviceStyleTile::macBook, "macBook" },
        { InspectorDeviceStyleTile::browser, "browser" },
        { InspectorDeviceStyleTile::iPhone, "iPhone" },
        { InspectorDeviceStyleTile::iPad, "iPad" },
    };
};

// The two appearances of a browser or desktop frame, light first.
enum class InspectorLightDarkVariant { light, dark };

template<>
struct EnumRawValues<InspectorLightDarkVariant> {
    static constexpr std::string_view typeName = "InspectorLightDarkVariant";
    static constexpr RawValueCase<InspectorLightDarkVariant> cases[] = {
        { InspectorLightDarkVariant::light, "light" },
        { InspectorLightDarkVariant::dark, "dark" },
    };
};

// The legacy colourway remembered per style while the frame section is shown.
using SessionLegacyColorways = std::map<DeviceFrameStyle, DeviceFrameColorway>;

// What the mockup controls decide from the frame style and colourway, without any view.
struct InspectorDeviceMockup {
    struct Tile {
        InspectorDeviceStyleTile tile;
        // Our symbol for the device.
        std::string_view symbol;
        std::string_view labelKey;
        // The style a tap sets; the tile is active for it and its other look.
        DeviceFrameStyle style;
        DeviceFrameStyle otherStyle;
    };
    static const std::array<Tile, 4>& tiles();
    static bool isTileActive(const Tile&, DeviceFrameStyle);

    // Laptop, tablet and phone frames, realistic or flat.
    static bool isDeviceStyle(DeviceFrameStyle);
    static bool isDesktopStyle(DeviceFrameStyle);
    // Tablet and phone frames, which turn between portrait and landscape.
    static bool isRotatable(DeviceFrameStyle);
    // Realistic or flat, for a device style; none for the others.
    static std::optional<DeviceFrameLook> currentLook(DeviceFrameStyle);

    // A colourway the style supports but does not offer among its swatches: the project's own first,
    // then the one remembered for the style.
    static std::optional<DeviceFrameColorway> legacyColorway(DeviceFrameStyle, DeviceFrameColorway projectColorway, const SessionLegacyColorways&);
    // The offered colourways, then the legacy one, if any, as the last swatch.
    static std::vector<DeviceFrameColorway> displayedColorways(DeviceFrameStyle, DeviceFrameColorway projectColorway, const SessionLegacyColorways&);
    // Remembers the legacy colourway in use for the style; true when that changed the memory.
    static bool rememberLegacyColorwayIfNeeded(DeviceFrameStyle, DeviceFrameColorway projectColorway, SessionLegacyColorways&);
    // The key of a colourway's name on the style; a phone's legacy colourways read as their titanium finishes.
    static std::string_view colorwayLabelKey(DeviceFrameColorway, DeviceFrameStyle);
    // The colour row's value: "Light" or "Dark" for a browser or desktop frame, else the colourway's name.
    static std::string currentColorLabel(DeviceFrameStyle, DeviceFrameColorway);
    // The colour a swatch or the well shows: the colourway's swatch, or white or (0.12, 0.12, 0.13) for
    // the appearance of a browser or desktop frame.
    static RGBAColor colorFill(DeviceFrameStyle, DeviceFrameColorway);

    // The style a light or dark swatch chooses for the kind of window frame in use.
    static DeviceFrameStyle variantStyle(InspectorLightDarkVariant, DeviceFrameStyle current);
    static RGBAColor variantFill(InspectorLightDarkVariant);
    static std::string_view variantLabel(InspectorLightDarkVariant);
};

}
