#include "app/automation/router/wire/AutomationCommandRouterWire.h"

#include "app/automation/ledgers/AutomationOperationReplies.h"
#include "app/automation/ledgers/AutomationPreviewRenderer.h"
#include "platform/error/ErrorCaseName.h"
#include "contract/AutomationWireTimestamp.h"

#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

namespace {

// Adds the members the reply does not have yet; the reply's own keep their values.
void mergeMissing(nlohmann::json& reply, const nlohmann::json& members)
{
    if (!members.is_object())
        return;
    for (const auto& [key, value] : members.items()) {
        if (!reply.contains(key))
            reply[key] = value;
    }
}

nlohmann::json rectPayload(const AutomationRectInfo& rect)
{
    return { { "x", rect.x }, { "y", rect.y }, { "width", rect.width }, { "height", rect.height } };
}

nlohmann::json recordingTargetPayload(const RecordingTargetInfo& target)
{
    nlohmann::json payload { { "kind", rawValue(target.kind) } };
    if (target.windowId)
        payload["windowId"] = *target.windowId;
    if (target.app)
        payload["app"] = *target.app;
    if (target.title && !target.title->empty())
        payload["title"] = *target.title;
    if (target.displayId)
        payload["displayId"] = *target.displayId;
    if (target.windowArea)
        payload["windowArea"] = rectPayload(*target.windowArea);
    if (target.area)
        payload["area"] = rectPayload(*target.area);
    return payload;
}

nlohmann::json markersPayload(const std::vector<ProjectMarker>& markers)
{
    auto payload = nlohmann::json::array();
    for (const auto& marker : markers)
        payload.push_back(markerPayload(marker));
    return payload;
}

}

std::string json(const nlohmann::json& reply)
{
    if (!reply.is_object())
        return std::string(encodeFailedReply);
    return AutomationOperationReplies::text(reply);
}

std::string errorDescription(const std::exception_ptr& error)
{
    // A typed error's description is the sentence an agent is told, such as "jobId was already
    // consumed by an earlier export.start; ...": a case name would tell it nothing to act on.
    return plainDescription(error);
}

std::string failureCode(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AutomationCommandError& commandError) {
        return std::string(rawValue(commandError.reasonCode()));
    } catch (...) {
        return std::string(commandFailedCode);
    }
}

std::string failure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AutomationCommandError& commandError) {
        if (commandError.kind() != AutomationCommandError::Kind::projectSaveOutcomeUnknown) {
            const auto reasonCode = failureCode(error);
            return json({ { "ok", false }, { "code", reasonCode }, { "error", commandError.description() }, { "reasonCode", reasonCode } });
        }
        nlohmann::json reply { { "ok", false }, { "code", "outcome_unknown" }, { "reasonCode", rawValue(commandError.reasonCode()) },
            { "error", commandError.description() },
            { "details", "Do not retry project.save. Inspect the exact destination and recovery paths in your file manager before making another change." },
            { "projectId", commandError.projectID()->string() }, { "destinationPath", commandError.destination()->path() } };
        if (commandError.recovery())
            reply["recoveryPath"] = commandError.recovery()->path();
        return json(reply);
    } catch (...) {
        return json({ { "ok", false }, { "code", failureCode(error) }, { "error", errorDescription(error) } });
    }
}

std::string previewFailure(const std::exception_ptr& error)
{
    return json({ { "ok", false }, { "code", previewFailureCode(error) }, { "error", errorDescription(error) },
        { "details", std::string(previewReadOnlyDetails) } });
}

nlohmann::json markerPayload(const ProjectMarker& marker)
{
    nlohmann::json payload { { "at", marker.at } };
    if (marker.label)
        payload["label"] = *marker.label;
    if (marker.wallClock)
        payload["wallClock"] = AutomationWireTimestamp::string(*marker.wallClock);
    return payload;
}

nlohmann::json recordingStatusPayload(const AutomationRecordingStatus& status)
{
    nlohmann::json payload { { "ok", true }, { "recording", status.isRecording }, { "paused", status.isPaused },
        { "editorOpen", status.isEditorOpen }, { "openProjectIds", status.openProjectIDs } };
    if (status.startedAt)
        payload["recordingStartedAt"] = AutomationWireTimestamp::string(*status.startedAt);
    if (status.recordedSeconds)
        payload["recordingElapsed"] = *status.recordedSeconds;
    if (status.markers)
        payload["recordingMarkers"] = markersPayload(*status.markers);
    if (status.target)
        payload["recordingTarget"] = recordingTargetPayload(*status.target);
    if (status.source)
        payload["source"] = rawValue(*status.source);
    if (status.keystrokes)
        payload["keystrokes"] = *status.keystrokes;
    if (status.projectID)
        payload["projectId"] = *status.projectID;
    if (status.isProjectPending)
        payload["projectPending"] = true;
    if (status.rescuePending)
        payload["rescuePending"] = true;
    return payload;
}

std::string recordingStatusResponse(const AutomationRecordingStatus& status)
{
    return json(recordingStatusPayload(status));
}

std::string statusResponse(const AutomationRecordingStatus& status, const AutomationStatusDetails& details)
{
    auto reply = recordingStatusPayload(status);
    // Details that cannot be written out (text that is no UTF-8) are left out rather than turning
    // the whole reply into the encode failure: the status is still worth sending.
    try {
        auto members = details.encoded();
        static_cast<void>(members.dump());
        mergeMissing(reply, members);
    } catch (const std::exception&) {
    }
    return json(reply);
}

