#pragma once

#include "app/state/AppStateEnvironment.h"
#include "app/state/AppStateHooks.h"
#include "app/state/CaptureMode.h"
#include "app/state/automation/AutomationCommandHandlers.h"
#include "app/state/automation/AutomationSessionContext.h"
#include "app/state/automation/session/AutomationSessionBinding.h"
#include "app/state/gates/RecordingLifecycleGates.h"
#include "app/state/placement/ToolbarPresentationState.h"
#include "app/state/recorders/AreaSelectionObservability.h"
#include "app/state/recorders/DeviceRecorderControl.h"
#include "app/state/recorders/RecordingSource.h"
#include "app/state/screenshots/ScreenshotCaptureSession.h"
#include "app/state/screenshots/ScreenshotLatencyTrace.h"
#include "app/state/screenshots/ScreenshotSurfaceCoordinator.h"
#include "app/state/windows/DisplayScreen.h"
#include "app/state/windows/WindowHidePlan.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/media/readers/MovieDurationProbe.h"
#include "platform/signal/PublishedProperty.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QImage;

namespace kestrovane {

class SavedStylePresets;

class AppErrorQueue;
class AppHotkeys;
class AutomationExportJobLedger;
class Clock;
class DefaultsReading;
class EditDraftLaunchOffer;
class EditorWindowStoring;
class Log;
class MainExecutor;
class MediaImporter;
class ProjectOpener;
struct ProjectDocument;
class RecoveryReviewStore;
class ScreenRecorderControl;
class CaptureFlowCoordinating;
class RecordingCompletionFlow;
class RecordingRescuePresenter;
class ScreenshotFlow;

// The application-wide state: which surface shows, whether an editor may open now, and the launch
// checks that offer back what the previous run left. Lives on the main thread and is owned through a
// shared pointer, so that work waiting in the background holds it only weakly.
class AppState : public std::enable_shared_from_this<AppState>, public AutomationCommandHandlers {
public:
    using Screen = AppScreen;
    using LaunchTask = std::shared_future<void>;
    using ScreenshotLatencyTrace = kestrovane::ScreenshotLatencyTrace;
    using ScreenshotLatencyKind = kestrovane::ScreenshotLatencyKind;

    using CaptureMode = kestrovane::CaptureMode;
    using RecordingSource = kestrovane::RecordingSource;
    using RecordingStartSource = kestrovane::RecordingStartSource;
    using RecordingStartScreenshotPolicy = kestrovane::RecordingStartScreenshotPolicy;
    // Who asked for the screenshot selection in progress.
    using ScreenshotTrigger = ScreenshotSurfaceCoordinator::ScreenshotTrigger;

    using Services = AppStateServices;
    using LaunchRecord = AppStateLaunchRecord;
    using Environment = AppStateEnvironment;

    // Makes the state and wires it: hot keys, the screen-change and notification observers, the
    // recorder callbacks. Main thread only.
    static std::shared_ptr<AppState> make(Environment);
    ~AppState() override;
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Announced before every change of a published property.
    const Signal<>& objectWillChange() const { return m_objectWillChange; }

private:
    Signal<> m_objectWillChange;
    // What the error queue reaches of the state.
    class ErrorHost;
    // Made first and destroyed last of the state's parts, as what ends may still raise an error.
    std::unique_ptr<ErrorHost> m_errorHost;
    std::unique_ptr<AppErrorQueue> m_errors;
    // What the recording gates reach of the state.
    class RecordingGateHost;
    std::unique_ptr<RecordingGateHost> m_recordingGateHost;
    std::unique_ptr<RecordingLifecycleGates> m_recordingGates;

public:
    // Published state.
    PublishedProperty<CaptureMode> captureMode { m_objectWillChange, CaptureMode::screenshot };
    PublishedProperty<RecordingSource> activeRecordingSource { m_objectWillChange, RecordingSource::screen };
    PublishedProperty<bool> isDeviceCaptureInFlight { m_objectWillChange, false };
    PublishedProperty<bool> betaUpdateAvailable { m_objectWillChange, false };

    // The recording lifecycle.
    std::optional<std::string> activeDeviceUniqueID;
    AutomationSessionContext automationSessionContext;

