#pragma once

#include "platform/exec/Clock.h"
#include "platform/fs/Url.h"
#include "platform/json/EnumRawValues.h"
#include "platform/time/Iso8601.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

namespace kestrovane {

// The captures automation made and still answers for, keyed by the project they were opened as, so
// that a later close may discard a capture only when automation made it and the user never adopted
// it. Held in memory only, main thread only, so nothing here is locked.
class AutomationCaptureOwnershipLedger {
public:
    enum class Kind { screenshot, recording };

    struct Entry {
        Kind kind = Kind::recording;
        // The capture file, standardized.
        Url url;
        Iso8601::Instant createdAt {};
        // No capture path sets it; it takes part in equality only.
        std::optional<std::string> agentSessionKey;
        std::optional<Iso8601::Instant> closedAt;
        bool wasSavedToFile = false;
        bool sourceMatchedAtClose = false;

        bool operator==(const Entry&) const = default;
    };

    static constexpr std::size_t capacity = 64;

    // Creation and close times are read from the clock.
    explicit AutomationCaptureOwnershipLedger(const Clock& = Clock::system());
    AutomationCaptureOwnershipLedger(const AutomationCaptureOwnershipLedger&) = delete;
    AutomationCaptureOwnershipLedger& operator=(const AutomationCaptureOwnershipLedger&) = delete;

    // The process's ledger, on the system clock.
    static AutomationCaptureOwnershipLedger& shared();

    // Writes the entry of a new capture. A new project id while the ledger is full first evicts the
    // entry created earliest; an existing one is replaced without eviction.
    void record(Kind, const Url&, const Uuid& projectID);
    std::optional<Entry> entry(const Uuid& projectID) const;
    // Removes the project's entry and returns it; nothing when there is none.
    std::optional<Entry> forget(const Uuid& projectID);
    // What was true when the capture's editor closed, set on an existing entry only (closing at the
    // clock's time); answers whether there was one.
    bool setCloseFacts(const Uuid& projectID, bool wasSavedToFile, bool sourceMatchedAtClose);

    const std::unordered_map<Uuid, Entry>& entries() const { return m_entries; }

private:
    void evictOldestEntry();

    const Clock& m_clock;
    std::unordered_map<Uuid, Entry> m_entries;
};

template<>
struct EnumRawValues<AutomationCaptureOwnershipLedger::Kind> {
    static constexpr std::string_view typeName = "AutomationCaptureOwnershipLedger.Kind";
    using enum AutomationCaptureOwnershipLedger::Kind;
    static constexpr RawValueCase<AutomationCaptureOwnershipLedger::Kind> cases[] = {
        { screenshot, "screenshot" },
        { recording, "recording" },
    };
};

}
