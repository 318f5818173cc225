#include "mcp-tool/kit/KestrovaneToolRequest.h"

namespace kestrovane::mcp {

int KestrovaneToolRequest::timeoutSeconds() const
{
    return metadata(command).timeoutSeconds();
}

std::map<std::string, std::string> KestrovaneToolRequest::recoveryIdentity() const
{
    std::map<std::string, std::string> identity;
    if (metadata(command).mutation == AutomationMutationKind::readOnly)
        return identity;
    const auto stringMember = [&](const char* key) {
        const AutomationJSONValue* member = payload.member(key);
        return member ? member->string() : nullptr;
    };
    for (const char* key : { "operationId", "projectId", "jobId" }) {
        if (const std::string* value = stringMember(key); value && !value->empty())
            identity.emplace(key, *value);
    }
    if (command == AutomationWireCommand::captionsExport) {
        if (const std::string* path = stringMember("path"))
            identity.emplace("path", *path);
    }
    return identity;
}

}