    ToolbarPresentationState toolbarPresentationState;
    ScreenshotTrigger screenshotSelectionTrigger = ScreenshotTrigger::toolbar;
    AreaSelectionObservability areaSelectionObservability;
    Services& services() { return m_environment.services; }

    const std::shared_ptr<RecoveryReviewStore>& recoveryReviewStore() const { return m_environment.recoveryReviewStore; }
    // None when the shell bound no recorder.
    const std::shared_ptr<ScreenRecorderControl>& screenRecorder() const { return m_screenRecorder; }
    const std::shared_ptr<DeviceRecorderControl>& deviceCaptureRecorder() const { return m_deviceCaptureRecorder; }
    // Made on first use; none when the shell bound no capture flow.
    CaptureFlowCoordinating* captureFlowCoordinator();

    // The errors and recovery warnings waiting to be shown, one alert at a time.
    AppErrorQueue& errors() { return *m_errors; }
    const AppErrorQueue& errors() const { return *m_errors; }

    // The recording lifecycle's start slot, clean-up flag and gates.
    RecordingLifecycleGates& recordingGates() { return *m_recordingGates; }
    const RecordingLifecycleGates& recordingGates() const { return *m_recordingGates; }

    bool canBeginHomeCaptureInteraction() const;
    bool canPresentPendingAreaSelection() const;
    bool hasScreenshotSurfaceBlockingExclusiveOwnership() const;
    // The recording surface shows, the recording lifecycle is occupied or a screenshot surface owns the
    // screen exclusively: automation opens nothing then.
    bool isCaptureOwningScreen() const;
    // The welcome window is shown and not minimized.
    bool isWelcomePresentationVisible() const;
    // The preview panel is visible and holds at least one screenshot.
    bool isScreenshotPreviewVisible() const;

    // The global hot keys, registered once make() has wired the state.
    AppHotkeys& hotkeys() { return *m_hotkeys; }
    const AppHotkeys& hotkeys() const { return *m_hotkeys; }
    // The show-toolbar hot key: during a recording it shows the recording overlay; on home it hides a
    // toolbar the user is looking at and shows it otherwise, handing an open selection over first.
    void triggerShowToolbar();
    // Kestrovane brought forward during a recording (started again, or its window activated): the
    // recording bar shows, a concealed one too, until the pointer that came over it leaves it. False
    // when no recording runs.
    bool bringRecordingOverlayForward();
    void toggleActiveRecordingPause();
    void stopActiveRecording();

    // The toolbar's area button: an area screenshot in screenshot mode, else the area selection of a
    // recording.
    void requestAreaCaptureFromToolbar();

    // The road from a finished recording to an editor, and automation's claim on the next one.
    RecordingCompletionFlow& recordingCompletion() { return *m_recordingCompletion; }
    const RecordingCompletionFlow& recordingCompletion() const { return *m_recordingCompletion; }

    // The recording flow's entries, as the recorder callbacks reach them.
    void autoStopRecordingForCriticalDiskSpace();
    void autoStopRecordingForWriterFailure();
    // Shows a new project in an editor; a refusal tells the user and brings the toolbar back. Answers
    // whether an open editor now holds the project's source video.
    bool transitionToEditor(const Project&);

    // Stopping and completing recordings. Whatever fails on the way, the recording stays with its
    // recorder, is rescued, or is owned by an editor; it is never deleted here.

    // Reports a failed stop or completion ("screen" or "device"): queued as the ordinary error, or, for
    // a recording automation owns, only logged.
    void presentRecordingStopFailure(const std::optional<std::string>& message, bool automationOwned, std::string_view source);
    // What the recorders rescued, told to the user, and the check at launch for what the previous run left.
    RecordingRescuePresenter& recordingRescue() { return *m_recordingRescue; }
    // The "[auto]" lines: subsystem "com.kestrovane", category "AutomationServer".
    static const Log& automationLogger();

    const Environment& environment() const { return m_environment; }
    AppStateHooks& hooks() { return m_environment.hooks; }
    // The saved style presets every editor window shows, read from the preferences on first use.
    SavedStylePresets& savedStylePresets();

