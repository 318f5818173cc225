#include "app/model/VideoAnnotationTiming.h"

#include "app/model/Annotation.h"
#include "app/model/PersistedEnumDecoder.h"
#include "app/model/PersistedEnumEncoder.h"
#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

constexpr std::string_view entranceKey = "entrance";

}

bool rangesOverlap(double lower, double upper, double otherLower, double otherUpper)
{
    return std::min(upper, otherUpper) > std::max(lower, otherLower);
}

bool VideoAnnotationTiming::isUsable() const
{
    return std::isfinite(sourceStart) && std::isfinite(sourceEnd) && sourceEnd > sourceStart;
}

std::optional<VideoAnnotationTiming::DisplayRange> VideoAnnotationTiming::displayRange(const std::vector<Clip>& clips) const
{
    if (!isUsable())
        return std::nullopt;
    std::optional<DisplayRange> hull;
    double clipDisplayStart = 0;
    for (const Clip& clip : clips) {
        double lower = std::max(sourceStart, clip.sourceStart);
        double upper = std::min(sourceEnd, clip.sourceEnd);
        if (upper > lower) {
            double speed = clip.effectiveSpeed();
            DisplayRange piece { clipDisplayStart + (lower - clip.sourceStart) / speed, clipDisplayStart + (upper - clip.sourceStart) / speed };
            if (!hull)
                hull = piece;
            hull->lowerBound = std::min(hull->lowerBound, piece.lowerBound);
            hull->upperBound = std::max(hull->upperBound, piece.upperBound);
        }
        clipDisplayStart += clip.displayLength();
    }
    return hull;
}

std::vector<Annotation> VideoAnnotationTiming::reanchored(std::vector<Annotation> annotations, const std::vector<Clip>& clips)
{
    for (Annotation& annotation : annotations) {
        if (!annotation.videoTiming)
            continue;
        VideoAnnotationTiming& timing = *annotation.videoTiming;
        auto anchor = std::find_if(clips.begin(), clips.end(), [&](const Clip& clip) {
            return rangesOverlap(timing.sourceStart, timing.sourceEnd, clip.sourceStart, clip.sourceEnd);
        });
        if (anchor != clips.end())
            timing.clipID = anchor->id;
    }
    return annotations;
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
