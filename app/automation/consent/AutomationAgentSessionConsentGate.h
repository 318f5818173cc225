#pragma once

#include "app/automation/peer/identity/AutomationAgentConsentIdentity.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <variant>

namespace kestrovane {

class MainExecutor;

// The user's consent decisions per agent session, with their lifetimes, and the generation that a
// revocation advances so that answers to prompts raised before it record nothing. Safe from any
// thread; the lock is held for single checks only, never while calling out.
//
// Times are nanoseconds of monotonic uptime read fresh by the caller: they stop while the computer
// sleeps, so a decision does not lapse during a suspend.
class AutomationAgentSessionConsentGate {
public:
    enum class Resolution {
        allowed,
        denied,
        timedOut,
    };

    // No member initialiser: the variant below asks whether this is default-constructible while the
    // gate is still incomplete, which GCC refuses for a nested type with one. A value-initialised
    // token still starts at generation 0.
    struct PromptToken {
        AutomationAgentConsentIdentity identity;
        std::uint64_t generation;

        bool operator==(const PromptToken&) const = default;
    };

    // Either a prompt is needed (with the token its answer is recorded by) or a decision stands.
    struct Admission {
        struct NeedsPrompt {
            PromptToken token;
            bool operator==(const NeedsPrompt&) const = default;
        };

        std::variant<NeedsPrompt, Resolution> value;

        static Admission needsPrompt(PromptToken token) { return { NeedsPrompt { std::move(token) } }; }
        static Admission decided(Resolution resolution) { return { resolution }; }
        const PromptToken* promptToken() const;

        bool operator==(const Admission&) const = default;
    };

    static constexpr std::uint64_t answerLifetimeNanoseconds = 28'800'000'000'000;
    static constexpr std::uint64_t timeOutLifetimeNanoseconds = 5'000'000'000;
    static constexpr std::size_t maximumDecisions = 64;

    Admission admission(const AutomationAgentSessionIdentity&, std::uint64_t nowNanoseconds);
    // False, recording nothing, for a token of an earlier generation.
    bool complete(const PromptToken&, Resolution, std::uint64_t nowNanoseconds);

    // Forgets every decision and advances the generation, then has the main thread dismiss the open
    // prompts (cancelPrompts runs there, later). The prompter's own answers already in flight find their
    // tokens stale.
    void revoke(MainExecutor&, std::function<void()> cancelPrompts);

private:
    struct CachedDecision {
        Resolution resolution;
        std::uint64_t expiresAtNanoseconds;
    };

    void removeExpiredDecisions(std::uint64_t nowNanoseconds);
    void evictEarliestExpiry();

    std::mutex m_lock;
    std::uint64_t m_generation = 0;
    std::unordered_map<AutomationAgentConsentIdentity, CachedDecision> m_decisions;
};

}
