#include "mcp-tool/kit/KestrovaneResponseValidator.h"

#include "contract/AutomationContractRegistry.h"
#include "mcp-tool/kit/KestrovaneBridgeError.h"

#include <algorithm>

#include <string>

namespace kestrovane::mcp::KestrovaneResponseValidator {

namespace {

using Code = KestrovaneBridgeError::Code;

KestrovaneBridgeError validationError(std::optional<AutomationWireCommand> command, std::string message)
{
    if (command && metadata(*command).mutation == AutomationMutationKind::readOnly)
        return KestrovaneBridgeError(Code::invalidResponse, std::move(message),
            "The operation was read-only; retry after checking the Kestrovane version.");
    return KestrovaneBridgeError(Code::outcomeUnknown, std::move(message), "Do not retry the mutation until Kestrovane state has been inspected.");
}

}

void validateMinimalEnvelope(const AutomationJSONValue& reply, std::optional<AutomationWireCommand> command)
{
    const AutomationJSONValue* ok = reply.member("ok");
    if (!ok || !ok->boolean())
        throw validationError(command, "Kestrovane returned a response without a Boolean ok field.");
    if (*ok->boolean())
        return;
    const AutomationJSONValue* error = reply.member("error");
    if (!error || !error->string() || error->string()->empty())
        throw validationError(command, "Kestrovane returned a failure response without an error message.");
}

void validate(const AutomationJSONValue& reply, const KestrovaneToolRequest& request, KestrovaneResponseValidationMode)
{
    validateMinimalEnvelope(reply, request.command);
}

void validate(const AutomationJSONValue& reply, const KestrovaneToolRequest& request)
{
    validate(reply, request, KestrovaneResponseValidationMode::live);
}

std::optional<KestrovaneToolRequest> request(const AutomationJSONValue& forWirePayload)
{
    const AutomationJSONValue* name = forWirePayload.member("cmd");
    if (!name || !name->string())
        return std::nullopt;
    const auto command = enumFromRawValue<AutomationWireCommand>(*name->string());
    if (!command)
        return std::nullopt;
    if (AutomationContractRegistry::isComplete()) {
        for (const AutomationMCPToolDefinition& tool : AutomationContractRegistry::tools()) {
            if (std::ranges::find(tool.wireCommands, *command) != tool.wireCommands.end())
                return KestrovaneToolRequest { tool.name, *command, forWirePayload, false };
        }
    }
    throw KestrovaneBridgeError(Code::invalidResponse, "Kestrovane's Automation response contract is incomplete.");
}

}
