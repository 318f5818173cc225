#include "app/automation/consent/AutomationAgentSessionConsentGate.h"

#include "platform/exec/MainExecutor.h"

#include <limits>

namespace kestrovane {

namespace {

std::uint64_t saturatingSum(std::uint64_t now, std::uint64_t lifetime)
{
    constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
    return now > largest - lifetime ? largest : now + lifetime;
}

}

const AutomationAgentSessionConsentGate::PromptToken* AutomationAgentSessionConsentGate::Admission::promptToken() const
{
    const auto* needsPrompt = std::get_if<NeedsPrompt>(&value);
    return needsPrompt ? &needsPrompt->token : nullptr;
}

AutomationAgentSessionConsentGate::Admission AutomationAgentSessionConsentGate::admission(const AutomationAgentSessionIdentity& session,
    std::uint64_t nowNanoseconds)
{
    auto identity = AutomationAgentConsentIdentity::from(session);
    std::scoped_lock lock(m_lock);
    removeExpiredDecisions(nowNanoseconds);
    if (const auto decision = m_decisions.find(identity); decision != m_decisions.end())
        return Admission::decided(decision->second.resolution);
    return Admission::needsPrompt({ std::move(identity), m_generation });
}

bool AutomationAgentSessionConsentGate::complete(const PromptToken& token, Resolution resolution, std::uint64_t nowNanoseconds)
{
    std::scoped_lock lock(m_lock);
    if (token.generation != m_generation)
        return false;
    removeExpiredDecisions(nowNanoseconds);
    if (m_decisions.size() > maximumDecisions - 1)
        evictEarliestExpiry();
    const auto lifetime = resolution == Resolution::timedOut ? timeOutLifetimeNanoseconds : answerLifetimeNanoseconds;
    m_decisions.insert_or_assign(token.identity, CachedDecision { resolution, saturatingSum(nowNanoseconds, lifetime) });
    return true;
}

void AutomationAgentSessionConsentGate::revoke(MainExecutor& mainExecutor, std::function<void()> cancelPrompts)
{
    {
        std::scoped_lock lock(m_lock);
        ++m_generation;
        m_decisions.clear();
    }
    mainExecutor.post(std::move(cancelPrompts));
}

// A decision is gone at the very nanosecond it reaches its expiry.
void AutomationAgentSessionConsentGate::removeExpiredDecisions(std::uint64_t nowNanoseconds)
{
    std::erase_if(m_decisions, [nowNanoseconds](const auto& entry) { return entry.second.expiresAtNanoseconds <= nowNanoseconds; });
}

void AutomationAgentSessionConsentGate::evictEarliestExpiry()
{
    auto earliest = m_decisions.begin();
    for (auto entry = m_decisions.begin(); entry != m_decisions.end(); ++entry) {
        if (entry->second.expiresAtNanoseconds < earliest->second.expiresAtNanoseconds)
            earliest = entry;
    }
    if (earliest != m_decisions.end())
        m_decisions.erase(earliest);
}

}
