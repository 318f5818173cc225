#pragma once

#include "app/storage/durable/DurableFileContentProof.h"
#include "app/storage/durable/DurableFileMetadataVersion.h"
#include "app/storage/durable/DurableFileReadbackError.h"
#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "platform/json/CodingError.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class FileSystem;
struct FileStatus;

// The version of one regular file: its identity and status fields, the digest of its attributes and
// access list and, when asked for, the proof of its content. Commits take versions before and after
// every step and compare them to decide whether the file they see is the file they expect.
struct RegularCommitFileVersion {
    DurableTemporaryIdentity identity;
    std::uint32_t mode = 0;
    std::optional<std::uint32_t> flags;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint64_t linkCount = 0;
    std::int64_t size = 0;
    std::optional<std::int64_t> birthSeconds;
    std::optional<std::int64_t> birthNanoseconds;
    std::int64_t modificationSeconds = 0;
    std::int64_t modificationNanoseconds = 0;
    std::int64_t changeSeconds = 0;
    std::int64_t changeNanoseconds = 0;
    std::optional<DurableFileMetadataVersion> metadataVersion;
    std::optional<DurableFileContentProof> contentProof;

    bool operator==(const RegularCommitFileVersion&) const = default;

    // The part that stays the same while the file and its content do: no flags, no change time, no
    // metadata version, no proof. Every comparison of two versions' content fields compares these.
    struct ContentFingerprint {
        DurableTemporaryIdentity identity;
        std::uint32_t mode = 0;
        std::uint32_t owner = 0;
        std::uint32_t group = 0;
        std::uint64_t linkCount = 0;
        std::int64_t size = 0;
        std::int64_t modificationSeconds = 0;
        std::int64_t modificationNanoseconds = 0;
        std::optional<std::int64_t> birthSeconds;
        std::optional<std::int64_t> birthNanoseconds;

        explicit ContentFingerprint(const RegularCommitFileVersion&);
        bool operator==(const ContentFingerprint&) const = default;
        static nlohmann::json encode(const ContentFingerprint&, const CodingPath& = {});
    };

    static constexpr std::uint32_t bookkeepingFlags = 0x8040; // tracked and hidden
    static constexpr int attemptsPerCapture = 3;

    // A version made of a status record (a status-only version when nothing else is given).
    static RegularCommitFileVersion from(const FileStatus&, std::optional<DurableFileMetadataVersion> = std::nullopt,
        std::optional<DurableFileContentProof> = std::nullopt);

    // One capture through an open descriptor (owned by the caller, never moved).
    static RegularCommitFileVersion captureOnce(int fd, bool readsContent, FileSystem&);
    // With content proof, up to three attempts while only metadata moves.
    static RegularCommitFileVersion capture(int fd, FileSystem&);
    static RegularCommitFileVersion capture(int fd);
    // The version at a path: nothing when no entry is there; a status-only version of a link or a
    // folder; a regular file captured through its own descriptor and checked against the path.
    static std::optional<RegularCommitFileVersion> capture(const std::filesystem::path&, bool readsContent, FileSystem&);
    static std::optional<RegularCommitFileVersion> capture(const std::filesystem::path&, bool readsContent);

    // The receiver is the descriptor capture; initial and final are status-only versions taken by
    // name before opening and after reading.
    void requireStableReadback(const RegularCommitFileVersion& initial, const RegularCommitFileVersion& final) const;
    // The error to throw for a change from `from` to the receiver: a readback error when only the
    // flags and the change time moved, else invalidOutputDestination.
    std::exception_ptr readbackFailure(const RegularCommitFileVersion& from, DurableFileReadbackError::Phase) const;
    void logStatChange(const RegularCommitFileVersion& from, std::string_view phase) const;

    std::vector<std::string> renameDifferences(const RegularCommitFileVersion& from) const;
    // Difference labels as logs show them: joined by "," without spaces.
    static std::string joinedDifferences(const std::vector<std::string>& labels);
    bool matchesStatExactly(const RegularCommitFileVersion&) const;
    // The receiver is the version observed now, the argument the expected one.
    bool matchesRenamedVersion(const RegularCommitFileVersion& expected, bool requiringEqualMetadata,
        bool toleratingBookkeepingFlagRemoval) const;
    bool matchesIgnoringMetadataDrift(const RegularCommitFileVersion& expected) const;

    static RegularCommitFileVersion decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const RegularCommitFileVersion&, const CodingPath& = {});
};

}
