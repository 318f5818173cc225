#include "app/recovery/notices/DurableRecoveryNoticeJournal.h"

#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/DurableTemporaryJournalEnvelope.h"
#include "platform/crypto/Base64.h"
#include "platform/fs/FileError.h"
#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>

namespace kestrovane {

namespace {

bool hasNul(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

// Absolute, without "//", a trailing "/", or "." and ".." components; "/" alone is valid.
bool isValidPath(const std::string& path)
{
    if (!path.starts_with('/') || hasNul(path) || path.size() > DurableRecoveryNoticeJournal::maximumPathBytes)
        return false;
    if (path == "/")
        return true;
    std::string_view rest(path);
    rest.remove_prefix(1);
    while (true) {
        const auto slash = rest.find('/');
        const auto piece = rest.substr(0, slash);
        if (piece.empty() || piece == "." || piece == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        rest.remove_prefix(slash + 1);
    }
}

template<typename Item, typename Key>
bool pairwiseDifferent(const std::vector<Item>& items, Key key)
{
    std::set<std::decay_t<decltype(key(items.front()))>> seen;
    for (const auto& item : items) {
        if (!seen.insert(key(item)).second)
            return false;
    }
    return true;
}

bool isValidAcknowledgement(const DurableRecoveryNoticeJournal::Acknowledgement& acknowledgement)
{
    const auto& id = acknowledgement.noticeID;
    return !id.empty() && id.size() <= DurableRecoveryNoticeJournal::maximumNoticeIDBytes && !hasNul(id)
        && acknowledgement.fingerprint.size() == DurableRecoveryNoticeJournal::fingerprintBytes && std::isfinite(acknowledgement.acknowledgedAt);
}

bool isValidRecovery(const DurableRecoveryNoticeJournal::ReportedRecovery& recovery)
{
    return std::isfinite(recovery.createdAt) && !recovery.paths.empty() && recovery.paths.size() <= DurableRecoveryNoticeJournal::maximumPathsPerRecovery
        && std::all_of(recovery.paths.begin(), recovery.paths.end(), isValidPath)
        && pairwiseDifferent(recovery.paths, [](const std::string& path) { return path; });
}

bool isValid(const DurableRecoveryNoticeJournal::Payload& payload)
{
    static const std::vector<DurableRecoveryNoticeJournal::ReportedRecovery> none;
    const auto& recoveries = payload.reportedRecoveries ? *payload.reportedRecoveries : none;
    return payload.version == DurableRecoveryNoticeJournal::payloadVersion && payload.acknowledgements.size() <= DurableRecoveryNoticeJournal::maximumAcknowledgements
        && pairwiseDifferent(payload.acknowledgements, [](const DurableRecoveryNoticeJournal::Acknowledgement& item) { return item.noticeID; })
        && std::all_of(payload.acknowledgements.begin(), payload.acknowledgements.end(), isValidAcknowledgement)
        && recoveries.size() <= DurableRecoveryNoticeJournal::maximumReportedRecoveries
        && pairwiseDifferent(recoveries, [](const DurableRecoveryNoticeJournal::ReportedRecovery& item) { return item.id.string(); })
        && std::all_of(recoveries.begin(), recoveries.end(), isValidRecovery);
}

std::vector<std::uint8_t> decodeFingerprint(const nlohmann::json& json)
{
    auto bytes = base64Decode(readString(json));
    if (!bytes)
        throw FileError(FileError::Code::fileReadCorruptFile);
    return std::move(*bytes);
}

// A member the section must have: a file written by anyone that lacks it, or is no object where one
// belongs, is corrupt, as every other broken rule of the file is.
const nlohmann::json& requiredMember(const nlohmann::json& json, const char* key)
{
    if (!json.is_object())
        throw FileError(FileError::Code::fileReadCorruptFile);
    const auto found = json.find(key);
    if (found == json.end())
        throw FileError(FileError::Code::fileReadCorruptFile);
    return *found;
}

DurableRecoveryNoticeJournal::Payload decodeNoticeSection(const nlohmann::json& json)
{
    DurableRecoveryNoticeJournal::Payload payload;
    payload.version = readInt64(requiredMember(json, "version"));
    const auto& acknowledgements = requiredMember(json, "acknowledgements");
    if (!acknowledgements.is_array())
        throwTypeMismatch("Array", acknowledgements, {});
    for (const auto& item : acknowledgements)
        payload.acknowledgements.push_back({ readString(requiredMember(item, "noticeID")), decodeFingerprint(requiredMember(item, "fingerprint")),
            readDouble(requiredMember(item, "acknowledgedAt")) });
    if (auto found = json.find("reportedRecoveries"); found != json.end() && !found->is_null()) {
        if (!found->is_array())
            throwTypeMismatch("Array", *found, {});
        payload.reportedRecoveries.emplace();
        for (const auto& item : *found)
            payload.reportedRecoveries->push_back(DurableRecoveryNoticeJournal::ReportedRecovery::decode(item));
    }
    return payload;
}

nlohmann::json encodeSection(const DurableRecoveryNoticeJournal::Payload& payload)
{
    auto acknowledgements = nlohmann::json::array();
    for (const auto& item : payload.acknowledgements)
        acknowledgements.push_back(
            { { "noticeID", item.noticeID }, { "fingerprint", base64Encode(item.fingerprint) }, { "acknowledgedAt", item.acknowledgedAt } });
    nlohmann::json section { { "version", payload.version }, { "acknowledgements", std::move(acknowledgements) } };
    if (payload.reportedRecoveries) {
        auto recoveries = nlohmann::json::array();
        for (const auto& item : *payload.reportedRecoveries)
            recoveries.push_back(DurableRecoveryNoticeJournal::ReportedRecovery::encode(item));
        section["reportedRecoveries"] = std::move(recoveries);
    }
    return section;
}

// The stored section, validated; the storage purpose has already refused any other section.
DurableRecoveryNoticeJournal::Payload storedPayload(const DurableTemporaryJournalEnvelope& envelope)
{
    auto payload = envelope.recoveryNoticeAcknowledgements ? decodeNoticeSection(*envelope.recoveryNoticeAcknowledgements) : DurableRecoveryNoticeJournal::Payload::empty();
    DurableRecoveryNoticeJournal::validate(payload);
    return payload;
}

}

DurableRecoveryNoticeJournal::ReportedRecovery DurableRecoveryNoticeJournal::ReportedRecovery::decode(const nlohmann::json& json, const CodingPath& path)
{
    KeyedReader reader(json, path);
    ReportedRecovery recovery;
    recovery.id = reader.decode("id", Uuid::decode);
    recovery.createdAt = reader.readDouble("createdAt");
    recovery.paths = reader.decode("paths", [](const nlohmann::json& paths, const CodingPath& at) {
        return readArray(paths, at, [](const nlohmann::json& item, const CodingPath& itemPath) { return readString(item, itemPath); });
    });
    return recovery;
}

nlohmann::json DurableRecoveryNoticeJournal::ReportedRecovery::encode(const ReportedRecovery& recovery, const CodingPath& path)
{
    nlohmann::json json;
    KeyedWriter writer(json, path);
    writer.writeString("id", recovery.id.string());
    writer.writeDouble("createdAt", recovery.createdAt);
    writer.writeJson("paths", recovery.paths);
    return json;
}

DurableRecoveryNoticeJournal::Failure::Failure(std::filesystem::path url)
    : Error("durableRecoveryNoticeJournal.unreadable", "The recovery records could not be read.")
    , m_url(std::move(url))
{
}

DurableRecoveryNoticeJournal::Failure DurableRecoveryNoticeJournal::Failure::unreadable(std::filesystem::path url)
{
    return Failure(std::move(url));
}

DurableRecoveryNoticeJournal::DurableRecoveryNoticeJournal(const std::filesystem::path& storageURL, SharedRecoveryProcessLease* lease)
    : m_storage(std::make_shared<DurableTemporaryJournal>(storageURL, DurableTemporaryJournal::StoragePurpose::recoveryNoticeAcknowledgements, lease))
{
}

const std::filesystem::path& DurableRecoveryNoticeJournal::storageURL() const
{
    return m_storage->storageURL();
}

std::vector<std::string> DurableRecoveryNoticeJournal::distinctSortedPaths(std::vector<std::string> paths)
{
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

void DurableRecoveryNoticeJournal::validate(const DurableRecoveryNoticeJournal::Payload& payload)
{
    if (!isValid(payload))
        throw FileError(FileError::Code::fileReadCorruptFile);
}

DurableRecoveryNoticeJournal::Payload DurableRecoveryNoticeJournal::payload() const
{
    return m_storage->withLockedEnvelope(false, [](DurableTemporaryJournalEnvelope& envelope) { return storedPayload(envelope); });
}

void DurableRecoveryNoticeJournal::report(const std::vector<std::string>& paths, double now) const
{
    auto sorted = distinctSortedPaths(paths);
    if (sorted.empty())
        return;
    try {
        // Everything that can refuse runs before the write-back, so a refused report leaves the file
        // as it was.
        m_storage->withLockedEnvelope(true, [&](DurableTemporaryJournalEnvelope& envelope) {
            auto payload = storedPayload(envelope);
            if (!payload.reportedRecoveries)
                payload.reportedRecoveries.emplace();
            payload.reportedRecoveries->push_back({ Uuid::random(), now, std::move(sorted) });
            validate(payload);
            envelope.recoveryNoticeAcknowledgements = encodeSection(payload);
        });
    } catch (const std::exception&) {
        throw Failure::unreadable(storageURL());
    }
}

void DurableRecoveryNoticeJournal::acknowledge(const std::string& noticeID, const std::vector<std::uint8_t>& fingerprint, double now,
    const SnapshotCheck& validateShownSnapshot) const
{
    std::exception_ptr checkError;
    try {
        m_storage->withLockedEnvelope(true, [&](DurableTemporaryJournalEnvelope& envelope) {
            auto payload = storedPayload(envelope);
            try {
                validateShownSnapshot(payload);
            } catch (...) {
                checkError = std::current_exception();
                throw;
            }
            std::erase_if(payload.acknowledgements, [&](const Acknowledgement& item) { return item.noticeID == noticeID; });
            payload.acknowledgements.push_back({ noticeID, fingerprint, now });
            validate(payload);
            envelope.recoveryNoticeAcknowledgements = encodeSection(payload);
        });
    } catch (...) {
        if (checkError)
            std::rethrow_exception(checkError);
        throw Failure::unreadable(storageURL());
    }
}

}
