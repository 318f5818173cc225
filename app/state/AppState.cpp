#include "app/state/AppState.h"

#include "app/state/SavedStylePresets.h"
#include "app/automation/ledgers/AutomationCaptureOwnershipLedger.h"
#include "app/state/recorders/HotkeyRegistering.h"

#include "app/recovery/notices/DurableRecoveryNoticeJournal.h"
#include "app/recovery/notices/DurableRecoveryNoticeService.h"
#include "app/recovery/rescue/RecordingRescueOperations.h"
#include "app/recovery/notices/RecoveryReviewStore.h"
#include "app/state/alerts/AppAlertPresenter.h"
#include "platform/diagnostics/HandledDiagnostics.h"
#include "app/state/menu/AppCommandMenuModel.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/state/AppStateInBackground.h"
#include "app/state/CaptureFlowCoordinator.h"
#include "app/state/drafts/EditDraftLaunchOffer.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/hotkeys/AppHotkeys.h"
#include "app/state/flows/recording/RecordingCompletionFlow.h"
#include "app/state/flows/screenshots/ScreenshotFlow.h"
#include "app/state/exportjobs/AutomationExportJobLedger.h"
#include "app/state/importer/MediaImporter.h"
#include "app/state/projects/ProjectOpener.h"
#include "app/state/rescue/RecordingRescuePresenter.h"
#include "app/state/recorders/CaptureFlowCoordinating.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/screenshots/ScreenshotCountdown.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/state/windows/FolderRevealer.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/state/windows/WindowLocator.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WhenReady.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <chrono>
#include <cstdio>
#include <system_error>

namespace kestrovane {

const Log& AppState::editorPresentationLogger()
{
    static const Log log("EditorPresentation");
    return log;
}

AppStateLaunchRecord& AppStateLaunchRecord::shared()
{
    static AppStateLaunchRecord record;
    return record;
}

namespace {

const Log& startupLogger()
{
    static const Log log("Startup");
    return log;
}

// The review store over the application's acknowledgement journal and the shared temporary-item journal.
std::shared_ptr<RecoveryReviewStore> applicationRecoveryReviewStore(SharedRecoveryProcessLease& lease, MainExecutor& executor)
{
    // The shared journal lives until exit; the service only borrows it.
    std::shared_ptr<DurableTemporaryJournal> source(std::shared_ptr<void>(), &DurableTemporaryJournal::shared());
    DurableRecoveryNoticeJournal acknowledgements(
        RecordingStorageNamespace::currentApplicationSupportDirectoryURL() / DurableRecoveryNoticeJournal::defaultFilename, &lease);
    return RecoveryReviewStore::make(DurableRecoveryNoticeService(std::move(source), std::move(acknowledgements)), executor);
}

std::string milliseconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds * 1000);
    return text;
}

}

std::shared_ptr<AppState> AppState::make(Environment environment)
{
    return started(std::shared_ptr<AppState>(new AppState(withDefaults(std::move(environment)))));
}

AppState::Environment AppState::withDefaults(Environment environment)
{
    if (!environment.preferences)
        environment.preferences = UserDefaults::standard();
    if (!environment.recordingRescue)
        environment.recordingRescue = RecordingRescueOperations::shared();
    if (!environment.notifications)
        environment.notifications = &NotificationCenter::defaultCenter();
    if (!environment.recoveryReviewStore)
        environment.recoveryReviewStore = applicationRecoveryReviewStore(environment.lease, environment.mainExecutor);
    if (!environment.captureOwnershipLedger)
        environment.captureOwnershipLedger = &AutomationCaptureOwnershipLedger::shared();
    if (!environment.makeCaptureFlowCoordinator)
        environment.makeCaptureFlowCoordinator = CaptureFlowCoordinator::make;
    return environment;
}

void AppState::startOwned(const std::shared_ptr<AppState>& state)
{
    RecoveryReviewStore::setApplicationStore(state->m_environment.recoveryReviewStore);
    state->start();
}

