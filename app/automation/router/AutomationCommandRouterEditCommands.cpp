#include "app/automation/router/wire/AutomationCommandRouterCommandSteps.h"

#include "app/model/presets/UserStylePreset.h"
#include "app/state/windows/EditorWindowStoring.h"

#include <nlohmann/json.hpp>
#include <tuple>

namespace kestrovane::AutomationCommandRouter {

namespace {

using enum AutomationWireCommand;
using ProjectCompletion = AutomationHandlerCompletion<AutomationProjectInfo>;

// The completion of an edit handler: the success line, with the value it names when there is
// one, and the project as it is after the change.
ProjectCompletion edited(AutomationWireCommand command, Completion completion, std::optional<LogField> logged = std::nullopt)
{
    return replyAfter<AutomationProjectInfo>(command, std::move(completion), [command, logged](const AutomationProjectInfo& project) {
        auto reply = projectResponse(project, nlohmann::json::object(), true);
        return logged ? succeededCommandReply(command, std::move(reply), { *logged }) : succeededCommandReply(command, std::move(reply));
    });
}

constexpr std::string_view focusMessage = "edit.zoom.add \"focus\" must be an object {x, y} of 0-1 fractions of the frame (0,0 = top-left)";

struct ZoomSpanArguments {
    double at = 0;
    std::optional<Point> focus;
    std::optional<double> duration;
    std::optional<double> level;
};

ZoomSpanArguments zoomSpanArguments(const nlohmann::json& object)
{
    ZoomSpanArguments arguments { requiredNumber(object, editZoomAdd, "at", "source seconds") };
    // A focus that is there must be a point, even a null one; only a missing focus means none.
    if (member(object, "focus")) {
        arguments.focus = normalizedPoint(object, "focus");
        if (!arguments.focus)
            throw ArgumentRefusal { std::string(focusMessage) };
    }
    arguments.duration = optionalNumberArgument(object, "duration");
    arguments.level = optionalNumberArgument(object, "level");
    return arguments;
}

void zoomSpanResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    afterReading(editZoomAdd, std::move(completion), [&] { return zoomSpanArguments(object); }, [&handlers](ZoomSpanArguments span, Completion completion) {
        handlers.automationEditableViewModel(replyAfter<EditorViewModel*>(editZoomAdd, std::move(completion), [&handlers, span](EditorViewModel* editor) {
            const auto added = handlers.automationAddZoomSpan(span.at, span.duration, span.level, span.focus, editorOf(editor));
            const auto spanID = added.spanID.string();
            return succeededCommandReply(editZoomAdd, projectResponse(added.project, { { "spanId", spanID } }, true), { publicField("span", spanID) });
        }));
    });
}

// Reads no argument of its own beyond the project, changes nothing and logs nothing.
std::string styleOptionsReply(const nlohmann::json& object, AutomationCommandHandlers& handlers)
{
    try {
        const auto text = identifier(object, "projectId");
        const auto projectID = text ? Uuid::fromString(*text) : std::nullopt;
        std::shared_ptr<EditorViewModel> editor;
        if (const auto* windows = handlers.automationEditorWindows(); windows && projectID)
            editor = windows->editorViewModel(*projectID);
        const auto preferences = handlers.automationPreferences();
        const auto savedPresets = preferences ? UserStylePresetStore::load(*preferences) : std::vector<UserStylePreset> {};
        const auto options = handlers.automationStyleOptions(savedPresets, editor.get());
        return styleOptionsResponse(options, projectID ? std::optional(projectID->string()) : std::nullopt);
    } catch (...) {
        return failure(std::current_exception());
    }
}

}

