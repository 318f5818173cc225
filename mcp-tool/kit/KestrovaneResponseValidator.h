#pragma once

#include "contract/AutomationJSONValue.h"
#include "contract/AutomationMCPTools.h"
#include "contract/AutomationWireCommand.h"
#include "mcp-tool/kit/KestrovaneResponseValidationMode.h"
#include "mcp-tool/kit/KestrovaneToolRequest.h"

#include <optional>

namespace kestrovane::mcp {

// The one gate every reply of the application passes before an agent sees it: the envelope, the
// identities the request named, the facts a success promises, and the tool's advertised output schema.
// Every refusal is a KestrovaneBridgeError with an empty identity; the executor adds the request's.
namespace KestrovaneResponseValidator {

void validate(const AutomationJSONValue& reply, const KestrovaneToolRequest&, KestrovaneResponseValidationMode);
void validate(const AutomationJSONValue& reply, const KestrovaneToolRequest&);

// An object with a Boolean "ok", and a non-empty "error" when "ok" is false. Without a command the
// refusal is an unknown outcome, as for a mutation.
void validateMinimalEnvelope(const AutomationJSONValue& reply, std::optional<AutomationWireCommand>);

// The request of a raw wire request as the first tool listing its command would have made it; nothing
// for anything that names no wire command. Throws KestrovaneBridgeError (invalid_response) when the
// contract, or the given tool list, is incomplete.
std::optional<KestrovaneToolRequest> request(const AutomationJSONValue& forWirePayload);
std::optional<KestrovaneToolRequest> request(const AutomationJSONValue& forWirePayload, const AutomationMCPTools::ToolList& tools);

}

}
