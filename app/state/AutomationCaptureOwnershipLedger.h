#pragma once

#include "platform/fs/Url.h"
#include "platform/time/Iso8601.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

namespace kestrovane {

// The captures automation made and still answers for, keyed by the identifier automation knows them
// by (an editor session, else a project). Main thread only.
class AutomationCaptureOwnershipLedger {
public:
    struct Entry {
        enum class Kind { screenshot, recording };

        Kind kind = Kind::recording;
        Url url;
        Iso8601::Instant createdAt {};
        std::optional<std::string> agentSessionKey;
        std::optional<Iso8601::Instant> closedAt;
        bool wasSavedToFile = false;
        bool sourceMatchedAtClose = false;

        bool operator==(const Entry&) const = default;
    };

    // The most entries a recording completion lets the ledger hold before it drops the oldest.
    static constexpr std::size_t recordingCompletionCapacity = 64;

    std::unordered_map<Uuid, Entry> entries;

    // Removes the entry created first; nothing when there is none.
    void evictOldestEntry();

    // The process's ledger.
    static AutomationCaptureOwnershipLedger& shared();
};

}
