#include "app/automation/router/wire/AutomationCommandRouterCommandSteps.h"

#include "app/automation/AppStateAutomation.h"
#include "app/storage/bundle/BundleInfoDictionary.h"
#include "platform/exec/Clock.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

namespace kestrovane::AutomationCommandRouter {

namespace {

using enum AutomationWireCommand;

using DisplayTargets = std::vector<AutomationRecordingTargets::DisplayTarget>;
using WindowListing = AutomationRecordingTargets::WindowListing;

// The displays as the display handler lists them, beside what the window handler answers: the
// windows that passed the filter, how many it left out and why.
std::string targetsReply(DisplayTargets displays, WindowListing listing)
{
    const auto displayCount = static_cast<std::int64_t>(displays.size());
    const auto windowCount = static_cast<std::int64_t>(listing.windows.size());
    const auto omitted = listing.omitted;
    const AutomationRecordingTargets targets { std::move(displays), std::move(listing.windows), listing.omitted, listing.omittedBy };
    return succeededCommandReply(recordTargets, targetsResponse(targets),
        { publicField("displays", displayCount), publicField("windows", windowCount), publicField("omitted", omitted) });
}

void recordTargetsResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    afterReading(recordTargets, std::move(completion), [&] { return recordingTargetFilter(object); },
        [&handlers](AutomationTargetFilter filter, Completion completion) {
            handlers.automationDisplayTargets([&handlers, filter, completion](AutomationHandlerResult<DisplayTargets> outcome) mutable {
                afterReading(recordTargets, std::move(completion), [&] { return outcome.take(); },
                    [&handlers, &filter](DisplayTargets displays, Completion completion) {
                        handlers.automationWindowTargets(filter, replyAfter<WindowListing>(recordTargets, std::move(completion),
                            [displays = std::move(displays)](const WindowListing& listing) { return targetsReply(displays, listing); }));
                    });
            });
        });
}

// Pause and resume answer the status read once the change is made.
void pausedResponse(AutomationWireCommand command, bool paused, AutomationCommandHandlers& handlers, Completion completion)
{
    handlers.automationSetPaused(paused, replyAfter<AutomationDone>(command, std::move(completion), [command, &handlers](auto) {
        return succeededCommandReply(command, recordingStatusResponse(handlers.automationRecordingStatus()));
    }));
}

std::string recordMarkReply(const nlohmann::json& object, AutomationCommandHandlers& handlers)
{
    // The handler trims the label and drops an empty one; it gets the text exactly as sent.
    const auto label = optionalStringArgument(object, "label", false, false);
    const auto result = handlers.automationMarkRecording(label, handlers.automationClock().wallNow());
    const auto status = handlers.automationRecordingStatus();
    return succeededCommandReply(recordMark, recordMarkResponse(result, status),
        { publicField("at", result.marker.at), publicField("total", static_cast<std::int64_t>(result.markers.size())) });
}

std::string openedReply(const AutomationOpenedFile& opened, const std::string& requestedPath)
{
    const auto& status = opened.status;
    nlohmann::json reply { { "ok", true }, { "opened", true }, { "path", opened.path }, { "recording", status.isRecording },
        { "paused", status.isPaused }, { "editorOpen", status.isEditorOpen } };
    if (status.projectID)
        reply["projectId"] = *status.projectID;
    if (status.isProjectPending)
        reply["projectPending"] = true;
    return succeededCommandReply(projectOpen, json(reply), { privateField("path", requestedPath) });
}

void projectOpenResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    const auto path = identifier(object, "path");
    if (!path) {
        completion(refusal("project.open requires a non-empty \"path\""));
        return;
    }
    handlers.automationOpenFile(*path, replyAfter<AutomationOpenedFile>(projectOpen, std::move(completion),
        [path = *path](const AutomationOpenedFile& opened) { return openedReply(opened, path); }));
}

void projectInfoResponse(AutomationCommandHandlers& handlers, Completion completion)
{
    handlers.automationEditorViewModel(replyAfter<EditorViewModel*>(projectInfo, std::move(completion), [&handlers](EditorViewModel* editor) {
        return projectResponse(handlers.automationProjectInfo(editorOf(editor)), nlohmann::json::object(), false);
    }));
}

void projectSaveResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    afterReading(projectSave, std::move(completion), [&] { return optionalIdentifierArgument(object, "path", true); },
        [&handlers](std::optional<std::string> path, Completion completion) {
            handlers.automationSaveProject(path, replyAfter<AutomationSavedProject>(projectSave, std::move(completion), [](const AutomationSavedProject& saved) {
                return succeededCommandReply(projectSave,
                    json({ { "ok", true }, { "savedPath", saved.url.path() }, { "projectId", saved.projectID.string() } }),
                    { privateField("path", saved.url.path()) });
            }));
        });
}

// Status reads write no line of their own, not even when a handler refuses.
std::string statusReply(AutomationCommandHandlers& handlers)
{
    try {
        const auto read = handlers.automationStatusWithDetails();
        return statusResponse(read.status, read.details);
    } catch (...) {
        return failure(std::current_exception());
    }
}

}

std::string pingResponse(const BundleInfoDictionary& bundle)
{
    return json({ { "ok", true }, { "pong", true }, { "pid", static_cast<std::int64_t>(getpid()) },
        { "version", AppStateAutomation::automationAppVersion(bundle) },
        { "bundleIdentifier", bundle.string(BundleInfoDictionary::identifierKey).value_or("unknown") } });
}

void statusCommandResponse(AutomationWireCommand command, const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    switch (command) {
    case ping:
        return completion(pingResponse(BundleInfoDictionary::main()));
    case status:
        return completion(statusReply(handlers));
    case operationStatus:
        // Called directly, outside any agent's request: the caller's own scope is the direct client's.
        return completion(operationStatusResponse(object, AutomationOperationLedger::DirectClient {}, AutomationOperationLedger::shared()));
    case recordTargets:
        return recordTargetsResponse(object, handlers, std::move(completion));
    case recordPause:
        return pausedResponse(recordPause, true, handlers, std::move(completion));
    case recordResume:
        return pausedResponse(recordResume, false, handlers, std::move(completion));
    case recordStop:
        return handlers.automationStopRecording(replyAfter<AutomationRecordingStopResult>(recordStop, std::move(completion), [](const auto& stopped) {
            return succeededCommandReply(recordStop, recordStopResponse(stopped),
                { publicField("recording", stopped.status.isRecording), publicField("markers", static_cast<std::int64_t>(stopped.markers.size())) });
        }));
    case recordMark:
        return completion(commandReply(recordMark, [&] { return recordMarkReply(object, handlers); }));
    case projectOpen:
        return projectOpenResponse(object, handlers, std::move(completion));
    case projectInfo:
        return projectInfoResponse(handlers, std::move(completion));
    case projectSave:
        return projectSaveResponse(object, handlers, std::move(completion));
    default:
        return completion(refusal("internal routing error", internalErrorCode));
    }
}

}
