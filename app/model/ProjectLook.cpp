#include "app/model/ProjectLook.h"

#include "app/model/HashCombine.h"
#include "app/model/Project.h"

#include <algorithm>

namespace kestrovane {

const ProjectLook& ProjectLook::plain()
{
    static const ProjectLook look;
    return look;
}

bool ProjectLook::isPersistedRawKey(std::string_view key)
{
    return std::find(persistedRawKeys.begin(), persistedRawKeys.end(), key) != persistedRawKeys.end();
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

ProjectLook Project::look() const
{
    ProjectLook look;
    look.canvasScale = canvasScale;
    look.canvasBackground = canvasBackground;
    look.canvasBackgroundMode = canvasBackgroundMode;
    look.canvasGradientPreset = canvasGradientPreset;
    look.canvasGradientColors = canvasGradientColors;
    look.canvasGradientAngle = canvasGradientAngle;
    look.canvasMeshGradient = canvasMeshGradient;
    look.canvasBackgroundPreset = canvasBackgroundPreset;
    look.canvasCustomBackgroundURL = canvasCustomBackgroundURL;
    look.canvasCustomBackgroundURLs = canvasCustomBackgroundURLs;
    look.canvasBackgroundBlurRadius = canvasBackgroundBlurRadius;
    look.contentShadowEnabled = contentShadowEnabled;
    look.contentShadowOpacity = contentShadowOpacity;
    look.contentShadowRadius = contentShadowRadius;
    look.contentShadowOffsetY = contentShadowOffsetY;
    look.contentCornerRadius = contentCornerRadius;
    look.contentBorderEnabled = contentBorderEnabled;
    look.contentBorderStyle = contentBorderStyle;
    look.contentBorderWidth = contentBorderWidth;
    look.contentBorderColor = contentBorderColor;
    look.deviceFrameStyle = deviceFrameStyle;
    look.deviceFrameContentFit = deviceFrameContentFit;
    look.deviceFrameOrientation = deviceFrameOrientation;
    look.deviceFrameColorway = deviceFrameColorway;
    look.deviceFrameContentOffsetX = deviceFrameContentOffsetX;
    look.deviceFrameContentOffsetY = deviceFrameContentOffsetY;
    look.deviceFrameTilt = deviceFrameTilt;
    for (const auto& [key, value] : unknownFields.rawValues) {
        if (ProjectLook::isPersistedRawKey(key))
            look.unknownRawValues.emplace(key, value);
    }
    return look;
}

void Project::setLook(const ProjectLook& look)
{
    canvasScale = look.canvasScale;
    canvasBackground = look.canvasBackground;
    canvasBackgroundMode = look.canvasBackgroundMode;
    canvasGradientPreset = look.canvasGradientPreset;
    canvasGradientColors = look.canvasGradientColors;
    canvasGradientAngle = look.canvasGradientAngle;
    canvasMeshGradient = look.canvasMeshGradient;
    canvasBackgroundPreset = look.canvasBackgroundPreset;
    canvasCustomBackgroundURL = look.canvasCustomBackgroundURL;
    canvasCustomBackgroundURLs = look.canvasCustomBackgroundURLs;
    canvasBackgroundBlurRadius = look.canvasBackgroundBlurRadius;
    contentShadowEnabled = look.contentShadowEnabled;
    contentShadowOpacity = look.contentShadowOpacity;
    contentShadowRadius = look.contentShadowRadius;
    contentShadowOffsetY = look.contentShadowOffsetY;
    contentCornerRadius = look.contentCornerRadius;
    contentBorderEnabled = look.contentBorderEnabled;
    contentBorderStyle = look.contentBorderStyle;
    contentBorderWidth = look.contentBorderWidth;
    contentBorderColor = look.contentBorderColor;
    deviceFrameStyle = look.deviceFrameStyle;
    deviceFrameContentFit = look.deviceFrameContentFit;
    deviceFrameOrientation = look.deviceFrameOrientation;
    deviceFrameColorway = look.deviceFrameColorway;
    deviceFrameContentOffsetX = look.deviceFrameContentOffsetX;
    deviceFrameContentOffsetY = look.deviceFrameContentOffsetY;
    deviceFrameTilt = look.deviceFrameTilt;
    std::erase_if(unknownFields.rawValues, [](const auto& entry) { return ProjectLook::isPersistedRawKey(entry.first); });
    for (const auto& [key, value] : look.unknownRawValues) {
        if (ProjectLook::isPersistedRawKey(key))
            unknownFields.rawValues.insert_or_assign(key, value);
    }
}

}