// Each runs only while the state exists.
struct AppState::PlainTasks {
    static void onMain(AppState& state, std::function<void()> work)
    {
        state.onMain([work = std::move(work)](AppState&) { work(); });
    }

    static void inBackground(AppState& state, std::function<void()> work, std::function<void()> then)
    {
        state.inBackground<bool>(
            [work = std::move(work)] {
                work();
                return true;
            },
            [then = std::move(then)](AppState&, bool) { then(); });
    }
};

// The two hosts' main-thread and launch-task steps are the same; one override serves both.
class AppState::LaunchOfferHost final : public EditDraftLaunchOffer::Host, public RecordingRescuePresenter::Host {
public:
    explicit LaunchOfferHost(AppState& state)
        : m_state(state)
    {
    }

    void onMain(std::function<void()> work) override { PlainTasks::onMain(m_state, std::move(work)); }

    void inBackground(std::function<void()> work, std::function<void()> then) override
    {
        PlainTasks::inBackground(m_state, std::move(work), std::move(then));
    }

    void afterLaunchTask(const std::optional<LaunchTask>& task, std::function<void()> then) override
    {
        m_state.afterLaunchTask(task, [then = std::move(then)](AppState&) { then(); });
    }

    bool canBeginExternalEditorPresentation(bool presentsError) override { return m_state.canBeginExternalEditorPresentation(presentsError); }
    void runEditorHandOverSteps() override { m_state.runEditorHandOverSteps(); }
    void revealNearestExistingFolder(const std::filesystem::path& file) override { m_state.revealNearestExistingFolder(file); }

    bool isEditorShowing(const Url& package) const override { return m_state.m_environment.editorWindows.sessionID(package).has_value(); }

    std::optional<Uuid> showRestoredDraft(const ProjectDocument& document, const std::optional<Url>& fileURL, const EditDraftEnvelope& envelope,
        EditDraftRestoredNotice notice) override
    {
        return m_state.m_environment.editorWindows.show(document, fileURL, envelope, notice, m_state);
    }

private:
    AppState& m_state;
};

class AppState::ErrorHost final : public AppErrorQueue::Host {
public:
    explicit ErrorHost(AppState& state)
        : m_state(state)
    {
    }

    bool isCapturePermissionDenied(const std::exception& error) const override
    {
        const auto& isDenied = m_state.services().isCapturePermissionDenied;
        return isDenied && isDenied(error);
    }

    void markScreenPermissionDenied() override
    {
        if (m_state.m_screenRecorder)
            m_state.m_screenRecorder->setPermissionStatus(ScreenRecorderControl::PermissionStatus::denied);
    }

private:
    AppState& m_state;
};

class AppState::HotkeyHost final : public AppHotkeys::Host {
public:
    explicit HotkeyHost(AppState& state)
        : m_state(state)
    {
    }

    std::function<void(Task)> mainThreadTasks() override
    {
        return [weakState = m_state.weak_from_this(), &executor = m_state.m_environment.mainExecutor](Task task) {
            onMain(weakState, executor, [task = std::move(task)](AppState& state) { task(state.hotkeys()); });
        };
    }

    void performHotkeyAction(AppHotkeys::Action action) override
    {
        using Action = AppHotkeys::Action;
        switch (action) {
        case Action::areaScreenshot:
            m_state.areaSelectionObservability.recordRequest(AreaSelectionObservability::EntrySource::hotkey);
            if (auto* flow = m_state.captureFlowCoordinator())
                flow->triggerHotkeyAreaScreenshot();
            return;
        case Action::showToolbar:
            return m_state.triggerShowToolbar();
        case Action::toggleRecordingPause:
            return m_state.toggleActiveRecordingPause();
        case Action::stopRecording:
            return m_state.stopActiveRecording();
        }
    }

    void showError(const std::string& message) override { m_state.errors().showError(message); }

private:
    AppState& m_state;
};

