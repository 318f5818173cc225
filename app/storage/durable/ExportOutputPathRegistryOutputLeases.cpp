#include "app/storage/durable/ExportOutputPathRegistry.h"

#include "app/storage/durable/ExportOutputPathRegistryTerms.h"

namespace kestrovane {

using namespace ExportOutputPathRegistryTerms;
using State = ExportOutputPathRegistry::State;

std::optional<ExportOutputPathRegistry::Lease> State::acquire(const Url& outputURL)
{
    auto forms = pathForms(outputURL);
    if (!forms)
        return std::nullopt;
    std::optional<FileIdentity> identity;
    if (forms->version)
        identity = forms->version->fileIdentity;
    const Claim candidate { forms->canonicalPath, identity, false };
    const bool inUse = meetsOutputLease(candidate)
        || anyProjectSaveDestination([&](const ProjectSaveLease&, const Claim& destination) { return overlaps(destination, candidate); })
        || meetsProtectedInput(candidate, [](const ProtectedInputLease&) { return false; });
    if (inUse)
        return std::nullopt;
    Lease lease { forms->requestedPath, forms->canonicalPath, parentDirectoryIdentity(outputURL), identity, forms->version, nextGeneration() };
    m_activeLeases.emplace(lease.canonicalPath, lease);
    return lease;
}

bool State::owns(const Lease& lease) const
{
    auto found = m_activeLeases.find(lease.canonicalPath);
    return found != m_activeLeases.end() && found->second == lease;
}

// Each test is cheaper than the next; the first that fails answers.
bool State::validates(const Lease& lease, const Url& outputURL) const
{
    if (!owns(lease))
        return false;
    auto forms = pathForms(outputURL);
    return forms && forms->requestedPath == lease.requestedPath && forms->canonicalPath == lease.canonicalPath
        && parentDirectoryIdentity(outputURL) == lease.parentDirectoryIdentity && forms->version == lease.destinationVersion;
}

bool State::release(const Lease& lease)
{
    return eraseExactly(m_activeLeases, lease.canonicalPath, lease);
}

std::set<std::uint64_t> ExportOutputPathRegistry::State::activeOutputLeaseGenerations() const
{
    std::set<std::uint64_t> generations;
    for (const auto& [path, lease] : m_activeLeases)
        generations.insert(lease.generation);
    return generations;
}

}
