#include "app/model/project/ProjectMarker.h"

#include "app/model/coding/HashCombine.h"
#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

Iso8601::Instant decodeDocumentDate(const nlohmann::json& value, const CodingPath& path)
{
    std::string text = readString(value, path);
    if (auto instant = Iso8601::instant(text, Iso8601::Fraction::none))
        return *instant;
    throw CodingError(CodingError::Kind::dataCorrupted, path, "Expected date string to be ISO8601-formatted.");
}

nlohmann::json encodeDocumentDate(const Iso8601::Instant& instant, const CodingPath& path)
{
    if (!Iso8601::isRepresentable(instant))
        throw CodingError(CodingError::Kind::invalidValue, path, "The date lies outside the years 0001 to 9999.");
    return Iso8601::string(instant, Iso8601::Fraction::none);
}

ProjectMarker ProjectMarker::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return {
        .at = reader.readDouble("at"),
        .label = reader.readStringIfPresent("label"),
        .wallClock = reader.decodeIfPresent("wallClock", decodeDocumentDate),
    };
}

nlohmann::json ProjectMarker::encode(const ProjectMarker& marker, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeDouble("at", marker.at);
    if (marker.label)
        writer.writeString("label", *marker.label);
    writer.encodeIfPresent("wallClock", marker.wallClock, encodeDocumentDate);
    return object;
}

std::size_t hashValue(const ProjectMarker& marker)
{
    std::size_t seed = 0;
    hashCombine(seed, marker.at);
    hashCombine(seed, marker.label);
    hashCombine(seed, marker.wallClock.has_value());
    if (marker.wallClock)
        hashCombine(seed, marker.wallClock->time_since_epoch().count());
    return seed;
}

}
