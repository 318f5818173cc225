#include "app/storage/durable/ExportOutputPathRegistry.h"

#include "app/storage/durable/ExportOutputPathRegistryTerms.h"

#include <algorithm>

namespace kestrovane {

using namespace ExportOutputPathRegistryTerms;
using State = ExportOutputPathRegistry::State;

std::optional<std::vector<ExportOutputPathRegistry::ProtectedInputLease>> State::protectInputs(const std::vector<ProtectedInputSpec>& specs,
    const std::optional<ProjectSaveLease>& allowingProjectSave)
{
    struct Entry {
        Claim claim;
        std::optional<Uuid> queueID;
        ProtectedInputSpec::Role role;
    };
    std::vector<Entry> entries;
    for (const auto& spec : specs) {
        if (spec.url.path().empty())
            continue;
        auto claim = claimOf(spec.url, spec.protectsDescendants);
        if (!claim)
            return std::nullopt;
        auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
            return entry.claim.path == claim->path && entry.queueID == spec.projectSaveQueueID && entry.role == spec.role;
        });
        if (same != entries.end())
            same->claim.coversDescendants = same->claim.coversDescendants || spec.protectsDescendants;
        else
            entries.push_back({ *claim, spec.projectSaveQueueID, spec.role });
    }
    // A stale or released save lease allows nothing; a live one lets its queue's inputs lie on, in
    // or around that queue's own destinations, never another queue's.
    std::optional<Uuid> allowedQueue;
    if (allowingProjectSave && holds(*allowingProjectSave))
        allowedQueue = allowingProjectSave->queueID;
    for (const auto& entry : entries) {
        if (meetsOutputLease(entry.claim))
            return std::nullopt;
        bool meetsSave = anyProjectSaveDestination([&](const ProjectSaveLease& save, const Claim& destination) {
            if (allowedQueue && entry.queueID == allowedQueue && save.queueID == *allowedQueue)
                return false;
            return overlaps(destination, entry.claim);
        });
        if (meetsSave)
            return std::nullopt;
    }
    std::vector<ProtectedInputLease> leases;
    for (const auto& entry : entries) {
        ProtectedInputLease lease { entry.claim.path, entry.claim.coversDescendants, entry.claim.identity, entry.queueID, entry.role, nextGeneration() };
        m_protectedInputLeases.emplace(lease.generation, lease);
        leases.push_back(lease);
    }
    return leases;
}

bool State::releaseProtectedInput(const ProtectedInputLease& lease)
{
    return eraseExactly(m_protectedInputLeases, lease.generation, lease);
}

std::optional<ExportOutputPathRegistry::ProtectedInputLease> State::protectInput(const Url& url, bool protectsDescendants)
{
    auto leases = protectInputs({ ProtectedInputSpec { url, protectsDescendants, std::nullopt, ProtectedInputSpec::Role::input } }, std::nullopt);
    if (!leases || leases->empty())
        return std::nullopt;
    return leases->front();
}

bool State::isProtectedInput(const Url& outputURL) const
{
    auto candidate = claimOf(outputURL, false);
    return candidate && meetsProtectedInput(*candidate, [](const ProtectedInputLease&) { return false; });
}

}
