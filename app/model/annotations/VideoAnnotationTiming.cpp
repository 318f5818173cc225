#include "app/model/annotations/VideoAnnotationTiming.h"

#include "app/model/coding/PersistedEnumDecoder.h"
#include "app/model/coding/PersistedEnumEncoder.h"
#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

constexpr std::string_view entranceKey = "entrance";

}

VideoAnnotationTiming VideoAnnotationTiming::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    PersistedEnumDecoder enums(reader);
    VideoAnnotationTiming timing;
    timing.clipID = reader.decode("clipID", Uuid::decode);
    timing.sourceStart = reader.readDouble("sourceStart");
    timing.sourceEnd = reader.readDouble("sourceEnd");
    timing.entrance = enums.decode(entranceKey, Entrance::none);
    timing.unknownRawValues = enums.takeUnknownValues();
    return timing;
}

nlohmann::json VideoAnnotationTiming::encode(const VideoAnnotationTiming& timing, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("clipID", timing.clipID.string());
    writer.writeDouble("sourceStart", timing.sourceStart);
    writer.writeDouble("sourceEnd", timing.sourceEnd);
    PersistedEnumEncoder enums(writer, timing.unknownRawValues);
    enums.encode(timing.entrance, entranceKey);
    return object;
}

VideoAnnotationTiming::Entrance VideoAnnotationTiming::decodeEntrance(const nlohmann::json& value, const CodingPath& path)
{
    return enumFromRawValue<Entrance>(readString(value, path)).value_or(Entrance::none);
}

}
