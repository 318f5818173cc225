#include "app/model/timeline/ZoomSpan.h"

#include "app/model/coding/PersistedEnumDecoder.h"
#include "app/model/coding/PersistedEnumEncoder.h"
#include "app/model/coding/PointCoding.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

constexpr std::string_view modeKey = "mode";
constexpr std::string_view cameraPlanSourceKey = "cameraPlanSource";

template<typename Element>
std::optional<std::vector<Element>> readListIfPresent(const KeyedReader& reader, std::string_view key)
{
    return reader.decodeIfPresent(key, [](const nlohmann::json& value, const CodingPath& path) {
        return readArray(value, path, Element::decode);
    });
}

template<typename Element>
void writeListIfPresent(KeyedWriter& writer, std::string_view key, const std::optional<std::vector<Element>>& list)
{
    writer.encodeIfPresent(key, list, [](const std::vector<Element>& elements, const CodingPath& path) {
        return encodeArray(elements, path, Element::encode);
    });
}

}

void ZoomSpan::setCameraPlanSource(std::optional<CameraPlanSource> source)
{
    if (source != m_cameraPlanSource)
        unknownRawValues.erase(std::string(cameraPlanSourceKey));
    m_cameraPlanSource = source;
}

bool ZoomSpan::hasUnknownCameraBehavior() const
{
    auto mode = unknownRawValues.find(std::string(modeKey));
    if (mode != unknownRawValues.end() && mode->second.fallbackRawValue == rawValue(this->mode))
        return true;
    auto source = unknownRawValues.find(std::string(cameraPlanSourceKey));
    if (source == unknownRawValues.end())
        return false;
    std::optional<std::string_view> currentSource;
    if (m_cameraPlanSource)
        currentSource = rawValue(*m_cameraPlanSource);
    // The remembered source still stands in while the field holds the case that was put in its place.
    return sameOptionalRawValue(source->second.fallbackRawValue, currentSource);
}

ZoomSpan ZoomSpan::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    PersistedEnumDecoder enums(reader);
    ZoomSpan span;
    span.mode = enums.decodeRequired(modeKey, ZoomMode::manual);
    span.m_cameraPlanSource = enums.decodeIfPresent(cameraPlanSourceKey, std::optional(CameraPlanSource::authored));
    span.id = reader.decode("id", Uuid::decode);
    span.startTime = reader.readDouble("startTime");
    span.endTime = reader.readDouble("endTime");
    span.zoomLevel = reader.readDouble("zoomLevel");
    span.manualCenter = reader.decodeIfPresent("manualCenter", decodePoint);
    span.instantAnimation = reader.readBool("instantAnimation");
    span.clickTargets = readListIfPresent<ClickTarget>(reader, "clickTargets");
    span.focusRegions = readListIfPresent<FocusRegion>(reader, "focusRegions");
    span.cameraKeyframes = readListIfPresent<CameraKeyframe>(reader, "cameraKeyframes");
    span.followPathSamples = readListIfPresent<CameraKeyframe>(reader, "followPathSamples");
    span.cameraPlanVersion = reader.readInt64IfPresent("cameraPlanVersion");
    span.unknownRawValues = enums.takeUnknownValues();
    return span;
}

nlohmann::json ZoomSpan::encode(const ZoomSpan& span, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("id", span.id.string());
    writer.writeDouble("startTime", span.startTime);
    writer.writeDouble("endTime", span.endTime);
    writer.writeDouble("zoomLevel", span.zoomLevel);
    writer.encodeIfPresent("manualCenter", span.manualCenter, encodePoint);
    writer.writeBool("instantAnimation", span.instantAnimation);
    writeListIfPresent(writer, "clickTargets", span.clickTargets);
    writeListIfPresent(writer, "focusRegions", span.focusRegions);
    writeListIfPresent(writer, "cameraKeyframes", span.cameraKeyframes);
    writeListIfPresent(writer, "followPathSamples", span.followPathSamples);
    writer.writeInt64IfPresent("cameraPlanVersion", span.cameraPlanVersion);
    PersistedEnumEncoder enums(writer, span.unknownRawValues);
    enums.encode(span.mode, modeKey);
    enums.encodeIfPresent(span.m_cameraPlanSource, cameraPlanSourceKey);
    return object;
}

}
