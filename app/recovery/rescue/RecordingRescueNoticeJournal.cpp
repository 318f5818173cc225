#include "app/recovery/rescue/RecordingRescueNoticeJournal.h"

#include "app/recovery/rescue/EquivalentText.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/DurableTemporaryJournalEnvelope.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/fs/PathResolution.h"
#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonScalars.h"
#include "platform/text/CanonicalEquivalence.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

namespace kestrovane {

namespace {

using Record = RecordingRescueNoticeJournal::Record;
using PlannedEntry = RecordingRescueNoticeJournal::PlannedEntry;

bool isStandardizedAbsolutePath(const std::string& path)
{
    return path.starts_with('/') && path.size() <= RecordingRescueNoticeJournal::maximumPathBytes && path.find('\0') == std::string::npos
        && standardizedFilePath(path) == path;
}

bool isValidFilename(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.size() <= RecordingRescueNoticeJournal::maximumFilenameBytes
        && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool isStoredText(const std::string& text, std::size_t maximumBytes)
{
    return text.size() <= maximumBytes && text.find('\0') == std::string::npos;
}

bool isValidRecord(const Record& record)
{
    if (!std::isfinite(record.createdAt) || (record.acknowledgedAt && !std::isfinite(*record.acknowledgedAt)))
        return false;
    if (!isStoredText(record.context, RecordingRescueNoticeJournal::maximumContextBytes) || !isStoredText(record.appVersion, RecordingRescueNoticeJournal::maximumVersionTextBytes)
        || !isStoredText(record.buildNumber, RecordingRescueNoticeJournal::maximumVersionTextBytes))
        return false;
    if (record.plannedEntries.size() > RecordingRescueNoticeJournal::maximumEntriesPerRecord || record.rescuedFilenames.size() > RecordingRescueNoticeJournal::maximumEntriesPerRecord)
        return false;
    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    for (const auto& entry : record.plannedEntries) {
        sources.push_back(entry.sourcePath);
        destinations.push_back(entry.destinationFilename);
    }
    if (!EquivalentText::allDistinct(sources) || !EquivalentText::allDistinct(destinations)
        || !EquivalentText::allDistinct(record.rescuedFilenames))
        return false;
    if (!std::ranges::all_of(record.plannedEntries,
            [](const PlannedEntry& entry) { return isValidFilename(entry.destinationFilename) && isStandardizedAbsolutePath(entry.sourcePath); }))
        return false;
    if (!std::ranges::all_of(record.rescuedFilenames, isValidFilename))
        return false;
    if (record.plannedEntries.empty())
        return true;
    std::set<std::string> planned;
    for (const auto& name : destinations)
        planned.insert(EquivalentText::key(name));
    return std::ranges::all_of(record.rescuedFilenames, [&](const std::string& name) { return planned.contains(EquivalentText::key(name)); });
}

bool isValidPayload(const RecordingRescueNoticeJournal::Payload& payload)
{
    if (payload.version != RecordingRescueNoticeJournal::payloadVersion || payload.records.size() > RecordingRescueNoticeJournal::maximumRecords)
        return false;
    std::set<std::string> folders;
    std::set<Uuid> identifiers;
    for (const auto& record : payload.records) {
        if (!isStandardizedAbsolutePath(record.directoryPath) || !folders.insert(EquivalentText::key(record.directoryPath)).second)
            return false;
        if (!identifiers.insert(record.id).second || !isValidRecord(record))
            return false;
    }
    return true;
}

std::vector<std::string> readStrings(const nlohmann::json& array)
{
    if (!array.is_array())
        throwTypeMismatch("Array", array, {});
    std::vector<std::string> strings;
    for (const auto& element : array)
        strings.push_back(readString(element));
    return strings;
}

// Strict: every required key with its JSON type; unknown keys are ignored.
Record decodeRecord(const nlohmann::json& json)
{
    Record record;
    record.id = Uuid::decode(json.at("id"));
    record.createdAt = readDouble(json.at("createdAt"));
    record.context = readString(json.at("context"));
    record.directoryPath = readString(json.at("directoryPath"));
    const auto& entries = json.at("plannedEntries");
    if (!entries.is_array())
        throwTypeMismatch("Array", entries, {});
    for (const auto& entry : entries)
        record.plannedEntries.push_back({ readString(entry.at("sourcePath")), readString(entry.at("destinationFilename")) });
    record.appVersion = readString(json.at("appVersion"));
    record.buildNumber = readString(json.at("buildNumber"));
    record.rescuedFilenames = readStrings(json.at("rescuedFilenames"));
    if (auto found = json.find("acknowledgedAt"); found != json.end() && !found->is_null())
        record.acknowledgedAt = readDouble(*found);
    return record;
}

RecordingRescueNoticeJournal::Payload decodeRescueSection(const nlohmann::json& json)
{
    RecordingRescueNoticeJournal::Payload payload;
    payload.version = readInt64(json.at("version"));
    const auto& records = json.at("records");
    if (!records.is_array())
        throwTypeMismatch("Array", records, {});
    for (const auto& record : records)
        payload.records.push_back(decodeRecord(record));
    return payload;
}

nlohmann::json encodeRecord(const Record& record)
{
    auto entries = nlohmann::json::array();
    for (const auto& entry : record.plannedEntries)
        entries.push_back({ { "sourcePath", entry.sourcePath }, { "destinationFilename", entry.destinationFilename } });
    nlohmann::json json {
        { "id", record.id.string() },
        { "createdAt", record.createdAt },
        { "context", record.context },
        { "directoryPath", record.directoryPath },
        { "plannedEntries", std::move(entries) },
        { "appVersion", record.appVersion },
        { "buildNumber", record.buildNumber },
        { "rescuedFilenames", record.rescuedFilenames },
    };
    if (record.acknowledgedAt)
        json["acknowledgedAt"] = *record.acknowledgedAt;
    return json;
}

nlohmann::json encodeSection(const RecordingRescueNoticeJournal::Payload& payload)
{
    auto records = nlohmann::json::array();
    for (const auto& record : payload.records)
        records.push_back(encodeRecord(record));
    return { { "version", payload.version }, { "records", std::move(records) } };
}

void sortRecords(std::vector<Record>& records)
{
    std::ranges::stable_sort(records, [](const Record& left, const Record& right) {
        if (left.createdAt != right.createdAt)
            return left.createdAt < right.createdAt;
        return left.id.string() < right.id.string();
    });
}

Record* recordWithID(RecordingRescueNoticeJournal::Payload& payload, const Uuid& recordID)
{
    auto found = std::ranges::find(payload.records, recordID, &Record::id);
    if (found == payload.records.end())
        throw RecordingRescueNoticeJournal::JournalError::missingPreparedRecord(recordID);
    return &*found;
}

std::string folderPath(const std::filesystem::path& directoryURL)
{
    return symlinkResolvedFilePath(directoryURL.string());
}

bool equivalentTexts(const std::vector<std::string>& left, const std::vector<std::string>& right)
{
    return std::ranges::equal(left, right, [](const std::string& a, const std::string& b) { return canonicallyEquivalent(a, b); });
}

}

bool PlannedEntry::operator==(const PlannedEntry& other) const
{
    return canonicallyEquivalent(sourcePath, other.sourcePath) && canonicallyEquivalent(destinationFilename, other.destinationFilename);
}

bool Record::operator==(const Record& other) const
{
    return id == other.id && createdAt == other.createdAt && canonicallyEquivalent(context, other.context)
        && canonicallyEquivalent(directoryPath, other.directoryPath) && plannedEntries == other.plannedEntries
        && canonicallyEquivalent(appVersion, other.appVersion) && canonicallyEquivalent(buildNumber, other.buildNumber)
        && equivalentTexts(rescuedFilenames, other.rescuedFilenames) && acknowledgedAt == other.acknowledgedAt;
}

RecordingRescueNoticeJournal::JournalError::JournalError(Kind kind, std::filesystem::path storageURL, Uuid recordID)
    : Error(kind == Kind::unreadableOrCorrupt ? "recordingRescueNotices.unreadableOrCorrupt" : "recordingRescueNotices.missingPreparedRecord",
          kind == Kind::unreadableOrCorrupt ? "The recording rescue notice journal is unreadable or corrupt."
                                            : "The recording rescue notice journal has no record with this identifier.",
          kind == Kind::unreadableOrCorrupt ? Details { { "path", storageURL.string() } } : Details { { "recordID", recordID.string() } })
    , m_kind(kind)
    , m_storageURL(std::move(storageURL))
    , m_recordID(recordID)
{
}

RecordingRescueNoticeJournal::JournalError RecordingRescueNoticeJournal::JournalError::unreadableOrCorrupt(std::filesystem::path storageURL)
{
    return JournalError(Kind::unreadableOrCorrupt, std::move(storageURL), Uuid());
}

RecordingRescueNoticeJournal::JournalError RecordingRescueNoticeJournal::JournalError::missingPreparedRecord(Uuid recordID)
{
    return JournalError(Kind::missingPreparedRecord, {}, recordID);
}

std::filesystem::path RecordingRescueNoticeJournal::defaultStorageURL()
{
    return RecordingStorageNamespace::currentApplicationSupportDirectoryURL() / defaultFilename;
}

RecordingRescueNoticeJournal::RecordingRescueNoticeJournal()
    : RecordingRescueNoticeJournal(std::nullopt, &SharedRecoveryProcessLease::shared())
{
}

RecordingRescueNoticeJournal::RecordingRescueNoticeJournal(const std::optional<std::filesystem::path>& fileURL,
    SharedRecoveryProcessLease* lease, FileSystem& fileSystem)
    : m_storageURL(fileURL ? *fileURL : defaultStorageURL())
    , m_journal(std::make_shared<DurableTemporaryJournal>(m_storageURL, DurableTemporaryJournal::StoragePurpose::recordingRescueNotices,
          lease, fileSystem))
{
}

RecordingRescueNoticeJournal::Payload RecordingRescueNoticeJournal::storedPayload(const DurableTemporaryJournalEnvelope& envelope) const
{
    // A file of this journal holds nothing but its own section.
    if (!envelope.records.empty() || envelope.activeRecordingSession || envelope.recordingRecoveryOwnership
        || envelope.recoveryNoticeAcknowledgements)
        throw JournalError::unreadableOrCorrupt(m_storageURL);
    auto payload = envelope.recordingRescueNotices ? decodeRescueSection(*envelope.recordingRescueNotices) : RecordingRescueNoticeJournal::Payload::empty();
    if (!isValidPayload(payload))
        throw JournalError::unreadableOrCorrupt(m_storageURL);
    return payload;
}

// Every failure but the journal's own errors (lease refused, lock or storage unavailable, a file that
// is too large, not JSON or not this journal's, a failed write) means the same to the caller: the
// journal cannot be used, and it was left as it was.
template<typename Operation>
static auto translatingFailures(const std::filesystem::path& storageURL, Operation&& operation)
{
    try {
        return operation();
    } catch (const RecordingRescueNoticeJournal::JournalError&) {
        throw;
    } catch (...) {
        throw RecordingRescueNoticeJournal::JournalError::unreadableOrCorrupt(storageURL);
    }
}

std::vector<Record> RecordingRescueNoticeJournal::lockedRead(bool leaseChecked) const
{
    return translatingFailures(m_storageURL, [&] {
        auto read = [&](DurableTemporaryJournalEnvelope& envelope) { return storedPayload(envelope).records; };
        return leaseChecked ? m_journal->readLockedEnvelopeUnderCheckedLease(read) : m_journal->withLockedEnvelope(false, read);
    });
}

void RecordingRescueNoticeJournal::mutatePayload(const std::function<void(RecordingRescueNoticeJournal::Payload&)>& change) const
{
    translatingFailures(m_storageURL, [&] {
        // Everything that can refuse runs before the write-back, so a refused change leaves the file
        // byte for byte as it was.
        m_journal->withLockedEnvelope(true, [&](DurableTemporaryJournalEnvelope& envelope) {
            auto payload = storedPayload(envelope);
            change(payload);
            if (!isValidPayload(payload))
                throw JournalError::unreadableOrCorrupt(m_storageURL);
            if (payload.records.empty())
                envelope.recordingRescueNotices.reset();
            else
                envelope.recordingRescueNotices = encodeSection(payload);
        });
    });
}

Record RecordingRescueNoticeJournal::prepare(const std::filesystem::path& directoryURL, const std::vector<PlannedEntry>& entries,
    const std::string& context, double createdAt, const std::string& appVersion, const std::string& buildNumber) const
{
    auto record = translatingFailures(m_storageURL, [&] {
        return Record { Uuid::random(), createdAt, context, folderPath(directoryURL), entries, appVersion, buildNumber, {}, std::nullopt };
    });
    mutatePayload([&](RecordingRescueNoticeJournal::Payload& payload) {
        auto folder = EquivalentText::key(record.directoryPath);
        std::erase_if(payload.records, [&](const Record& stored) { return EquivalentText::key(stored.directoryPath) == folder; });
        payload.records.push_back(record);
        sortRecords(payload.records);
    });
    return record;
}

Record RecordingRescueNoticeJournal::commit(const Uuid& recordID, const std::vector<std::string>& rescuedFilenames) const
{
    Record committed;
    mutatePayload([&](RecordingRescueNoticeJournal::Payload& payload) {
        auto* record = recordWithID(payload, recordID);
        record->rescuedFilenames = EquivalentText::sortedDistinct(rescuedFilenames);
        committed = *record;
    });
    return committed;
}

void RecordingRescueNoticeJournal::acknowledge(const Uuid& recordID, double now) const
{
    mutatePayload([&](RecordingRescueNoticeJournal::Payload& payload) { recordWithID(payload, recordID)->acknowledgedAt = now; });
}

void RecordingRescueNoticeJournal::acknowledge(const std::filesystem::path& directoryURL, double now) const
{
    auto path = translatingFailures(m_storageURL, [&] { return folderPath(directoryURL); });
    mutatePayload([&](RecordingRescueNoticeJournal::Payload& payload) {
        auto folder = EquivalentText::key(path);
        auto found = std::ranges::find_if(payload.records, [&](const Record& record) { return EquivalentText::key(record.directoryPath) == folder; });
        if (found != payload.records.end()) {
            found->acknowledgedAt = now;
            return;
        }
        payload.records.push_back({ Uuid::random(), now, unknownText, path, {}, unknownText, unknownText, {}, now });
        sortRecords(payload.records);
    });
}

std::vector<Record> RecordingRescueNoticeJournal::records() const
{
    return lockedRead(false);
}

std::vector<Record> RecordingRescueNoticeJournal::recordsUnderCheckedLease() const
{
    return lockedRead(true);
}

}
