#include "app/storage/durable/ExportOutputPathRegistry.h"

#include "app/storage/durable/ExportError.h"
#include "app/storage/durable/ExportOutputPathRegistryTerms.h"
#include "platform/fs/NameCaseSensitivity.h"

namespace kestrovane {

using namespace ExportOutputPathRegistryTerms;

ExportOutputPathRegistry::CaseSensitivityProbe ExportOutputPathRegistry::liveCaseSensitivityProbe()
{
    return namesAreCaseSensitive;
}

ExportOutputPathRegistry::State::State(CaseSensitivityProbe probe)
    : m_caseSensitivityProbe(std::move(probe))
{
}

ExportOutputPathRegistry::ExportOutputPathRegistry(CaseSensitivityProbe probe)
    : m_state(std::move(probe))
{
}

ExportOutputPathRegistry& ExportOutputPathRegistry::shared()
{
    static ExportOutputPathRegistry registry;
    return registry;
}

ExportOutputPathRegistry::BoundLease ExportOutputPathRegistry::bind(const Url& outputURL, const std::optional<Lease>& lease)
{
    if (!lease) {
        auto granted = withState([&](State& state) { return state.acquire(outputURL); });
        if (!granted)
            throw ExportError::invalidOutputDestination();
        return { std::move(*granted), true };
    }
    if (!withState([&](State& state) { return state.validates(*lease, outputURL); }))
        throw ExportError::invalidOutputDestination();
    return { *lease, false };
}

// Only the protection test reads the registry; the sources and packages are the caller's, so their
// probes run without holding up other writers.
void ExportOutputPathRegistry::validateOutputURL(const Url& outputURL, const std::vector<Url>& protectedSourceURLs,
    const std::vector<Url>& protectedBundleURLs)
{
    if (withState([&](const State& state) { return state.isProtectedInput(outputURL); }))
        throw ExportError::invalidOutputDestination();
    const auto output = m_state.claimOf(outputURL, false);
    if (!output)
        throw ExportError::invalidOutputDestination();
    for (const auto& source : protectedSourceURLs) {
        auto claim = m_state.claimOf(source, false);
        if (claim && (claim->path == output->path || sameFile(claim->identity, output->identity)))
            throw ExportError::invalidOutputDestination();
    }
    for (const auto& bundle : protectedBundleURLs) {
        auto claim = m_state.claimOf(bundle, true);
        if (claim && (claim->path == output->path || isInside(output->path, claim->path) || sameFile(claim->identity, output->identity)))
            throw ExportError::invalidOutputDestination();
    }
}

}
