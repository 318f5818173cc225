#include "app/automation/router/AutomationCommandRouter.h"
#include "app/automation/router/AutomationCommandRouterRecordStart.h"

#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

namespace {

using enum AutomationWireCommand;

// A handler's project answer: the project reply on success, its failure line and reply otherwise.
AutomationHandlerCompletion<AutomationProjectInfo> projectEdit(AutomationWireCommand command, std::string logValues, Completion completion)
{
    return [command, logValues = std::move(logValues), completion = std::move(completion)](AutomationHandlerResult<AutomationProjectInfo> result) {
        try {
            auto project = result.take();
            completion(succeededCommandReply(command, projectResponse(project, nlohmann::json::object(), true), logValues));
        } catch (...) {
            completion(failedCommandReply(command, std::current_exception()));
        }
    };
}

void recognizedTextCommand(AutomationCommandHandlers& handlers, Completion completion)
{
    handlers.automationRecognizedText([completion = std::move(completion)](AutomationHandlerResult<AutomationRecognizedTextResult> result) {
        try {
            auto recognized = result.take();
            completion(succeededCommandReply(projectText, recognizedTextResponse(recognized.recognizedText, recognized.projectID),
                "lines=" + std::to_string(recognized.recognizedText.lines.size())));
        } catch (...) {
            completion(failedCommandReply(projectText, std::current_exception()));
        }
    });
}

void annotateCommand(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    const auto kind = identifier(object, "kind");
    if (!kind)
        return completion(refusal("edit.annotate requires a non-empty \"kind\""));
    AutomationAnnotationRequest request;
    try {
        request = annotationRequest(*kind, object);
    } catch (...) {
        return completion(failedCommandReply(editAnnotate, std::current_exception()));
    }
    handlers.automationAddAnnotation(request, projectEdit(editAnnotate, "kind=" + *kind, std::move(completion)));
}

void removeAnnotationCommand(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    const auto id = identifier(object, "id");
    if (!id)
        return completion(refusal("edit.annotate.remove requires a non-empty \"id\""));
    handlers.automationRemoveAnnotation(*id, projectEdit(editAnnotateRemove, {}, std::move(completion)));
}

void mosaicCommand(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    const auto rect = normalizedRect(object, "rect");
    if (!rect)
        return completion(refusal("edit.mosaic requires a \"rect\" {x, y, w, h} in 0-1 image fractions"));
    handlers.automationAddMosaicRegion(*rect, projectEdit(editMosaic, {}, std::move(completion)));
}

void removeMosaicCommand(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    const auto index = number(object, "index");
    if (!index)
        return completion(refusal("edit.mosaic.remove requires a numeric \"index\" from project.mosaic"));
    handlers.automationRemoveMosaicRegion(*index, projectEdit(editMosaicRemove, {}, std::move(completion)));
}

std::optional<AutomationPointInfo> pointInfo(const std::optional<Point>& value)
{
    if (!value)
        return std::nullopt;
    return AutomationPointInfo { value->x, value->y };
}

}

void screenshotCommandResponse(AutomationWireCommand command, const nlohmann::json& object, AutomationCommandHandlers& handlers,
    SharedRecoveryProcessLease& lease, std::function<void(std::optional<std::string>)> completion)
{
    auto reply = [completion](std::string line) { completion(std::move(line)); };
    switch (command) {
    case shot:
        return shotResponse(object, handlers, lease, std::move(reply));
    case projectText:
        return recognizedTextCommand(handlers, std::move(reply));
    case editAnnotate:
        return annotateCommand(object, handlers, std::move(reply));
    case editAnnotateRemove:
        return removeAnnotationCommand(object, handlers, std::move(reply));
    case editMosaic:
        return mosaicCommand(object, handlers, std::move(reply));
    case editMosaicRemove:
        return removeMosaicCommand(object, handlers, std::move(reply));
    default:
        return completion(std::nullopt);
    }
}

void shotResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, SharedRecoveryProcessLease& lease, Completion completion)
{
    const auto resolution = captureTarget(object, "shot");
    if (const auto* rejected = std::get_if<RecordStartRejection>(&resolution))
        return completion(refusal(rejected->text));
    const auto& target = std::get<RecordStartTarget>(resolution);
    // Read before the shutter, so that the context names what was on screen when the agent asked.
    auto fields = captureContextFields(target, handlers);
    handlers.automationCaptureScreenshot(target, &lease,
        [fields = std::move(fields), description = target.logDescription(), completion = std::move(completion)](
            AutomationHandlerResult<AutomationScreenshotCaptureResult> result) mutable {
            try {
                auto capture = result.take();
                auto context = addingCapturedWindowArea(capture.capturedWindowArea, std::move(fields));
                const std::string reply = capture.project
                    ? projectResponse(*capture.project, nlohmann::json { { "captured", true } }, true)
                    : json({ { "ok", true }, { "captured", true }, { "projectId", capture.projectID }, { "projectPending", true } });
                completion(succeededCommandReply(shot, addingCaptureContext(reply, context), "target=" + description));
            } catch (...) {
                completion(failedCommandReply(shot, std::current_exception()));
            }
        });
}

std::string recognizedTextResponse(const AutomationRecognizedText& text, const Uuid& projectID)
{
    try {
        nlohmann::json lines = nlohmann::json::array();
        for (const auto& line : text.lines)
            lines.push_back({ { "text", line.text }, { "rect", AutomationRectInfo::encode(line.rect) } });
        nlohmann::json reply { { "ok", true }, { "projectId", projectID.string() }, { "text", text.text }, { "lines", std::move(lines) } };
        return reply.dump();
    } catch (const std::exception&) {
        return json({ { "ok", false }, { "code", encodingFailedCode }, { "error", "could not encode the recognized text" } });
    }
}

AutomationAnnotationRequest annotationRequest(const std::string& kind, const nlohmann::json& object)
{
    AutomationAnnotationRequest request { .kind = kind };
    request.rect = optionalNormalizedRectArgument(object, "rect");
    request.from = pointInfo(optionalNormalizedPointArgument(object, "from"));
    request.to = pointInfo(optionalNormalizedPointArgument(object, "to"));
    request.at = pointInfo(optionalNormalizedPointArgument(object, "at"));
    if (const auto* text = member(object, "text"); text && !text->is_null()) {
        if (!text->is_string())
            throw AutomationCommandError::editFailed("\"text\" must be a string");
        request.text = text->get<std::string>();
    }
    request.color = optionalIdentifierArgument(object, "color", false);
    request.width = optionalNumberArgument(object, "width");
    return request;
}

}
