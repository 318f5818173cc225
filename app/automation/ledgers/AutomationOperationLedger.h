#pragma once

#include "app/automation/peer/identity/AutomationAgentConsentIdentity.h"
#include "contract/AutomationFilePath.h"
#include "contract/AutomationWireCommand.h"
#include "platform/crypto/Sha256.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kestrovane {

// Makes tracked commands idempotent for the life of the process: each operation id is claimed once
// with the digest of its request, and the exact reply of a finished operation is kept (within a
// byte budget) so that a caller who lost it can replay the request or ask for its status. Never
// written to disk. Main thread only, so nothing here is locked.
class AutomationOperationLedger {
public:
    // The namespace in which operation ids are unique.
    struct DirectClient {
        bool operator==(const DirectClient&) const = default;
    };
    struct AuthenticatedAgent {
        AutomationAgentConsentIdentity identity;
        bool operator==(const AuthenticatedAgent&) const = default;
    };
    struct Isolated {
        Uuid id;
        bool operator==(const Isolated&) const = default;
    };
    using Scope = std::variant<DirectClient, AuthenticatedAgent, Isolated>;

    struct EntryKey {
        Scope scope;
        Uuid operationID;
        bool operator==(const EntryKey&) const = default;
    };
    struct EntryKeyHash {
        std::size_t operator()(const EntryKey&) const noexcept;
    };

    // What lets a caller recover from a lost reply: identifiers in canonical upper-case text, the path
    // absolute and normalized.
    struct RecoveryIdentity {
        std::optional<std::string> projectID;
        std::optional<std::string> jobID;
        std::optional<std::string> path;
        bool operator==(const RecoveryIdentity&) const = default;
    };

    struct Terminal {
        std::string response;
        std::size_t byteCount = 0;
        std::optional<bool> resultSucceeded;
        bool operator==(const Terminal&) const = default;
    };
    struct ResultUnavailable {
        std::optional<bool> resultSucceeded;
        bool operator==(const ResultUnavailable&) const = default;
    };
    struct InFlight {
        bool operator==(const InFlight&) const = default;
    };
    using State = std::variant<Terminal, ResultUnavailable, InFlight>;

    struct Entry {
        Sha256Digest digest {};
        std::string command;
        RecoveryIdentity recoveryIdentity;
        State state;
        bool operator==(const Entry&) const = default;
    };

    // The answer of status().
    struct StatusInFlight {
        std::string command;
        bool operator==(const StatusInFlight&) const = default;
    };
    struct StatusTerminal {
        std::string command;
        std::string response;
        bool operator==(const StatusTerminal&) const = default;
    };
    struct StatusResultUnavailable {
        std::string command;
        std::optional<bool> resultSucceeded;
        bool operator==(const StatusResultUnavailable&) const = default;
    };
    struct Unseen {
        bool operator==(const Unseen&) const = default;
    };
    using Status = std::variant<StatusInFlight, StatusTerminal, StatusResultUnavailable, Unseen>;

    // The outcomes of a claim, in the order they are checked; only Claimed changes the ledger.
    struct Replay {
        std::string response;
        bool operator==(const Replay&) const = default;
    };
    struct ResultUnknown {
        std::string command;
        std::optional<bool> resultSucceeded;
        RecoveryIdentity storedIdentity;
        bool operator==(const ResultUnknown&) const = default;
    };
    struct StillInFlight {
        std::string command;
        bool operator==(const StillInFlight&) const = default;
    };
    struct Conflict {
        std::string command;
        bool operator==(const Conflict&) const = default;
    };
    struct CapacityReached {
        bool operator==(const CapacityReached&) const = default;
    };
    struct Claimed {
        bool operator==(const Claimed&) const = default;
    };
    using ClaimOutcome = std::variant<Replay, ResultUnknown, StillInFlight, Conflict, CapacityReached, Claimed>;

    static constexpr std::size_t defaultResultByteLimit = 32 * 1024 * 1024;
    static constexpr std::size_t defaultSingleResultByteLimit = 16 * 1024 * 1024;
    static constexpr std::size_t defaultEntryLimit = 65'536;

    AutomationOperationLedger(std::size_t resultByteLimit, std::size_t singleResultByteLimit, std::size_t entryLimit);
    AutomationOperationLedger(const AutomationOperationLedger&) = delete;
    AutomationOperationLedger& operator=(const AutomationOperationLedger&) = delete;

    // The process's ledger: 32 MiB of retained replies, 16 MiB at most each, 65,536 operations.
    static AutomationOperationLedger& shared();

    // The SHA-256 of the request without its "operationId", written compactly with keys in byte order
    // and "/" unescaped; nothing for a request that is not an object, is longer than a request line
    // may be, or holds text that is not UTF-8.
    static std::optional<Sha256Digest> digest(const nlohmann::json& request);

    ClaimOutcome claim(const Scope&, const Uuid& operationID, const Sha256Digest&, AutomationWireCommand, const RecoveryIdentity&);
    // Removes an in-flight entry with this digest; anything else stays.
    void abandon(const Scope&, const Uuid& operationID, const Sha256Digest&);
    // Records the final reply of an in-flight operation with this digest; anything else is left alone.
    void complete(const Scope&, const Uuid& operationID, const Sha256Digest&, const std::string& response);
    Status status(const Scope&, const Uuid& operationID) const;
    std::optional<RecoveryIdentity> recoveryIdentity(const Scope&, const Uuid& operationID) const;

    std::size_t entryCount() const { return m_entries.size(); }
    std::size_t retainedResultBytes() const { return m_retainedResultBytes; }

    // The identifier's canonical upper-case text, for a string that is a UUID as it stands.
    static std::optional<std::string> canonicalUUIDString(const nlohmann::json&);
    // A path from a reply, taken only when it is already absolute, within the path limit, free of NUL
    // and in the normalized form for the purpose.
    static std::optional<std::string> canonicalResponsePath(const nlohmann::json&, AutomationFilePathPurpose);

private:
    void makeResultRoom(std::size_t byteCount);
    static RecoveryIdentity enrichedRecoveryIdentity(RecoveryIdentity, const std::string& commandName, const nlohmann::json& response);

    std::unordered_map<EntryKey, Entry, EntryKeyHash> m_entries;
    std::size_t m_retainedResultBytes = 0;
    // Keys in the order their replies were retained; only appended to, and walked once from the head.
    std::vector<EntryKey> m_terminalOrder;
    std::size_t m_terminalOrderHead = 0;
    std::size_t m_resultByteLimit;
    std::size_t m_singleResultByteLimit;
    std::size_t m_entryLimit;
};

}
