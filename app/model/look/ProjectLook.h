#pragma once

#include "app/model/coding/PersistedEnumRawValue.h"
#include "app/model/coding/RGBAColor.h"
#include "app/model/look/CanvasBackground.h"
#include "app/model/look/CanvasMeshGradient.h"
#include "app/model/look/ContentBorderRecipe.h"
#include "app/model/look/DeviceFrameColorway.h"
#include "platform/fs/Url.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrovane {

// The settings that decide how the content sits on its canvas, moved as one value by style presets,
// polish presets and style undo. It carries the remembered unrecognised strings of its own enumerated
// settings so that they travel with the look.
struct ProjectLook {
    double canvasScale = 1.0;
    RGBAColor canvasBackground { 0, 0, 0, 1 };
    CanvasBackgroundMode canvasBackgroundMode = CanvasBackgroundMode::solid;
    CanvasGradientPreset canvasGradientPreset = CanvasGradientPreset::midnight;
    std::optional<std::vector<RGBAColor>> canvasGradientColors;
    double canvasGradientAngle = 135.0;
    std::optional<CanvasMeshGradient> canvasMeshGradient;
    CanvasBackgroundPreset canvasBackgroundPreset = CanvasBackgroundPreset::shadow6;
    std::optional<Url> canvasCustomBackgroundURL;
    std::vector<Url> canvasCustomBackgroundURLs;
    double canvasBackgroundBlurRadius = 40.0;
    bool contentShadowEnabled = false;
    double contentShadowOpacity = 0;
    double contentShadowRadius = 0;
    double contentShadowOffsetY = 0;
    double contentCornerRadius = 0;
    bool contentBorderEnabled = false;
    ContentBorderStyle contentBorderStyle = ContentBorderStyle::outline;
    double contentBorderWidth = 1.5;
    RGBAColor contentBorderColor { 1, 1, 1, 0.35 };
    DeviceFrameStyle deviceFrameStyle = DeviceFrameStyle::none;
    DeviceFrameContentFit deviceFrameContentFit = DeviceFrameContentFit::fill;
    DeviceFrameOrientation deviceFrameOrientation = DeviceFrameOrientation::portrait;
    DeviceFrameColorway deviceFrameColorway = DeviceFrameColorway::standard;
    double deviceFrameContentOffsetX = 0;
    double deviceFrameContentOffsetY = 0;
    DeviceFrameTilt deviceFrameTilt = DeviceFrameTilt::none;
    PersistedEnumRawValueTable unknownRawValues;

    // The undecorated look: solid black background, no shadow, border or frame.
    static const ProjectLook& plain();
    // The look of a new project: the plain look over the preset background picture.
    static const ProjectLook& newProject();

    // The member names whose unrecognised strings belong to the look.
    static constexpr std::array<std::string_view, 9> persistedRawKeys {
        "canvasBackgroundMode", "canvasGradientPreset", "canvasBackgroundPreset", "contentBorderStyle", "deviceFrameStyle",
        "deviceFrameContentFit", "deviceFrameOrientation", "deviceFrameColorway", "deviceFrameTilt",
    };
    static bool isPersistedRawKey(std::string_view);
    // Moves the entries of the look's members out of a record's table: the look keeps them as its own.
    static PersistedEnumRawValueTable takePersistedRawValues(PersistedEnumRawValueTable& record);
    // The record's table with the look's entries for its members in place of any the record holds for them.
    PersistedEnumRawValueTable rawValuesMergedInto(const PersistedEnumRawValueTable& record) const;

    bool operator==(const ProjectLook&) const = default;
};

std::size_t hashValue(const ProjectLook&);

}

template<>
struct std::hash<kestrovane::ProjectLook> {
    std::size_t operator()(const kestrovane::ProjectLook& look) const noexcept { return kestrovane::hashValue(look); }
};
