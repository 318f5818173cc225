#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/model/look/CanvasBackground.h"
#include "platform/json/EnumRawValues.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrovane {

// The editor's built-in looks. Named by their raw strings; they have no JSON form.
enum class CanvasPolishPreset { original, clean, soft, focus, docs, launch };

template<>
struct EnumRawValues<CanvasPolishPreset> {
    static constexpr std::string_view typeName = "CanvasPolishPreset";
    static constexpr RawValueCase<CanvasPolishPreset> cases[] = {
        { CanvasPolishPreset::original, "original" },
        { CanvasPolishPreset::clean, "clean" },
        { CanvasPolishPreset::soft, "soft" },
        { CanvasPolishPreset::focus, "focus" },
        { CanvasPolishPreset::docs, "docs" },
        { CanvasPolishPreset::launch, "launch" },
    };
};

// The localization key of a look's name and its English text.
struct LocalizedLabel {
    std::string_view key;
    std::string_view defaultText;
};

LocalizedLabel displayNameLabel(CanvasPolishPreset);
// The name in the current locale; the English text where there is no translation.
std::string displayName(CanvasPolishPreset);

// The background a look or a saved style puts behind the content, as a thumbnail draws it.
namespace CanvasPolishBackground {

// A blurred picture; `fallbackColors` stand for it where the picture cannot be drawn.
struct Blur {
    double radius = 0;
    std::vector<RGBAColor> fallbackColors;
};
struct Solid {
    RGBAColor color;
};
struct Gradient {
    std::vector<RGBAColor> colors;
    double angle = 0;
};
struct Preset {
    CanvasBackgroundPreset preset = CanvasBackgroundPreset::shadow6;
};

}

using CanvasPolishBackgroundValue = std::variant<CanvasPolishBackground::Blur, CanvasPolishBackground::Solid,
    CanvasPolishBackground::Gradient, CanvasPolishBackground::Preset>;

// What a menu row draws as a look's small preview: only the background.
struct CanvasPolishThumbnail {
    CanvasPolishBackgroundValue background;
};

}
