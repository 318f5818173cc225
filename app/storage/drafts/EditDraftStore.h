#pragma once

#include "app/storage/drafts/EditDraftEnvelope.h"
#include "app/storage/drafts/EditDraftLimits.h"
#include "platform/error/Error.h"
#include "platform/time/Iso8601.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace kestrovane {

class DefaultsReading;
class FileSystem;
class Log;
class SharedRecoveryProcessLease;

// The folder of edit drafts: one folder per draft, named with its upper-case UUID, holding
// "draft.json", "protection.json" and at most one screenshot image. A plain value that keeps nothing
// in memory; every change of the folder first requires mutation ownership of the lease it holds,
// reading needs none. Files are written through a hidden temporary, flushed and renamed over the
// target, so that a crash or a power loss leaves the old file or the new one. Listing reads drafts
// with the user's preferences, which name a blank project; copies of a store share them, so a copy
// handed to a background task keeps them alive.
class EditDraftStore {
public:
    // The recordings a draft keeps alive, stored as "protection.json". It is written before the
    // envelope, so recordings stay protected while a commit is half done.
    struct Protection {
        std::int64_t schemaVersion = 1;
        std::vector<std::string> temporaryRecordingPaths;

        bool operator==(const Protection&) const = default;
    };

    struct EncodedDraft {
        Uuid draftID;
        std::string json;
        Protection protection;
        std::optional<std::string> screenshotPNG;
        std::optional<std::string> screenshotImageName;

        std::int64_t byteCount() const;
    };

    struct WriteResult {
        std::optional<std::string> screenshotImageName;
        std::int64_t byteCount = 0;

        bool operator==(const WriteResult&) const = default;
    };

    class StoreError : public Error {
    public:
        enum class Kind { draftTooLarge, missingScreenshotImage, invalidDirectory };

        static StoreError draftTooLarge(std::int64_t byteCount);
        static StoreError missingScreenshotImage();
        static StoreError invalidDirectory();

        Kind kind() const noexcept { return m_kind; }
        std::optional<std::int64_t> byteCount() const noexcept { return m_byteCount; }
        bool operator==(const StoreError& other) const { return m_kind == other.m_kind && m_byteCount == other.m_byteCount; }

    private:
        StoreError(Kind, std::string message, std::optional<std::int64_t> byteCount = {});

        Kind m_kind;
        std::optional<std::int64_t> m_byteCount;
    };

    // The state of one draft folder.
    struct Restorable {
        EditDraftEnvelope envelope;
    };
    // Written by a newer version: unreadable here, but its recordings are known.
    struct Newer {
        std::vector<std::string> temporaryRecordingPaths;
    };
    struct Corrupt { };
    struct Quarantined { };
    struct Incomplete { };
    using State = std::variant<Restorable, Newer, Corrupt, Quarantined, Incomplete>;

    struct Entry {
        Uuid draftID;
        std::filesystem::path directoryURL;
        State state;
        std::int64_t sizeBytes = 0;
        Iso8601::Instant modifiedAt;
    };

    static constexpr std::string_view draftFileName = "draft.json";
    static constexpr std::string_view protectionFileName = "protection.json";
    static constexpr std::string_view quarantinePrefix = "draft.json.corrupt-";
    static constexpr std::int64_t maximumProtectionBytes = 1024 * 1024;

    // The one store the application uses: "Drafts" in the recovery storage folder, the production
    // limits and the shared lease.
    static EditDraftStore applicationStore(std::shared_ptr<const DefaultsReading> preferences);

    // Without a lease the store checks no ownership (tests and tools that own their folder).
    EditDraftStore(std::filesystem::path directoryURL, EditDraftLimits, SharedRecoveryProcessLease*,
        std::shared_ptr<const DefaultsReading> preferences);
    EditDraftStore(std::filesystem::path directoryURL, EditDraftLimits, SharedRecoveryProcessLease*,
        std::shared_ptr<const DefaultsReading> preferences, FileSystem&);