void editCommandResponse(AutomationWireCommand command, const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    const auto id = [&] { return requiredIdentifier(object, command, "id"); };
    const auto preset = [&] { return requiredIdentifier(object, command, "preset"); };
    switch (command) {
    case editZoomAdd:
        return zoomSpanResponse(object, handlers, std::move(completion));
    case editZoomRemove:
        return afterReading(command, std::move(completion), id, [&](std::string span, Completion completion) {
            handlers.automationRemoveZoomSpan(span, edited(command, std::move(completion), publicField("span", span)));
        });
    case editZoomLevel:
        return afterReading(command, std::move(completion), [&] {
            auto span = id();
            return std::pair(span, requiredNumber(object, command, "level"));
        }, [&](auto arguments, Completion completion) {
            const auto& [span, level] = arguments;
            handlers.automationSetZoomLevel(span, level, edited(command, std::move(completion), publicField("span", span)));
        });
    case editTrim:
        return afterReading(command, std::move(completion), [&] {
            auto clip = id();
            auto start = optionalNumberArgument(object, "start");
            return std::tuple(clip, start, optionalNumberArgument(object, "end"));
        }, [&](auto arguments, Completion completion) {
            const auto& [clip, start, end] = arguments;
            handlers.automationTrimClip(clip, start, end, edited(command, std::move(completion), publicField("clip", clip)));
        });
    case editSplit:
        return afterReading(command, std::move(completion), [&] { return requiredNumber(object, command, "at", "timeline seconds"); },
            [&](double at, Completion completion) { handlers.automationSplit(at, edited(command, std::move(completion), publicField("at", at))); });
    case editSpeed:
        return afterReading(command, std::move(completion), [&] {
            auto clip = id();
            return std::pair(clip, requiredNumber(object, command, "speed"));
        }, [&](auto arguments, Completion completion) {
            const auto& [clip, speed] = arguments;
            handlers.automationSetClipSpeed(clip, speed, edited(command, std::move(completion), publicField("clip", clip)));
        });
    case styleOptions:
        return completion(styleOptionsReply(object, handlers));
    case editStyle:
        return afterReading(command, std::move(completion), preset, [&](std::string name, Completion completion) {
            handlers.automationApplyStyle(name, edited(command, std::move(completion), publicField("preset", name)));
        });
    case editBackground:
        return afterReading(command, std::move(completion), [&] {
            auto color = optionalIdentifierArgument(object, "color", false);
            auto mesh = optionalNumberArgument(object, "mesh");
            return std::tuple(color, mesh, optionalNumberArgument(object, "gradient"));
        }, [&](auto arguments, Completion completion) {
            const auto& [color, mesh, gradient] = arguments;
            handlers.automationSetBackground(color, mesh, gradient, edited(command, std::move(completion)));
        });
    case editBorder:
        return afterReading(command, std::move(completion), preset, [&](std::string name, Completion completion) {
            handlers.automationSetBorder(name, edited(command, std::move(completion), publicField("preset", name)));
        });
    case editLook:
        return afterReading(command, std::move(completion), [&] {
            auto padding = optionalNumberArgument(object, "padding");
            auto shadow = optionalBooleanArgument(object, "shadow");
            auto opacity = optionalNumberArgument(object, "shadowOpacity");
            auto radius = optionalNumberArgument(object, "shadowRadius");
            auto offsetY = optionalNumberArgument(object, "shadowOffsetY");
            return std::tuple(padding, shadow, opacity, radius, offsetY, optionalNumberArgument(object, "cornerRadius"));
        }, [&](auto arguments, Completion completion) {
            const auto& [padding, shadow, opacity, radius, offsetY, cornerRadius] = arguments;
            handlers.automationSetLook(padding, shadow, opacity, radius, offsetY, cornerRadius, edited(command, std::move(completion)));
        });
    case editExport:
        return afterReading(command, std::move(completion), [&] { return exportSettingsRequest(object); },
            [&](const AutomationExportSettingsRequest& request, Completion completion) {
                handlers.automationSetExportSettings(request, edited(command, std::move(completion)));
            });
    default:
        return completion(refusal("internal routing error", internalErrorCode));
    }
}

}
