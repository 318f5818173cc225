#include "app/automation/server/AutomationAuthorizationGate.h"

namespace kestrovane {

AutomationAuthorizationGate::Transition AutomationAuthorizationGate::requestEnabled(bool enabled)
{
    std::lock_guard guard(m_lock);
    if (enabled == m_requestedEnabled)
        return {};
    m_requestedEnabled = enabled;
    ++m_generation;
    m_activeGeneration.reset();
    if (enabled)
        return { Transition::Kind::becameEnabled, m_generation };
    return { Transition::Kind::becameDisabled, 0 };
}

std::optional<AutomationAuthorizationGate::Lease> AutomationAuthorizationGate::currentLease() const
{
    std::lock_guard guard(m_lock);
    if (!m_requestedEnabled || !m_activeGeneration)
        return std::nullopt;
    return Lease { *m_activeGeneration };
}

bool AutomationAuthorizationGate::isCurrent(const Lease& lease) const
{
    std::lock_guard guard(m_lock);
    return m_requestedEnabled && m_activeGeneration == lease.generation;
}

bool AutomationAuthorizationGate::isSetupCurrent(std::uint64_t generation) const
{
    std::lock_guard guard(m_lock);
    return m_requestedEnabled && m_generation == generation;
}

bool AutomationAuthorizationGate::activate(std::uint64_t generation)
{
    std::lock_guard guard(m_lock);
    if (!m_requestedEnabled || m_generation != generation)
        return false;
    m_activeGeneration = generation;
    return true;
}

}
