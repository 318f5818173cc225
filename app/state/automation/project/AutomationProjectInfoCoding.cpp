#include "app/state/automation/project/AutomationProjectInfo.h"

#include "app/model/coding/CodableRect.h"

#include "platform/json/EnumRawValues.h"
#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

void writeStringIfPresent(KeyedWriter& writer, std::string_view key, const std::optional<std::string>& value)
{
    if (value)
        writer.writeString(key, *value);
}

// A nullable member: always written, null when absent.
void writeStringOrNull(KeyedWriter& writer, std::string_view key, const std::optional<std::string>& value)
{
    if (value)
        writer.writeString(key, *value);
    else
        writer.writeJson(key, nullptr);
}

nlohmann::json encodeString(const std::string& value, const CodingPath& = {})
{
    return jsonString(value);
}

nlohmann::json encodeStrings(const std::vector<std::string>& values, const CodingPath& path)
{
    return encodeArray(values, path, encodeString);
}

std::vector<std::string> decodeStrings(const nlohmann::json& value, const CodingPath& path)
{
    return readArray(value, path, [](const nlohmann::json& element, const CodingPath& elementPath) { return readString(element, elementPath); });
}

template<typename Record>
nlohmann::json encodeRecords(const std::vector<Record>& records, const CodingPath& path)
{
    return encodeArray(records, path, Record::encode);
}

template<typename Record>
std::vector<Record> decodeRecords(const nlohmann::json& value, const CodingPath& path)
{
    return readArray(value, path, Record::decode);
}

}

// The same four keys as every stored rectangle.
AutomationRectInfo AutomationRectInfo::decode(const nlohmann::json& value, const CodingPath& path)
{
    const auto rect = CodableRect::decode(value, path);
    return { rect.x, rect.y, rect.width, rect.height };
}

nlohmann::json AutomationRectInfo::encode(const AutomationRectInfo& rect, const CodingPath& path)
{
    return CodableRect::encode({ rect.x, rect.y, rect.width, rect.height }, path);
}

AutomationPointInfo AutomationPointInfo::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readDouble("x"), reader.readDouble("y") };
}

nlohmann::json AutomationPointInfo::encode(const AutomationPointInfo& point, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeDouble("x", point.x);
    writer.writeDouble("y", point.y);
    return object;
}

AutomationAnnotationInfo AutomationAnnotationInfo::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    AutomationAnnotationInfo info;
    info.id = reader.readString("id");
    info.kind = reader.readString("kind");
    info.rect = reader.decodeIfPresent("rect", AutomationRectInfo::decode);
    info.from = reader.decodeIfPresent("from", AutomationPointInfo::decode);
    info.to = reader.decodeIfPresent("to", AutomationPointInfo::decode);
    info.at = reader.decodeIfPresent("at", AutomationPointInfo::decode);
    info.text = reader.readStringIfPresent("text");
    info.number = reader.readInt64IfPresent("number");
    info.color = reader.readString("color");
    info.width = reader.readDouble("width");
    return info;
}

nlohmann::json AutomationAnnotationInfo::encode(const AutomationAnnotationInfo& info, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("id", info.id);
    writer.writeString("kind", info.kind);
    writer.encodeIfPresent("rect", info.rect, AutomationRectInfo::encode);
    writer.encodeIfPresent("from", info.from, AutomationPointInfo::encode);
    writer.encodeIfPresent("to", info.to, AutomationPointInfo::encode);
    writer.encodeIfPresent("at", info.at, AutomationPointInfo::encode);
    writeStringIfPresent(writer, "text", info.text);
    writer.writeInt64IfPresent("number", info.number);
    writer.writeString("color", info.color);
    writer.writeDouble("width", info.width);
    return object;
}

AutomationVideoAnnotationInfo::Occurrence AutomationVideoAnnotationInfo::Occurrence::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readString("clipId"), reader.readDouble("sourceStart"), reader.readDouble("sourceEnd"), reader.readDouble("timelineStart"),
        reader.readDouble("timelineEnd") };
}

nlohmann::json AutomationVideoAnnotationInfo::Occurrence::encode(const Occurrence& occurrence, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("clipId", occurrence.clipId);
    writer.writeDouble("sourceStart", occurrence.sourceStart);
    writer.writeDouble("sourceEnd", occurrence.sourceEnd);
    writer.writeDouble("timelineStart", occurrence.timelineStart);
    writer.writeDouble("timelineEnd", occurrence.timelineEnd);
    return object;
}

