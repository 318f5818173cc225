#pragma once

#include "platform/json/EnumRawValues.h"

#include <optional>
#include <string_view>

namespace kestrovane {

// How the canvas around the content is filled.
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
};

// Older picture names that stored files may still hold, each mapped to the picture that replaced it.
inline constexpr RawValueCase<CanvasBackgroundPreset> canvasBackgroundPresetLegacyRawValueMap[] = {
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

// The exact raw strings first, then the legacy names.
std::optional<CanvasBackgroundPreset> canvasBackgroundPresetFromStoredValue(std::string_view);

}
