#pragma once

#include "platform/json/EnumRawValues.h"
#include "platform/text/Localizer.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// The ratio constraints the crop controls offer. A preset is identified by its raw value (`rawValue`
// serves as its identity in menus); `allCases` gives the order in which the crop ratio menus list
// them. The editor keeps only the ratio a preset stands for, never the preset itself.
enum class CropRatioPreset {
    free,
    r1_1,
    r4_3,
    r3_2,
    r16_9,
    r9_16,
    r3_4,
};

template<>
struct EnumRawValues<CropRatioPreset> {
    static constexpr std::string_view typeName = "CropRatioPreset";
    static constexpr RawValueCase<CropRatioPreset> cases[] = {
        { CropRatioPreset::free, "Free" },
        { CropRatioPreset::r1_1, "1:1" },
        { CropRatioPreset::r4_3, "4:3" },
        { CropRatioPreset::r3_2, "3:2" },
        { CropRatioPreset::r16_9, "16:9" },
        { CropRatioPreset::r9_16, "9:16" },
        { CropRatioPreset::r3_4, "3:4" },
    };
};

// "Freeform" in the current language for `free`; every other preset shows its raw value in every
// language, since a ratio reads the same everywhere.
std::string displayName(CropRatioPreset, const Localizer& = Localizer::shared());

// Width divided by height, as handed to the crop constraint; none for `free`, which leaves the crop
// unconstrained. `r9_16` is the tall ratio 0.5625.
std::optional<double> aspectRatio(CropRatioPreset);

}
