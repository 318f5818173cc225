#include "app/automation/peer/AutomationBundledHelperVerificationCache.h"

#include "app/automation/peer/identity/AutomationPeerHashing.h"
#include "platform/codeidentity/InstallTreeManifest.h"

#include <filesystem>
#include <sys/stat.h>

namespace kestrovane {

namespace {

using FileIdentity = AutomationBundledHelperVerificationKey::FileIdentity;

bool liesInPrograms(const std::string& path, const std::string& tree)
{
    const std::string prefix = tree + (tree.ends_with('/') ? "" : "/") + "bin/";
    return path.size() > prefix.size() && path.starts_with(prefix);
}

}

std::optional<FileIdentity> FileIdentity::of(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode))
        return std::nullopt;
    return FileIdentity { .device = static_cast<std::uint64_t>(status.st_dev),
        .inode = static_cast<std::uint64_t>(status.st_ino),
        .mode = static_cast<std::uint16_t>(status.st_mode & S_IFMT),
        .owner = status.st_uid,
        .linkCount = static_cast<std::uint64_t>(status.st_nlink),
        .size = static_cast<std::int64_t>(status.st_size),
        .modifiedSeconds = status.st_mtim.tv_sec,
        .modifiedNanoseconds = status.st_mtim.tv_nsec,
        .changedSeconds = status.st_ctim.tv_sec,
        .changedNanoseconds = status.st_ctim.tv_nsec };
}

std::optional<AutomationBundledHelperVerificationKey> AutomationBundledHelperVerificationKey::make(const std::string& bundlePath,
    const std::string& executablePath, const std::string& helperPath, const AutomationPeerAuthorizer::SigningIdentity& identity)
{
    auto standardised = [](const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); };
    const auto tree = standardised(bundlePath);
    const auto executable = standardised(executablePath);
    const auto helper = standardised(helperPath);
    if (!liesInPrograms(executable, tree) || !liesInPrograms(helper, tree))
        return std::nullopt;
    const auto inTree = [&](std::string_view relative) { return (std::filesystem::path(tree) / relative).string(); };
    auto bundleIdentity = FileIdentity::of(tree);
    auto infoIdentity = FileIdentity::of(inTree("share/kestrovane/bundle-info.json"));
    auto executableIdentity = FileIdentity::of(executable);
    auto codeResourcesIdentity = FileIdentity::of(inTree(InstallTreeManifest::manifestPath));
    auto helperIdentity = FileIdentity::of(helper);
    if (!bundleIdentity || !infoIdentity || !executableIdentity || !codeResourcesIdentity || !helperIdentity)
        return std::nullopt;
    return AutomationBundledHelperVerificationKey { .bundlePath = tree,
        .helperPath = helper,
        .signingIdentifier = identity.identifier,
        .teamIdentifier = identity.teamIdentifier,
        .cdHash = identity.cdHash,
        .bundleIdentity = *bundleIdentity,
        .infoIdentity = *infoIdentity,
        .executableIdentity = *executableIdentity,
        .codeResourcesIdentity = *codeResourcesIdentity,
        .helperIdentity = *helperIdentity };
}

}

namespace {

void combineFile(std::size_t& seed, const kestrovane::AutomationBundledHelperVerificationKey::FileIdentity& file)
{
    using kestrovane::hashCombine;
    kestrovane::AutomationPeerHashing::combineFileFields(seed, file);
    hashCombine(seed, file.owner);
    hashCombine(seed, file.linkCount);
}

}

std::size_t std::hash<kestrovane::AutomationBundledHelperVerificationKey>::operator()(const kestrovane::AutomationBundledHelperVerificationKey& key) const noexcept
{
    using kestrovane::hashCombine;
    std::size_t seed = 0;
    hashCombine(seed, key.bundlePath);
    hashCombine(seed, key.helperPath);
    kestrovane::AutomationPeerHashing::combineSigningFields(seed, key, key.signingIdentifier);
    for (const auto* file : { &key.bundleIdentity, &key.infoIdentity, &key.executableIdentity, &key.codeResourcesIdentity, &key.helperIdentity })
        combineFile(seed, *file);
    return seed;
}
