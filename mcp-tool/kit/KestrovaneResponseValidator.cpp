#include "mcp-tool/kit/KestrovaneResponseValidator.h"

#include "contract/AutomationContractRegistry.h"
#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/KestrovaneResponseIdentity.h"
#include "mcp-tool/kit/KestrovaneToolInputValidator.h"
#include "mcp-tool/kit/KestrovaneToolRegistry.h"
#include "mcp-tool/kit/KestrovaneToolSchemas.h"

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

void validate(const AutomationJSONValue& reply, const KestrovaneToolRequest& request, KestrovaneResponseValidationMode mode)
{
    validateMinimalEnvelope(reply, request.command);
    KestrovaneResponseIdentity::validate(request, reply, mode);
    // The identity request has no tool and so no output schema.
    if (request.command == AutomationWireCommand::ping) {
        validateMinimalEnvelope(reply, request.command);
        return;
    }
    const KestrovaneCompiledSchema* schema = KestrovaneToolSchemas::output(request.tool);
    if (!schema)
        throw KestrovaneBridgeError(Code::invalidResponse, "Kestrovane's response contract is unavailable.");
    try {
        KestrovaneToolInputValidator::validate(reply, *schema, "$");
    } catch (const KestrovaneBridgeError& schemaFailure) {
        const KestrovaneBridgeError advice = validationError(request.command, "Kestrovane returned a response that does not match the advertised tool schema.");
        throw KestrovaneBridgeError(advice.code(), advice.message(), *advice.details() + " " + schemaFailure.message());
    }
}

void validate(const AutomationJSONValue& reply, const KestrovaneToolRequest& request)
{
    validate(reply, request, KestrovaneResponseValidationMode::live);
}

std::optional<KestrovaneToolRequest> request(const AutomationJSONValue& forWirePayload)
{
    return request(forWirePayload, KestrovaneToolRegistry::definitions());
}

std::optional<KestrovaneToolRequest> request(const AutomationJSONValue& forWirePayload, const AutomationMCPTools::ToolList& tools)
{
    const AutomationJSONValue* name = forWirePayload.member("cmd");
    if (!name || !name->string())
        return std::nullopt;
    const auto command = enumFromRawValue<AutomationWireCommand>(*name->string());
    if (!command)
        return std::nullopt;
    if (AutomationContractRegistry::isComplete(tools)) {
        if (const std::optional<AutomationMCPToolName> tool = KestrovaneToolRegistry::firstTool(*command, tools))
            return KestrovaneToolRequest { *tool, *command, forWirePayload, false };
    }
    throw KestrovaneBridgeError(Code::invalidResponse, "Kestrovane's Automation response contract is incomplete.");
}

}
