#include "app/automation/router/AutomationCommandRouterRecordStart.h"

#include "app/storage/durable/SharedRecoveryProcessLease.h"

#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

namespace {

// The commands that the screenshot builder answers, given their wire name.
bool isScreenshotFamily(AutomationWireCommand command)
{
    using enum AutomationWireCommand;
    return command == shot || command == projectText || command == editAnnotate || command == editAnnotateRemove || command == editMosaic
        || command == editMosaicRemove;
}

}

void screenshotFamilyReply(AutomationWireCommand command, const nlohmann::json& object, AutomationCommandHandlers& handlers,
    SharedRecoveryProcessLease& lease, Completion completion)
{
    screenshotCommandResponse(command, object, handlers, lease, [completion = std::move(completion)](std::optional<std::string> reply) {
        completion(reply ? std::move(*reply) : refusal("internal routing error", internalErrorCode));
    });
}

void route(AutomationWireCommand command, const nlohmann::json& object, AutomationCommandHandlers& handlers, SharedRecoveryProcessLease& lease,
    Completion completion)
{
    if (requiresSharedRecoveryReadiness(command)) {
        try {
            lease.requireReadyForNewOperation();
        } catch (...) {
            completion(failure(std::current_exception()));
            return;
        }
    }
    if (isScreenshotFamily(command)) {
        screenshotFamilyReply(command, object, handlers, lease, std::move(completion));
        return;
    }
    switch (command) {
    case AutomationWireCommand::ping:
    case AutomationWireCommand::status:
    case AutomationWireCommand::operationStatus:
    case AutomationWireCommand::recordTargets:
    case AutomationWireCommand::recordPause:
    case AutomationWireCommand::recordResume:
    case AutomationWireCommand::recordStop:
    case AutomationWireCommand::recordMark:
    case AutomationWireCommand::projectOpen:
    case AutomationWireCommand::projectInfo:
    case AutomationWireCommand::projectSave:
        statusCommandResponse(command, object, handlers, std::move(completion));
        return;
    case AutomationWireCommand::recordStart:
        recordStartCommandResponse(object, handlers, std::move(completion));
        return;
    case AutomationWireCommand::editZoomAdd:
    case AutomationWireCommand::editZoomRemove:
    case AutomationWireCommand::editZoomLevel:
    case AutomationWireCommand::editTrim:
    case AutomationWireCommand::editSplit:
    case AutomationWireCommand::editSpeed:
    case AutomationWireCommand::styleOptions:
    case AutomationWireCommand::editStyle:
    case AutomationWireCommand::editBackground:
    case AutomationWireCommand::editBorder:
    case AutomationWireCommand::editLook:
    case AutomationWireCommand::editExport:
        editCommandResponse(command, object, handlers, std::move(completion));
        return;
    case AutomationWireCommand::editCursor:
        cursorCommandResponse(object, handlers, std::move(completion));
        return;
    case AutomationWireCommand::editAspect:
    case AutomationWireCommand::editCrop:
        framingCommandResponse(command, object, handlers, std::move(completion));
        return;
    case AutomationWireCommand::editCaptions:
        captionEditResponse(object, handlers, std::move(completion));
        return;
    case AutomationWireCommand::captionsExport:
        captionExportResponse(object, handlers, std::move(completion));
        return;
    case AutomationWireCommand::projectCaptions:
        captionInspectionResponse(object, handlers, std::move(completion));
        return;
    case AutomationWireCommand::exportStart:
    case AutomationWireCommand::exportStatus:
    case AutomationWireCommand::exportCancel:
        exportCommandResponse(rawValue(command), object, handlers, lease, std::move(completion));
        return;
    case AutomationWireCommand::projectPreview:
        previewCommandResponse(object, handlers, std::move(completion));
        return;
    case AutomationWireCommand::projectClose:
        projectCloseCommandResponse(object, handlers, std::move(completion));
        return;
    case AutomationWireCommand::editHistory:
        historyCommandResponse(object, handlers, std::move(completion));
        return;
    case AutomationWireCommand::editKeystrokes:
        keystrokeCommandResponse(object, handlers, std::move(completion));
        return;
    case AutomationWireCommand::editVideoAnnotate:
    case AutomationWireCommand::editVideoAnnotateRemove:
        videoAnnotationResponse(command, object, handlers, std::move(completion));
        return;
    case AutomationWireCommand::captionsGenerate:
    case AutomationWireCommand::captionsStatus:
    case AutomationWireCommand::captionsCancel:
        captionJobResponse(command, object, handlers, std::move(completion));
        return;
    default:
        // Every other command's handling comes with its own family of replies.
        completion(notAvailableReply(command));
        return;
    }
}

}
