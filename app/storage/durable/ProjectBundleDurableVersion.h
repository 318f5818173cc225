#pragma once

#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "app/storage/durable/StoredBytes.h"
#include "platform/json/CodingError.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>

namespace kestrovane {

// The version of a project package: its root folder's identity, how many entries it holds and a digest
// of their manifest. Only schema version 3 counts as a current project version.
struct ProjectBundleDurableVersion {
    static constexpr std::int64_t currentSchemaVersion = 3;

    std::int64_t schemaVersion = currentSchemaVersion;
    DurableTemporaryIdentity rootIdentity;
    std::uint64_t entryCount = 0;
    StoredBytes manifestDigest;

    bool operator==(const ProjectBundleDurableVersion&) const = default;

    static ProjectBundleDurableVersion decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const ProjectBundleDurableVersion&, const CodingPath& = {});
};

// What a commit knows of the package it moved aside: the folder's identity and its version.
struct ProjectBundleDisplacementEvidence {
    DurableTemporaryIdentity identity;
    ProjectBundleDurableVersion version;

    bool operator==(const ProjectBundleDisplacementEvidence&) const = default;
};

}
