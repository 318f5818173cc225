#pragma once

#include "app/storage/durable/DurableJournalStoragePurpose.h"
#include "app/storage/durable/DurableTemporaryRecord.h"
#include "platform/json/CodingError.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace kestrovane {

// The whole content of a journal file: the in-flight records, oldest first, and the sections that
// the recording and notice journals keep (carried as the JSON objects their owners wrote).
struct DurableTemporaryJournalEnvelope {
    static constexpr std::int64_t currentVersion = 1;

    std::int64_t version = currentVersion;
    std::vector<DurableTemporaryRecord> records;
    std::optional<nlohmann::json> activeRecordingSession;
    std::optional<nlohmann::json> recordingRecoveryOwnership;
    std::optional<nlohmann::json> recordingRescueNotices;
    std::optional<nlohmann::json> recoveryNoticeAcknowledgements;

    bool operator==(const DurableTemporaryJournalEnvelope&) const = default;

    static DurableTemporaryJournalEnvelope empty() { return {}; }

    // Whether every part it holds is one the purpose allows.
    bool isAllowedFor(DurableJournalStoragePurpose) const;

    static DurableTemporaryJournalEnvelope decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const DurableTemporaryJournalEnvelope&, const CodingPath& = {});
};

}
