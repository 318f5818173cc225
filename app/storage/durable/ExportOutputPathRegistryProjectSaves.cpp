#include "app/storage/durable/ExportOutputPathRegistry.h"

#include "app/storage/durable/ExportOutputPathRegistryTerms.h"

#include <algorithm>

namespace kestrovane {

using namespace ExportOutputPathRegistryTerms;
using State = ExportOutputPathRegistry::State;

bool State::holds(const ProjectSaveLease& lease) const
{
    auto found = m_activeProjectSaveLeases.find(lease.generation);
    return found != m_activeProjectSaveLeases.end() && found->second == lease;
}

// The open package is being saved over: the queue's own protection of it (with the same identity,
// so it is still that package) and of its media must not refuse the save that replaces them.
bool State::isInPlaceSave(const Claim& destination, const Uuid& queueID, const std::optional<Url>& currentBundleURL) const
{
    if (!currentBundleURL || !destination.identity)
        return false;
    auto current = claimOf(*currentBundleURL, true);
    if (!current || current->path != destination.path)
        return false;
    return std::any_of(m_protectedInputLeases.begin(), m_protectedInputLeases.end(), [&](const auto& entry) {
        const auto& input = entry.second;
        return input.projectSaveQueueID == queueID && input.role == ProtectedInputSpec::Role::projectBundle
            && input.canonicalPath == destination.path && sameFile(input.fileIdentity, destination.identity);
    });
}

bool State::isClaimedAgainstSave(const Claim& destination, const Uuid& queueID, const ProtectionFilter& passesOver) const
{
    return meetsOutputLease(destination) || anyProjectSaveDestination([&](const ProjectSaveLease& save, const Claim& held) {
        return save.queueID != queueID && overlaps(held, destination);
    }) || meetsProtectedInput(destination, passesOver);
}

std::optional<ExportOutputPathRegistry::ProjectSaveLease> State::acquireProjectSave(const Url& destinationURL, const Uuid& queueID,
    const std::optional<Url>& currentBundleURL)
{
    auto destination = claimOf(destinationURL, true);
    if (!destination)
        return std::nullopt;
    bool inPlace = isInPlaceSave(*destination, queueID, currentBundleURL);
    auto ownOpenPackage = [&](const ProtectedInputLease& input) {
        return inPlace && input.projectSaveQueueID == queueID
            && (input.canonicalPath == destination->path || isInside(input.canonicalPath, destination->path));
    };
    if (isClaimedAgainstSave(*destination, queueID, ownOpenPackage))
        return std::nullopt;
    ProjectSaveLease lease { destination->path, destination->identity, queueID, nextGeneration() };
    m_activeProjectSaveLeases.emplace(lease.generation, lease);
    return lease;
}

bool State::reserveCoordinatedProjectSaveDestination(const ProjectSaveLease& lease, const Url& destinationURL)
{
    if (!holds(lease))
        return false;
    auto destination = claimOf(destinationURL, true);
    if (!destination)
        return false;
    if (destination->path == lease.canonicalPath)
        return true;
    auto reserved = m_coordinatedProjectSaveDestinations.find(lease.generation);
    if (reserved != m_coordinatedProjectSaveDestinations.end() && std::find(reserved->second.begin(), reserved->second.end(), *destination) != reserved->second.end())
        return true;
    auto ownPackage = [&](const ProtectedInputLease& input) {
        return input.projectSaveQueueID == lease.queueID && input.role == ProtectedInputSpec::Role::projectBundle
            && (input.canonicalPath == destination->path || sameFile(destination->identity, input.fileIdentity));
    };
    if (isClaimedAgainstSave(*destination, lease.queueID, ownPackage))
        return false;
    m_coordinatedProjectSaveDestinations[lease.generation].push_back(*destination);
    return true;
}

bool State::releaseProjectSave(const ProjectSaveLease& lease)
{
    if (!holds(lease))
        return false;
    m_activeProjectSaveLeases.erase(lease.generation);
    m_coordinatedProjectSaveDestinations.erase(lease.generation);
    return true;
}

}
