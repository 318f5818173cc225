#pragma once

#include "platform/time/Iso8601.h"

#include <optional>

namespace kestrovane {

// When an editor's unsaved changes are due to be written as a draft: once edits have been quiet for
// a moment, but never later than a fixed delay after the first unwritten edit, so a user who never
// pauses still gets a draft.
struct EditDraftWriteSchedule {
    static constexpr double quietPeriod = 3.0;
    static constexpr double longestDelay = 15.0;

    std::optional<Iso8601::Instant> firstPendingChangeAt;
    std::optional<Iso8601::Instant> lastChangeAt;

    void noteChange(Iso8601::Instant at);
    // The earlier of last change + quiet period and first change + longest delay; none when no
    // change is pending.
    std::optional<Iso8601::Instant> deadline() const;
    // Due at the deadline itself.
    bool isDue(Iso8601::Instant at) const;

    bool operator==(const EditDraftWriteSchedule&) const = default;
};

}
