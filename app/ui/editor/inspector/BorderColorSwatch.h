#pragma once

#include "app/model/coding/RGBAColor.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// One colour of the content border's palette: its identifier, the key of its name and the colour.
struct BorderColorSwatch {
    std::string_view id;
    std::string_view labelKey;
    RGBAColor color;

    // The blend a border gets when its colour or style is chosen while it has none.
    static constexpr double defaultBlend = 0.35;
    // How far apart red, green and blue may each lie for a colour to match a swatch.
    static constexpr double matchTolerance = 0.02;

    // The palette, in the order the popover shows it.
    static const std::array<BorderColorSwatch, 5>& palette();
    // Whether the colour (normalised first; its alpha is not compared) is this swatch's.
    bool matches(const RGBAColor&) const;
    // The first swatch the colour matches; none for a colour of the user's own.
    static const BorderColorSwatch* matching(const RGBAColor&);
    // The name of the matching swatch, or "Custom".
    static std::string label(const RGBAColor&);
    // The border colour that choosing a colour gives: its red, green and blue with the current blend (the
    // normalised alpha), or the default blend while that is not above 0; the chosen colour's own alpha never
    // counts. None when that is the current colour already.
    static std::optional<RGBAColor> choosing(const RGBAColor& chosen, const RGBAColor& current);
};

}
