#include "app/capture/session/handoff/AlternateMergeAdoption.h"

#include "app/recovery/TemporaryRecordingOwnershipRegistry.h"

#include <exception>

namespace kestrovane {

void adoptAlternateMergeResult(const std::filesystem::path& merged, const std::filesystem::path& requested,
    const std::function<void()>& nameMergedInJournal, const std::function<void()>& rescueMerged)
{
    TemporaryRecordingOwnershipRegistry::acquire(merged);
    try {
        nameMergedInJournal();
    } catch (...) {
        const auto journalError = std::current_exception();
        rescueMerged();
        std::rethrow_exception(journalError);
    }
    TemporaryRecordingOwnershipRegistry::release(requested);
}

}
