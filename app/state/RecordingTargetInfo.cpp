#include "app/state/RecordingTargetInfo.h"

#include "platform/json/JsonNumbers.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

AutomationRectInfo decodeRect(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readDouble("x"), reader.readDouble("y"), reader.readDouble("width"), reader.readDouble("height") };
}

nlohmann::json encodeRect(const AutomationRectInfo& rect, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeDouble("x", rect.x);
    writer.writeDouble("y", rect.y);
    writer.writeDouble("width", rect.width);
    writer.writeDouble("height", rect.height);
    return object;
}

nlohmann::json encodeNumber(const std::uint32_t& number, const CodingPath&)
{
    return number;
}

}

RecordingTargetInfo RecordingTargetInfo::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return {
        .kind = reader.decode("kind", decodeEnum<Kind>),
        .windowId = reader.decodeIfPresent("windowId", readUInt32),
        .app = reader.readStringIfPresent("app"),
        .title = reader.readStringIfPresent("title"),
        .displayId = reader.decodeIfPresent("displayId", readUInt32),
        .windowArea = reader.decodeIfPresent("windowArea", decodeRect),
        .area = reader.decodeIfPresent("area", decodeRect),
    };
}

nlohmann::json RecordingTargetInfo::encode(const RecordingTargetInfo& target, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.encode("kind", target.kind, encodeEnum<Kind>);
    writer.encodeIfPresent("windowId", target.windowId, encodeNumber);
    if (target.app)
        writer.writeString("app", *target.app);
    if (target.title)
        writer.writeString("title", *target.title);
    writer.encodeIfPresent("displayId", target.displayId, encodeNumber);
    writer.encodeIfPresent("windowArea", target.windowArea, encodeRect);
    writer.encodeIfPresent("area", target.area, encodeRect);
    return object;
}

}
