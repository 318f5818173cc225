#pragma once

#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"

#include <optional>

namespace kestrovane::mcp {

// Why the MCP child could not be started. The cases with an error number carry the system's; the
// others carry nothing, so that a check's no never says why.
class KestrovaneMCPChildLaunchError : public Error {
public:
    enum class Case {
        socketCreationFailed,
        spawnConfigurationFailed,
        spawnFailed,
        resumeFailed,
        invalidParentLocation,
        invalidImplementationVersion,
        invalidStandardDescriptors,
        staticCodeRejected,
        dynamicCodeRejected,
    };

    static KestrovaneMCPChildLaunchError socketCreationFailed(int errorNumber) { return { Case::socketCreationFailed, errorNumber }; }
    static KestrovaneMCPChildLaunchError spawnConfigurationFailed(int errorNumber) { return { Case::spawnConfigurationFailed, errorNumber }; }
    static KestrovaneMCPChildLaunchError spawnFailed(int errorNumber) { return { Case::spawnFailed, errorNumber }; }
    static KestrovaneMCPChildLaunchError resumeFailed(int errorNumber) { return { Case::resumeFailed, errorNumber }; }
    static KestrovaneMCPChildLaunchError invalidParentLocation() { return { Case::invalidParentLocation }; }
    static KestrovaneMCPChildLaunchError invalidImplementationVersion() { return { Case::invalidImplementationVersion }; }
    static KestrovaneMCPChildLaunchError invalidStandardDescriptors() { return { Case::invalidStandardDescriptors }; }
    static KestrovaneMCPChildLaunchError staticCodeRejected() { return { Case::staticCodeRejected }; }
    static KestrovaneMCPChildLaunchError dynamicCodeRejected() { return { Case::dynamicCodeRejected }; }

    Case kind() const noexcept { return m_case; }
    const std::optional<int>& errorNumber() const noexcept { return m_errorNumber; }

    // The case and its number, as "spawnFailed(errorNumber: 2)"; also the message.
    std::string description() const { return message(); }

    bool operator==(const KestrovaneMCPChildLaunchError& other) const
    {
        return m_case == other.m_case && m_errorNumber == other.m_errorNumber;
    }

private:
    KestrovaneMCPChildLaunchError(Case, std::optional<int> errorNumber = std::nullopt);

    Case m_case;
    std::optional<int> m_errorNumber;
};

}

namespace kestrovane {

template<>
struct EnumRawValues<mcp::KestrovaneMCPChildLaunchError::Case> {
    static constexpr std::string_view typeName = "KestrovaneMCPChildLaunchError";
    using enum mcp::KestrovaneMCPChildLaunchError::Case;
    static constexpr RawValueCase<mcp::KestrovaneMCPChildLaunchError::Case> cases[] = {
        { socketCreationFailed, "socketCreationFailed" },
        { spawnConfigurationFailed, "spawnConfigurationFailed" },
        { spawnFailed, "spawnFailed" },
        { resumeFailed, "resumeFailed" },
        { invalidParentLocation, "invalidParentLocation" },
        { invalidImplementationVersion, "invalidImplementationVersion" },
        { invalidStandardDescriptors, "invalidStandardDescriptors" },
        { staticCodeRejected, "staticCodeRejected" },
        { dynamicCodeRejected, "dynamicCodeRejected" },
    };
};

}