class AppState::RecordingGateHost final : public RecordingLifecycleGates::Host {
public:
    explicit RecordingGateHost(AppState& state)
        : m_state(state)
    {
    }

    const RecorderLifecycleReading* screenRecorder() const override { return m_state.m_screenRecorder.get(); }
    const RecorderLifecycleReading* deviceRecorder() const override { return m_state.m_deviceCaptureRecorder.get(); }
    bool isDeviceCaptureInFlight() const override { return m_state.isDeviceCaptureInFlight.get(); }
    bool isSharedRecoveryReady(bool presentsFailure) override { return m_state.isSharedRecoveryReady(presentsFailure); }
    void retryUnacknowledgedRecordingHandoff() override { m_state.recordingCompletion().retryUnacknowledgedHandoff(); }

    bool hasActiveScreenshotInteractionBlockingRecordingTile() const override
    {
        return m_state.hasActiveScreenshotInteractionBlockingRecordingTile();
    }

    bool hasScreenshotSurfaceBlockingExclusiveOwnership() const override { return m_state.hasScreenshotSurfaceBlockingExclusiveOwnership(); }

    void cancelDelayedScreenshot() override
    {
        m_state.m_screenshotCaptureSession.cancelDelayedScreenshot(DelayedScreenshotCancellationContext::ownershipTransition);
    }

    std::optional<Uuid> pendingScreenshotPreviewTransitionID() const override
    {
        return m_state.m_screenshotCaptureSession.screenshotPreviewTransitionID;
    }

    void recordingStartSlotWillBeTaken() override
    {
        m_state.automationSessionContext.recordingMarkers = {};
        m_state.automationSessionContext.recordingKeptDuration.reset();
    }

private:
    AppState& m_state;
};

class AppState::ProjectOpenHost final : public ProjectOpener::Host {
public:
    explicit ProjectOpenHost(AppState& state)
        : m_state(state)
    {
    }

    bool canBeginExternalEditorPresentation(bool presentsError) override { return m_state.canBeginExternalEditorPresentation(presentsError); }
    void runEditorHandOverSteps() override { m_state.runEditorHandOverSteps(); }

    Uuid beginScreenshotPreviewTransition(bool settlesPendingAreaSelection) override
    {
        return m_state.screenshotFlow().beginScreenshotPreviewTransition(settlesPendingAreaSelection);
    }

    std::optional<Uuid> openEditor(const ProjectDocument& document, const Url& fileURL, const EditorWindowMatching::Request& request) override
    {
        return m_state.m_environment.editorWindows.openEditor(document, fileURL, request, m_state);
    }

    void warmUpEditorMasterAssets() override
    {
        if (m_state.hooks().warmUpEditorMasterAssets)
            m_state.hooks().warmUpEditorMasterAssets();
    }

    void dismissScreenshotPreview() override
    {
        if (m_state.hooks().dismissScreenshotPreview)
            m_state.hooks().dismissScreenshotPreview();
    }

    void activateApplication() override
    {
        if (m_state.services().applicationActivator)
            m_state.services().applicationActivator(true);
    }

    void noteRecentProject(const Url& url) override { m_state.services().noteRecentProject(url); }

    void reportProjectFailure(HandledDiagnostics::ProjectOperation operation, const std::exception_ptr& error) override
    {
        m_state.services().reportProjectFailure(operation, error);
    }

private:
    AppState& m_state;
};

class AppState::MediaImportHost final : public MediaImporter::Host {
public:
    explicit MediaImportHost(AppState& state)
        : m_state(state)
    {
    }

    bool canBeginExternalEditorPresentation(bool presentsError) override { return m_state.canBeginExternalEditorPresentation(presentsError); }
    bool isCaptureOwningScreen() const override { return m_state.isCaptureOwningScreen(); }