AutomationVideoAnnotationInfo AutomationVideoAnnotationInfo::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    AutomationVideoAnnotationInfo info;
    info.id = reader.readString("id");
    info.annotation = reader.decode("annotation", AutomationAnnotationInfo::decode);
    info.anchorClipId = reader.readString("anchorClipId");
    info.sourceStart = reader.readDouble("sourceStart");
    info.sourceEnd = reader.readDouble("sourceEnd");
    info.entrance = reader.readString("entrance");
    info.occurrences = reader.decode("occurrences", decodeRecords<Occurrence>);
    return info;
}

nlohmann::json AutomationVideoAnnotationInfo::encode(const AutomationVideoAnnotationInfo& info, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("id", info.id);
    writer.encode("annotation", info.annotation, AutomationAnnotationInfo::encode);
    writer.writeString("anchorClipId", info.anchorClipId);
    writer.writeDouble("sourceStart", info.sourceStart);
    writer.writeDouble("sourceEnd", info.sourceEnd);
    writer.writeString("entrance", info.entrance);
    writer.encode("occurrences", info.occurrences, encodeRecords<Occurrence>);
    return object;
}

AutomationCaptionSummary::Generation AutomationCaptionSummary::Generation::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readString("state"), reader.readStringIfPresent("runId"), reader.readDoubleIfPresent("progress") };
}

nlohmann::json AutomationCaptionSummary::Generation::encode(const Generation& generation, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("state", generation.state);
    writeStringIfPresent(writer, "runId", generation.runId);
    writer.writeDoubleIfPresent("progress", generation.progress);
    return object;
}

AutomationCaptionSummary AutomationCaptionSummary::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    AutomationCaptionSummary summary;
    summary.present = reader.readBool("present");
    summary.enabled = reader.readBool("enabled");
    summary.count = reader.readInt64("count");
    summary.language = reader.readStringIfPresent("language");
    summary.pendingRecognitionId = reader.readStringIfPresent("pendingRecognitionId");
    summary.pendingRecognition = reader.readBool("pendingRecognition");
    summary.modelInstalled = reader.readBoolIfPresent("modelInstalled");
    summary.generation = reader.decode("generation", Generation::decode);
    return summary;
}

nlohmann::json AutomationCaptionSummary::encode(const AutomationCaptionSummary& summary, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeBool("present", summary.present);
    writer.writeBool("enabled", summary.enabled);
    writer.writeInt64("count", summary.count);
    writeStringOrNull(writer, "language", summary.language);
    writeStringOrNull(writer, "pendingRecognitionId", summary.pendingRecognitionId);
    writer.writeBool("pendingRecognition", summary.pendingRecognition);
    if (summary.modelInstalled)
        writer.writeBool("modelInstalled", *summary.modelInstalled);
    else
        writer.writeJson("modelInstalled", nullptr);
    writer.encode("generation", summary.generation, Generation::encode);
    return object;
}

AutomationProjectInfo::ClipInfo AutomationProjectInfo::ClipInfo::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readString("id"), reader.readDouble("timelineStart"), reader.readDouble("timelineEnd"), reader.readDouble("sourceStart"),
        reader.readDouble("sourceEnd"), reader.readDouble("availableSourceStart"), reader.readDouble("availableSourceEnd"), reader.readDouble("speed") };
}

nlohmann::json AutomationProjectInfo::ClipInfo::encode(const ClipInfo& clip, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("id", clip.id);
    writer.writeDouble("timelineStart", clip.timelineStart);
    writer.writeDouble("timelineEnd", clip.timelineEnd);
    writer.writeDouble("sourceStart", clip.sourceStart);
    writer.writeDouble("sourceEnd", clip.sourceEnd);
    writer.writeDouble("availableSourceStart", clip.availableSourceStart);
    writer.writeDouble("availableSourceEnd", clip.availableSourceEnd);
    writer.writeDouble("speed", clip.speed);
    return object;
}

AutomationProjectInfo::ZoomSpanInfo AutomationProjectInfo::ZoomSpanInfo::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readString("id"), reader.readDouble("sourceStart"), reader.readDouble("sourceEnd"), reader.readDouble("timelineStart"),
        reader.readDouble("timelineEnd"), reader.readDouble("level"), reader.readString("mode"),
        reader.decodeIfPresent("focus", AutomationPointInfo::decode) };
}

nlohmann::json AutomationProjectInfo::ZoomSpanInfo::encode(const ZoomSpanInfo& span, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("id", span.id);
    writer.writeDouble("sourceStart", span.sourceStart);
    writer.writeDouble("sourceEnd", span.sourceEnd);
    writer.writeDouble("timelineStart", span.timelineStart);
    writer.writeDouble("timelineEnd", span.timelineEnd);
    writer.writeDouble("level", span.level);
    writer.writeString("mode", span.mode);
    writer.encodeIfPresent("focus", span.focus, AutomationPointInfo::encode);
    return object;
}

