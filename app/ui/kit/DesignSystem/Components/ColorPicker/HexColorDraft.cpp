#include "app/ui/kit/DesignSystem/Components/ColorPicker/HexColorDraft.h"

namespace kestrovane {

std::optional<RGBAColor> HexColorDraft::takeColorToCommit(const RGBAColor& current)
{
    const std::string typed = std::move(text);
    const std::optional<RGBAColor> typedAgainst = source;
    *this = reset(current);
    // Default equality compares every component as a double, so a NaN anywhere counts as a change.
    if (!typedAgainst || !(*typedAgainst == current))
        return std::nullopt;
    const std::optional<RGBAColor> parsed = RGBAColor::fromHex(typed);
    if (!parsed || parsed->hexString() == text)
        return std::nullopt;
    text = parsed->hexString();
    return parsed;
}

}
