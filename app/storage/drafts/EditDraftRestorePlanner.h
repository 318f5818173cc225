#pragma once

#include "app/storage/drafts/EditDraftEnvelope.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

namespace kestrovane {

// How a draft reopens at launch, decided from the envelope and an observation of the disk taken
// elsewhere. A draft is bound to its package only when the package's manifest fingerprint is byte
// for byte the one the draft was based on; otherwise it opens as an untitled copy, and only missing
// media make it unavailable.
namespace EditDraftRestorePlanner {

// The draft's original package on disk.
struct OriginalFile {
    bool isPresent = false;
    // Only for a present package: its manifest fingerprint, none when it could not be taken.
    std::optional<std::vector<std::uint8_t>> fingerprint;

    static OriginalFile present(std::optional<std::vector<std::uint8_t>> fingerprint) { return { true, std::move(fingerprint) }; }
    static OriginalFile missing() { return {}; }

    bool operator==(const OriginalFile&) const = default;
};

enum class UntitledReason { neverSaved, originalMissing, originalChanged, originalAlreadyOpen };

struct OpenOriginal {
    std::string filePath;
    bool operator==(const OpenOriginal&) const = default;
};
struct OpenUntitled {
    UntitledReason reason;
    bool operator==(const OpenUntitled&) const = default;
};
struct Unavailable {
    std::vector<std::string> missingMediaPaths;
    bool operator==(const Unavailable&) const = default;
};
using Plan = std::variant<OpenOriginal, OpenUntitled, Unavailable>;

struct Observation {
    OriginalFile original;
    bool originalIsOpen = false; // an editor of this process shows the package
    std::vector<std::string> missingMediaPaths; // in the order of requiredMediaPaths

    bool operator==(const Observation&) const = default;
};

Plan plan(const EditDraftEnvelope&, const Observation&);

// The media paths that must exist for the draft to reopen, in media order, duplicates kept. The
// draft's own kept still stands in for the source image of an edited screenshot.
std::vector<std::string> requiredMediaPaths(const EditDraftEnvelope&);

// The drafts to offer, newest first (ties by the upper-case identifier), leaving out the drafts of
// editors alive in this process.
std::vector<EditDraftEnvelope> promptDrafts(const std::vector<EditDraftEnvelope>&, const std::unordered_set<Uuid>& excludingLiveDrafts);

}

}
