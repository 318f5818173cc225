#pragma once

#include "app/model/project/ProjectBundleDescriptorSnapshot.h"
#include "app/storage/durable/DurableFileMetadataVersion.h"
#include "app/storage/durable/StoredBytes.h"
#include "app/storage/package/ProjectBundleSaveDestination.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// The metadata of an old package root that a save gives the new root: its user attributes, its
// access and default ACLs, its permission bits, its group (where this process may give it) and its
// no-dump flag. Captured when the save starts, applied to the temporary root once it is complete;
// both steps prove that the old root did not change in between and only ever read it. Linux cannot
// set a birth time: the installed root gets its own.
//
// Every check that fails is invalidSaveDestination; a failing call, a limit or a changed listing is
// PosixError.
struct ProjectBundleRootMetadata {
    static constexpr std::string_view stableFingerprintTag = "kestrovane.package-root.stable.v1";
    static_assert(stableFingerprintTag.size() == 33);
    // Names with a zero byte each, values and both ACLs together.
    static constexpr std::uint64_t carriedBytesBudget = 67'108'864;

    struct ExtendedAttribute {
        std::string name; // never system-managed, at most 255 bytes
        std::string value;

        bool operator==(const ExtendedAttribute&) const = default;
    };

    Url sourceURL;
    ProjectBundleDescriptorSnapshot sourceSnapshot;
    DurableFileMetadataVersion metadataVersion;
    std::vector<ExtendedAttribute> attributes; // ascending by name bytes
    std::optional<std::string> serializedACL; // the extended access ACL in libacl's external form
    std::optional<std::string> serializedDefaultACL; // the default ACL as the kernel stores it

    bool operator==(const ProjectBundleRootMetadata&) const = default;

    // Refuses a root that is not the expected directory, or that is immutable or append-only.
    static ProjectBundleRootMetadata capture(const Url& root, const ProjectBundleIO::FileIdentity& expectedIdentity,
        FileSystem& = FileSystem::real());

    // Gives the temporary root this metadata, after and before proving the old root unchanged. A
    // failure may leave the temporary root partly changed; the old root is never touched.
    void apply(const Url& temporaryRoot, const ProjectBundleIO::FileIdentity& expectedDestinationIdentity,
        FileSystem& = FileSystem::real()) const;

    // invalidSaveDestination unless the old root still matches the capture.
    void requireSourceUnchanged(FileSystem& = FileSystem::real()) const;

    // A digest of the root's status (all but the change time and the system's tracked and hidden
    // flags) and of its metadata version. invalidSaveDestination when the root moved while it was read.
    static StoredBytes stableFingerprint(const Url& root, bool excludingNewPackageAccessGrant, FileSystem& = FileSystem::real());
};

}
