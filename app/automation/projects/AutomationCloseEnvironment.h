#pragma once

#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace kestrovane {

class AutomationCaptureOwnershipLedger;
class EditorWindowStoring;
class ScreenshotHistory;
class SharedRecoveryProcessLease;

// The collaborators of a project close: the ledger of automation's captures, whether another
// editor reads a capture, and the two ways a capture goes to the Trash. A trash function answers
// the capture's place in the Trash, none when it declines to move it, and throws when the move fails.
struct AutomationCloseEnvironment {
    using Trash = std::function<std::optional<std::filesystem::path>(const Url&)>;

    AutomationCaptureOwnershipLedger& ledger;
    std::function<bool(const Url&, const Uuid& excludingSessionID)> isCaptureOpenInAnotherEditor;
    Trash trashScreenshot;
    Trash trashRecording;

    // The production collaborators: the editor windows' own answer; a screenshot goes to the user's
    // Trash only as a direct child of the history folder, reached through the recovery lease's
    // storage folder while this process may change recovery state; a recording through the
    // temporary-recording store with every default.
    static AutomationCloseEnvironment live(AutomationCaptureOwnershipLedger&, const EditorWindowStoring&, std::shared_ptr<ScreenshotHistory>,
        SharedRecoveryProcessLease&);
};

}
