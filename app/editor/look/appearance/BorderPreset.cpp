#include "app/editor/look/appearance/BorderPreset.h"

#include "app/model/look/ProjectLook.h"

namespace kestrovane::BorderPresets {

namespace {

struct PresetBorder {
    BorderPreset preset;
    double width;
    RGBAColor color;
};

// In the order in which a project's border is matched against them.
constexpr PresetBorder presetBorders[] = {
    { BorderPreset::hairline, 1.0, { 1, 1, 1, 0.7 } },
    { BorderPreset::fine, 1.5, { 1, 1, 1, 0.35 } },
    { BorderPreset::matte, 4.0, { 0, 0, 0, 0.12 } },
    { BorderPreset::bold, 4.0, { 1, 1, 1, 0.55 } },
};

}

std::optional<Border> border(BorderPreset preset)
{
    for (const auto& entry : presetBorders) {
        if (entry.preset == preset)
            return Border { entry.width, entry.color };
    }
    return std::nullopt;
}

BorderPreset matching(const ProjectLook& look)
{
    if (!look.contentBorderEnabled)
        return BorderPreset::none;
    for (const auto& entry : presetBorders) {
        if (entry.width == look.contentBorderWidth && entry.color == look.contentBorderColor)
            return entry.preset;
    }
    return BorderPreset::fine;
}

}
