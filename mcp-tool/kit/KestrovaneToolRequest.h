#pragma once

#include "contract/AutomationJSONValue.h"
#include "contract/AutomationMCPToolName.h"
#include "contract/AutomationWireCommand.h"

#include <map>
#include <string>

namespace kestrovane::mcp {

// One tool call mapped to the wire: the payload is the JSON object sent as the request line, with
// "cmd" and, for a mutation, the tool's own "operationId". includeServerIdentity never goes on the
// wire; it asks the executor to add the application's identity to a status reply.
struct KestrovaneToolRequest {
    AutomationMCPToolName tool = AutomationMCPToolName::status;
    AutomationWireCommand command = AutomationWireCommand::status;
    AutomationJSONValue payload;
    bool includeServerIdentity = false;

    // The socket deadline of the command's timeout class.
    int timeoutSeconds() const;

    // The names under which the application can later be asked about a mutation: its non-empty
    // "operationId", "projectId" and "jobId", and for captions.export the "path" even when empty. A
    // read-only command has none, since repeating it is the way to recover.
    std::map<std::string, std::string> recoveryIdentity() const;

    bool operator==(const KestrovaneToolRequest&) const = default;
};

}
