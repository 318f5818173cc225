#pragma once

#include "app/storage/durable/DurableTemporaryIdentity.h"

#include <filesystem>
#include <optional>

namespace kestrovane {

struct DurableTemporaryRecord;

// What the launch sweep found at one path of a record.
struct DurableTemporaryInspection {
    enum class Kind { present, missing, uninspectable };

    Kind kind = Kind::missing;
    std::optional<DurableTemporaryIdentity> identity; // only when present

    static DurableTemporaryInspection present(const DurableTemporaryIdentity& identity) { return { Kind::present, identity }; }
    static DurableTemporaryInspection missing() { return { Kind::missing, std::nullopt }; }
    static DurableTemporaryInspection uninspectable() { return { Kind::uninspectable, std::nullopt }; }

    bool isPresent() const { return kind == Kind::present; }
    bool isMissing() const { return kind == Kind::missing; }
    bool isUninspectable() const { return kind == Kind::uninspectable; }

    bool operator==(const DurableTemporaryInspection&) const = default;
};

// What the launch sweep does with one record: remove only what it can prove is the application's own
// and keep everything else for the user.
struct DurableTemporaryRecoveryDecision {
    enum class Kind {
        removeOwnedArtifact,
        // A package replacement that committed: the destination is the package the record built, and
        // the older package it displaced still lies where the record says. Its clean-up goes on as the
        // commit would have gone on: pending, then claimed and proved against the recorded version.
        completeSupersededCleanup,
        preserveRecovery,
        retainUncertainDestination,
        clearMissingRecord,
        retainRecord,
    };

    Kind kind = Kind::retainRecord;
    // removeOwnedArtifact, completeSupersededCleanup and retainUncertainDestination: the item;
    // preserveRecovery: the recovery path to record, or none.
    std::optional<std::filesystem::path> url;

    bool operator==(const DurableTemporaryRecoveryDecision&) const = default;

    // A pure function of the record and of what was found at its temporary, recovery, destination and
    // cleanup-claim paths. It reads nothing and cannot fail.
    static DurableTemporaryRecoveryDecision decide(const DurableTemporaryRecord&, const DurableTemporaryInspection& temporary,
        const DurableTemporaryInspection& recovery, const DurableTemporaryInspection& destination,
        const DurableTemporaryInspection& cleanupClaim);
};

}
