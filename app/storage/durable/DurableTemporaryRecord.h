#pragma once

#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "app/storage/durable/ProjectBundleDurableVersion.h"
#include "app/storage/durable/RegularCommitFileVersion.h"
#include "platform/json/CodingError.h"
#include "platform/json/EnumRawValues.h"
#include "platform/uuid/Uuid.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// One in-flight temporary item of a durable commit: where it is, where it goes, which old file it
// displaced and where that lies, and how far the commit got, so that the next launch can finish or
// undo what a crash interrupted.
struct DurableTemporaryRecord {
    enum class Phase { building, renamePrepared, displacedRecovery, cleanupPending, preservedRecovery };
    enum class Operation {
        uncommitted,
        atomicExclusive,
        atomicSwap,
        foundationMove,
        foundationReplace,
        regularFileQuarantine,
        legacyUnknown,
    };

    Uuid id;
    std::string temporaryPath;
    std::string destinationPath;
    std::optional<std::string> recoveryPath;
    std::optional<DurableTemporaryIdentity> temporaryIdentity;
    std::optional<DurableTemporaryIdentity> expectedDisplacedIdentity;
    std::optional<DurableTemporaryIdentity> artifactIdentity;
    std::optional<std::string> cleanupClaimPath;
    std::optional<DurableTemporaryIdentity> cleanupHoldingIdentity;
    Phase phase = Phase::building;
    Operation operation = Operation::uncommitted;
    double createdAt = 0; // seconds since 2001-01-01 00:00:00 UTC
    double updatedAt = 0;
    std::optional<RegularCommitFileVersion> expectedDisplacedVersion;
    std::optional<RegularCommitFileVersion> artifactVersion;
    std::optional<ProjectBundleDurableVersion> expectedDisplacedProjectVersion;
    std::optional<ProjectBundleDurableVersion> artifactProjectVersion;
    std::optional<bool> ownsMarkedReplacementTemporary;

    bool operator==(const DurableTemporaryRecord&) const = default;

    // Strict: a missing required key, a wrong type, a bad UUID or an unknown phase or operation fails.
    static DurableTemporaryRecord decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const DurableTemporaryRecord&, const CodingPath& = {});
};

template<>
struct EnumRawValues<DurableTemporaryRecord::Phase> {
    static constexpr std::string_view typeName = "DurableTemporaryRecord.Phase";
    static constexpr RawValueCase<DurableTemporaryRecord::Phase> cases[] = {
        { DurableTemporaryRecord::Phase::building, "building" },
        { DurableTemporaryRecord::Phase::renamePrepared, "renamePrepared" },
        { DurableTemporaryRecord::Phase::displacedRecovery, "displacedRecovery" },
        { DurableTemporaryRecord::Phase::cleanupPending, "cleanupPending" },
        { DurableTemporaryRecord::Phase::preservedRecovery, "preservedRecovery" },
    };
};

template<>
struct EnumRawValues<DurableTemporaryRecord::Operation> {
    static constexpr std::string_view typeName = "DurableTemporaryRecord.Operation";
    static constexpr RawValueCase<DurableTemporaryRecord::Operation> cases[] = {
        { DurableTemporaryRecord::Operation::uncommitted, "uncommitted" },
        { DurableTemporaryRecord::Operation::atomicExclusive, "atomicExclusive" },
        { DurableTemporaryRecord::Operation::atomicSwap, "atomicSwap" },
        { DurableTemporaryRecord::Operation::foundationMove, "foundationMove" },
        { DurableTemporaryRecord::Operation::foundationReplace, "foundationReplace" },
        { DurableTemporaryRecord::Operation::regularFileQuarantine, "regularFileQuarantine" },
        { DurableTemporaryRecord::Operation::legacyUnknown, "legacyUnknown" },
    };
};

}
