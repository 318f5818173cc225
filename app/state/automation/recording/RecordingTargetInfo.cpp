#include "app/state/automation/recording/RecordingTargetInfo.h"

#include "platform/json/JsonNumbers.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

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
        .windowArea = reader.decodeIfPresent("windowArea", [](const nlohmann::json& rect, const CodingPath& at) { return AutomationRectInfo::decode(rect, at); }),
        .area = reader.decodeIfPresent("area", [](const nlohmann::json& rect, const CodingPath& at) { return AutomationRectInfo::decode(rect, at); }),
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
    writer.encodeIfPresent("windowArea", target.windowArea, [](const AutomationRectInfo& rect, const CodingPath& at) { return AutomationRectInfo::encode(rect, at); });
    writer.encodeIfPresent("area", target.area, [](const AutomationRectInfo& rect, const CodingPath& at) { return AutomationRectInfo::encode(rect, at); });
    return object;
}

}
