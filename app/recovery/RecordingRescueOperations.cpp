#include "app/recovery/RecordingRescueOperations.h"

#include <mutex>
#include <utility>

namespace kestrovane {

namespace {

// Refuses everything: a discard that has recordings to rescue then keeps its draft, and a release
// leaves its recordings protected, which is the safe side of every operation.
class UnavailableRecordingRescue final : public RecordingRescueOperations {
public:
    std::optional<RecordingRescueNotice> rescue(const std::vector<std::filesystem::path>&, std::string_view, Iso8601::Instant, bool) override
    {
        throw RecordingRescueUnavailable();
    }
    void acknowledgePendingNotice(const RecordingRescueNotice&, Iso8601::Instant) override { throw RecordingRescueUnavailable(); }
    void clearUnsavedEditorSourceProtection(const std::filesystem::path&) override { throw RecordingRescueUnavailable(); }
    void deleteTemporaryRecording(const std::filesystem::path&) override { throw RecordingRescueUnavailable(); }
};

std::mutex& sharedLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<RecordingRescueOperations>& sharedOperations()
{
    static std::shared_ptr<RecordingRescueOperations> operations = std::make_shared<UnavailableRecordingRescue>();
    return operations;
}

}

RecordingRescueUnavailable::RecordingRescueUnavailable()
    : Error("recordingRescue.unavailable", "Kestrovane can’t move recordings to your recovered recordings right now.")
{
}

std::shared_ptr<RecordingRescueOperations> RecordingRescueOperations::shared()
{
    std::lock_guard guard(sharedLock());
    return sharedOperations();
}

void RecordingRescueOperations::installShared(std::shared_ptr<RecordingRescueOperations> operations)
{
    std::lock_guard guard(sharedLock());
    sharedOperations() = operations ? std::move(operations) : std::make_shared<UnavailableRecordingRescue>();
}

}
