#include "app/model/look/CropRatioPreset.h"

namespace kestrovane {

std::string displayName(CropRatioPreset preset, const Localizer& localizer)
{
    if (preset == CropRatioPreset::free)
        return localizer.localizedString("Freeform");
    return std::string(rawValue(preset));
}

std::optional<double> aspectRatio(CropRatioPreset preset)
{
    switch (preset) {
    case CropRatioPreset::free:
        return std::nullopt;
    case CropRatioPreset::r1_1:
        return 1.0;
    case CropRatioPreset::r4_3:
        return 4.0 / 3.0;
    case CropRatioPreset::r3_2:
        return 3.0 / 2.0;
    case CropRatioPreset::r16_9:
        return 16.0 / 9.0;
    case CropRatioPreset::r9_16:
        return 9.0 / 16.0;
    case CropRatioPreset::r3_4:
        return 3.0 / 4.0;
    }
    return std::nullopt;
}

}
