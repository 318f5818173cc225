#include "app/storage/durable/DurableTemporaryRecoveryDecision.h"

#include "app/storage/durable/DurableTemporaryRecord.h"

#include <sys/stat.h>

namespace kestrovane {

namespace {

using Decision = DurableTemporaryRecoveryDecision;
using Inspection = DurableTemporaryInspection;
using Record = DurableTemporaryRecord;
using Phase = Record::Phase;

Decision removeOwned(const std::filesystem::path& url)
{
    return { Decision::Kind::removeOwnedArtifact, url };
}

Decision preserve(std::optional<std::filesystem::path> url)
{
    return { Decision::Kind::preserveRecovery, std::move(url) };
}

Decision retain()
{
    return { Decision::Kind::retainRecord, std::nullopt };
}

Decision clearMissing()
{
    return { Decision::Kind::clearMissingRecord, std::nullopt };
}

bool isDirectory(const Inspection& inspection)
{
    return inspection.identity && inspection.identity->fileType == S_IFDIR;
}

bool isOwnedTemporary(const Record& record, const Inspection& temporary)
{
    return temporary.isPresent() && record.temporaryIdentity && *record.temporaryIdentity == *temporary.identity;
}

bool isCurrentProjectArtifact(const Record& record)
{
    return record.artifactProjectVersion && record.artifactProjectVersion->schemaVersion == ProjectBundleDurableVersion::currentSchemaVersion;
}

// The facts every phase's rules look at.
struct Facts {
    const Record& record;
    const Inspection& temporary;
    const Inspection& recovery;
    const Inspection& destination;
    const Inspection& claim;

    std::filesystem::path temporaryURL() const { return record.temporaryPath; }
    std::filesystem::path recoveryOrTemporaryURL() const { return record.recoveryPath.value_or(record.temporaryPath); }
    std::optional<std::filesystem::path> claimURL() const
    {
        return record.cleanupClaimPath ? std::optional<std::filesystem::path>(*record.cleanupClaimPath) : std::nullopt;
    }
    bool claimPresent() const { return record.cleanupClaimPath && claim.isPresent(); }
};

// The commit installed the package the record built (the destination is that very folder), and what
// lies at the recovery or temporary path is the older package it displaced, with a version of the
// current schema to prove it by before anything goes.
std::optional<Decision> supersededDisplacedPackage(const Facts& facts)
{
    const auto& record = facts.record;
    const auto& expected = record.expectedDisplacedProjectVersion;
    if (!expected || expected->schemaVersion != ProjectBundleDurableVersion::currentSchemaVersion || !record.temporaryIdentity
        || !record.expectedDisplacedIdentity)
        return std::nullopt;
    if (!facts.destination.isPresent() || *facts.destination.identity != *record.temporaryIdentity)
        return std::nullopt;
    if (!facts.recovery.isPresent() || *facts.recovery.identity != *record.expectedDisplacedIdentity || !isDirectory(facts.recovery))
        return std::nullopt;
    if (record.cleanupClaimPath && !facts.claim.isMissing())
        return std::nullopt;
    return Decision { Decision::Kind::completeSupersededCleanup, facts.recoveryOrTemporaryURL() };
}

Decision decideBuilding(const Facts& facts)
{
    if (facts.temporary.isMissing())
        return clearMissing();
    if (facts.temporary.isUninspectable())
        return retain();
    if (!isOwnedTemporary(facts.record, facts.temporary))
        return preserve(facts.temporaryURL());
    if (!isDirectory(facts.temporary) || facts.record.ownsMarkedReplacementTemporary.value_or(false))
        return removeOwned(facts.temporaryURL());
    return preserve(facts.temporaryURL());
}

Decision decideRenamePrepared(const Facts& facts)
{
    if (facts.temporary.isUninspectable() || facts.recovery.isUninspectable() || facts.claim.isUninspectable())
        return retain();
    if (auto superseded = supersededDisplacedPackage(facts))
        return *superseded;
    // An install that moved the older item to its recovery name but stopped before it recorded that:
    // the older item is the user's only copy and nothing else records it, so neither it nor the newer
    // temporary may go.
    if (facts.record.recoveryPath && *facts.record.recoveryPath != facts.record.temporaryPath && facts.recovery.isPresent())
        return retain();
    if (isOwnedTemporary(facts.record, facts.temporary)) {
        if (!isDirectory(facts.temporary) || isCurrentProjectArtifact(facts.record))
            return removeOwned(facts.temporaryURL());
        return preserve(facts.temporaryURL());
    }
    if (facts.recovery.isPresent())
        return preserve(facts.recoveryOrTemporaryURL());
    if (facts.temporary.isPresent())
        return preserve(facts.temporaryURL());
    if (facts.destination.isUninspectable() && !facts.record.destinationPath.empty())
        return { Decision::Kind::retainUncertainDestination, std::filesystem::path(facts.record.destinationPath) };
    return preserve(std::nullopt);
}

Decision decideDisplacedOrPreserved(const Facts& facts)
{
    if (facts.recovery.isUninspectable() || facts.claim.isUninspectable())
        return retain();
    if (facts.claimPresent())
        return preserve(facts.claimURL());
    if (facts.recovery.isMissing())
        return clearMissing();
    if (auto superseded = supersededDisplacedPackage(facts))
        return *superseded;
    return preserve(facts.recoveryOrTemporaryURL());
}

Decision decideCleanupPending(const Facts& facts)
{
    if (facts.recovery.isUninspectable() || facts.claim.isUninspectable())
        return retain();
    const auto& record = facts.record;
    if (record.operation == Record::Operation::regularFileQuarantine || isCurrentProjectArtifact(record)) {
        if (facts.claimPresent()) {
            if (record.artifactIdentity && *record.artifactIdentity == *facts.claim.identity)
                return removeOwned(*facts.claimURL());
            return preserve(facts.claimURL());
        }
        if (facts.recovery.isMissing())
            return clearMissing();
        if (record.artifactIdentity && *record.artifactIdentity == *facts.recovery.identity)
            return removeOwned(facts.recoveryOrTemporaryURL());
        return preserve(facts.recoveryOrTemporaryURL());
    }
    if (facts.claim.isPresent())
        return preserve(facts.claimURL());
    return preserve(facts.recoveryOrTemporaryURL());
}

}

Decision Decision::decide(const Record& record, const Inspection& temporary, const Inspection& recovery, const Inspection& destination,
    const Inspection& cleanupClaim)
{
    Facts facts { record, temporary, recovery, destination, cleanupClaim };
    switch (record.phase) {
    case Phase::building:
        return decideBuilding(facts);
    case Phase::renamePrepared:
        return decideRenamePrepared(facts);
    case Phase::displacedRecovery:
    case Phase::preservedRecovery:
        return decideDisplacedOrPreserved(facts);
    case Phase::cleanupPending:
        return decideCleanupPending(facts);
    }
    return retain();
}

}
