#include "app/model/presets/StylePresetSnapshot.h"

#include "app/model/coding/HashCombine.h"
#include "app/model/project/Project.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

std::vector<RGBAColor> decodeColors(const nlohmann::json& value, const CodingPath& path)
{
    return readArray(value, path, RGBAColor::decode);
}

nlohmann::json encodeColors(const std::vector<RGBAColor>& colors, const CodingPath& path)
{
    return encodeArray(colors, path, RGBAColor::encode);
}

double clampedOffset(std::optional<double> offset)
{
    double value = offset.value_or(0);
    return std::isfinite(value) ? std::clamp(value, -1.0, 1.0) : 0;
}

template<typename Enum>
Enum enumOr(const KeyedReader& reader, std::string_view key, Enum absent)
{
    return reader.decodeIfPresent(key, decodeEnum<Enum>).value_or(absent);
}

template<typename Enum>
Enum requiredEnum(const KeyedReader& reader, std::string_view key)
{
    return reader.decode(key, decodeEnum<Enum>);
}

std::vector<RGBAColor> gradientColors(const ProjectLook& look)
{
    return look.canvasGradientColors.value_or(canvasGradientPresetColors(look.canvasGradientPreset));
}

void decodeLook(const KeyedReader& reader, ProjectLook& look)
{
    look.canvasScale = reader.readDouble("canvasScale");
    look.canvasBackground = reader.decode("canvasBackground", RGBAColor::decode);
    look.canvasBackgroundMode = requiredEnum<CanvasBackgroundMode>(reader, "canvasBackgroundMode");
    look.canvasGradientPreset = requiredEnum<CanvasGradientPreset>(reader, "canvasGradientPreset");
    look.canvasGradientColors = reader.decodeIfPresent("canvasGradientColors", decodeColors);
    look.canvasGradientAngle = reader.readDouble("canvasGradientAngle");
    look.canvasMeshGradient = reader.decodeIfPresent("canvasMeshGradient", CanvasMeshGradient::decode);
    look.canvasBackgroundPreset = requiredEnum<CanvasBackgroundPreset>(reader, "canvasBackgroundPreset");
    look.canvasCustomBackgroundURL = reader.decodeIfPresent("canvasCustomBackgroundURL", Url::decode);
    look.canvasBackgroundBlurRadius = reader.readDouble("canvasBackgroundBlurRadius");
    look.contentShadowEnabled = reader.readBool("contentShadowEnabled");
    look.contentShadowOpacity = reader.readDouble("contentShadowOpacity");
    look.contentShadowRadius = reader.readDouble("contentShadowRadius");
    look.contentShadowOffsetY = reader.readDouble("contentShadowOffsetY");
    look.contentCornerRadius = reader.readDouble("contentCornerRadius");
    look.contentBorderEnabled = reader.readBool("contentBorderEnabled");
    look.contentBorderStyle = enumOr(reader, "contentBorderStyle", ContentBorderStyle::outline);
    look.contentBorderWidth = reader.readDouble("contentBorderWidth");
    look.contentBorderColor = reader.decode("contentBorderColor", RGBAColor::decode);
    look.deviceFrameStyle = enumOr(reader, "deviceFrameStyle", DeviceFrameStyle::none);
    look.deviceFrameContentFit = enumOr(reader, "deviceFrameContentFit", DeviceFrameContentFit::fill);
    look.deviceFrameOrientation = enumOr(reader, "deviceFrameOrientation", DeviceFrameOrientation::automatic);
    look.deviceFrameColorway = resolvedColorway(enumOr(reader, "deviceFrameColorway", DeviceFrameColorway::standard), look.deviceFrameStyle);
    look.deviceFrameContentOffsetX = clampedOffset(reader.readDoubleIfPresent("deviceFrameContentOffsetX"));
    look.deviceFrameContentOffsetY = clampedOffset(reader.readDoubleIfPresent("deviceFrameContentOffsetY"));
    look.deviceFrameTilt = enumOr(reader, "deviceFrameTilt", DeviceFrameTilt::none);
}

void encodeLook(KeyedWriter& writer, const ProjectLook& look)
{
    writer.writeDouble("canvasScale", look.canvasScale);
    writer.encode("canvasBackground", look.canvasBackground, RGBAColor::encode);
    writer.encode("canvasBackgroundMode", look.canvasBackgroundMode, encodeEnum<CanvasBackgroundMode>);
    writer.encode("canvasGradientPreset", look.canvasGradientPreset, encodeEnum<CanvasGradientPreset>);
    writer.encodeIfPresent("canvasGradientColors", look.canvasGradientColors, encodeColors);
    writer.writeDouble("canvasGradientAngle", look.canvasGradientAngle);
    writer.encodeIfPresent("canvasMeshGradient", look.canvasMeshGradient, CanvasMeshGradient::encode);
    writer.encode("canvasBackgroundPreset", look.canvasBackgroundPreset, encodeEnum<CanvasBackgroundPreset>);
    writer.encodeIfPresent("canvasCustomBackgroundURL", look.canvasCustomBackgroundURL, Url::encode);
    writer.writeDouble("canvasBackgroundBlurRadius", look.canvasBackgroundBlurRadius);
    writer.writeBool("contentShadowEnabled", look.contentShadowEnabled);
    writer.writeDouble("contentShadowOpacity", look.contentShadowOpacity);
    writer.writeDouble("contentShadowRadius", look.contentShadowRadius);
    writer.writeDouble("contentShadowOffsetY", look.contentShadowOffsetY);
    writer.writeDouble("contentCornerRadius", look.contentCornerRadius);
    writer.writeBool("contentBorderEnabled", look.contentBorderEnabled);
    writer.encode("contentBorderStyle", look.contentBorderStyle, encodeEnum<ContentBorderStyle>);
    writer.writeDouble("contentBorderWidth", look.contentBorderWidth);
    writer.encode("contentBorderColor", look.contentBorderColor, RGBAColor::encode);
    writer.encode("deviceFrameStyle", look.deviceFrameStyle, encodeEnum<DeviceFrameStyle>);
    writer.encode("deviceFrameContentFit", look.deviceFrameContentFit, encodeEnum<DeviceFrameContentFit>);
    writer.encode("deviceFrameOrientation", look.deviceFrameOrientation, encodeEnum<DeviceFrameOrientation>);
    writer.encode("deviceFrameColorway", look.deviceFrameColorway, encodeEnum<DeviceFrameColorway>);
    writer.writeDouble("deviceFrameContentOffsetX", look.deviceFrameContentOffsetX);
    writer.writeDouble("deviceFrameContentOffsetY", look.deviceFrameContentOffsetY);
    writer.encode("deviceFrameTilt", look.deviceFrameTilt, encodeEnum<DeviceFrameTilt>);
}

}

