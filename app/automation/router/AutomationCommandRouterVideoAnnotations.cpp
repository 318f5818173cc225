#include "app/automation/router/wire/AutomationCommandRouterCommandSteps.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

namespace {

using enum AutomationWireCommand;

[[noreturn]] void refuse(std::string message)
{
    throw AutomationCommandError::editFailed(std::move(message));
}

// A JSON number, never a Boolean or a number written as text, whose value is finite.
double numeric(const nlohmann::json& object, std::string_view key)
{
    const auto* value = member(object, key);
    if (!value || !value->is_number() || !std::isfinite(value->get<double>()))
        refuse(std::string(key) + " must be a finite JSON number");
    return value->get<double>();
}

// An object holding exactly the keys given, whatever their values.
bool hasExactly(const nlohmann::json& value, std::initializer_list<std::string_view> keys)
{
    if (!value.is_object() || value.size() != keys.size())
        return false;
    return std::ranges::all_of(keys, [&](std::string_view key) { return value.contains(key); });
}

// Present counts, null included: a key sent as null names a point that is not there.
std::optional<AutomationPointInfo> point(const nlohmann::json& object, std::string_view key)
{
    const auto* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!hasExactly(*value, { "x", "y" }))
        refuse(std::string(key) + " must contain x and y");
    return AutomationPointInfo { numeric(*value, "x"), numeric(*value, "y") };
}

// Null reads as absent.
std::optional<std::string> optionalText(const nlohmann::json& object, std::string_view key)
{
    const auto* value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        refuse("\"" + std::string(key) + "\" must be a string");
    return value->get<std::string>();
}

std::string annotationReply(const AutomationVideoAnnotationResult& result)
{
    return projectResponse(result.project, { { "annotationId", result.annotationID.string() } }, true);
}

}

AutomationVideoAnnotationRequest videoAnnotationArguments(const nlohmann::json& object)
{
    AutomationVideoAnnotationRequest request;
    auto& annotation = request.annotation;
    if (const auto* rect = member(object, "rect")) {
        if (!hasExactly(*rect, { "x", "y", "width", "height" }))
            refuse("rect must contain x, y, width and height");
        annotation.rect = AutomationRectInfo { numeric(*rect, "x"), numeric(*rect, "y"), numeric(*rect, "width"), numeric(*rect, "height") };
    }
    const auto* kind = member(object, "kind");
    if (!kind || !kind->is_string())
        refuse("kind is required");
    annotation.kind = kind->get<std::string>();
    annotation.from = point(object, "from");
    annotation.to = point(object, "to");
    annotation.at = point(object, "at");
    annotation.text = optionalText(object, "text");
    annotation.color = optionalText(object, "color");
    if (member(object, "width"))
        annotation.width = numeric(object, "width");
    request.start = numeric(object, "start");
    request.end = numeric(object, "end");
    request.entrance = optionalText(object, "entrance");
    return request;
}

void videoAnnotationResponse(AutomationWireCommand command, const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    if (command != editVideoAnnotate && command != editVideoAnnotateRemove)
        return completion(refusal("internal routing error", internalErrorCode));
    // What the handler runs once the editor is found; the arguments are judged before the lookup.
    std::function<AutomationVideoAnnotationResult(EditorViewModel&)> edit;
    try {
        if (command == editVideoAnnotate) {
            edit = [&handlers, request = videoAnnotationArguments(object)](EditorViewModel& editor) {
                return handlers.automationAddVideoAnnotation(request, editor);
            };
        } else {
            const auto* id = member(object, "id");
            if (!id || !id->is_string())
                refuse("id must be an annotation UUID");
            edit = [&handlers, id = id->get<std::string>()](EditorViewModel& editor) { return handlers.automationRemoveVideoAnnotation(id, editor); };
        }
    } catch (...) {
        return completion(failure(std::current_exception()));
    }
    handlers.automationEditorViewModel([edit = std::move(edit), completion = std::move(completion)](AutomationHandlerResult<EditorViewModel*> outcome) {
        try {
            completion(annotationReply(edit(editorOf(outcome.take()))));
        } catch (...) {
            completion(failure(std::current_exception()));
        }
    });
}

}
