#pragma once

#include "app/automation/router/wire/AutomationCommandRouterWire.h"

#include <exception>
#include <optional>
#include <utility>

namespace kestrovane::AutomationCommandRouter {

// The steps of a command the router runs itself: what the readers or a handler throw ends the
// command with its failure line and the failure reply, and nothing after the failing step runs.

// The reply of steps that do not wait.
template<typename Steps>
std::string commandReply(AutomationWireCommand command, Steps&& steps)
{
    try {
        return steps();
    } catch (...) {
        return failedCommandReply(command, std::current_exception());
    }
}

// The completion of an asynchronous handler whose value `next` turns into the reply.
template<typename Value, typename Next>
AutomationHandlerCompletion<Value> replyAfter(AutomationWireCommand command, Completion completion, Next next)
{
    return [command, completion = std::move(completion), next = std::move(next)](AutomationHandlerResult<Value> outcome) mutable {
        completion(commandReply(command, [&] { return next(outcome.take()); }));
    };
}

// A required argument that is missing or unusable: the command answers the message itself,
// without a log line.
struct ArgumentRefusal {
    std::string message;
};

// Reads a command's arguments, then hands them on with the completion.
template<typename Read, typename Next>
void afterReading(AutomationWireCommand command, Completion completion, Read read, Next next)
{
    std::optional<decltype(read())> arguments;
    try {
        arguments.emplace(read());
    } catch (const ArgumentRefusal& refused) {
        completion(refusal(refused.message));
        return;
    } catch (...) {
        completion(failedCommandReply(command, std::current_exception()));
        return;
    }
    next(std::move(*arguments), std::move(completion));
}

// The required arguments of the inline edits, refused as "<command> requires a non-empty "<key>""
// and "<command> requires a numeric "<key>"" followed by what the number means, if anything.
std::string requiredIdentifier(const nlohmann::json& object, AutomationWireCommand, std::string_view key);
double requiredNumber(const nlohmann::json& object, AutomationWireCommand, std::string_view key, std::string_view meaning = {});

// The editor a lookup answered; an answer without one is the missing editor's error.
EditorViewModel& editorOf(EditorViewModel*);

// The success line with its values as named fields, then the reply.
std::string succeededCommandReply(AutomationWireCommand, std::string reply, std::initializer_list<LogField> fields);

}
