#include "app/model/timeline/ZoomCameraTargets.h"

#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

FocusRegion FocusRegion::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readDouble("timestamp"), reader.readDouble("centerX"), reader.readDouble("centerY"),
        reader.readDouble("width"), reader.readDouble("height") };
}

nlohmann::json FocusRegion::encode(const FocusRegion& region, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeDouble("timestamp", region.timestamp);
    writer.writeDouble("centerX", region.centerX);
    writer.writeDouble("centerY", region.centerY);
    writer.writeDouble("width", region.width);
    writer.writeDouble("height", region.height);
    return object;
}

CameraKeyframe CameraKeyframe::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readDouble("timestamp"), reader.readDouble("centerX"), reader.readDouble("centerY"), reader.readDouble("scale") };
}

nlohmann::json CameraKeyframe::encode(const CameraKeyframe& keyframe, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeDouble("timestamp", keyframe.timestamp);
    writer.writeDouble("centerX", keyframe.centerX);
    writer.writeDouble("centerY", keyframe.centerY);
    writer.writeDouble("scale", keyframe.scale);
    return object;
}

}