    bool hasPendingScreenshotPreviewTransition() const override
    {
        return m_state.m_screenshotCaptureSession.screenshotPreviewTransitionID.has_value();
    }

    Uuid beginScreenshotPreviewTransition(bool settlesPendingAreaSelection) override
    {
        return m_state.screenshotFlow().beginScreenshotPreviewTransition(settlesPendingAreaSelection);
    }

    void resolveScreenshotPreviewTransition(const Uuid& transitionID, bool discard) override
    {
        using Resolution = ScreenshotCaptureSession::ScreenshotPreviewTransitionResolution;
        m_state.m_screenshotCaptureSession.resolveScreenshotPreviewTransition(transitionID, discard ? Resolution::discard : Resolution::restore);
    }

    void transitionToEditor(const Project& project) override { m_state.transitionToEditor(project); }

    void onMain(std::function<void()> work) override { PlainTasks::onMain(m_state, std::move(work)); }

    void inBackground(std::function<void()> work, std::function<void()> then) override
    {
        PlainTasks::inBackground(m_state, std::move(work), std::move(then));
    }

private:
    AppState& m_state;
};

AppState::AppState(Environment environment)
    : m_errorHost(std::make_unique<ErrorHost>(*this))
    , m_errors(std::make_unique<AppErrorQueue>(m_objectWillChange, *m_errorHost))
    , m_recordingGateHost(std::make_unique<RecordingGateHost>(*this))
    , m_recordingGates(std::make_unique<RecordingLifecycleGates>(m_objectWillChange, *m_recordingGateHost))
    , m_automationExportJobs(std::make_unique<AutomationExportJobLedger>())
    , m_environment(std::move(environment))
    , m_recordingCompletion(std::make_unique<RecordingCompletionFlow>(*this))
    , m_screenshotCaptureSession([countdown = m_environment.screenshotCountdown] {
        if (countdown)
            countdown->cancel();
    })
    , m_screenshotFlow(std::make_unique<ScreenshotFlow>(*this))
{
    // The recorders come in this order: the screen recorder, then the device recorder.
    if (m_environment.makeScreenRecorder)
        m_screenRecorder = m_environment.makeScreenRecorder();
    if (m_environment.makeDeviceRecorder)
        m_deviceCaptureRecorder = m_environment.makeDeviceRecorder();
    m_hotkeyHost = std::make_unique<HotkeyHost>(*this);
    m_hotkeys = std::make_unique<AppHotkeys>(m_objectWillChange, *m_hotkeyHost, m_environment.hotkeys, *m_environment.preferences);
    m_projectOpenHost = std::make_unique<ProjectOpenHost>(*this);
    m_projectOpener = std::make_unique<ProjectOpener>(
        ProjectOpener::Services { m_screenshotCaptureSession, *m_errors, m_environment.editorWindows, *m_environment.preferences },
        *m_projectOpenHost);
    m_mediaImportHost = std::make_unique<MediaImportHost>(*this);
    const auto& services = m_environment.services;
    m_mediaImporter = std::make_shared<MediaImporter>(
        MediaImporter::Services { m_environment.clock, m_environment.lease, m_environment.editorWindows, *m_errors, m_environment.preferences,
            m_environment.screenshotHistory, services.contentType, services.runMediaImportOpenPanel, services.probeMovie,
            services.rebuildInputSidecar, services.makeImportedMovieProject },
        *m_mediaImportHost);
    m_launchOfferHost = std::make_unique<LaunchOfferHost>(*this);
    auto& record = m_environment.launchRecord;
    m_editDrafts = std::make_unique<EditDraftLaunchOffer>(
        EditDraftLaunchOffer::Services { m_environment.clock, m_environment.lease, m_environment.alerts, m_environment.folderRevealer,
            record.hasCheckedEditDraftsOnLaunch, record.launchRescuePromptTask, m_environment.preferences, m_environment.recordingRescue },
        *m_launchOfferHost);
    m_recordingRescue = std::make_unique<RecordingRescuePresenter>(
        RecordingRescuePresenter::Services { m_environment.clock, m_environment.lease, m_environment.alerts, m_environment.folderRevealer, *m_errors,
            m_screenRecorder.get(), m_deviceCaptureRecorder.get(), record.launchRescuePromptTask },
        *m_launchOfferHost);
}

