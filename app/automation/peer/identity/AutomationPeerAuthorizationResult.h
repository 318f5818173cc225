#pragma once

#include "app/automation/peer/identity/AutomationAgentSessionIdentity.h"
#include "platform/json/EnumRawValues.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrovane {

// The outcome of one peer authorization: an agent session or a named failure, never both. Made only
// through its factories, which hold the invariants: exactly one of the session and the failure, and
// a peer process identifier in every result but peerCredentialsUnavailable.
class AutomationPeerAuthorizationResult {
public:
    // The raw value is what the connection handling logs when it rejects a peer.
    enum class Failure {
        peerCredentialsUnavailable,
        wrongUser,
        wrongAuditSession,
        peerIdentityChanged,
        helperPathMismatch,
        helperSignatureInvalid,
        ancestryUnavailable,
        untrustedAncestry,
    };

    static AutomationPeerAuthorizationResult authenticated(std::int32_t peerPID, AutomationAgentSessionIdentity);
    // The credentials that would name the peer could not be read: there is no process to name.
    static AutomationPeerAuthorizationResult peerCredentialsUnavailable();
    // Any other failure, of the named peer. peerCredentialsUnavailable given here drops the
    // identifier, as that failure never names a process.
    static AutomationPeerAuthorizationResult rejected(std::int32_t peerPID, Failure);

    const std::optional<std::int32_t>& peerPID() const { return m_peerPID; }
    const std::optional<AutomationAgentSessionIdentity>& sessionIdentity() const { return m_sessionIdentity; }
    const std::optional<Failure>& failure() const { return m_failure; }

    bool operator==(const AutomationPeerAuthorizationResult&) const = default;

private:
    AutomationPeerAuthorizationResult() = default;

    std::optional<std::int32_t> m_peerPID;
    std::optional<AutomationAgentSessionIdentity> m_sessionIdentity;
    std::optional<Failure> m_failure;
};

template<>
struct EnumRawValues<AutomationPeerAuthorizationResult::Failure> {
    using Failure = AutomationPeerAuthorizationResult::Failure;
    static constexpr std::string_view typeName = "AutomationPeerAuthorizationResult.Failure";
    static constexpr RawValueCase<Failure> cases[] = {
        { Failure::peerCredentialsUnavailable, "peerCredentialsUnavailable" },
        { Failure::wrongUser, "wrongUser" },
        { Failure::wrongAuditSession, "wrongAuditSession" },
        { Failure::peerIdentityChanged, "peerIdentityChanged" },
        { Failure::helperPathMismatch, "helperPathMismatch" },
        { Failure::helperSignatureInvalid, "helperSignatureInvalid" },
        { Failure::ancestryUnavailable, "ancestryUnavailable" },
        { Failure::untrustedAncestry, "untrustedAncestry" },
    };
};

}

template<>
struct std::hash<kestrovane::AutomationPeerAuthorizationResult> {
    std::size_t operator()(const kestrovane::AutomationPeerAuthorizationResult&) const noexcept;
};
