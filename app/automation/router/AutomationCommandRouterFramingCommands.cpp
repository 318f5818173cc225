#include "app/automation/router/wire/AutomationCommandRouterCommandSteps.h"

#include "contract/AutomationMCPToolSchemas.h"

#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

namespace {

using enum AutomationWireCommand;

// How long a crop by ratio waits for the editor to learn its source's shape: 20 looks 0.1 s apart.
constexpr int aspectRatioAttempts = 20;
constexpr double aspectRatioInterval = 0.1;

std::string framedReply(AutomationWireCommand command, const AutomationProjectInfo& project, std::initializer_list<LogField> logged = {})
{
    return succeededCommandReply(command, projectResponse(project, nlohmann::json::object(), true), logged);
}

std::string missingPresetMessage()
{
    std::string names;
    for (const auto& name : AutomationMCPToolSchemas::aspectPresets())
        names += (names.empty() ? "" : ", ") + name;
    return "edit.aspect requires a non-empty \"preset\" (" + names + ")";
}

void aspectResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    const auto preset = identifier(object, "preset");
    if (!preset) {
        completion(refusal(missingPresetMessage()));
        return;
    }
    afterReading(editAspect, std::move(completion), [&] { return optionalIdentifierArgument(object, "fit", false); },
        [&handlers, &preset](std::optional<std::string> fit, Completion completion) {
            handlers.automationSetAspect(preset, fit, replyAfter<AutomationProjectInfo>(editAspect, std::move(completion),
                [preset = *preset](const AutomationProjectInfo& project) { return framedReply(editAspect, project, { publicField("preset", preset) }); }));
        });
}

AutomationCropRequest cropArguments(const nlohmann::json& object)
{
    AutomationCropRequest request;
    request.rect = optionalNormalizedRectArgument(object, "rect");
    request.ratio = optionalIdentifierArgument(object, "ratio", false);
    request.clear = optionalBooleanArgument(object, "clear");
    return request;
}

void cropResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    afterReading(editCrop, std::move(completion), [&] { return cropArguments(object); }, [&handlers](AutomationCropRequest request, Completion completion) {
        handlers.automationEditorViewModel([&handlers, request, completion](AutomationHandlerResult<EditorViewModel*> outcome) mutable {
            afterReading(editCrop, std::move(completion), [&] { return &editorOf(outcome.take()); },
                [&handlers, &request](EditorViewModel* editor, Completion completion) {
                    auto crop = [&handlers, request, editor, completion] {
                        completion(commandReply(editCrop, [&] { return framedReply(editCrop, handlers.automationSetCrop(request, *editor)); }));
                    };
                    if (!request.ratio)
                        return crop();
                    // A wait that gives up says nothing: the crop follows either way and judges the ratio itself.
                    // Only an editor that closed meanwhile is not cropped, since nothing is left to crop.
                    handlers.automationAwaitSourceAspectRatio(*editor, aspectRatioAttempts, aspectRatioInterval,
                        [crop, completion](AutomationHandlerResult<AutomationDone> waited) {
                            try {
                                waited.take();
                            } catch (const AutomationCommandError& error) {
                                if (error.kind() == AutomationCommandError::Kind::noEditor)
                                    return completion(failedCommandReply(editCrop, std::current_exception()));
                            } catch (...) {
                            }
                            crop();
                        });
                });
        });
    });
}

AutomationCursorRequest cursorArguments(const nlohmann::json& object)
{
    AutomationCursorRequest request;
    request.visible = optionalBooleanArgument(object, "visible");
    request.style = optionalIdentifierArgument(object, "style", false);
    request.scale = optionalNumberArgument(object, "scale");
    return request;
}

}

void cursorCommandResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    afterReading(editCursor, std::move(completion), [&] { return cursorArguments(object); }, [&handlers](AutomationCursorRequest request, Completion completion) {
        handlers.automationEditorViewModel(replyAfter<EditorViewModel*>(editCursor, std::move(completion), [&handlers, request](EditorViewModel* editor) {
            return framedReply(editCursor, handlers.automationSetCursor(request, editorOf(editor)));
        }));
    });
}

void framingCommandResponse(AutomationWireCommand command, const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    switch (command) {
    case editAspect:
        return aspectResponse(object, handlers, std::move(completion));
    case editCrop:
        return cropResponse(object, handlers, std::move(completion));
    default:
        return completion(refusal("internal routing error", internalErrorCode));
    }
}

}
