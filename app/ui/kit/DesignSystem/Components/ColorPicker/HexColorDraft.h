#pragma once

#include "app/model/coding/RGBAColor.h"

#include <optional>
#include <string>

namespace kestrovane {

// What a colour picker's hex field shows: the bound colour's "#RRGGBB", or text being typed together
// with the colour that was bound when the typing began.
struct HexColorDraft {
    std::string text;
    // None while the text is just the bound colour's form.
    std::optional<RGBAColor> source;

    // The bound colour's form, nothing typed.
    static HexColorDraft reset(const RGBAColor& color) { return { color.hexString(), std::nullopt }; }

    // The colour the typed text names, to be applied; none when nothing was typed, when the bound colour
    // changed since the typing began, when the text is no six-digit hex colour, or when it names the bound
    // colour already. Always leaves the draft reset: to the applied colour's form, else the bound one's.
    std::optional<RGBAColor> takeColorToCommit(const RGBAColor& current);

    bool operator==(const HexColorDraft&) const = default;
};

}
