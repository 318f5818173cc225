#pragma once

#include "platform/error/Error.h"

#include <cstdint>
#include <optional>

namespace kestrovane::mcp {

// How an mcp-mode run went wrong on its own: the child ended with a status other than 0 (or none could
// be had), or the private bridge closed and the child did not end in time.
class KestrovaneMCPParentError : public Error {
public:
    enum class Case { childExited, privateRPCClosedBeforeChildExit };

    static KestrovaneMCPParentError childExited(std::optional<std::int32_t> status);
    static KestrovaneMCPParentError privateRPCClosedBeforeChildExit();

    Case kind() const noexcept { return m_case; }
    const std::optional<std::int32_t>& status() const noexcept { return m_status; }

    bool operator==(const KestrovaneMCPParentError& other) const { return m_case == other.m_case && m_status == other.m_status; }

private:
    KestrovaneMCPParentError(Case, std::optional<std::int32_t> status, std::string message);

    Case m_case;
    std::optional<std::int32_t> m_status;
};

}
