#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace kestrovane {

// The generations of automation's on-periods. Every change of the wanted state starts a new
// generation, so that whatever an earlier one began (a set-up, a retry, a connection, a request)
// finds its lease stale and ends without effect. Shared between the server's queue, the connection
// threads and the main thread; each check holds the lock for that check only.
class AutomationAuthorizationGate {
public:
    struct Lease {
        std::uint64_t generation = 0;
        bool operator==(const Lease&) const = default;
    };

    struct Transition {
        enum class Kind { becameEnabled, becameDisabled, unchanged };
        Kind kind = Kind::unchanged;
        std::uint64_t generation = 0; // becameEnabled: the new generation
        bool operator==(const Transition&) const = default;
    };

    // After a change there is no active generation until a set-up of the new one activates it.
    Transition requestEnabled(bool enabled);

    // A lease of the active generation while automation is wanted and listening.
    std::optional<Lease> currentLease() const;
    bool isCurrent(const Lease&) const;
    bool isSetupCurrent(std::uint64_t generation) const;
    // Makes the generation the active one when its set-up is still current.
    bool activate(std::uint64_t generation);

private:
    mutable std::mutex m_lock;
    bool m_requestedEnabled = false;
    std::uint64_t m_generation = 0;
    std::optional<std::uint64_t> m_activeGeneration;
};

}
