#include "app/recovery/RecordingRecoveryOwnershipLedger.h"

#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/DurableTemporaryJournalEnvelope.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/UnicodeScalars.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <utility>

namespace kestrovane {

namespace {

using Payload = RecordingRecoveryOwnershipLedger::Payload;

struct PrefixReplacement {
    std::string_view prefix;
    std::string_view replacement;
};

constexpr PrefixReplacement pathNormalizations[] = {
    { "/private/var", "/var" },
    { "/private/tmp", "/tmp" },
};

constexpr const char* sectionVersionKey = "version";
constexpr const char* sectionRetryKey = "pendingRetrySourcePaths";
constexpr const char* sectionCountsKey = "unsavedEditorSourceCounts";

// Paths are kept as text in a JSON file, so a name that is not UTF-8 cannot be stored faithfully;
// it is refused like any other path the ledger could not read back.
bool isCanonicalAbsolutePath(const std::string& path)
{
    if (!path.starts_with('/') || path.size() > RecordingRecoveryOwnershipLedger::maximumPathBytes
        || path.find('\0') != std::string::npos || !UnicodeScalars::isValidUtf8(path))
        return false;
    if (path == "/")
        return true;
    std::string_view rest(path);
    rest.remove_prefix(1);
    while (true) {
        auto end = rest.find('/');
        auto component = rest.substr(0, end);
        if (component.empty() || component == "." || component == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        rest.remove_prefix(end + 1);
    }
}

std::optional<std::int64_t> integerOf(const nlohmann::json& value)
{
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::int64_t(value.get<std::uint64_t>());
    return std::nullopt;
}

// Strict: every key present with its JSON type; anything else is not a payload this ledger wrote.
std::optional<Payload> decodeSection(const nlohmann::json& json)
{
    if (!json.is_object() || !json.contains(sectionVersionKey) || !json.contains(sectionRetryKey) || !json.contains(sectionCountsKey))
        return std::nullopt;
    Payload payload;
    auto version = integerOf(json.at(sectionVersionKey));
    if (!version)
        return std::nullopt;
    payload.version = *version;
    const auto& retry = json.at(sectionRetryKey);
    if (!retry.is_array())
        return std::nullopt;
    for (const auto& path : retry) {
        if (!path.is_string())
            return std::nullopt;
        payload.pendingRetrySourcePaths.push_back(path.get<std::string>());
    }
    const auto& counts = json.at(sectionCountsKey);
    if (!counts.is_object())
        return std::nullopt;
    for (const auto& [path, value] : counts.items()) {
        auto count = integerOf(value);
        if (!count)
            return std::nullopt;
        payload.unsavedEditorSourceCounts[path] = *count;
    }
    return payload;
}

nlohmann::json encodeSection(const Payload& payload)
{
    auto counts = nlohmann::json::object();
    for (const auto& [path, count] : payload.unsavedEditorSourceCounts)
        counts[path] = count;
    return {
        { sectionVersionKey, payload.version },
        { sectionRetryKey, payload.pendingRetrySourcePaths },
        { sectionCountsKey, std::move(counts) },
    };
}

// A legacy count as the old store kept it: any number but a Boolean, taken by its integer part.
std::optional<std::int64_t> legacyCount(const DefaultsValue& value)
{
    if (auto integer = value.as<std::int64_t>())
        return *integer;
    if (auto real = value.as<double>()) {
        if (!std::isfinite(*real) || std::trunc(*real) < -9.2e18 || std::trunc(*real) > 9.2e18)
            return std::nullopt;
        return std::int64_t(std::trunc(*real));
    }
    return std::nullopt;
}

}

RecordingRecoveryOwnershipLedger::LedgerError::LedgerError(std::filesystem::path storageURL)
    : Error("recordingRecoveryOwnership.unreadableOrCorrupt", "The recording recovery ownership ledger is unreadable or corrupt.",
        { { "path", storageURL.string() } })
    , m_storageURL(std::move(storageURL))
{
}

std::filesystem::path RecordingRecoveryOwnershipLedger::defaultStorageURL()
{
    return RecordingStorageNamespace::currentApplicationSupportDirectoryURL() / defaultFilename;
}

std::string RecordingRecoveryOwnershipLedger::normalizedPath(const std::string& path)
{
    for (const auto& row : pathNormalizations) {
        if (path == row.prefix || (path.starts_with(row.prefix) && path.size() > row.prefix.size() && path[row.prefix.size()] == '/'))
            return std::string(row.replacement) + path.substr(row.prefix.size());
    }
    return path;
}

RecordingRecoveryOwnershipLedger::RecordingRecoveryOwnershipLedger()
    : RecordingRecoveryOwnershipLedger(defaultStorageURL(), RecordingStorageNamespace::currentRecoveryUserDefaults(),
        &SharedRecoveryProcessLease::shared())
{
}

RecordingRecoveryOwnershipLedger::RecordingRecoveryOwnershipLedger(const std::filesystem::path& storageURL,
    std::shared_ptr<UserDefaults> userDefaults, SharedRecoveryProcessLease* lease)
    : RecordingRecoveryOwnershipLedger(storageURL, std::move(userDefaults), lease, FileSystem::real())
{
}

RecordingRecoveryOwnershipLedger::RecordingRecoveryOwnershipLedger(const std::filesystem::path& storageURL,
    std::shared_ptr<UserDefaults> userDefaults, SharedRecoveryProcessLease* lease, FileSystem& fileSystem)
    : m_storageURL(storageURL)
    , m_journal(std::make_shared<DurableTemporaryJournal>(storageURL, DurableTemporaryJournal::StoragePurpose::recordingOwnership, lease,
          fileSystem))
    , m_userDefaults(std::move(userDefaults))
{
}

void RecordingRecoveryOwnershipLedger::validate(const Payload& payload) const
{
    auto valid = [&] {
        if (payload.version != payloadVersion || payload.pendingRetrySourcePaths.size() > maximumEntries
            || payload.unsavedEditorSourceCounts.size() > maximumEntries)
            return false;
        std::set<std::string_view> seen;
        for (const auto& path : payload.pendingRetrySourcePaths) {
            if (!seen.insert(path).second || !isCanonicalAbsolutePath(path))
                return false;
        }
        return std::ranges::all_of(payload.unsavedEditorSourceCounts, [](const auto& entry) {
            return isCanonicalAbsolutePath(entry.first) && entry.second >= 1 && entry.second <= maximumEditorCount;
        });
    };
    if (!valid())
        throw LedgerError(m_storageURL);
}

Payload RecordingRecoveryOwnershipLedger::normalizedPayload(Payload payload) const
{
    validate(payload);
    Payload normalized;
    normalized.version = payload.version;
    for (const auto& path : payload.pendingRetrySourcePaths)
        normalized.pendingRetrySourcePaths.push_back(normalizedPath(path));
    std::ranges::sort(normalized.pendingRetrySourcePaths);
    auto duplicates = std::ranges::unique(normalized.pendingRetrySourcePaths);
    normalized.pendingRetrySourcePaths.erase(duplicates.begin(), duplicates.end());
    // Two spellings of one place are one entry; their editors add up, within the same limit.
    for (const auto& [path, count] : payload.unsavedEditorSourceCounts) {
        auto& merged = normalized.unsavedEditorSourceCounts[normalizedPath(path)];
        if (count > maximumEditorCount - merged)
            throw LedgerError(m_storageURL);
        merged += count;
    }
    return normalized;
}

Payload RecordingRecoveryOwnershipLedger::storedPayload(const DurableTemporaryJournalEnvelope& envelope) const
{
    if (!envelope.records.empty() || envelope.activeRecordingSession)
        throw LedgerError(m_storageURL);
    if (!envelope.recordingRecoveryOwnership)
        return Payload::empty();
    auto payload = decodeSection(*envelope.recordingRecoveryOwnership);
    if (!payload)
        throw LedgerError(m_storageURL);
    return normalizedPayload(std::move(*payload));
}

Payload RecordingRecoveryOwnershipLedger::lockedRead() const
{
    return m_journal->withLockedEnvelope(false, [&](DurableTemporaryJournalEnvelope& envelope) { return storedPayload(envelope); });
}

void RecordingRecoveryOwnershipLedger::mutatePayload(const std::function<void(Payload&)>& change) const
{
    // Everything that can refuse runs before the write-back, so a refused change leaves the file as
    // it was.
    m_journal->withLockedEnvelope(true, [&](DurableTemporaryJournalEnvelope& envelope) {
        auto payload = storedPayload(envelope);
        change(payload);
        validate(payload);
        if (payload.isEmpty())
            envelope.recordingRecoveryOwnership.reset();
        else
            envelope.recordingRecoveryOwnership = encodeSection(payload);
    });
}

std::optional<Payload> RecordingRecoveryOwnershipLedger::legacySnapshot() const
{
    auto retry = m_userDefaults->value(legacyPendingRetrySourcePathsKey);
    auto counts = m_userDefaults->value(legacyUnsavedEditorSourceCountsKey);
    if (!retry && !counts)
        return std::nullopt;
    Payload legacy;
    if (retry) {
        auto array = retry->as<DefaultsArray>();
        if (!array)
            throw LedgerError(m_storageURL);
        for (const auto& element : *array) {
            auto path = element.as<std::string>();
            if (!path)
                throw LedgerError(m_storageURL);
            legacy.pendingRetrySourcePaths.push_back(*path);
        }
    }
    if (counts) {
        auto dictionary = counts->as<DefaultsDictionary>();
        if (!dictionary)
            throw LedgerError(m_storageURL);
        for (const auto& [path, value] : *dictionary) {
            auto count = legacyCount(value);
            if (!count || *count < 1)
                throw LedgerError(m_storageURL);
            legacy.unsavedEditorSourceCounts[path] = *count;
        }
    }
    return normalizedPayload(std::move(legacy));
}

void RecordingRecoveryOwnershipLedger::migrateLegacyIfNeeded() const
{
    auto legacy = legacySnapshot();
    if (!legacy)
        return;
    // A union and a maximum: running the merge again after the keys failed to go changes nothing.
    mutatePayload([&](Payload& payload) {
        std::set<std::string> paths(payload.pendingRetrySourcePaths.begin(), payload.pendingRetrySourcePaths.end());
        paths.insert(legacy->pendingRetrySourcePaths.begin(), legacy->pendingRetrySourcePaths.end());
        payload.pendingRetrySourcePaths.assign(paths.begin(), paths.end());
        for (const auto& [path, count] : legacy->unsavedEditorSourceCounts) {
            auto& stored = payload.unsavedEditorSourceCounts[path];
            stored = std::max(stored, count);
        }
    });
    m_userDefaults->remove(legacyPendingRetrySourcePathsKey);
    m_userDefaults->remove(legacyUnsavedEditorSourceCountsKey);
}

RecordingRecoveryOwnershipLedger::LoadOutcome RecordingRecoveryOwnershipLedger::loadOutcome() const
{
    try {
        migrateLegacyIfNeeded();
        auto payload = lockedRead();
        if (payload.isEmpty())
            return Absent {};
        return Valid { std::move(payload) };
    } catch (const std::exception&) {
        return UnreadableOrCorrupt { m_storageURL };
    }
}

void RecordingRecoveryOwnershipLedger::protectUnsavedEditorSource(const std::filesystem::path& recordingURL) const
{
    auto path = normalizedPath(recordingURL.string());
    migrateLegacyIfNeeded();
    // A count that would pass the limit fails validation, and nothing is written.
    mutatePayload([&](Payload& payload) {
        auto& count = payload.unsavedEditorSourceCounts[path];
        count = count < maximumEditorCount ? count + 1 : maximumEditorCount + 1;
    });
}

void RecordingRecoveryOwnershipLedger::releaseUnsavedEditorSource(const std::filesystem::path& recordingURL) const
{
    auto path = normalizedPath(recordingURL.string());
    migrateLegacyIfNeeded();
    mutatePayload([&](Payload& payload) {
        auto entry = payload.unsavedEditorSourceCounts.find(path);
        if (entry == payload.unsavedEditorSourceCounts.end())
            return;
        if (entry->second > 1)
            --entry->second;
        else
            payload.unsavedEditorSourceCounts.erase(entry);
    });
}

}
