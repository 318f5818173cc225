#pragma once

#include "app/model/coding/RGBAColor.h"
#include "platform/json/EnumRawValues.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kestrovane {

// How the canvas around the content is filled. Each of the three enumerations here keeps its own rule
// when it is read on its own (decodeEnum): an unknown mode reads as `solid`, an unknown picture as
// `shadow6`, and an unknown gradient preset is refused.
enum class CanvasBackgroundMode { preset, image, gradient, solid, meshGradient };

enum class CanvasGradientPreset { midnight, dusk, ocean, ember, mono, neon };

// The built-in background pictures.
enum class CanvasBackgroundPreset {
    shadow6, chromatic4, shadow5, gloss0, streak4, aqua5, aqua4, slash4, aqua6, chromatic5, gloss4, streak0, shadow4, slash0, shadow0
};

template<>
struct EnumRawValues<CanvasBackgroundMode> {
    static constexpr std::string_view typeName = "CanvasBackgroundMode";
    static constexpr RawValueCase<CanvasBackgroundMode> cases[] = {
        { CanvasBackgroundMode::preset, "preset" },
        { CanvasBackgroundMode::image, "image" },
        { CanvasBackgroundMode::gradient, "gradient" },
        { CanvasBackgroundMode::solid, "solid" },
        { CanvasBackgroundMode::meshGradient, "mesh" },
    };
    static constexpr CanvasBackgroundMode decodingFallback = CanvasBackgroundMode::solid;
};

template<>
struct EnumRawValues<CanvasGradientPreset> {
    static constexpr std::string_view typeName = "CanvasGradientPreset";
    static constexpr RawValueCase<CanvasGradientPreset> cases[] = {
        { CanvasGradientPreset::midnight, "midnight" },
        { CanvasGradientPreset::dusk, "dusk" },
        { CanvasGradientPreset::ocean, "ocean" },
        { CanvasGradientPreset::ember, "ember" },
        { CanvasGradientPreset::mono, "mono" },
        { CanvasGradientPreset::neon, "neon" },
    };
};

template<>
struct EnumRawValues<CanvasBackgroundPreset> {
    static constexpr std::string_view typeName = "CanvasBackgroundPreset";
    static constexpr RawValueCase<CanvasBackgroundPreset> cases[] = {
        { CanvasBackgroundPreset::shadow6, "shadow6" },
        { CanvasBackgroundPreset::chromatic4, "chromatic4" },
        { CanvasBackgroundPreset::shadow5, "shadow5" },
        { CanvasBackgroundPreset::gloss0, "gloss0" },
        { CanvasBackgroundPreset::streak4, "streak4" },
        { CanvasBackgroundPreset::aqua5, "aqua5" },
        { CanvasBackgroundPreset::aqua4, "aqua4" },
        { CanvasBackgroundPreset::slash4, "slash4" },
        { CanvasBackgroundPreset::aqua6, "aqua6" },
        { CanvasBackgroundPreset::chromatic5, "chromatic5" },
        { CanvasBackgroundPreset::gloss4, "gloss4" },
        { CanvasBackgroundPreset::streak0, "streak0" },
        { CanvasBackgroundPreset::shadow4, "shadow4" },
        { CanvasBackgroundPreset::slash0, "slash0" },
        { CanvasBackgroundPreset::shadow0, "shadow0" },
    };
    // Picture names of earlier versions, each read as the picture that replaced it and never written.
    // A constant table: it is complete before any thread can look at it.
    static constexpr RawValueCase<CanvasBackgroundPreset> olderRawValues[] = {
        { CanvasBackgroundPreset::chromatic4, "chromatic0" },
        { CanvasBackgroundPreset::chromatic4, "chromatic1" },
        { CanvasBackgroundPreset::chromatic4, "chromatic2" },
        { CanvasBackgroundPreset::chromatic4, "chromatic3" },
        { CanvasBackgroundPreset::streak0, "streak1" },
        { CanvasBackgroundPreset::streak0, "streak2" },
        { CanvasBackgroundPreset::streak0, "streak3" },
        { CanvasBackgroundPreset::gloss0, "gloss1" },
        { CanvasBackgroundPreset::gloss0, "gloss2" },
        { CanvasBackgroundPreset::gloss0, "gloss3" },
        { CanvasBackgroundPreset::aqua4, "aqua0" },
        { CanvasBackgroundPreset::aqua4, "aqua1" },
        { CanvasBackgroundPreset::aqua4, "aqua2" },
        { CanvasBackgroundPreset::aqua4, "aqua3" },
        { CanvasBackgroundPreset::slash0, "slash1" },
        { CanvasBackgroundPreset::slash0, "slash2" },
        { CanvasBackgroundPreset::slash0, "slash3" },
        { CanvasBackgroundPreset::shadow0, "shadow1" },
        { CanvasBackgroundPreset::shadow0, "shadow2" },
        { CanvasBackgroundPreset::shadow0, "shadow3" },
    };
    static constexpr CanvasBackgroundPreset decodingFallback = CanvasBackgroundPreset::shadow6;
};

// The exact raw strings first, then the older picture names; none for any other string.
std::optional<CanvasBackgroundPreset> canvasBackgroundPresetPersistedValue(std::string_view);

// The order in which the background picker shows the pictures.
std::span<const CanvasBackgroundPreset> canvasBackgroundPickerPresets();

// The two opaque stops of a gradient preset, first stop first.
std::vector<RGBAColor> canvasGradientPresetColors(CanvasGradientPreset);

}
