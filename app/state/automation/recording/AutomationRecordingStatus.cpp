#include "app/state/automation/recording/AutomationRecordingStatus.h"

#include "contract/AutomationWireTimestamp.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

Iso8601::Instant decodeTimestamp(const nlohmann::json& value, const CodingPath& path)
{
    if (auto instant = AutomationWireTimestamp::date(readString(value, path)))
        return *instant;
    throw CodingError(CodingError::Kind::dataCorrupted, path, "Expected date string to be ISO8601-formatted with fractional seconds.");
}

nlohmann::json encodeTimestamp(const Iso8601::Instant& instant, const CodingPath&)
{
    return AutomationWireTimestamp::string(instant);
}

std::vector<ProjectMarker> decodeMarkers(const nlohmann::json& value, const CodingPath& path)
{
    return readArray(value, path, [](const nlohmann::json& marker, const CodingPath& at) { return ProjectMarker::decode(marker, at); });
}

nlohmann::json encodeMarkers(const std::vector<ProjectMarker>& markers, const CodingPath& path)
{
    return encodeArray(markers, path, [](const ProjectMarker& marker, const CodingPath& at) { return ProjectMarker::encode(marker, at); });
}

std::vector<std::string> decodeIdentifiers(const nlohmann::json& value, const CodingPath& path)
{
    return readArray(value, path, [](const nlohmann::json& text, const CodingPath& at) { return readString(text, at); });
}

}

AutomationRecordingStatus AutomationRecordingStatus::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return {
        .isRecording = reader.readBool("isRecording"),
        .isPaused = reader.readBool("isPaused"),
        .source = reader.decodeIfPresent("source", decodeEnum<Source>),
        .keystrokes = reader.readBoolIfPresent("keystrokes"),
        .isEditorOpen = reader.readBool("isEditorOpen"),
        .startedAt = reader.decodeIfPresent("startedAt", decodeTimestamp),
        .recordedSeconds = reader.readDoubleIfPresent("recordedSeconds"),
        .markers = reader.decodeIfPresent("markers", decodeMarkers),
        .target = reader.decodeIfPresent("target", [](const nlohmann::json& target, const CodingPath& at) { return RecordingTargetInfo::decode(target, at); }),
        .openProjectIDs = reader.decode("openProjectIDs", decodeIdentifiers),
        .projectID = reader.readStringIfPresent("projectID"),
        .isProjectPending = reader.readBool("isProjectPending"),
        .rescuePending = reader.readBool("rescuePending"),
    };
}

nlohmann::json AutomationRecordingStatus::encode(const AutomationRecordingStatus& status, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeBool("isRecording", status.isRecording);
    writer.writeBool("isPaused", status.isPaused);
    writer.encodeIfPresent("source", status.source, encodeEnum<Source>);
    if (status.keystrokes)
        writer.writeBool("keystrokes", *status.keystrokes);
    writer.writeBool("isEditorOpen", status.isEditorOpen);
    writer.encodeIfPresent("startedAt", status.startedAt, encodeTimestamp);
    writer.writeDoubleIfPresent("recordedSeconds", status.recordedSeconds);
    writer.encodeIfPresent("markers", status.markers, encodeMarkers);
    writer.encodeIfPresent("target", status.target, [](const RecordingTargetInfo& target, const CodingPath& at) { return RecordingTargetInfo::encode(target, at); });
    writer.writeJson("openProjectIDs", status.openProjectIDs);
    if (status.projectID)
        writer.writeString("projectID", *status.projectID);
    writer.writeBool("isProjectPending", status.isProjectPending);
    writer.writeBool("rescuePending", status.rescuePending);
    return object;
}

}