    // The project automation works on and what is still on its way into an editor.
    AutomationSessionBinding& automationBinding() { return m_automationBinding; }
    const AutomationSessionBinding& automationBinding() const { return m_automationBinding; }

    // The export jobs agents claimed in this run of the process.
    AutomationExportJobLedger& automationExportJobs() { return *m_automationExportJobs; }
    const AutomationExportJobLedger& automationExportJobs() const { return *m_automationExportJobs; }
    // The ledger's operations as the automation commands reach them.
    AutomationExportJobClaimResult automationClaimExportJob(const Uuid& projectID, const Uuid& jobID,
        const std::optional<std::string>& requestedOutputPath) override;
    std::optional<std::string> automationRequestedExportOutputPath(const Uuid& projectID, const Uuid& jobID) override;
    void automationRecordExportStartFailure(const Uuid& projectID, const Uuid& jobID, const std::string& message) override;

    // The binding's precondition for a request's projectId, asking the editor windows what is open.
    std::optional<std::string> automationProjectPreconditionFailure(const std::optional<std::string>& requestedProjectID,
        bool allowsInitialFrontmostSelection) override;

    // Automation reads the state's own clock, preferences and editor windows.
    const Clock& automationClock() override { return m_environment.clock; }
    std::shared_ptr<const DefaultsReading> automationPreferences() override { return m_environment.preferences; }
    const EditorWindowStoring* automationEditorWindows() override { return &m_environment.editorWindows; }

    Screen currentScreen() const { return m_currentScreen; }
    // Runs the change handler after every assignment, with the screen left behind.
    void setCurrentScreen(Screen);

    // Whether an editor may be presented now: not while the welcome window shows (logged only) nor
    // while a recording is in progress (then, when asked, the user is told why).
    bool canBeginExternalEditorPresentation(bool presentsError);
    // Clears the screen for an editor that is about to open: ends captures and selections, hides the
    // preview stack, the welcome window and the toolbar, in that order.
    void runEditorHandOverSteps();

    ScreenshotCaptureSession& screenshotCaptureSession() { return m_screenshotCaptureSession; }
    // Still screenshots from the screen to the preview stack, and the preview's hand-offs.
    ScreenshotFlow& screenshotFlow() { return *m_screenshotFlow; }

    // The window when it carries the identifier and is still one of ours; without a window system,
    // by its identifier alone.
    std::shared_ptr<AppWindow> registeredWindow(const std::shared_ptr<AppWindow>&, std::string_view identifier) const;

    // The device recording's live preview, sized by DeviceRecordingPreviewSize.
    void showDeviceRecordingPreview(const DeviceRecorderControl::PreviewReady&);
    void hideDeviceRecordingPreview();
    // Project packages opened in editors.
    ProjectOpener& projectOpener() { return *m_projectOpener; }
    // Pictures and movies opened for editing.
    MediaImporter& mediaImporter() { return *m_mediaImporter; }

    // The recording overlay's placement. Priming stores the display's anchored corner (the fallback
    // window's screen, else the main screen, else the first, when that display is not there; with no
    // screen at all the requested display at (0, 0)). Resolving keeps a stored placement that still
    // fits its display, re-anchors and stores it when it no longer fits, and uses the fallback screen's
    // corner, without storing it, while its display is gone.
    RecordingOverlayPlacement primeRecordingOverlayPlacement(std::uint32_t displayID, const std::shared_ptr<AppWindow>& fallbackWindow);
    RecordingOverlayPlacement resolvedRecordingOverlayPlacement(const std::shared_ptr<AppWindow>& fallbackWindow);
    // The screens changed: while recording, the overlay and the device preview beside it are placed
    // again; a screenshot preview panel stranded off every screen is moved back onto the first.
    void handleScreenParametersDidChange();

