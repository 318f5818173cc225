#include "app/automation/peer/AutomationHostBundleVerificationCache.h"

#include "app/automation/peer/AutomationBundledHelperVerificationCache.h"
#include "app/automation/peer/identity/AutomationPeerHashing.h"

#include <filesystem>

namespace kestrovane {

using HostKey = AutomationHostBundleVerificationKey;

std::optional<HostKey::FileIdentity> HostKey::FileIdentity::of(const std::string& path)
{
    // The same lstat reading as the helper cache's, without the owner and link count.
    auto full = AutomationBundledHelperVerificationKey::FileIdentity::of(path);
    if (!full)
        return std::nullopt;
    return FileIdentity { .device = full->device,
        .inode = full->inode,
        .mode = full->mode,
        .size = full->size,
        .modifiedSeconds = full->modifiedSeconds,
        .modifiedNanoseconds = full->modifiedNanoseconds,
        .changedSeconds = full->changedSeconds,
        .changedNanoseconds = full->changedNanoseconds };
}

std::optional<HostKey> HostKey::make(const AutomationPeerAuthorizer::ApplicationBundleInfo& bundle,
    const AutomationPeerAuthorizer::ProcessSnapshot& snapshot, const AutomationPeerAuthorizer::SigningIdentity& identity)
{
    const std::filesystem::path entry(bundle.path);
    const std::filesystem::path executable(bundle.executablePath);
    auto bundleIdentity = FileIdentity::of(entry.parent_path().string());
    auto infoIdentity = FileIdentity::of(entry.string());
    auto executableIdentity = FileIdentity::of(executable.string());
    auto codeResourcesIdentity = FileIdentity::of(executable.parent_path().string());
    if (!bundleIdentity || !infoIdentity || !executableIdentity || !codeResourcesIdentity)
        return std::nullopt;
    return HostKey { .bundlePath = bundle.path,
        .hostPID = snapshot.pid,
        .hostStartSeconds = snapshot.startSeconds,
        .hostStartMicroseconds = snapshot.startMicroseconds,
        .signingIdentifier = identity.identifier,
        .teamIdentifier = identity.teamIdentifier,
        .cdHash = identity.cdHash,
        .bundleIdentity = *bundleIdentity,
        .infoIdentity = *infoIdentity,
        .executableIdentity = *executableIdentity,
        .codeResourcesIdentity = *codeResourcesIdentity };
}

}

std::size_t std::hash<kestrovane::AutomationHostBundleVerificationKey>::operator()(const kestrovane::AutomationHostBundleVerificationKey& key) const noexcept
{
    using kestrovane::hashCombine;
    std::size_t seed = 0;
    hashCombine(seed, key.bundlePath);
    hashCombine(seed, key.hostPID);
    hashCombine(seed, key.hostStartSeconds);
    hashCombine(seed, key.hostStartMicroseconds);
    kestrovane::AutomationPeerHashing::combineSigningFields(seed, key, key.signingIdentifier);
    for (const auto* file : { &key.bundleIdentity, &key.infoIdentity, &key.executableIdentity, &key.codeResourcesIdentity })
        kestrovane::AutomationPeerHashing::combineFileFields(seed, *file);
    return seed;
}
