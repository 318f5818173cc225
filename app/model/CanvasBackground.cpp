#include "app/model/CanvasBackground.h"

namespace kestrovane {

std::optional<CanvasBackgroundPreset> canvasBackgroundPresetFromStoredValue(std::string_view text)
{
    if (auto preset = enumFromRawValue<CanvasBackgroundPreset>(text))
        return preset;
    for (const auto& legacy : canvasBackgroundPresetLegacyRawValueMap) {
        if (legacy.rawValue == text)
            return legacy.preset;
    }
    return std::nullopt;
}

}