    // Goes back to the home surface and shows the toolbar (on the display of the recording that just
    // ended, else where it was) or hides it.
    void transitionToHome(bool showToolbar);
    // The window the global hot keys act on: the recording overlay while recording, else the home
    // toolbar window; none when neither is found.
    std::shared_ptr<AppWindow> mainWindowForHotkey() const;
    // The home toolbar's size in points: 802 wide in video mode, 660 in screenshot mode, 76 more while a
    // beta update is available; 66 high, or 138 while it shows a notice above its controls (some hot
    // keys failed to register, or nothing can be recorded on this desktop).
    double currentHomeWindowWidth() const;
    double currentHomeWindowHeight() const;
    bool showsHomeToolbarNotice() const;
    // Whether the window may be put back in front now: on the home surface it is the hot-key window, no
    // recording or preview hand-off owns the screen, the welcome window is not shown and no editor
    // window is visible and not minimized.
    bool canApplyCurrentHomeToolbarReassertion(const std::shared_ptr<AppWindow>&) const;
    // Puts the toolbar back in front of what was shown over it, when it may be; and once more 0.05 s
    // later unless it may no longer be, went away, a screenshot surface owns the screen or it already
    // is the key window of the active application.
    void bringContentWindowToForeground(const std::shared_ptr<AppWindow>&);
    // Brings the window back from minimization; a hidden one is set up and placed again at the
    // toolbar's fixed frame (a shown one keeps the frame the user gave it); then activates the
    // application, shows the window in front and gives it the keyboard, and does that once more on
    // the next turn while it still may.
    void reassertContentWindowFrontmost(const std::shared_ptr<AppWindow>&, bool activateApp);
    // The home toolbar's controller: the one kept while its window is still the application's main
    // window, else a new one (none without a factory).
    HomeWindowControlling* homeWindowController();
    // Lays the toolbar out again, only once onboarding is complete and on the home surface.
    void reapplyHomeToolbarWindowLayout(bool animated);
    // Switches to the home surface and shows the toolbar; before onboarding is complete, the welcome
    // window instead, once the install flow has released the runtime.
    void presentHomeToolbar(bool animated, const HomeToolbarDisplayIntent&);

    // Hides the hot-key window: through the home controller when it is the controller's toolbar, else
    // with the windows attached to it, posting didHideHomeToolbar. Nothing without a hot-key window.
    void hideToolbar();
    // The visible windows attached to the window (popovers and child windows), in the application's
    // order, leaving out the floating bar's pass-through windows.
    std::vector<std::shared_ptr<AppWindow>> transientPresentationWindows(const std::shared_ptr<AppWindow>& anchor) const;
    // Takes those windows off the screen and closes them.
    void dismissTransientPresentationWindows(const std::shared_ptr<AppWindow>& anchor);
    // What a static screenshot hides: the hot-key window when it shows and is not excluded, with its
    // shown attached windows that are not excluded; else nothing.
    WindowHidePlan makeWindowHidePlan(const std::vector<std::shared_ptr<AppWindow>>& excluding) const;

    // The nearest folder that exists on the way up from the file: its own folder, else the closest
    // ancestor, else "/".
    static std::filesystem::path nearestExistingFolder(const std::filesystem::path& file);
    // Shows that folder in the file manager.
    void revealNearestExistingFolder(const std::filesystem::path& file);

    // The edit drafts the previous run left, offered back at launch.
    EditDraftLaunchOffer& editDrafts() { return *m_editDrafts; }

    static const Log& editorPresentationLogger();

    // Runs the work on the worker pool and its continuation on the main thread, while this state
    // still exists. The work takes and returns values only.
    template<typename Result>
    void inBackground(std::function<Result()> work, std::function<void(AppState&, Result)> then);

protected:
    // For the state's subclasses: the environment with make()'s defaults filled in, the state made
    // on it, then started once a shared pointer owns it.
    static Environment withDefaults(Environment);
    explicit AppState(Environment);
    template<typename State>
    static std::shared_ptr<State> started(std::shared_ptr<State> state)
    {
        startOwned(state);
        return state;
    }

private:
    // The capture flow is the state's own entry for area captures: it passes the state's onboarding
    // and lease gates.
    friend class CaptureFlowCoordinator;
    // The main-thread and background tasks of the hosts below, for work that does not take the state.
    struct PlainTasks;
    // What the launch offers of the edit drafts and of the rescued recordings reach of the state.
    class LaunchOfferHost;

