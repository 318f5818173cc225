#pragma once

#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "app/storage/durable/DurableTemporaryRecord.h"
#include "app/storage/durable/ProjectBundleDurableVersion.h"
#include "app/storage/package/ProjectBundleIOCommit.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane {

class UserDefaults;

// The steps the atomic and the fallback commit share.
namespace ProjectBundleIO::CommitSteps {

struct Context {
    const Url& temporaryURL;
    const Url& destination;
    const SaveDestinationSnapshot& matching;
    const FileIdentity& temporaryBundleIdentity;
    const StoredBytes& expectedFingerprint;
    DurableTemporaryJournal& journal;
    const ProjectBundleCommitEnvironment& environment;
    FileSystem& fileSystem;
    UserDefaults& defaults;

    std::filesystem::path temporaryPath() const { return temporaryURL.path(); }
    std::filesystem::path destinationPath() const { return destination.path(); }
    std::string temporaryName() const { return temporaryURL.lastPathComponent(); }
    std::string destinationName() const { return destination.lastPathComponent(); }
    bool isNewPackage() const { return !matching.identity.has_value(); }
};

UserDefaults& recoveryDefaults(const ProjectBundleCommitEnvironment&);
Url parentURL(const Url&);
Url fileURL(const std::filesystem::path&);

// What lies at the destination just before the install: its identity and package version, both
// absent when nothing is there. A version whose root is not that object is invalidSaveDestination.
struct Displaced {
    std::optional<DurableTemporaryIdentity> identity;
    std::optional<ProjectBundleDurableVersion> version;

    std::optional<ProjectBundleDisplacementEvidence> evidence() const;
};

// Records the coming install in the journal (`renamePrepared` with the operation, the recovery
// location, the versions of both packages and the identity of what is displaced) and protects the
// temporary package. Answers what the install will displace. Fails before the journal is touched
// when a version cannot be captured; the journal's refusal passes on.
Displaced prepareInstall(const Context&, DurableTemporaryRecord::Operation, const std::optional<Url>& recoveryURL);

// When the recovery lease permits it: the temporary package is protected from automatic clean-up
// and no longer listed as pending.
void protectTemporaryPackage(const Context&);

// The journal record back to `building` (its failure passes on), then the protection lifted and the
// temporary listed as pending again.
void resumeBuilding(const Context&);

// Success bookkeeping of a new package: made visible, protection and pending listing cleared, the
// owned replacement folder removed when empty, the journal record removed. Never fails.
void finishNewPackageInstallation(const Context&, const Url& installedURL);

// The earlier package moved to the recovery location: journaled as displaced recovery. Never fails.
void noteDisplacedRecovery(const Context&, const Url& recoveryURL);

// Journals the recovery and protects the temporary path. Never fails.
void preserveRecovery(const Context&, const std::optional<Url>& recoveryURL);

// Hands a verified replacement to the durable-output bookkeeping, which removes the earlier package
// at the recovery location (the temporary URL when none) only when it still matches. Never fails.
void completeReplacement(const Context&, const Url& installedURL, const std::optional<Url>& displacedRecoveryURL, const Displaced&);

}

}
