#include "mcp-tool/kit/KestrovaneMCPParentError.h"

namespace kestrovane::mcp {

KestrovaneMCPParentError::KestrovaneMCPParentError(Case kind, std::optional<std::int32_t> status, std::string message)
    : Error(kind == Case::childExited ? "mcp_parent.childExited" : "mcp_parent.privateRPCClosedBeforeChildExit", std::move(message))
    , m_case(kind)
    , m_status(status)
{
}

KestrovaneMCPParentError KestrovaneMCPParentError::childExited(std::optional<std::int32_t> status)
{
    return { Case::childExited, status, "childExited(status: " + (status ? std::to_string(*status) : std::string("none")) + ")" };
}

KestrovaneMCPParentError KestrovaneMCPParentError::privateRPCClosedBeforeChildExit()
{
    return { Case::privateRPCClosedBeforeChildExit, std::nullopt, "privateRPCClosedBeforeChildExit" };
}

}
