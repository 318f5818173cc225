#pragma once

#include "contract/AutomationWireCommand.h"
#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrovane::mcp {

// The one failure of the command-line tool. Coding agents read its message and act on its code: an
// "outcome_unknown" operation may have taken effect and must be inspected before it is repeated, every
// other code says that it did not (or, for "invalid_response", that repeating it is safe).
//
// The code, message and details shadow the base's members of the same names: the base carries the raw
// code and the message for logs and generic error descriptions.
class KestrovaneBridgeError : public Error {
public:
    enum class Code {
        agentLoginSessionMismatch,
        automationUnavailable,
        cancelled,
        cliNotFound,
        invalidArguments,
        invalidResponse,
        outcomeUnknown,
        processFailed,
        responseTooLarge,
        toolNotFound,
    };
    // Identifiers of the operation, project or job the failure belongs to, keyed by identity name.
    using Identity = std::map<std::string, std::string>;

    KestrovaneBridgeError(Code, std::string message, std::optional<std::string> details = std::nullopt, Identity identity = {});

    Code code() const noexcept { return m_code; }
    const std::optional<std::string>& details() const noexcept { return m_details; }
    const Identity& identity() const noexcept { return m_identity; }

    bool operator==(const KestrovaneBridgeError&) const;

    static std::string_view rawValue(Code);
    // Nothing for a text that is not one of the codes' raw values.
    static std::optional<Code> code(std::string_view rawValue);

    // One row of a mode's exit statuses; exitStatus gives 3, a local failure's, for a code the table
    // leaves out.
    struct ExitStatus {
        Code code;
        int status;
    };
    static int exitStatus(std::span<const ExitStatus> table, Code);

    // The identity names a caller recovers an operation by: the only ones that leave the tool with a
    // failure. Any other (a caption export's "path") serves the tool's own recovery.
    static constexpr std::string_view sharedIdentityKeys[] = { "operationId", "projectId", "jobId" };
    // The entries of the identity under those names.
    static Identity sharedIdentity(const Identity&);

    // The refusal of a tool name that is not exactly a contract tool's wire name.
    static KestrovaneBridgeError unknownTool(std::string_view name);

    // A copy that takes the identity only when it has none of its own and the identity is not empty.
    KestrovaneBridgeError addingIdentity(const Identity&) const;

    // An unknown outcome of a read-only command becomes "invalid_response", because repeating that
    // command is safe; everything else is returned unchanged.
    KestrovaneBridgeError reclassifiedForRetrySafety(std::optional<AutomationWireCommand>) const;

private:
    Code m_code;
    std::optional<std::string> m_details;
    Identity m_identity;
};

}

namespace kestrovane {

template<>
struct EnumRawValues<mcp::KestrovaneBridgeError::Code> {
    static constexpr std::string_view typeName = "KestrovaneBridgeError.Code";
    using enum mcp::KestrovaneBridgeError::Code;
    static constexpr RawValueCase<mcp::KestrovaneBridgeError::Code> cases[] = {
        { agentLoginSessionMismatch, "agent_login_session_mismatch" },
        { automationUnavailable, "automation_unavailable" },
        { cancelled, "cancelled" },
        { cliNotFound, "cli_not_found" },
        { invalidArguments, "invalid_arguments" },
        { invalidResponse, "invalid_response" },
        { outcomeUnknown, "outcome_unknown" },
        { processFailed, "process_failed" },
        { responseTooLarge, "response_too_large" },
        { toolNotFound, "tool_not_found" },
    };
};

}