AutomationProjectInfo::MarkerInfo AutomationProjectInfo::MarkerInfo::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readDouble("at"), reader.readStringIfPresent("label"), reader.readStringIfPresent("wallClock") };
}

nlohmann::json AutomationProjectInfo::MarkerInfo::encode(const MarkerInfo& marker, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeDouble("at", marker.at);
    writeStringIfPresent(writer, "label", marker.label);
    writeStringIfPresent(writer, "wallClock", marker.wallClock);
    return object;
}

AutomationProjectInfo::StyleInfo::BackgroundInfo AutomationProjectInfo::StyleInfo::BackgroundInfo::decode(const nlohmann::json& value,
    const CodingPath& path)
{
    KeyedReader reader(value, path);
    BackgroundInfo background;
    background.mode = reader.readString("mode");
    background.color = reader.readStringIfPresent("color");
    background.gradientColors = reader.decodeIfPresent("gradientColors", decodeStrings);
    background.gradientAngle = reader.readDoubleIfPresent("gradientAngle");
    background.meshColors = reader.decodeIfPresent("meshColors", decodeStrings);
    background.imagePreset = reader.readStringIfPresent("imagePreset");
    background.customImagePath = reader.readStringIfPresent("customImagePath");
    background.blurRadius = reader.readDoubleIfPresent("blurRadius");
    return background;
}

nlohmann::json AutomationProjectInfo::StyleInfo::BackgroundInfo::encode(const BackgroundInfo& background, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("mode", background.mode);
    writeStringIfPresent(writer, "color", background.color);
    writer.encodeIfPresent("gradientColors", background.gradientColors, encodeStrings);
    writer.writeDoubleIfPresent("gradientAngle", background.gradientAngle);
    writer.encodeIfPresent("meshColors", background.meshColors, encodeStrings);
    writeStringIfPresent(writer, "imagePreset", background.imagePreset);
    writeStringIfPresent(writer, "customImagePath", background.customImagePath);
    writer.writeDoubleIfPresent("blurRadius", background.blurRadius);
    return object;
}

AutomationProjectInfo::StyleInfo AutomationProjectInfo::StyleInfo::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    StyleInfo style;
    style.background = reader.decode("background", BackgroundInfo::decode);
    style.border = reader.readString("border");
    style.polishPreset = reader.readStringIfPresent("polishPreset");
    style.canvasScale = reader.readDouble("canvasScale");
    style.padding = reader.readDouble("padding");
    style.shadowEnabled = reader.readBool("shadowEnabled");
    style.shadowOpacity = reader.readDouble("shadowOpacity");
    style.shadowRadius = reader.readDouble("shadowRadius");
    style.shadowOffsetY = reader.readDouble("shadowOffsetY");
    style.cornerRadius = reader.readDouble("cornerRadius");
    return style;
}

nlohmann::json AutomationProjectInfo::StyleInfo::encode(const StyleInfo& style, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.encode("background", style.background, BackgroundInfo::encode);
    writer.writeString("border", style.border);
    writeStringIfPresent(writer, "polishPreset", style.polishPreset);
    writer.writeDouble("canvasScale", style.canvasScale);
    writer.writeDouble("padding", style.padding);
    writer.writeBool("shadowEnabled", style.shadowEnabled);
    writer.writeDouble("shadowOpacity", style.shadowOpacity);
    writer.writeDouble("shadowRadius", style.shadowRadius);
    writer.writeDouble("shadowOffsetY", style.shadowOffsetY);
    writer.writeDouble("cornerRadius", style.cornerRadius);
    return object;
}

AutomationProjectInfo::CursorInfo AutomationProjectInfo::CursorInfo::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readBool("visible"), reader.readString("style"), reader.readDouble("scale"), reader.readBool("hasData") };
}

nlohmann::json AutomationProjectInfo::CursorInfo::encode(const CursorInfo& cursor, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeBool("visible", cursor.visible);
    writer.writeString("style", cursor.style);
    writer.writeDouble("scale", cursor.scale);
    writer.writeBool("hasData", cursor.hasData);
    return object;
}

AutomationProjectInfo::ExportInfo AutomationProjectInfo::ExportInfo::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    ExportInfo info;
    info.format = reader.readString("format");
    info.resolution = reader.readString("resolution");
    info.resolutionScale = reader.readString("resolutionScale");
    info.quality = reader.readDouble("quality");
    info.gifQuality = reader.readDouble("gifQuality");
    info.gifLoop = reader.readString("gifLoop");
    info.scale = reader.readStringIfPresent("scale");
    info.widthPx = reader.readDoubleIfPresent("widthPx");
    info.heightPx = reader.readDoubleIfPresent("heightPx");
    info.jpegQuality = reader.readDoubleIfPresent("jpegQuality");
    return info;
}