    const std::filesystem::path& directoryURL() const { return m_directoryURL; }
    const EditDraftLimits& limits() const { return m_limits; }
    SharedRecoveryProcessLease* sharedRecoveryProcessLease() const { return m_lease; }

    static const Log& logger();

    // Writing a draft, in two steps so that the caller can still drop a write between them.
    // encode touches no file; a draft above maximumDraftBytes throws draftTooLarge.
    EncodedDraft encode(const EditDraftEnvelope&, std::optional<std::string> screenshotPNG) const;
    // Steps in a fixed order, nothing undone on failure: every state it can stop in keeps the
    // recordings of the old and the new draft protected.
    WriteResult commit(const EncodedDraft&) const;
    // Deletes every folder of the draft, whatever the letter case of its name; nothing there is success.
    void remove(const Uuid& draftID) const;
    // Where the envelope's screenshot image lies (existing or not); none for an invalid name.
    std::optional<std::filesystem::path> screenshotImageURL(const EditDraftEnvelope&) const;

    // Listing; none of these fails, and none needs the lease.
    std::vector<std::pair<Uuid, std::filesystem::path>> draftFolders() const;
    std::vector<Entry> entries() const;
    Entry entry(const Uuid& draftID, const std::filesystem::path& directory) const;
    static State classify(std::string_view bytes, const Uuid& expectedDraftID, const DefaultsReading& preferences);
    // Both the standardized and the link-resolved form of every recording a draft still names.
    std::unordered_set<std::string> referencedTemporaryRecordingPaths(const std::unordered_set<Uuid>& excluding) const;

    // Moves each unreadable "draft.json" aside; answers the drafts moved. Throws only the lease's error.
    std::vector<Uuid> quarantineCorruptDrafts(Iso8601::Instant now, const std::unordered_set<Uuid>& excluding) const;
    // Deletes interrupted writes and the drafts the planner chooses; answers the drafts deleted.
    // Throws only the lease's error.
    // A protection that can begin while a prune runs (an editor attaching meanwhile): called right
    // before each removal with the draft and the removal, which it runs only while the draft is
    // unprotected, holding what keeps that answer true until the removal has ended.
    using LateProtection = std::function<void(const Uuid& draftID, const std::function<void()>& removal)>;
    std::vector<Uuid> prune(Iso8601::Instant now, const std::unordered_set<Uuid>& protecting, const LateProtection& = {}) const;
    void removeInterruptedWrites(const std::filesystem::path& directory) const;

    // File primitives.
    void prepareDirectory(const std::filesystem::path&, bool excludedFromBackup) const;
    void writeAtomically(std::string_view bytes, const std::filesystem::path& target) const;
    // A regular file of at most maximumBytes, read through one descriptor; nothing otherwise.
    std::optional<std::string> readRegularFile(const std::filesystem::path&, std::int64_t maximumBytes) const;
    bool isRegularFile(const std::filesystem::path&) const;
    static bool isScreenshotImageName(std::string_view);
    std::optional<Protection> readProtection(const std::filesystem::path& directory) const;
    void writeProtection(const Protection&, const std::filesystem::path& directory) const;
    void removeScreenshotImages(const std::filesystem::path& directory, const std::optional<std::string>& keeping) const;

    static std::string encodeProtection(const Protection&);
    static std::optional<Protection> decodeProtection(std::string_view bytes);

private:
    void requireMutationOwnership() const;
    std::filesystem::path draftDirectory(const Uuid&) const;
    std::optional<std::string> settleScreenshotImage(const EncodedDraft&, const std::filesystem::path& directory) const;
    std::optional<std::vector<std::string>> protectedPaths(const std::filesystem::path& directory) const;

    std::filesystem::path m_directoryURL;
    EditDraftLimits m_limits;
    SharedRecoveryProcessLease* m_lease = nullptr;
    std::shared_ptr<const DefaultsReading> m_preferences;
    FileSystem* m_fileSystem = nullptr;
};

}
