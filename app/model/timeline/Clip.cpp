#include "app/model/timeline/Clip.h"

#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrovane {

double Clip::effectiveSpeed() const
{
    return std::max(speedMultiplier, minimumEffectiveSpeed);
}

double Clip::displayLength() const
{
    return (sourceEnd - sourceStart) / effectiveSpeed();
}

const Clip* clipContaining(const std::vector<Clip>& clips, double sourceTime)
{
    const auto inside = std::find_if(clips.begin(), clips.end(),
        [&](const Clip& clip) { return clip.sourceStart <= sourceTime && sourceTime < clip.sourceEnd; });
    if (inside != clips.end())
        return &*inside;
    const auto atEnd = std::find_if(clips.rbegin(), clips.rend(), [&](const Clip& clip) { return clip.sourceEnd == sourceTime; });
    return atEnd != clips.rend() ? &*atEnd : nullptr;
}

Clip Clip::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    Clip clip;
    clip.id = reader.decode("id", Uuid::decode);
    clip.startTime = reader.readDouble("startTime");
    clip.endTime = reader.readDouble("endTime");
    clip.sourceStart = reader.readDouble("sourceStart");
    clip.sourceEnd = reader.readDouble("sourceEnd");
    clip.availableStart = reader.readDoubleIfPresent("availableStart").value_or(clip.sourceStart);
    clip.availableEnd = reader.readDoubleIfPresent("availableEnd").value_or(clip.sourceEnd);
    double speed = reader.readDoubleIfPresent("speedMultiplier").value_or(1.0);
    clip.speedMultiplier = std::isfinite(speed) ? std::clamp(speed, minimumStoredSpeed, maximumStoredSpeed) : 1.0;
    return clip;
}

nlohmann::json Clip::encode(const Clip& clip, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("id", clip.id.string());
    writer.writeDouble("startTime", clip.startTime);
    writer.writeDouble("endTime", clip.endTime);
    writer.writeDouble("sourceStart", clip.sourceStart);
    writer.writeDouble("sourceEnd", clip.sourceEnd);
    writer.writeDouble("availableStart", clip.availableStart);
    writer.writeDouble("availableEnd", clip.availableEnd);
    writer.writeDouble("speedMultiplier", clip.speedMultiplier);
    return object;
}

}
