#pragma once

#include "app/model/recording/HotkeyManagerAction.h"
#include "app/state/AppStateHooks.h"
#include "app/state/recorders/ImportedInputSidecar.h"
#include "app/state/recorders/RecordingResultHandler.h"
#include "app/state/screenshots/ContentType.h"
#include "app/state/screenshots/ScreenshotCapturing.h"
#include "platform/diagnostics/HandledDiagnostics.h"
#include "platform/fs/Url.h"
#include "platform/media/readers/MovieDurationProbe.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

class AppAlertPresenter;
class AppState;
class AutomationCaptureOwnershipLedger;
class AutomationPreviewFrameRendering;
class CaptureFlowCoordinating;
class Clock;
class DeviceRecorderControl;
class EditorWindowStoring;
class FolderRevealer;
class HotkeyRegistering;
class MainExecutor;
class NotificationCenter;
class RecordingRescueOperations;
class RecoveryReviewStore;
class ScreenRecorderControl;
class ScreenshotCountdown;
class ScreenshotHistory;
class ScreenshotPreviewStacking;
class SharedRecoveryProcessLease;
class UserDefaults;
class WindowSystem;
class WorkerPool;

// What the application state is made with: the platform-facing services it calls, the record kept
// once per process, and the collaborators the shell binds.

// The platform-facing operations the state calls, replaceable; make() fills the unset ones it has a
// default for. Each answers on the main thread.
struct AppStateServices {
    // Activates the application; the argument says whether other applications are ignored.
    std::function<void(bool ignoringOtherApps)> applicationActivator;
    // Whether the screen may be captured now without asking the user; never prompts. False when
    // unset.
    std::function<bool()> canStartInteractiveScreenshotCaptureWithoutPrompt;
    // Whether the action's trigger key was released within 1 second, polled every 8 ms.
    std::function<void(HotkeyManager::Action, std::function<void(bool released)>)> waitUntilHotkeyTriggerReleased;
    std::function<void(std::optional<double> fallbackSourcePixelScale, ScreenshotCapturing::Answer)> interactiveAreaScreenshotCapture;
    // True when the countdown ran out, false when it was cancelled (or cannot be shown).
    std::function<void(int seconds, std::optional<std::uint32_t> targetDisplayID, std::function<void(bool ranOut)>)>
        runScreenshotStartCountdown;
    // A warning with one "OK" button: a sheet on the host window, else application-modal. The
    // completion runs once, when it closes.
    std::function<void(const std::string& title, const std::string& message, const std::shared_ptr<AppWindow>& host,
        std::function<void()> completion)>
        presentRecordingNoticeSheet;
    // Builds the project of a finished recording, with none of the build options on.
    std::function<void(RecordingResultHandler::Input, RecordingResultHandler::Completion)> makeRecordingProject;
    // Opens the project in an editor; false when the state is gone.
    std::function<bool(const Project&)> presentRecordedProject;
    // Whether a capture error means the screen may not be recorded, as the capture layer tells;
    // unset, no error does.
    std::function<bool(const std::exception&)> isCapturePermissionDenied;
    // The corner radius in points the desktop gives windows, measured once per process; unset, 10.
    std::function<double()> measuredWindowCornerRadius;
    // Records a project just opened in the recent-project history and refreshes the menu.
    std::function<void(const Url&)> noteRecentProject;
    // Reports a project operation that failed and was shown to the user ("open", "save").
    std::function<void(HandledDiagnostics::ProjectOperation, const std::exception_ptr&)> reportProjectFailure;

