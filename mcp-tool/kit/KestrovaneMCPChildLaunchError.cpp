#include "mcp-tool/kit/KestrovaneMCPChildLaunchError.h"

namespace kestrovane::mcp {

namespace {

std::string describe(KestrovaneMCPChildLaunchError::Case kind, const std::optional<int>& errorNumber)
{
    std::string text(rawValue(kind));
    if (errorNumber)
        text += "(errorNumber: " + std::to_string(*errorNumber) + ")";
    return text;
}

}

KestrovaneMCPChildLaunchError::KestrovaneMCPChildLaunchError(Case kind, std::optional<int> errorNumber)
    : Error("mcp_child_launch." + std::string(rawValue(kind)), describe(kind, errorNumber))
    , m_case(kind)
    , m_errorNumber(errorNumber)
{
}

}
