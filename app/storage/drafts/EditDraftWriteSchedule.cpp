#include "app/storage/drafts/EditDraftWriteSchedule.h"

#include <algorithm>
#include <chrono>

namespace kestrovane {

namespace {

Iso8601::Instant after(Iso8601::Instant instant, double seconds)
{
    return instant + std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(seconds));
}

}

void EditDraftWriteSchedule::noteChange(Iso8601::Instant at)
{
    if (!firstPendingChangeAt)
        firstPendingChangeAt = at;
    lastChangeAt = at;
}

std::optional<Iso8601::Instant> EditDraftWriteSchedule::deadline() const
{
    if (!firstPendingChangeAt || !lastChangeAt)
        return std::nullopt;
    return std::min(after(*lastChangeAt, quietPeriod), after(*firstPendingChangeAt, longestDelay));
}

bool EditDraftWriteSchedule::isDue(Iso8601::Instant at) const
{
    auto due = deadline();
    return due && at >= *due;
}

}
