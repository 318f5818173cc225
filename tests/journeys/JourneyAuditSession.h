#pragma once

#include "platform/process/AuditSession.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrovane::test {

// The login sessions of a machine that gives none (no audit support, or no right to set a login user):
// a process started with `KV_JOURNEY_SESSION=<number>` in its environment, or a descendant that kept
// it, belongs to that session, as every process below a login belongs to the login's. Any other process
// has the session the system gives it. Read through the pinned process's own folder.
class JourneyAuditSession final : public AuditSession {
public:
    static constexpr std::string_view variable = "KV_JOURNEY_SESSION";

    explicit JourneyAuditSession(const AuditSession& system);

    std::optional<std::uint32_t> ofSelf() const override;
    std::optional<std::uint32_t> of(const ProcessHandle&) const override;

    // The session an environment block (NUL-separated NAME=value entries) names; nothing when none.
    static std::optional<std::uint32_t> sessionInEnvironment(std::string_view environment);

private:
    const AuditSession& m_system;
};

}
