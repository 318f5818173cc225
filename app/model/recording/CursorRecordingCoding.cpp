// The JSON form of a cursor recording.

#include "app/model/recording/CursorRecording.h"

#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonScalars.h"
#include "platform/json/JsonText.h"
#include "platform/json/ParsedJsonDocument.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

// A size as the two-number array [width, height].
Size decodeSizeArray(const nlohmann::json& value, const CodingPath& path)
{
    if (requireArray(value, path) != 2)
        throw CodingError(CodingError::Kind::dataCorrupted, path, "Expected a size as two numbers [width, height].");
    return { readDouble(arrayElement(value, 0), elementPath(path, 0)), readDouble(arrayElement(value, 1), elementPath(path, 1)) };
}

// The older form {"width": ..., "height": ...}.
Size decodeSizeObject(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readDouble("width"), reader.readDouble("height") };
}

Size decodeRecordingSize(const nlohmann::json& value, const CodingPath& path)
{
    try {
        return decodeSizeArray(value, path);
    } catch (const CodingError&) {
    }
    try {
        return decodeSizeObject(value, path);
    } catch (const CodingError&) {
        throw CodingError(CodingError::Kind::dataCorrupted, path,
            "Expected a size as [width, height] or as an object with \"width\" and \"height\".");
    }
}

nlohmann::json encodeSize(const Size& size, const CodingPath& path)
{
    return nlohmann::json::array({ requireFinite(size.width, elementPath(path, 0)), requireFinite(size.height, elementPath(path, 1)) });
}

}

CursorRecording CursorRecording::decode(const nlohmann::json& value, const CodingPath& path, const ParsedJsonDocument* document,
    std::optional<double> timelineEndTime)
{
    KeyedReader reader(value, path);
    const double sampleRate = reader.readDouble("sampleRate");
    const Size recordingSize = reader.decode("recordingSize", decodeRecordingSize);
    const Size motionReferenceSize = reader.decodeIfPresent("motionReferenceSize", decodeSizeArray).value_or(recordingSize);
    const auto referenceDisplayHeight = reader.readDoubleIfPresent("referenceDisplayHeight");
    auto samples = readArrayMemberIfPresent<CursorSample>(reader, "samples", document).value_or(std::vector<CursorSample> {});
    return CursorRecording(sampleRate, recordingSize, motionReferenceSize, referenceDisplayHeight, std::move(samples), timelineEndTime);
}

nlohmann::json CursorRecording::encode(const CursorRecording& recording, const CodingPath& path, StreamedJsonArrays* streamed)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeDouble("sampleRate", recording.m_sampleRate);
    writer.encode("recordingSize", recording.m_recordingSize, encodeSize);
    if (recording.m_motionReferenceSize != recording.m_recordingSize)
        writer.encode("motionReferenceSize", recording.m_motionReferenceSize, encodeSize);
    writer.writeDoubleIfPresent("referenceDisplayHeight", recording.m_referenceDisplayHeight);
    writeArrayMember(writer, "samples", recording.recordedSamples(), streamed);
    return object;
}

}