    // Media import.
    // The file's media type by its name; none when there is none. Unset, no file has one.
    std::function<std::optional<ContentType>(const Url&)> contentType;
    // Runs the import panel application-modally; the chosen file, none when cancelled. Unset, every
    // panel is cancelled.
    std::function<std::optional<Url>()> runMediaImportOpenPanel;
    // Reads the input sidecar next to the movie for its duration in seconds; answers on the main
    // thread, none without a usable sidecar. Unset, no movie has one.
    std::function<void(const std::filesystem::path& movie, double duration, std::function<void(std::optional<ImportedInputSidecar>)>)>
        rebuildInputSidecar;
    // Reads a movie's container, throwing MediaError with the reason it cannot; blocks, so it runs on
    // the worker pool. The platform's probe when unset.
    std::function<MovieProbe(const std::filesystem::path&)> probeMovie;
    // Builds the project of an imported movie with its sidecar's data, with the input's options.
    std::function<void(RecordingResultHandler::Input, RecordingResultHandler::Completion)> makeImportedMovieProject;
    // Measures a recorded window's corner radius for the projects built above; unset, every measurement
    // answers none and the fallback radius stays.
    RecordingResultHandler::CornerRadiusEstimator estimateWindowCornerRadius;
};

// What holds once per process rather than once per state object.
struct AppStateLaunchRecord {
    // Set by the first draft check and never reset, so the check runs at most once.
    bool hasCheckedEditDraftsOnLaunch = false;
    // The recording-rescue prompt of this launch; none until the rescue check starts one.
    std::optional<std::shared_future<void>> launchRescuePromptTask;

    // The process's record; main thread only.
    static AppStateLaunchRecord& shared();
};

// The services the state works with. The application passes its process-wide ones; tests pass
// their own executor, clock, lease, presenters and launch record.
struct AppStateEnvironment {
    MainExecutor& mainExecutor;
    WorkerPool& workers;
    const Clock& clock;
    SharedRecoveryProcessLease& lease;
    AppAlertPresenter& alerts;
    EditorWindowStoring& editorWindows;
    FolderRevealer& folderRevealer;
    AppStateLaunchRecord& launchRecord;
    // The user's preferences, which name a blank project in a draft or package read back and hold
    // the shortcuts and the screenshot delay; the application's standard suite when none is given.
    std::shared_ptr<UserDefaults> preferences;
    // Moves, acknowledges and unprotects recordings for the draft discard and restore; the
    // application's binding when none is given.
    std::shared_ptr<RecordingRescueOperations> recordingRescue;
    AppStateHooks hooks;

    // The process's collaborators; the shell binds them. An unset one is unavailable: no hot keys,
    // no recorder, no countdown, no screenshots.
    std::shared_ptr<HotkeyRegistering> hotkeys;
    // Called once each, in this order, by the state as it is made.
    std::function<std::shared_ptr<ScreenRecorderControl>()> makeScreenRecorder;
    std::function<std::shared_ptr<DeviceRecorderControl>()> makeDeviceRecorder;
    // Called on first use; the state's own capture flow when unset.
    std::function<std::shared_ptr<CaptureFlowCoordinating>(std::weak_ptr<AppState>)> makeCaptureFlowCoordinator;
    std::shared_ptr<ScreenshotCountdown> screenshotCountdown;
    std::shared_ptr<ScreenshotCapturing> screenshots;
    // Draws project.preview's frames with the export renderers; unset, previews are not available.
    std::shared_ptr<const AutomationPreviewFrameRendering> previewFrameRendering;
    // The application's windows, by which a window is known to be still ours.
    std::shared_ptr<const WindowSystem> windowSystem;
    // The application's default centre when none is given.
    NotificationCenter* notifications = nullptr;
    // The floating stack that shows new screenshots; unset, no capture can be shown.
    std::shared_ptr<ScreenshotPreviewStacking> screenshotPreviewStack;
    // The screenshot history folder imported pictures are copied into; unset, the copy fails and
    // the project keeps the imported file.
    std::shared_ptr<ScreenshotHistory> screenshotHistory;
    // The review store over the application's acknowledgement journal when none is given.
    std::shared_ptr<RecoveryReviewStore> recoveryReviewStore;
    AppStateServices services;
    // The ledger of automation's captures; the process's when none is given.
    AutomationCaptureOwnershipLedger* captureOwnershipLedger = nullptr;
};

}