std::string targetsResponse(const AutomationRecordingTargets& targets)
{
    nlohmann::json members;
    try {
        members = targets.encoded();
    } catch (const CodingError&) {
        return json({ { "ok", false }, { "code", encodingFailedCode }, { "error", "could not encode the recording targets" } });
    }
    nlohmann::json reply { { "ok", true } };
    mergeMissing(reply, members);
    return json(reply);
}

std::string recordStartResponse(const AutomationRecordingStatus& status, Iso8601::Instant fallbackStartedAt)
{
    nlohmann::json reply { { "ok", true }, { "recording", status.isRecording },
        { "startedAt", AutomationWireTimestamp::string(status.startedAt.value_or(fallbackStartedAt)) } };
    if (status.keystrokes)
        reply["keystrokes"] = *status.keystrokes;
    return json(reply);
}

std::string recordStopResponse(const AutomationRecordingStopResult& result)
{
    const auto& status = result.status;
    nlohmann::json reply { { "ok", true }, { "stopping", true }, { "recording", status.isRecording }, { "editorOpen", status.isEditorOpen } };
    if (status.rescuePending)
        reply["rescuePending"] = true;
    if (status.projectID)
        reply["projectId"] = *status.projectID;
    if (status.isProjectPending)
        reply["projectPending"] = true;
    if (result.duration)
        reply["duration"] = *result.duration;
    if (!result.markers.empty())
        reply["markers"] = markersPayload(result.markers);
    return json(reply);
}

std::string recordMarkResponse(const AutomationRecordingMarkerResult& result, const AutomationRecordingStatus& status)
{
    auto reply = recordingStatusPayload(status);
    reply["marker"] = markerPayload(result.marker);
    reply["markers"] = markersPayload(result.markers);
    return json(reply);
}

std::string projectEncodingFailureResponse(const AutomationProjectInfo& snapshot, std::string_view subject, bool mutationCompleted)
{
    if (!mutationCompleted)
        return json({ { "ok", false }, { "code", encodingFailedCode }, { "error", "could not encode the " + std::string(subject) } });
    return json({ { "ok", false }, { "code", "outcome_unknown" },
        { "error", "the operation completed, but Kestrovane could not encode the updated " + std::string(subject) },
        { "details", "Do not retry this operation. Inspect this exact project before making another change." },
        { "projectId", snapshot.projectID.string() } });
}

std::string projectResponse(const AutomationProjectInfo& snapshot, const nlohmann::json& extra, bool mutationCompleted)
{
    if (snapshot.encodingFailure)
        return projectEncodingFailureResponse(snapshot, "project snapshot", mutationCompleted);
    nlohmann::json reply { { "ok", true }, { "projectId", snapshot.projectID.string() } };
    try {
        // The snapshot reports stored values untested; one that JSON cannot carry is refused here.
        reply["project"] = AutomationProjectInfo::encode(snapshot);
    } catch (const CodingError&) {
        return projectEncodingFailureResponse(snapshot, "project snapshot", mutationCompleted);
    }
    mergeMissing(reply, extra);
    auto text = json(reply);
    if (text == encodeFailedReply || text.size() > maximumProjectResponseBytes)
        return projectEncodingFailureResponse(snapshot, "project response", mutationCompleted);
    return text;
}

std::string styleOptionsResponse(const AutomationStyleOptions& options, const std::optional<std::string>& projectID)
{
    const auto unencodable = json({ { "ok", false }, { "code", encodingFailedCode }, { "error", "could not encode the style options" } });
    nlohmann::json reply { { "ok", true } };
    try {
        mergeMissing(reply, AutomationStyleOptions::encode(options));
    } catch (const CodingError&) {
        return unencodable;
    }
    if (projectID)
        reply["projectId"] = *projectID;
    // A saved style's name that is no valid text cannot be written either.
    auto text = json(reply);
    return text == encodeFailedReply ? unencodable : text;
}

std::string previewFailureCode(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AutomationPreviewRenderer::Failure& previewError) {
        return previewError.code();
    } catch (const AutomationCommandError& commandError) {
        if (commandError.kind() == AutomationCommandError::Kind::editFailed)
            return "preview_invalid_argument";
        if (commandError.kind() == AutomationCommandError::Kind::noEditor)
            return "project_not_open";
    } catch (...) {
    }
    return "preview_failed";
}

std::string refusal(std::string_view message, std::string_view code)
{
    return json({ { "ok", false }, { "code", code }, { "error", message } });
}

std::string failedCommandReply(AutomationWireCommand command, const std::exception_ptr& error)
{
    logger().error("[auto] " + std::string(rawValue(command)) + " FAILED", { privateField("error", errorDescription(error)) });
    return failure(error);
}

std::string succeededCommandReply(AutomationWireCommand command, std::string reply, std::string_view values)
{
    auto line = "[auto] " + std::string(rawValue(command)) + " OK";
    if (!values.empty())
        line += " - " + std::string(values);
    logger().info(line);
    return reply;
}

std::string notAvailableReply(AutomationWireCommand command)
{
    return refusal(std::string(rawValue(command)) + " is not available in this build", notAvailableCode);
}

}
