#include "app/automation/AutomationCloseEnvironment.h"

#include "app/recovery/TemporaryRecordingStore.h"
#include "app/state/EditorWindowStoring.h"
#include "app/state/ScreenshotCapturing.h"
#include "app/state/ScreenshotError.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/fs/UserTrash.h"

namespace kestrovane {

namespace {

std::filesystem::path filePath(const Url& url)
{
    return url.localFilePath().value_or(std::string());
}

}

AutomationCloseEnvironment AutomationCloseEnvironment::live(AutomationCaptureOwnershipLedger& ledger, const EditorWindowStoring& editorWindows,
    std::shared_ptr<ScreenshotCapturing> screenshots, SharedRecoveryProcessLease& lease)
{
    auto trashScreenshot = [screenshots = std::move(screenshots), &lease](const Url& url) -> std::optional<std::filesystem::path> {
        if (!screenshots)
            throw ScreenshotError::saveFailed();
        const auto candidate = screenshots->validatedOwnedHistoryCandidate(filePath(url));
        lease.requireMutationOwnership();
        const int root = lease.rootDescriptor();
        if (root < 0)
            throw SharedRecoveryProcessLease::LeaseError(SharedRecoveryProcessLease::LeaseError::Kind::unavailable);
        return screenshots->trashOwnedHistoryEntry(candidate, root, moveItemToUserTrash);
    };
    auto trashRecording = [](const Url& url) { return TemporaryRecordingStore().trashTemporaryRecording(filePath(url), moveItemToUserTrash); };
    return {
        .ledger = ledger,
        .isCaptureOpenInAnotherEditor = [&editorWindows](const Url& url, const Uuid& excluding) { return editorWindows.holdsEditor(url, excluding); },
        .trashScreenshot = std::move(trashScreenshot),
        .trashRecording = std::move(trashRecording),
    };
}

}