    std::unique_ptr<SavedStylePresets> m_savedStylePresets;
    AutomationSessionBinding m_automationBinding;
    std::unique_ptr<AutomationExportJobLedger> m_automationExportJobs;

    static void startOwned(const std::shared_ptr<AppState>&);
    // The wiring of make(), once the state is owned by its pointer.
    void start();
    // The user finished onboarding ("hasCompletedOnboarding").
    bool hasCompletedOnboarding() const;
    // The welcome window in its onboarding mode, once the install flow has released the runtime.
    void showOnboardingWelcomeIfPermitted();
    // The hot key during a recording: the overlay at its resolved placement, its controller made on
    // first use.
    void showRecordingOverlayForHotkey();
    // Whether a follow-up may still bring the window forward.
    bool canFollowUpReassertion(const std::shared_ptr<AppWindow>&) const;
    void bringWindowForward(const std::shared_ptr<AppWindow>&, bool activateApp);
    // Installs the observer of screen changes once.
    void installScreenChangeObserver();
    // The window's screen, else the main screen, else the first; none without screens.
    std::optional<DisplayScreen> fallbackScreen(const std::shared_ptr<AppWindow>& window) const;
    void installNotificationObservers();
    void installRecorderCallbacks();
    void fillDefaultServices();
    // What a recorded or imported movie's project is built with: this state's executor, workers,
    // preferences and corner measurement.
    RecordingResultHandler::Services recordingResultServices() const;
    void currentScreenDidChange(Screen previous);
    bool hasActiveScreenshotInteractionBlockingRecordingTile() const;
    bool isAnySelectionSessionActive() const;
    // Whether the shared recovery lease admits a new operation; its text is shown when it does not and
    // the caller asks.
    bool isSharedRecoveryReady(bool presentsFailure);
    void applyTimelineCut(const RecordingTimelineCut&);
    // Runs the work in a main-thread task while the state exists; callable from any thread.
    static void onMain(std::weak_ptr<AppState>, MainExecutor&, std::function<void(AppState&)> work);
    void onMain(std::function<void(AppState&)> work) { onMain(weak_from_this(), m_environment.mainExecutor, std::move(work)); }
    // Waits for the task on a thread of its own, then continues on the main thread; at once without one.
    void afterLaunchTask(const std::optional<LaunchTask>&, std::function<void(AppState&)> then);


    Environment m_environment;
    Screen m_currentScreen = Screen::home;
    std::unique_ptr<RecordingCompletionFlow> m_recordingCompletion;
    ScreenshotCaptureSession m_screenshotCaptureSession;
    std::unique_ptr<ScreenshotFlow> m_screenshotFlow;
    std::shared_ptr<ScreenRecorderControl> m_screenRecorder;
    std::shared_ptr<DeviceRecorderControl> m_deviceCaptureRecorder;
    std::shared_ptr<CaptureFlowCoordinating> m_captureFlowCoordinator;
    std::optional<NotificationCenter::Observation> m_menuScreenshotObserver;
    std::optional<NotificationCenter::Observation> m_betaUpdateObserver;
    std::optional<NotificationCenter::Observation> m_screenChangeObserver;
    // Declared after the environment they read and destroyed before it, the offers before their host.
    std::unique_ptr<LaunchOfferHost> m_launchOfferHost;
    std::unique_ptr<EditDraftLaunchOffer> m_editDrafts;
    std::unique_ptr<RecordingRescuePresenter> m_recordingRescue;
    // What the hot keys reach of the state; the hot keys go before it.
    class HotkeyHost;
    std::unique_ptr<HotkeyHost> m_hotkeyHost;
    std::unique_ptr<AppHotkeys> m_hotkeys;
    // What the project opener reaches of the state; the opener goes before it.
    class ProjectOpenHost;
    std::unique_ptr<ProjectOpenHost> m_projectOpenHost;
    std::unique_ptr<ProjectOpener> m_projectOpener;
    // What the media importer reaches of the state; the importer goes before it.
    class MediaImportHost;
    std::unique_ptr<MediaImportHost> m_mediaImportHost;
    std::shared_ptr<MediaImporter> m_mediaImporter;
};

}
