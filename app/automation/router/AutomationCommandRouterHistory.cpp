#include "app/automation/router/AutomationCommandRouter.h"

#include "platform/text/UnicodeScalars.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

namespace {

using StopReason = AutomationHistoryResult::StopReason;

constexpr std::size_t boundedNameBytes = 1024;
// {"name":""}
constexpr std::size_t nameEnvelopeBytes = 11;

nlohmann::json historyMembers(const AutomationHistoryResult& result, const std::vector<std::string>& actionNames)
{
    nlohmann::json members { { "action", rawValue(result.action) },
        { "requestedSteps", result.requestedSteps }, { "completedSteps", result.actionNames.size() }, { "actionNames", actionNames },
        { "stopReason", rawValue(result.stopReason) } };
    if (result.stopReason == StopReason::blocked) {
        members.update({ { "ok", false }, { "code", "history_blocked" }, { "error", "Finish the current edit before continuing history." },
            { "details", "Completed steps and committed input are retained. Inspect the returned project before deciding what to do next." } });
    }
    return members;
}

// The snapshot could not be sent: the failure's own members under the history members, without the project.
std::string historyFallback(nlohmann::json reply, const AutomationHistoryResult& result, std::size_t maximumFallbackBytes)
{
    reply.update(historyMembers(result, result.actionNames));
    reply["snapshotUnavailable"] = true;
    auto text = json(reply);
    if (text.size() <= maximumFallbackBytes)
        return text;
    std::vector<std::string> bounded;
    for (const auto& name : result.actionNames)
        bounded.push_back(historyBoundedActionName(name));
    reply.update(historyMembers(result, bounded));
    reply["actionNamesTruncated"] = true;
    return json(reply);
}


}

HistoryArguments historyArguments(const nlohmann::json& object)
{
    HistoryArguments arguments;
    const auto* action = member(object, "action");
    const auto named = action && action->is_string() ? enumFromRawValue<AutomationHistoryAction>(action->get_ref<const std::string&>()) : std::nullopt;
    if (!named)
        throw AutomationCommandError::editFailed("history action must be undo or redo");
    arguments.action = *named;
    if (const auto* steps = member(object, "steps")) {
        const auto count = wholeNumber(*steps);
        if (!count || *count < 1 || *count > 10)
            throw AutomationCommandError::editFailed("history steps must be an integer from 1 through 10");
        arguments.steps = static_cast<int>(*count);
    }
    return arguments;
}

void historyCommandResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    HistoryArguments arguments;
    try {
        arguments = historyArguments(object);
    } catch (...) {
        completion(failure(std::current_exception()));
        return;
    }
    handlers.automationEditorViewModel([&handlers, arguments, completion = std::move(completion)](AutomationHandlerResult<EditorViewModel*> outcome) {
        try {
            auto* editor = outcome.take();
            if (!editor)
                throw AutomationCommandError::noEditor();
            const auto result = handlers.automationHistory(arguments.action, arguments.steps, *editor);
            completion(historyResponse(result, maximumProjectResponseBytes));
        } catch (...) {
            completion(failure(std::current_exception()));
        }
    });
}

std::string historyResponse(const AutomationHistoryResult& result, std::size_t maximumFallbackBytes)
{
    const auto members = historyMembers(result, result.actionNames);
    auto text = projectResponse(result.project, members, true);
    auto reply = nlohmann::json::parse(text, nullptr, false);
    if (reply.is_object() && reply.value("code", nlohmann::json()) == "outcome_unknown")
        return historyFallback(std::move(reply), result, maximumFallbackBytes);
    // The project reply keeps its own "ok"; a blocked history says false beside the snapshot.
    if (!reply.is_object() || !members.contains("ok"))
        return text;
    reply.update(members);
    text = json(reply);
    if (text == encodeFailedReply || text.size() > maximumProjectResponseBytes)
        return historyFallback(nlohmann::json::parse(projectEncodingFailureResponse(result.project, "project response", true)), result,
            maximumFallbackBytes);
    return text;
}

std::string historyBoundedActionName(std::string_view name)
{
    // Each scalar's escape is the same wherever it stands, so the encoding grows by one scalar's
    // share at a time.
    std::size_t bytes = nameEnvelopeBytes;
    std::size_t kept = 0;
    while (kept < name.size()) {
        // Bytes that begin no scalar cannot be encoded at all.
        const auto length = UnicodeScalars::sequenceLength(name.substr(kept));
        if (length == 0)
            break;
        const auto escaped = json({ { "name", name.substr(kept, length) } }).size() - nameEnvelopeBytes;
        if (bytes + escaped > boundedNameBytes)
            break;
        bytes += escaped;
        kept += length;
    }
    return std::string(name.substr(0, kept));
}

AutomationKeystrokeRequest keystrokeArguments(const nlohmann::json& object)
{
    AutomationKeystrokeRequest request;
    const auto* visible = member(object, "visible");
    if (visible) {
        if (!visible->is_boolean())
            throw AutomationCommandError::editFailed("visible must be a JSON boolean");
        request.visible = visible->get<bool>();
    }
    const auto* scale = member(object, "scale");
    if (scale) {
        const auto value = scale->is_number() ? scale->get<double>() : std::nan("");
        if (!std::isfinite(value) || value < 0.5 || value > 2)
            throw AutomationCommandError::editFailed("keystroke scale must be a finite JSON number from 0.5 through 2");
        request.scale = value;
    }
    if (!visible && !scale)
        throw AutomationCommandError::editFailed("edit.keystrokes needs visible and/or scale");
    return request;
}

void keystrokeCommandResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    AutomationKeystrokeRequest request;
    try {
        request = keystrokeArguments(object);
    } catch (...) {
        completion(failure(std::current_exception()));
        return;
    }
    handlers.automationEditorViewModel([&handlers, request, completion = std::move(completion)](AutomationHandlerResult<EditorViewModel*> outcome) {
        try {
            auto* editor = outcome.take();
            if (!editor)
                throw AutomationCommandError::noEditor();
            completion(projectResponse(handlers.automationSetKeystrokes(request, *editor), nlohmann::json::object(), true));
        } catch (...) {
            completion(failure(std::current_exception()));
        }
    });
}

}
