#pragma once

#include "mcp-server/common/ServerError.h"

#include <optional>
#include <string>

namespace kestrovane::mcpserver::bridge {

// What a failed call touched in the application, so that the agent can look it up before a retry.
struct FailureIdentity {
    std::optional<std::string> operationId;
    std::optional<std::string> projectId;
    std::optional<std::string> jobId;

    bool operator==(const FailureIdentity&) const = default;
};

// A failure the parent reported for one request. Its text is "code: message", or the message alone
// when the parent gave no code.
class RemoteError : public common::ServerError {
public:
    RemoteError(std::string code, std::string message, std::optional<std::string> details = std::nullopt,
        std::optional<FailureIdentity> identity = std::nullopt);

    const std::string& remoteCode() const noexcept { return m_code; }
    const std::string& remoteMessage() const noexcept { return m_message; }
    const std::optional<std::string>& remoteDetails() const noexcept { return m_details; }
    const std::optional<FailureIdentity>& failureIdentity() const noexcept { return m_identity; }

private:
    std::string m_code;
    std::string m_message;
    std::optional<std::string> m_details;
    std::optional<FailureIdentity> m_identity;
};

}
