#include "app/ui/editor/annotations/MosaicStyleTexts.h"

#include "platform/text/Localizer.h"

#include <string_view>

namespace kestrovane {

namespace {

struct MosaicStyleTexts {
    MosaicStyle style;
    std::string_view sizeControlLabel;
    std::string_view shortcutTooltip;
    std::string_view symbol;
};

constexpr MosaicStyleTexts table[] = {
    { MosaicStyle::pixelate, "Mosaic Size", "Mosaic (M)", "square.grid.3x3.fill" },
    { MosaicStyle::blur, "Blur Strength", "Blur (B)", "circle.dotted.circle" },
};

const MosaicStyleTexts& textsOf(MosaicStyle style)
{
    for (const auto& entry : table)
        if (entry.style == style)
            return entry;
    return table[0];
}

}

std::string sizeControlLabel(MosaicStyle style) { return Localizer::shared().localizedString(textsOf(style).sizeControlLabel); }
std::string shortcutTooltip(MosaicStyle style) { return Localizer::shared().localizedString(textsOf(style).shortcutTooltip); }
std::string symbolName(MosaicStyle style) { return std::string(textsOf(style).symbol); }

}
