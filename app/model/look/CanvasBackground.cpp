#include "app/model/look/CanvasBackground.h"

namespace kestrovane {

std::optional<CanvasBackgroundPreset> canvasBackgroundPresetPersistedValue(std::string_view text)
{
    return enumFromStoredValue<CanvasBackgroundPreset>(text);
}

std::span<const CanvasBackgroundPreset> canvasBackgroundPickerPresets()
{
    static constexpr auto presets = allCases<CanvasBackgroundPreset>();
    return presets;
}

std::vector<RGBAColor> canvasGradientPresetColors(CanvasGradientPreset preset)
{
    switch (preset) {
    case CanvasGradientPreset::midnight:
        return { { 0.18, 0.22, 0.45, 1.0 }, { 0.35, 0.40, 0.65, 1.0 } };
    case CanvasGradientPreset::dusk:
        return { { 0.70, 0.40, 0.25, 1.0 }, { 0.55, 0.30, 0.45, 1.0 } };
    case CanvasGradientPreset::ocean:
        return { { 0.15, 0.45, 0.55, 1.0 }, { 0.20, 0.32, 0.50, 1.0 } };
    case CanvasGradientPreset::ember:
        return { { 0.70, 0.28, 0.22, 1.0 }, { 0.45, 0.18, 0.28, 1.0 } };
    case CanvasGradientPreset::mono:
        return { { 0.50, 0.48, 0.45, 1.0 }, { 0.28, 0.26, 0.24, 1.0 } };
    case CanvasGradientPreset::neon:
        return { { 0.52, 0.28, 0.65, 1.0 }, { 0.20, 0.45, 0.55, 1.0 } };
    }
    return {};
}

}