AppState::~AppState() = default;

std::shared_ptr<AppWindow> AppState::registeredWindow(const std::shared_ptr<AppWindow>& window, std::string_view identifier) const
{
    if (m_environment.windowSystem)
        return WindowLocator(*m_environment.windowSystem).registeredWindow(window, identifier);
    return window && window->identifier() == identifier ? window : nullptr;
}

SavedStylePresets& AppState::savedStylePresets()
{
    if (!m_savedStylePresets)
        m_savedStylePresets = std::make_unique<SavedStylePresets>(m_environment.preferences);
    return *m_savedStylePresets;
}

void AppState::start()
{
    fillDefaultServices();
    const Clock& clock = m_environment.clock;
    const double started = clock.hostNow();
    m_hotkeys->setup();
    const double hotkeysEnded = clock.hostNow();
    installScreenChangeObserver();
    const double screenObserverEnded = clock.hostNow();
    installNotificationObservers();
    const double observersEnded = clock.hostNow();
    installRecorderCallbacks();
    const double recorderEnded = clock.hostNow();
    startupLogger().info("AppState init timings total=" + milliseconds(clock.hostNow() - started) + "ms hotkeys="
        + milliseconds(hotkeysEnded - started) + "ms screenObserver=" + milliseconds(screenObserverEnded - hotkeysEnded)
        + "ms notificationObservers=" + milliseconds(observersEnded - screenObserverEnded)
        + "ms recorderCallback=" + milliseconds(recorderEnded - observersEnded) + "ms");
}

void AppState::fillDefaultServices()
{
    auto& services = m_environment.services;
    std::weak_ptr<AppState> weakState = weak_from_this();
    if (!services.waitUntilHotkeyTriggerReleased) {
        services.waitUntilHotkeyTriggerReleased = [hotkeys = m_environment.hotkeys](HotkeyManager::Action action, std::function<void(bool)> done) {
            // Without global hot keys no trigger key can be held.
            if (!hotkeys)
                return done(true);
            hotkeys->waitUntilTriggerKeyReleased(action, 1.0, 0.008, std::move(done));
        };
    }
    if (!services.interactiveAreaScreenshotCapture) {
        services.interactiveAreaScreenshotCapture = [screenshots = m_environment.screenshots](std::optional<double> scale, ScreenshotCapturing::Answer answer) {
            if (!screenshots)
                return answer(std::nullopt, std::make_exception_ptr(std::runtime_error("Screenshots are unavailable.")));
            screenshots->captureInteractiveAreaSelection(scale, [answer](std::optional<ScreenshotCaptureResult> result, std::exception_ptr error) {
                if (result)
                    result->capturedWindowArea.reset();
                answer(std::move(result), error);
            });
        };
    }
    if (!services.runScreenshotStartCountdown) {
        services.runScreenshotStartCountdown = [countdown = m_environment.screenshotCountdown](int seconds, std::optional<std::uint32_t> display,
                                                   std::function<void(bool)> done) {
            // A countdown that cannot be shown counts as cancelled: nothing is captured unannounced.
            if (!countdown)
                return done(false);
            countdown->run(seconds, display, std::move(done));
        };
    }
    if (!services.presentRecordingNoticeSheet) {
        services.presentRecordingNoticeSheet = [&alerts = m_environment.alerts](const std::string& title, const std::string& message,
                                                   const std::shared_ptr<AppWindow>& host, std::function<void()> completion) {
            alerts.presentNotice(title, message, host, std::move(completion));
        };
    }
    if (!services.makeRecordingProject) {
        services.makeRecordingProject = [weakState](RecordingResultHandler::Input input, RecordingResultHandler::Completion done) {
            auto state = weakState.lock();
            if (!state)
                return;
            input.options = {};
            RecordingResultHandler::makeProject(std::move(input), state->recordingResultServices(), std::move(done));
        };
    }
    if (!services.makeImportedMovieProject) {
        services.makeImportedMovieProject = [weakState](RecordingResultHandler::Input input, RecordingResultHandler::Completion done) {
            auto state = weakState.lock();
            if (!state)
                return;
            RecordingResultHandler::makeProject(std::move(input), state->recordingResultServices(), std::move(done));
        };
    }
    if (!services.probeMovie)
        services.probeMovie = [](const std::filesystem::path& path) { return readMovieProbe(path); };
    if (!services.noteRecentProject)
        services.noteRecentProject = [](const Url& url) { AppCommandMenuModel::shared().noteRecentProject(url); };
    if (!services.reportProjectFailure)
        services.reportProjectFailure = HandledDiagnostics::projectFailure;
    if (!services.presentRecordedProject) {
        services.presentRecordedProject = [weakState](const Project& project) {
            auto state = weakState.lock();
            return state && state->transitionToEditor(project);
        };
    }
}

