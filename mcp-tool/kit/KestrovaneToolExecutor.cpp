#include "mcp-tool/kit/KestrovaneToolExecutor.h"

#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/KestrovaneResponseValidator.h"
#include "platform/error/CancellationError.h"

#include <exception>

namespace kestrovane::mcp {

namespace {

using Code = KestrovaneBridgeError::Code;
using Object = AutomationJSONValue::Object;

bool isSuccess(const AutomationJSONValue& reply)
{
    const AutomationJSONValue* ok = reply.member("ok");
    return ok && ok->boolean() == true;
}

KestrovaneBridgeError unexpectedFailure(std::string description)
{
    return KestrovaneBridgeError(Code::processFailed, "The Kestrovane MCP helper failed unexpectedly.", std::move(description));
}

}

KestrovaneToolExecutor::KestrovaneToolExecutor(std::shared_ptr<const KestrovaneAutomationSending> sender, KestrovaneToolRequestMapper mapper)
    : sender(std::move(sender))
    , mapper(std::move(mapper))
{
}

KestrovaneToolOutcome KestrovaneToolExecutor::execute(std::string_view toolName, const Object& arguments, std::stop_token stop) const
{
    try {
        return executePrepared(mapper.map(toolName, arguments), stop);
    } catch (const CancellationError&) {
        throw CancellationError();
    } catch (const KestrovaneBridgeError&) {
        throw;
    } catch (const std::exception& failure) {
        throw unexpectedFailure(failure.what());
    } catch (...) {
        throw unexpectedFailure("A failure of an unknown kind.");
    }
}

KestrovaneToolOutcome KestrovaneToolExecutor::executePrepared(const KestrovaneToolRequest& request, std::stop_token stop) const
{
    const KestrovaneBridgeError::Identity identity = request.recoveryIdentity();
    try {
        AutomationJSONValue reply = sendCommandAware(request.payload, request.timeoutSeconds(), request.command, stop);
        if (request.includeServerIdentity && isSuccess(reply))
            reply = mergeServerIdentity(std::move(reply), stop);
        KestrovaneResponseValidator::validate(reply, request, KestrovaneResponseValidationMode::live);
        const bool isError = !isSuccess(reply);
        return KestrovaneToolOutcome { std::move(reply), isError };
    } catch (const KestrovaneBridgeError& error) {
        throw error.addingIdentity(identity);
    } catch (const CancellationError&) {
        if (identity.empty())
            throw CancellationError();
        throw KestrovaneBridgeError(Code::cancelled, "The Kestrovane tool call was cancelled.",
            "The mutation may already have reached Kestrovane. Query status with this operationId before any new attempt.", identity);
    }
}

Object KestrovaneToolExecutor::sendCommandAware(const AutomationJSONValue& payload, int timeoutSeconds, AutomationWireCommand command,
    const std::stop_token& stop) const
{
    try {
        return sender->send(payload, timeoutSeconds, stop);
    } catch (const CancellationError&) {
        throw CancellationError();
    } catch (const KestrovaneBridgeError& error) {
        throw error.reclassifiedForRetrySafety(command);
    }
}

AutomationJSONValue KestrovaneToolExecutor::mergeServerIdentity(AutomationJSONValue reply, const std::stop_token& stop) const
{
    const AutomationJSONValue identity = sendCommandAware(Object { { "cmd", "ping" } }, metadata(AutomationWireCommand::ping).timeoutSeconds(),
        AutomationWireCommand::ping, stop);
    // The sender hands back objects only; the check keeps a reply of any other shape from being
    // completed half-way should that ever change.
    Object* completed = reply.object();
    const Object* fields = identity.object();
    if (!completed || !fields)
        throw KestrovaneBridgeError(Code::invalidResponse, "Kestrovane returned an invalid status response.");
    const bool identityOK = isSuccess(identity);
    if (identityOK) {
        const auto has = [&](const char* key, AutomationJSONValue::Kind kind) {
            const AutomationJSONValue* member = identity.member(key);
            return member && member->kind() == kind;
        };
        const bool complete = identity.member("pong") && identity.member("pong")->boolean() == true
            && has("pid", AutomationJSONValue::Kind::number) && has("version", AutomationJSONValue::Kind::string)
            && has("bundleIdentifier", AutomationJSONValue::Kind::string);
        if (!complete)
            throw KestrovaneBridgeError(Code::invalidResponse, "Kestrovane's identity response was incomplete.");
    }
    for (const auto& [key, value] : *fields) {
        if (key != "ok")
            (*completed)[key] = value;
    }
    if (!identityOK) {
        (*completed)["ok"] = false;
        if (const AutomationJSONValue* error = identity.member("error"))
            (*completed)["error"] = *error;
        else
            completed->erase("error");
    }
    return reply;
}

}
