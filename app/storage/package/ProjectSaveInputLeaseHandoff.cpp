#include "app/storage/package/ProjectSaveInputLeaseHandoff.h"

#include "app/model/project/Project.h"
#include "app/storage/package/ProjectBundleAssetReadLease.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace kestrovane::ProjectSaveInputLeaseHandoff {

namespace {

using Lease = ExportOutputPathRegistry::ProtectedInputLease;
using Spec = ExportOutputPathRegistry::ProtectedInputSpec;

bool isAssetOf(const ProjectBundleSourceProvenance& provenance, const Url& url)
{
    return provenance.asset(url).has_value();
}

// The URL in the installed package, the URL unchanged when it is not an asset of the replaced one,
// nothing when the rebase lacks its move.
std::optional<Url> rebased(const BundleInputRebase& rebase, const Url& url)
{
    if (!isAssetOf(rebase.sourceProvenance, url))
        return url;
    auto found = rebase.installedURLBySourcePath.find(url.standardizedPath());
    if (found == rebase.installedURLBySourcePath.end())
        return std::nullopt;
    return found->second;
}

bool rewrite(Project& project, const BundleInputRebase& rebase)
{
    auto move = [&](Url& url) {
        auto moved = rebased(rebase, url);
        if (moved)
            url = *moved;
        return moved.has_value();
    };
    if (!move(project.sourceVideoURL))
        return false;
    if (project.sourceImageURL && !move(*project.sourceImageURL))
        return false;
    for (auto& url : project.look.canvasCustomBackgroundURLs) {
        if (!move(url))
            return false;
    }
    return !project.look.canvasCustomBackgroundURL || move(*project.look.canvasCustomBackgroundURL);
}

}

std::vector<Spec> inputSpecs(const Project& project, const Uuid& queueID)
{
    std::vector<Spec> specs;
    for (const auto& reference : project.saveInputReferences(false))
        specs.push_back({ reference.url, false, queueID, Spec::Role::input });
    return specs;
}

ProjectBundleIO::AssetReadLeases bundleAssetReadLeases(const Project& project, FileSystem& fileSystem)
{
    ProjectBundleIO::AssetReadLeases leases;
    if (!project.bundleSourceProvenance)
        return leases;
    const auto& provenance = *project.bundleSourceProvenance;
    for (const auto& reference : project.saveInputReferences(true)) {
        auto key = reference.url.standardizedPath();
        if (!provenance.assetsByCanonicalPath.contains(key))
            continue;
        leases.insert_or_assign(key, ProjectBundleDescriptorIO::leaseProvenancedAsset(reference.url, provenance, fileSystem));
    }
    return leases;
}

std::optional<BundleInputRebase> bundleInputRebase(const Project& project, const ProjectBundleIO::SavedBundleURLs& saved)
{
    if (!project.bundleSourceProvenance)
        return std::nullopt;
    const auto& source = *project.bundleSourceProvenance;
    const auto& installed = saved.bundleSourceProvenance;
    std::map<std::string, Url> moves;
    for (const auto& [sourceURL, installedURL] : saved.managedAssetURLBySource) {
        if (!isAssetOf(source, sourceURL))
            continue;
        if (!isAssetOf(installed, installedURL))
            return std::nullopt;
        auto [stored, inserted] = moves.emplace(sourceURL.standardizedPath(), installedURL);
        if (!inserted && stored->second.standardizedFileUrl() != installedURL.standardizedFileUrl())
            return std::nullopt;
    }
    std::set<std::string> assetPaths;
    for (const auto& asset : source.allAssets()) {
        assetPaths.insert(
            source.bundleURL.appendingPathComponent(asset.directoryName).appendingPathComponent(asset.fileName).standardizedPath());
    }
    if (assetPaths.size() != moves.size()
        || !std::all_of(moves.begin(), moves.end(), [&](const auto& move) { return assetPaths.contains(move.first); }))
        return std::nullopt;
    return BundleInputRebase { source, installed, std::move(moves) };
}

std::optional<ProjectSaveRequestSnapshot> rebasedContent(const ProjectSaveRequestSnapshot& content,
    const std::vector<BundleInputRebase>& rebases, const Uuid& queueID)
{
    const auto& provenance = content.document.project.bundleSourceProvenance;
    if (!provenance)
        return std::nullopt;
    auto match = std::find_if(rebases.begin(), rebases.end(), [&](const BundleInputRebase& rebase) {
        return rebase.sourceProvenance == *provenance;
    });
    if (match == rebases.end())
        return std::nullopt;
    auto document = content.document;
    if (!rewrite(document.project, *match))
        return std::nullopt;
    document.project.bundleSourceProvenance = std::make_shared<const ProjectBundleSourceProvenance>(match->installedProvenance);
    auto specs = inputSpecs(document.project, queueID);
    return ProjectSaveRequestSnapshot { std::move(document), content.sourceImage, content.dirtyGeneration, std::move(specs),
        content.bundleAssetReadLeasesByPath };
}

std::vector<BundleInputRebase> advancedRebases(const std::vector<BundleInputRebase>& previous,
    const std::optional<BundleInputRebase>& through)
{
    if (!through)
        return {};
    std::vector<BundleInputRebase> result { *through };
    for (const auto& earlier : previous) {
        if (earlier.installedProvenance != through->sourceProvenance)
            continue;
        std::map<std::string, Url> composed;
        bool complete = true;
        for (const auto& [sourcePath, url] : earlier.installedURLBySourcePath) {
            auto found = through->installedURLBySourcePath.find(url.standardizedPath());
            if (found == through->installedURLBySourcePath.end()) {
                complete = false;
                break;
            }
            composed.emplace(sourcePath, found->second);
        }
        if (complete)
            result.push_back({ earlier.sourceProvenance, through->installedProvenance, std::move(composed) });
    }
    return result;
}

std::optional<Transition> transition(const std::vector<Lease>& currentLeases, const std::vector<Lease>& installedBundleLeases,
    const Uuid& queueID)
{
    if (installedBundleLeases.empty())
        return std::nullopt;
    std::unordered_set<std::string> installedPaths;
    for (const auto& lease : installedBundleLeases) {
        if (lease.projectSaveQueueID != queueID || lease.role != Spec::Role::projectBundle)
            return std::nullopt;
        installedPaths.insert(lease.canonicalPath);
    }
    Transition result;
    std::unordered_set<std::uint64_t> releasedGenerations;
    for (const auto& lease : currentLeases) {
        if (lease.role == Spec::Role::projectBundle && installedPaths.contains(lease.canonicalPath)) {
            result.releasedLeases.push_back(lease);
            releasedGenerations.insert(lease.generation);
        }
    }
    for (const auto& lease : currentLeases) {
        if (!releasedGenerations.contains(lease.generation))
            result.leases.push_back(lease);
    }
    result.leases.insert(result.leases.end(), installedBundleLeases.begin(), installedBundleLeases.end());
    return result;
}

}