HomeWindowControlling* AppState::homeWindowController()
{
    auto& toolbar = toolbarPresentationState;
    if (toolbar.homeWindowController) {
        if (auto window = registeredWindow(toolbar.homeWindowController->window(), KestrovaneWindowID::main)) {
            toolbar.homeToolbarWindow = window;
            return toolbar.homeWindowController.get();
        }
    }
    if (!hooks().makeHomeWindowController)
        return toolbar.homeWindowController.get();
    const double started = m_environment.clock.hostNow();
    toolbar.homeWindowController = hooks().makeHomeWindowController();
    startupLogger().info("HomeWindowController created elapsed=" + milliseconds(m_environment.clock.hostNow() - started) + "ms");
    return toolbar.homeWindowController.get();
}

RecordingResultHandler::Services AppState::recordingResultServices() const
{
    RecordingResultHandler::Services services { m_environment.mainExecutor, m_environment.workers, *m_environment.preferences };
    if (const auto& estimate = m_environment.services.estimateWindowCornerRadius)
        services.estimateCornerRadius = estimate;
    return services;
}

void AppState::afterLaunchTask(const std::optional<LaunchTask>& task, std::function<void(AppState&)> then)
{
    if (!task || task->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        then(*this);
        return;
    }
    // Waited for off the main thread, which keeps running so that a prompt task that itself runs there
    // can finish.
    whenReady(*task, [weak = weak_from_this(), executor = m_environment.mainExecutor.poster(), then = std::move(then)] {
        executor.post([weak, then] {
            if (auto state = weak.lock())
                then(*state);
        });
    });
}

void AppState::onMain(std::weak_ptr<AppState> weakState, MainExecutor& executor, std::function<void(AppState&)> work)
{
    executor.post([weakState = std::move(weakState), work = std::move(work)] {
        if (auto state = weakState.lock())
            work(*state);
    });
}

void AppState::installNotificationObservers()
{
    auto& center = *m_environment.notifications;
    m_menuScreenshotObserver = center.addObserver(AppNotificationName::didRequestAreaScreenshotFromMenu, [weakState = weak_from_this()](const std::any&) {
        auto state = weakState.lock();
        if (!state)
            return;
        state->areaSelectionObservability.recordRequest(AreaSelectionObservability::EntrySource::menu);
        if (auto* flow = state->captureFlowCoordinator())
            flow->triggerAreaScreenshot(AreaSelectionObservability::EntrySource::menu);
    });
    m_betaUpdateObserver = center.addObserver(AppNotificationName::betaUpdateAvailable, [weakState = weak_from_this()](const std::any& object) {
        auto state = weakState.lock();
        if (!state)
            return;
        const bool toggle = AppNotificationName::userInfoFlag(object, "toggle", false);
        const bool available = AppNotificationName::userInfoFlag(object, "available", true);
        state->betaUpdateAvailable.set(toggle ? !state->betaUpdateAvailable.get() : available);
    });
}