nlohmann::json AutomationProjectInfo::ExportInfo::encode(const ExportInfo& info, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("format", info.format);
    writer.writeString("resolution", info.resolution);
    writer.writeString("resolutionScale", info.resolutionScale);
    writer.writeDouble("quality", info.quality);
    writer.writeDouble("gifQuality", info.gifQuality);
    writer.writeString("gifLoop", info.gifLoop);
    writeStringIfPresent(writer, "scale", info.scale);
    writer.writeDoubleIfPresent("widthPx", info.widthPx);
    writer.writeDoubleIfPresent("heightPx", info.heightPx);
    writer.writeDoubleIfPresent("jpegQuality", info.jpegQuality);
    return object;
}

AutomationProjectInfo AutomationProjectInfo::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    AutomationProjectInfo info;
    info.projectID = reader.decode("projectID", Uuid::decode);
    info.name = reader.readString("name");
    info.path = reader.readStringIfPresent("path");
    info.mediaKind = reader.readString("mediaKind");
    info.timelineDuration = reader.readDouble("timelineDuration");
    info.sourceDuration = reader.readDouble("sourceDuration");
    info.autoZoomEnabled = reader.readBool("autoZoomEnabled");
    info.keystrokeEventCount = reader.readInt64("keystrokeEventCount");
    info.keystrokeOverlayEnabled = reader.readBool("keystrokeOverlayEnabled");
    info.keystrokeOverlayScale = reader.readDouble("keystrokeOverlayScale");
    info.clips = reader.decode("clips", decodeRecords<ClipInfo>);
    info.zoomSpans = reader.decode("zoomSpans", decodeRecords<ZoomSpanInfo>);
    info.crop = reader.decodeIfPresent("crop", AutomationRectInfo::decode);
    info.aspect = reader.readString("aspect");
    info.style = reader.decode("style", StyleInfo::decode);
    info.cursor = reader.decodeIfPresent("cursor", CursorInfo::decode);
    info.exportInfo = reader.decode("export", ExportInfo::decode);
    info.annotations = reader.decodeIfPresent("annotations", decodeRecords<AutomationAnnotationInfo>);
    info.mosaic = reader.decodeIfPresent("mosaic", decodeRecords<AutomationRectInfo>);
    info.markers = reader.decodeIfPresent("markers", decodeRecords<MarkerInfo>);
    info.captions = reader.decode("captions", AutomationCaptionSummary::decode);
    info.videoAnnotations = reader.decode("videoAnnotations", decodeRecords<AutomationVideoAnnotationInfo>);
    info.encodingFailure = reader.readStringIfPresent("encodingFailure");
    info.canUndo = reader.readBool("canUndo");
    info.canRedo = reader.readBool("canRedo");
    return info;
}

nlohmann::json AutomationProjectInfo::encode(const AutomationProjectInfo& info, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("projectID", info.projectID.string());
    writer.writeString("name", info.name);
    writeStringIfPresent(writer, "path", info.path);
    writer.writeString("mediaKind", info.mediaKind);
    writer.writeDouble("timelineDuration", info.timelineDuration);
    writer.writeDouble("sourceDuration", info.sourceDuration);
    writer.writeBool("autoZoomEnabled", info.autoZoomEnabled);
    writer.writeInt64("keystrokeEventCount", info.keystrokeEventCount);
    writer.writeBool("keystrokeOverlayEnabled", info.keystrokeOverlayEnabled);
    writer.writeDouble("keystrokeOverlayScale", info.keystrokeOverlayScale);
    writer.encode("clips", info.clips, encodeRecords<ClipInfo>);
    writer.encode("zoomSpans", info.zoomSpans, encodeRecords<ZoomSpanInfo>);
    writer.encodeIfPresent("crop", info.crop, AutomationRectInfo::encode);
    writer.writeString("aspect", info.aspect);
    writer.encode("style", info.style, StyleInfo::encode);
    writer.encodeIfPresent("cursor", info.cursor, CursorInfo::encode);
    writer.encode("export", info.exportInfo, ExportInfo::encode);
    writer.encodeIfPresent("annotations", info.annotations, encodeRecords<AutomationAnnotationInfo>);
    writer.encodeIfPresent("mosaic", info.mosaic, encodeRecords<AutomationRectInfo>);
    writer.encodeIfPresent("markers", info.markers, encodeRecords<MarkerInfo>);
    writer.encode("captions", info.captions, AutomationCaptionSummary::encode);
    writer.encode("videoAnnotations", info.videoAnnotations, encodeRecords<AutomationVideoAnnotationInfo>);
    writeStringIfPresent(writer, "encodingFailure", info.encodingFailure);
    writer.writeBool("canUndo", info.canUndo);
    writer.writeBool("canRedo", info.canRedo);
    return object;
}

}
