#include "app/model/look/ProjectLook.h"

#include "app/model/coding/HashCombine.h"

#include <algorithm>

namespace kestrovane {

const ProjectLook& ProjectLook::plain()
{
    static const ProjectLook look;
    return look;
}

const ProjectLook& ProjectLook::newProject()
{
    static const ProjectLook look = [] {
        ProjectLook look = plain();
        look.canvasBackgroundMode = CanvasBackgroundMode::preset;
        return look;
    }();
    return look;
}

bool ProjectLook::isPersistedRawKey(std::string_view key)
{
    return std::find(persistedRawKeys.begin(), persistedRawKeys.end(), key) != persistedRawKeys.end();
}

PersistedEnumRawValueTable ProjectLook::takePersistedRawValues(PersistedEnumRawValueTable& record)
{
    PersistedEnumRawValueTable own;
    for (auto entry = record.begin(); entry != record.end();) {
        if (isPersistedRawKey(entry->first))
            own.insert(record.extract(entry++));
        else
            ++entry;
    }
    return own;
}

PersistedEnumRawValueTable ProjectLook::rawValuesMergedInto(const PersistedEnumRawValueTable& record) const
{
    PersistedEnumRawValueTable merged = record;
    std::erase_if(merged, [](const auto& entry) { return isPersistedRawKey(entry.first); });
    for (const auto& [key, value] : unknownRawValues) {
        if (isPersistedRawKey(key))
            merged.insert_or_assign(key, value);
    }
    return merged;
}

std::size_t hashValue(const ProjectLook& look)
{
    std::size_t seed = 0;
    auto raw = [&](auto value) { hashCombine(seed, rawValue(value)); };
    auto color = [&](const RGBAColor& value) { hashCombine(seed, hashValue(value)); };
    hashCombine(seed, look.canvasScale);
    color(look.canvasBackground);
    raw(look.canvasBackgroundMode);
    raw(look.canvasGradientPreset);
    hashCombine(seed, look.canvasGradientColors.has_value());
    if (look.canvasGradientColors) {
        for (const auto& value : *look.canvasGradientColors)
            color(value);
    }
    hashCombine(seed, look.canvasGradientAngle);
    hashCombine(seed, look.canvasMeshGradient.has_value());
    if (look.canvasMeshGradient)
        hashCombine(seed, hashValue(*look.canvasMeshGradient));
    raw(look.canvasBackgroundPreset);
    hashCombine(seed, look.canvasCustomBackgroundURL);
    for (const auto& url : look.canvasCustomBackgroundURLs)
        hashCombine(seed, url);
    hashCombine(seed, look.canvasBackgroundBlurRadius);
    hashCombine(seed, look.contentShadowEnabled);
    hashCombine(seed, look.contentShadowOpacity);
    hashCombine(seed, look.contentShadowRadius);
    hashCombine(seed, look.contentShadowOffsetY);
    hashCombine(seed, look.contentCornerRadius);
    hashCombine(seed, look.contentBorderEnabled);
    raw(look.contentBorderStyle);
    hashCombine(seed, look.contentBorderWidth);
    color(look.contentBorderColor);
    raw(look.deviceFrameStyle);
    raw(look.deviceFrameContentFit);
    raw(look.deviceFrameOrientation);
    raw(look.deviceFrameColorway);
    hashCombine(seed, look.deviceFrameContentOffsetX);
    hashCombine(seed, look.deviceFrameContentOffsetY);
    raw(look.deviceFrameTilt);
    hashCombine(seed, hashValue(look.unknownRawValues));
    return seed;
}

}
