#include "app/model/CanvasBackground.h"

namespace kestrovane {

std::optional<CanvasBackgroundPreset> canvasBackgroundPresetFromStoredValue(std::string_view text)
{
    if (auto preset = enumFromRawValue<CanvasBackgroundPreset>(text))
        return preset;
    return findRawValue(canvasBackgroundPresetLegacyRawValueMap, text);
}

}