CaptureFlowCoordinating* AppState::captureFlowCoordinator()
{
    if (!m_captureFlowCoordinator && m_environment.makeCaptureFlowCoordinator)
        m_captureFlowCoordinator = m_environment.makeCaptureFlowCoordinator(weak_from_this());
    return m_captureFlowCoordinator.get();
}

void AppState::requestAreaCaptureFromToolbar()
{
    if (captureMode.get() == CaptureMode::screenshot) {
        areaSelectionObservability.recordRequest(AreaSelectionObservability::EntrySource::ui);
        if (auto* flow = captureFlowCoordinator())
            flow->triggerAreaScreenshot(AreaSelectionObservability::EntrySource::ui);
        return;
    }
    if (auto* flow = captureFlowCoordinator())
        flow->beginAreaSelectionFromHome();
}

void AppState::setCurrentScreen(Screen screen)
{
    Screen previous = std::exchange(m_currentScreen, screen);
    currentScreenDidChange(previous);
    if (hooks().currentScreenChanged)
        hooks().currentScreenChanged(previous);
}

void AppState::currentScreenDidChange(Screen previous)
{
    if (previous == Screen::recording && m_currentScreen != Screen::recording) {
        toolbarPresentationState.recordingOverlayPlacement.reset();
        // The next recording decides anew whether its bar stays away.
        toolbarPresentationState.recordingOverlayConcealed = false;
        toolbarPresentationState.recordingOverlayRevealed = false;
        if (m_screenRecorder)
            m_screenRecorder->clearRecordingTarget();
    }
    if (m_currentScreen == Screen::recording) {
        if (auto* flow = captureFlowCoordinator())
            flow->cancelHotkeyAreaScreenshot(true);
        m_screenshotCaptureSession.cancelDelayedScreenshot(DelayedScreenshotCancellationContext::ownershipTransition);
    }
}

bool AppState::canBeginExternalEditorPresentation(bool presentsError)
{
    if (isWelcomePresentationVisible()) {
        editorPresentationLogger().notice("Open or import ignored: Welcome is showing");
        return false;
    }
    if (!recordingGates().isRecordingLifecycleOccupied())
        return true;
    if (presentsError)
        errors().showError(Localizer::shared().localizedString("Finish the current recording before opening or importing media."));
    return false;
}

void AppState::runEditorHandOverSteps()
{
    setCurrentScreen(Screen::home);
    if (hooks().dismissSelectionForOwnershipTransition)
        hooks().dismissSelectionForOwnershipTransition();
    if (auto* flow = captureFlowCoordinator())
        flow->cancelHotkeyAreaScreenshot(true);
    m_screenshotCaptureSession.cancelDelayedScreenshot(DelayedScreenshotCancellationContext::ownershipTransition);
    if (hooks().suspendScreenshotPreviewForCapture)
        hooks().suspendScreenshotPreviewForCapture();
    if (hooks().hideWelcomeWindow)
        hooks().hideWelcomeWindow(std::nullopt);
    hideToolbar();
}

std::filesystem::path AppState::nearestExistingFolder(const std::filesystem::path& file)
{
    auto normal = file.lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    if (normal.is_relative())
        return "/";
    for (auto folder = normal.parent_path();; folder = folder.parent_path()) {
        if (folder == folder.root_path())
            return folder;
        std::error_code error;
        // A dangling link or an entry we may not examine is nothing to show.
        if (std::filesystem::exists(folder, error))
            return folder;
    }
}

void AppState::revealNearestExistingFolder(const std::filesystem::path& file)
{
    m_environment.folderRevealer.revealFolder(nearestExistingFolder(file));
}

}