StylePresetSnapshot StylePresetSnapshot::captured(const Project& project, ExportPreset exportPreset)
{
    StylePresetSnapshot snapshot;
    snapshot.exportPreset = exportPreset;
    snapshot.look = project.look;
    snapshot.look.canvasCustomBackgroundURLs.clear();
    snapshot.cursorEnabled = project.cursorEnabled;
    snapshot.cursorStyle = project.cursorStyle;
    snapshot.cursorScale = project.cursorScale;
    snapshot.clickHighlightEnabled = project.clickHighlightEnabled;
    snapshot.clickHighlightColor = project.clickHighlightColor;
    return snapshot;
}

void StylePresetSnapshot::apply(Project& project, bool includeCursor) const
{
    project.lastExportPreset = exportPreset;
    ProjectLook applied = look;
    applied.canvasCustomBackgroundURLs = project.look.canvasCustomBackgroundURLs;
    const auto& custom = applied.canvasCustomBackgroundURL;
    auto& pictures = applied.canvasCustomBackgroundURLs;
    if (custom && std::find(pictures.begin(), pictures.end(), *custom) == pictures.end())
        pictures.push_back(*custom);
    if (project.isWindowCapture)
        applied.contentCornerRadius = project.look.contentCornerRadius;
    project.look = applied;
    project.ensureFramePadding(CanvasPaddingPolicy::RevealTrigger::frame);
    if (includeCursor) {
        project.cursorEnabled = cursorEnabled;
        project.cursorStyle = cursorStyle;
        project.cursorScale = cursorScale;
        project.clickHighlightEnabled = clickHighlightEnabled;
        project.clickHighlightColor = clickHighlightColor;
    }
}

CanvasPolishBackgroundValue StylePresetSnapshot::thumbnailBackground() const
{
    using namespace CanvasPolishBackground;
    switch (look.canvasBackgroundMode) {
    case CanvasBackgroundMode::image:
        return Blur { look.canvasBackgroundBlurRadius, gradientColors(look) };
    case CanvasBackgroundMode::gradient:
        return Gradient { gradientColors(look), look.canvasGradientAngle };
    case CanvasBackgroundMode::meshGradient: {
        if (!look.canvasMeshGradient)
            return Gradient { gradientColors(look), look.canvasGradientAngle };
        auto pair = look.canvasMeshGradient->representativeGradientColors();
        return Gradient { { pair[0], pair[1] }, look.canvasGradientAngle };
    }
    case CanvasBackgroundMode::preset:
        if (look.canvasCustomBackgroundURL)
            return Solid { look.canvasBackground };
        return Preset { look.canvasBackgroundPreset };
    case CanvasBackgroundMode::solid:
        break;
    }
    return Solid { look.canvasBackground };
}

StylePresetSnapshot StylePresetSnapshot::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    StylePresetSnapshot snapshot;
    snapshot.exportPreset = enumOr(reader, "exportPreset", ExportPreset::automatic);
    snapshot.look = ProjectLook::plain();
    decodeLook(reader, snapshot.look);
    snapshot.cursorEnabled = reader.readBool("cursorEnabled");
    snapshot.cursorStyle = requiredEnum<CursorStyle>(reader, "cursorStyle");
    snapshot.cursorScale = reader.readDouble("cursorScale");
    snapshot.clickHighlightEnabled = reader.readBool("clickHighlightEnabled");
    snapshot.clickHighlightColor = reader.decode("clickHighlightColor", RGBAColor::decode);
    return snapshot;
}

nlohmann::json StylePresetSnapshot::encode(const StylePresetSnapshot& snapshot, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.encode("exportPreset", snapshot.exportPreset, encodeEnum<ExportPreset>);
    encodeLook(writer, snapshot.look);
    writer.writeBool("cursorEnabled", snapshot.cursorEnabled);
    writer.encode("cursorStyle", snapshot.cursorStyle, encodeEnum<CursorStyle>);
    writer.writeDouble("cursorScale", snapshot.cursorScale);
    writer.writeBool("clickHighlightEnabled", snapshot.clickHighlightEnabled);
    writer.encode("clickHighlightColor", snapshot.clickHighlightColor, RGBAColor::encode);
    return object;
}

std::size_t hashValue(const StylePresetSnapshot& snapshot)
{
    std::size_t seed = hashValue(snapshot.look);
    hashCombine(seed, rawValue(snapshot.exportPreset));
    hashCombine(seed, snapshot.cursorEnabled);
    hashCombine(seed, rawValue(snapshot.cursorStyle));
    hashCombine(seed, snapshot.cursorScale);
    hashCombine(seed, snapshot.clickHighlightEnabled);
    hashCombine(seed, hashValue(snapshot.clickHighlightColor));
    return seed;
}

}
