#pragma once

#include "app/model/project/ProjectDocument.h"
#include "platform/time/Iso8601.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

class DefaultsReading;
struct ApplicationBundleInfo;
namespace ProjectBundleIO {
struct SaveDestinationSnapshot;
}

// The autosaved, unsaved state of one editor as stored in a draft's "draft.json": the whole document
// plus what the next launch needs to decide how to reopen it. The file is compact JSON with the keys
// of every object sorted, so the same envelope always gives the same bytes.
struct EditDraftEnvelope {
    static constexpr std::int64_t currentSchemaVersion = 1;

    // The package the document was opened from or last saved to.
    struct Origin {
        std::string filePath; // absolute and standardized
        std::optional<std::vector<std::uint8_t>> baseFingerprint;
        std::optional<std::uint64_t> parentDevice;
        std::optional<std::uint64_t> parentInode;
        std::optional<std::uint64_t> device;
        std::optional<std::uint64_t> inode;

        // The origin of a package at its file URL: its standardized path and, from its save-destination
        // snapshot, its fingerprint, its parent's identity and its own identity (each absent where the
        // snapshot has none). Never fails.
        static Origin make(const Url& fileURL, const std::optional<ProjectBundleIO::SaveDestinationSnapshot>& destination);

        bool operator==(const Origin&) const = default;
    };

    struct Media {
        std::string role; // "sourceVideo", "sourceImage" or "customBackground"; any string reads
        std::string path;
        bool isTemporaryRecording = false;

        bool operator==(const Media&) const = default;
    };

    // What a "draft.json" says about the recordings it keeps alive, read so leniently that a draft
    // whose document is damaged or from a newer version still protects its recordings.
    struct ProtectionProbe {
        struct ProbeMedia {
            std::optional<std::string> path;
            std::optional<bool> isTemporaryRecording;
        };

        std::optional<std::int64_t> schemaVersion;
        std::optional<Uuid> draftID;
        std::vector<std::string> temporaryRecordingPaths;

        // Fails (CodingError) only when the bytes are not JSON or the top level is not an object.
        static ProtectionProbe decode(std::string_view bytes);
    };

    std::int64_t schemaVersion = currentSchemaVersion;
    Uuid draftID;
    Uuid sessionID;
    Iso8601::Instant writtenAt;
    std::string appVersion;
    std::string build;
    ProjectDocument document;
    std::optional<Origin> origin;
    std::vector<Media> media;
    std::optional<std::string> screenshotImageName;

    // The bytes of "draft.json". Dates lose their fraction of a second. A value the file cannot
    // hold (a non-finite number, a date outside the years 0001-9999) throws CodingError.
    static std::string encode(const EditDraftEnvelope&);
    // Strict: any missing or mistyped key, bad UUID or date fails the whole envelope. The document's
    // own errors (ProjectBundleError's version cases, TranscriptError) arrive unchanged, because
    // they mean "newer", not "damaged". `preferences` names a blank project as a new one would be named.
    static EditDraftEnvelope decode(std::string_view bytes, const DefaultsReading& preferences);

    // The package's name without its extension, or the project's own name (a blank one named from
    // the preferences).
    std::string displayName(const DefaultsReading& preferences) const;
    // The paths of the media marked as temporary recordings, in media order, duplicates kept.
    std::vector<std::string> temporaryRecordingPaths() const;

    // The writer's version and build, "unknown" where the bundle does not say.
    static std::string currentAppVersion(const ApplicationBundleInfo&);
    static std::string currentAppVersion();
    static std::string currentBuild(const ApplicationBundleInfo&);
    static std::string currentBuild();
};

}
