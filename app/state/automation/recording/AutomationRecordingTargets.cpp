#include "app/state/automation/recording/AutomationRecordingTargets.h"

#include "platform/json/JsonNumbers.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

using Targets = AutomationRecordingTargets;

nlohmann::json encodeDisplay(const Targets::DisplayTarget& display, const CodingPath& path) { return Targets::encoded(display, path); }
nlohmann::json encodeWindow(const Targets::WindowTarget& window, const CodingPath& path) { return Targets::encoded(window, path); }

nlohmann::json encodeOmissions(const Targets::OmissionBreakdown& omissions, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeInt64("minSize", omissions.minSize);
    writer.writeInt64("onScreenOnly", omissions.onScreenOnly);
    writer.writeInt64("app", omissions.app);
    return object;
}

Targets::OmissionBreakdown decodeOmissions(const nlohmann::json& value, const CodingPath& path)
{
    const KeyedReader reader(value, path);
    return { reader.readInt64("minSize"), reader.readInt64("onScreenOnly"), reader.readInt64("app") };
}

}

nlohmann::json AutomationRecordingTargets::encoded(const DisplayTarget& display, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeUInt64("id", display.id);
    writer.writeString("name", display.name);
    writer.writeBool("isMain", display.isMain);
    writer.encode("frame", display.frame, CodableRect::encode);
    return object;
}

nlohmann::json AutomationRecordingTargets::encoded(const WindowTarget& window, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeUInt64("windowID", window.windowID);
    writer.writeString("app", window.app);
    if (window.title)
        writer.writeString("title", *window.title);
    writer.encode("frame", window.frame, CodableRect::encode);
    if (window.displayID)
        writer.writeUInt64("displayID", *window.displayID);
    writer.writeBool("onScreen", window.onScreen);
    return object;
}

AutomationRecordingTargets::DisplayTarget AutomationRecordingTargets::decodedDisplay(const nlohmann::json& value, const CodingPath& path)
{
    const KeyedReader reader(value, path);
    return { reader.decode("id", readUInt32), reader.readString("name"), reader.readBool("isMain"), reader.decode("frame", CodableRect::decode) };
}

AutomationRecordingTargets::WindowTarget AutomationRecordingTargets::decodedWindow(const nlohmann::json& value, const CodingPath& path)
{
    const KeyedReader reader(value, path);
    return { reader.decode("windowID", readUInt32), reader.readString("app"), reader.readStringIfPresent("title"), reader.decode("frame", CodableRect::decode),
        reader.decodeIfPresent("displayID", readUInt32), reader.readBool("onScreen") };
}

nlohmann::json AutomationRecordingTargets::encoded() const
{
    nlohmann::json object;
    KeyedWriter writer(object);
    writer.writeJson("displays", encodeArray(displays, writer.pathFor("displays"), encodeDisplay));
    writer.writeJson("windows", encodeArray(windows, writer.pathFor("windows"), encodeWindow));
    writer.writeInt64("windowsOmitted", windowsOmitted);
    writer.encode("windowsOmittedBy", windowsOmittedBy, encodeOmissions);
    return object;
}

AutomationRecordingTargets AutomationRecordingTargets::decoded(const nlohmann::json& value, const CodingPath& path)
{
    const KeyedReader reader(value, path);
    return {
        .displays = readArray(reader.required("displays"), reader.pathFor("displays"), decodedDisplay),
        .windows = readArray(reader.required("windows"), reader.pathFor("windows"), decodedWindow),
        .windowsOmitted = reader.readInt64("windowsOmitted"),
        .windowsOmittedBy = reader.decode("windowsOmittedBy", decodeOmissions),
    };
}

nlohmann::json AutomationTargetFilter::encoded() const
{
    nlohmann::json object;
    KeyedWriter writer(object);
    writer.writeBool("onScreenOnly", onScreenOnly);
    writer.writeDouble("minSize", minimumSize);
    if (app)
        writer.writeString("app", *app);
    return object;
}

AutomationTargetFilter AutomationTargetFilter::decoded(const nlohmann::json& value, const CodingPath& path)
{
    const KeyedReader reader(value, path);
    return { reader.readBool("onScreenOnly"), reader.readStringIfPresent("app"), reader.readDouble("minSize") };
}

}
