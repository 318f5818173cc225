#pragma once

#include "platform/error/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class DurableTemporaryJournal;
struct DurableTemporaryJournalEnvelope;
class SharedRecoveryProcessLease;

// The durable record of every rescue of recording files into a rescue folder, kept so that a crash
// at any point leaves a readable story: the planned moves are written before the first file moves,
// the names that arrived after the moves, and the user's acknowledgement last. It lives in the
// "recordingRescueNotices" section of a journal file of its own; each operation is one locked
// read-validate-write of the whole payload.
//
// A malformed file is refused whole by every operation, reads included, and never repaired or
// rewritten. A small copyable value; copies share the journal object and with it the file's lock.
class RecordingRescueNoticeJournal {
public:
    static constexpr const char* defaultFilename = "RecordingRescueNotices.json";
    static constexpr std::int64_t payloadVersion = 1;
    static constexpr std::size_t maximumRecords = 100'000;
    static constexpr std::size_t maximumEntriesPerRecord = 100'000;
    static constexpr std::size_t maximumPathBytes = 4096;
    static constexpr std::size_t maximumFilenameBytes = 255;
    static constexpr std::size_t maximumContextBytes = 4096;
    static constexpr std::size_t maximumVersionTextBytes = 256;
    static constexpr const char* unknownText = "unknown";

    struct PlannedEntry {
        // Absolute and canonical.
        std::string sourcePath;
        // One path component.
        std::string destinationFilename;

        bool operator==(const PlannedEntry&) const;
    };

    // Dates are seconds since 2001-01-01 00:00:00 UTC.
    struct Record {
        Uuid id;
        double createdAt = 0;
        std::string context;
        // The rescue folder, links resolved and standardized.
        std::string directoryPath;
        std::vector<PlannedEntry> plannedEntries;
        std::string appVersion;
        std::string buildNumber;
        // Distinct, ascending; within the planned destination names when any are planned.
        std::vector<std::string> rescuedFilenames;
        std::optional<double> acknowledgedAt;

        // Field by field, texts compared as canonically equivalent.
        bool operator==(const Record&) const;
    };

    struct Payload {
        std::int64_t version = payloadVersion;
        // By createdAt, then by the identifier's text.
        std::vector<Record> records;

        static Payload empty() { return {}; }
        bool operator==(const Payload&) const = default;
    };

    class JournalError : public Error {
    public:
        enum class Kind { unreadableOrCorrupt, missingPreparedRecord };

        // The file cannot be read, locked, validated or written; carries the journal's location.
        static JournalError unreadableOrCorrupt(std::filesystem::path storageURL);
        // No record has the identifier.
        static JournalError missingPreparedRecord(Uuid recordID);

        Kind kind() const noexcept { return m_kind; }
        const std::filesystem::path& storageURL() const noexcept { return m_storageURL; }
        const Uuid& recordID() const noexcept { return m_recordID; }

        bool operator==(const JournalError& other) const
        {
            return m_kind == other.m_kind && m_storageURL == other.m_storageURL && m_recordID == other.m_recordID;
        }

    private:
        JournalError(Kind, std::filesystem::path storageURL, Uuid recordID);

        Kind m_kind;
        std::filesystem::path m_storageURL;
        Uuid m_recordID;
    };

    // "RecordingRescueNotices.json" directly in the application's recovery storage folder.
    static std::filesystem::path defaultStorageURL();

    // The default file and the shared recovery lease.
    RecordingRescueNoticeJournal();
    // No file: the default one. With a lease, every operation first requires its mutation ownership,
    // reads included.
    RecordingRescueNoticeJournal(const std::optional<std::filesystem::path>& fileURL, SharedRecoveryProcessLease*,
        FileSystem& = FileSystem::real());

    const std::filesystem::path& storageURL() const { return m_storageURL; }

    // Writes a prepared record for the folder under a new identifier, dropping any earlier record of
    // the same folder; answers it.
    Record prepare(const std::filesystem::path& directoryURL, const std::vector<PlannedEntry>& entries, const std::string& context,
        double createdAt, const std::string& appVersion, const std::string& buildNumber) const;
    // Sets the names that arrived, duplicates removed and sorted; answers the updated record.
    Record commit(const Uuid& recordID, const std::vector<std::string>& rescuedFilenames) const;
    void acknowledge(const Uuid& recordID, double now) const;
    // Acknowledges the folder's record, or adds an acknowledgement-only record when it has none.
    void acknowledge(const std::filesystem::path& directoryURL, double now) const;
    // In stored order; never writes.
    std::vector<Record> records() const;
    // The same, for a read-only operation that has just required the lease itself (the journal's own
    // lease, with nothing written since): the journal does not ask it again.
    std::vector<Record> recordsUnderCheckedLease() const;

private:
    Payload storedPayload(const DurableTemporaryJournalEnvelope&) const;
    std::vector<Record> lockedRead(bool leaseChecked) const;
    void mutatePayload(const std::function<void(Payload&)>& change) const;

    std::filesystem::path m_storageURL;
    std::shared_ptr<DurableTemporaryJournal> m_journal;
};

}
