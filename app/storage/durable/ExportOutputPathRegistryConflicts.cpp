#include "app/storage/durable/ExportOutputPathRegistry.h"

#include "app/storage/durable/ExportOutputPathRegistryTerms.h"

#include <algorithm>

namespace kestrovane {

using namespace ExportOutputPathRegistryTerms;
using State = ExportOutputPathRegistry::State;

// Every conflict rule is this one test with the right coverage on each side: a save destination
// covers what lies inside it, an output file does not, a protected folder does when it says so.
bool State::overlaps(const Claim& held, const Claim& candidate)
{
    return held.path == candidate.path || (held.coversDescendants && isInside(candidate.path, held.path))
        || (candidate.coversDescendants && isInside(held.path, candidate.path)) || sameFile(held.identity, candidate.identity);
}

bool State::meetsOutputLease(const Claim& candidate) const
{
    return std::any_of(m_activeLeases.begin(), m_activeLeases.end(),
        [&](const auto& entry) { return overlaps(claimOf(entry.second), candidate); });
}

// A save's own package comes first, then the further destinations its commit reserved.
bool State::anyProjectSaveDestination(const SaveDestinationTest& test) const
{
    for (const auto& [generation, lease] : m_activeProjectSaveLeases) {
        if (test(lease, { lease.canonicalPath, lease.fileIdentity, true }))
            return true;
        auto reserved = m_coordinatedProjectSaveDestinations.find(generation);
        if (reserved == m_coordinatedProjectSaveDestinations.end())
            continue;
        for (const auto& destination : reserved->second) {
            if (test(lease, destination))
                return true;
        }
    }
    return false;
}

bool State::meetsProtectedInput(const Claim& candidate, const ProtectionFilter& passesOver) const
{
    return std::any_of(m_protectedInputLeases.begin(), m_protectedInputLeases.end(), [&](const auto& entry) {
        return !passesOver(entry.second) && overlaps(claimOf(entry.second), candidate);
    });
}

}
