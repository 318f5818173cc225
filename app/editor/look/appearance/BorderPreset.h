#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/model/look/ContentBorderRecipe.h"
#include "platform/json/EnumRawValues.h"

#include <optional>
#include <string_view>

namespace kestrovane {

struct ProjectLook;

// The content-border choices the inspector offers. The editor shows the preset that the project's
// border matches, but never stores the preset itself: the project keeps only the border's values.
enum class BorderPreset { none, hairline, fine, matte, bold };

template<>
struct EnumRawValues<BorderPreset> {
    static constexpr std::string_view typeName = "BorderPreset";
    static constexpr RawValueCase<BorderPreset> cases[] = {
        { BorderPreset::none, "None" },
        { BorderPreset::hairline, "Hairline" },
        { BorderPreset::fine, "Fine" },
        { BorderPreset::matte, "Matte" },
        { BorderPreset::bold, "Bold" },
    };
};

namespace BorderPresets {

struct Border {
    double width = 0;
    RGBAColor color;
    // Every preset draws an outline; `matte` names a look, not the matte border style.
    ContentBorderStyle style = ContentBorderStyle::outline;

    bool operator==(const Border&) const = default;
};

// The border a preset writes into the project; none for `none`, which only switches the border off
// and leaves its values as they were.
std::optional<Border> border(BorderPreset);

// The preset the look's border stands for: `none` when the border is off; otherwise the first preset
// whose width and colour equal the look's exactly, whatever its style; `fine` for a border set by hand.
BorderPreset matching(const ProjectLook&);

}

}
