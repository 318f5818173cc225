#include "app/storage/durable/ExportOutputPathRegistry.h"

#include "platform/fs/NameCaseSensitivity.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/text/CanonicalEquivalence.h"
#include "platform/text/UnicodeCaseMapping.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace kestrovane {

namespace {

using FileIdentity = ExportOutputPathRegistry::FileIdentity;

// A failed status read counts as nothing standing there: the item gets no identity, and only its
// path can conflict.
std::optional<FileIdentity> identityAt(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity { static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino) };
}

// "/x/ab" is not inside "/x/a", and no path is inside itself.
bool isInside(std::string_view path, std::string_view folder)
{
    if (folder.empty())
        return false;
    if (folder.back() == '/')
        return path.size() > folder.size() && path.starts_with(folder);
    return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

bool sameFile(const std::optional<FileIdentity>& left, const std::optional<FileIdentity>& right)
{
    return left && right && *left == *right;
}

// A path that cannot be inspected (a folder without search permission, a file where a folder was
// expected) counts as absent, so that the walk goes on to an ancestor that can be read.
bool exists(FileSystem& fileManager, const std::string& path)
{
    try {
        return fileManager.statusAtIfPresent(AT_FDCWD, path).has_value();
    } catch (const PosixError&) {
        return false;
    }
}

// A stale copy of an earlier lease under the same key must not end the current one.
template<typename Map>
bool eraseExactly(Map& map, const typename Map::key_type& key, const typename Map::mapped_type& lease)
{
    auto found = map.find(key);
    if (found == map.end() || found->second != lease)
        return false;
    map.erase(found);
    return true;
}

std::optional<bool> caseSensitivityAt(const std::string& path, FileSystem& fileManager)
{
    std::string reached = path;
    while (!exists(fileManager, reached)) {
        auto parent = std::filesystem::path(reached).parent_path().string();
        if (parent.empty() || parent == reached)
            return std::nullopt;
        reached = parent;
    }
    return namesAreCaseSensitive(reached);
}

}

using State = ExportOutputPathRegistry::State;

std::string State::normalizedPath(std::string_view path, std::optional<bool> volumeSupportsCaseSensitiveNames)
{
    auto composed = canonicallyComposed(path);
    if (volumeSupportsCaseSensitiveNames.value_or(false))
        return composed;
    return lowercasedEnglishPOSIX(composed);
}

std::optional<bool> State::volumeSupportsCaseSensitiveNames(const Url& url, FileSystem& fileManager)
{
    auto path = url.localFilePath();
    if (!path)
        return std::nullopt;
    return caseSensitivityAt(standardizedFilePath(*path), fileManager);
}

State::Claim State::claimOf(const std::string& path, bool coversDescendants)
{
    auto resolved = canonicallyComposed(symlinkResolvedFilePath(path));
    return { normalizedPath(resolved, caseSensitivityAt(resolved, FileSystem::real())), identityAt(resolved), coversDescendants };
}

// A URL that names no file on this machine can be neither protected nor written.
std::optional<State::Claim> State::claimOf(const Url& url, bool coversDescendants)
{
    auto path = url.localFilePath();
    if (!path)
        return std::nullopt;
    return claimOf(*path, coversDescendants);
}

State::Claim State::claimOf(const Lease& lease)
{
    return { lease.path, lease.fileIdentity, false };
}

State::Claim State::claimOf(const ProtectedInputLease& lease)
{
    return { lease.canonicalPath, lease.fileIdentity, lease.protectsDescendants };
}

bool State::overlaps(const Claim& held, const Claim& candidate)
{
    return held.path == candidate.path || (held.coversDescendants && isInside(candidate.path, held.path))
        || (candidate.coversDescendants && isInside(held.path, candidate.path)) || sameFile(held.identity, candidate.identity);
}

bool State::meetsOutputLease(const Claim& candidate) const
{
    return std::any_of(m_leases.begin(), m_leases.end(), [&](const auto& entry) { return overlaps(claimOf(entry.second), candidate); });
}

// A save's own package comes first, then the further destinations its commit reserved.
bool State::anyProjectSaveDestination(const SaveDestinationTest& test) const
{
    for (const auto& [generation, lease] : m_projectSaves) {
        if (test(lease, { lease.canonicalPath, lease.fileIdentity, true }))
            return true;
        auto reserved = m_coordinatedDestinations.find(generation);
        if (reserved == m_coordinatedDestinations.end())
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
    return std::any_of(m_protectedInputs.begin(), m_protectedInputs.end(), [&](const auto& entry) {
        return !passesOver(entry.second) && overlaps(claimOf(entry.second), candidate);
    });
}

bool State::holds(const ProjectSaveLease& lease) const
{
    auto found = m_projectSaves.find(lease.generation);
    return found != m_projectSaves.end() && found->second == lease;
}

std::optional<ExportOutputPathRegistry::Lease> State::acquire(const std::filesystem::path& outputURL)
{
    auto candidate = claimOf(outputURL.string(), false);
    if (meetsOutputLease(candidate) || anyProjectSaveDestination([&](const ProjectSaveLease&, const Claim& destination) { return overlaps(destination, candidate); })
        || meetsProtectedInput(candidate, [](const ProtectedInputLease&) { return false; }))
        return std::nullopt;
    Lease lease { nextGeneration(), candidate.path, candidate.identity };
    m_leases.emplace(lease.path, lease);
    return lease;
}

bool State::validates(const Lease& lease, const std::filesystem::path& outputURL) const
{
    auto found = m_leases.find(lease.path);
    return found != m_leases.end() && found->second == lease && claimOf(outputURL.string(), false).path == lease.path;
}

bool State::release(const Lease& lease)
{
    return eraseExactly(m_leases, lease.path, lease);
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
    return std::any_of(m_protectedInputs.begin(), m_protectedInputs.end(), [&](const auto& entry) {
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
    m_projectSaves.emplace(lease.generation, lease);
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
    auto reserved = m_coordinatedDestinations.find(lease.generation);
    if (reserved != m_coordinatedDestinations.end() && std::find(reserved->second.begin(), reserved->second.end(), *destination) != reserved->second.end())
        return true;
    auto ownPackage = [&](const ProtectedInputLease& input) {
        return input.projectSaveQueueID == lease.queueID && input.role == ProtectedInputSpec::Role::projectBundle
            && (input.canonicalPath == destination->path || sameFile(destination->identity, input.fileIdentity));
    };
    if (isClaimedAgainstSave(*destination, lease.queueID, ownPackage))
        return false;
    m_coordinatedDestinations[lease.generation].push_back(*destination);
    return true;
}

bool State::releaseProjectSave(const ProjectSaveLease& lease)
{
    if (!holds(lease))
        return false;
    m_projectSaves.erase(lease.generation);
    m_coordinatedDestinations.erase(lease.generation);
    return true;
}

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
        m_protectedInputs.emplace(lease.generation, lease);
        leases.push_back(lease);
    }
    return leases;
}

bool State::releaseProtectedInput(const ProtectedInputLease& lease)
{
    return eraseExactly(m_protectedInputs, lease.generation, lease);
}

ExportOutputPathRegistry& ExportOutputPathRegistry::shared()
{
    static ExportOutputPathRegistry registry;
    return registry;
}

}
