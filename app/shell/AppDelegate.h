#pragma once

#include "app/shell/install/AppLaunchGate.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/storage/bundle/DistributionConfiguration.h"
#include "platform/fs/Url.h"
#include "platform/log/Log.h"
#include "platform/signal/Connection.h"
#include "platform/signal/Signal.h"

#include <cstdint>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrovane {

class AppCommandMenuCoordinating;
class AppEnvironment;
class AppState;
class AppWindow;
class Clock;
class MainExecutor;
class MenuBarLifecycleCoordinator;
class ProjectSaveActivity;
class TerminableRecorder;
struct TerminationRecordingSaveRequest;
struct TerminationRecordingSaveResult;
class SharedRecoveryProcessLease;
class SoftwareUpdating;
class UserDefaults;
class WorkerPool;

// The application's delegate: hands every launch to the install-location flow, runs the named launch
// stages once that flow releases the runtime, queues the documents that arrive meanwhile and opens
// them after, bootstraps the main window, answers reopening and termination, and runs the manual
// update check. Main thread only.
class AppDelegate {
public:
    // The platform's events the delegate observes once launched.
    enum class ObservedEvent { activeSpaceChanged, applicationBecameActive, windowBecameKey, windowBecameMain };
    // An observation lasts as long as its token.
    using ObserverToken = std::shared_ptr<void>;
    enum class WelcomeMode { onboarding, preview, replay };
    // The answer to a quit request: quit now, stay, or answer later through the reply given.
    enum class TerminateReply { now, cancel, later };
    // Called once after a reply of later: true quits, false stays open.
    using TerminationReply = std::function<void(bool)>;
    // Who asks to quit: a person (the menus, Ctrl+Q, the status item, a logout that may ask), who
    // answers the quit's questions; or the system (SIGTERM, SIGINT, SIGHUP), with no one there to
    // answer: the recording is stopped and kept, exports are stopped, unsaved edits stay as drafts.
    enum class TerminationManner { interactive, unattended };

    // The collaborators the delegate calls; an unbound one does nothing, and an unbound updater
    // factory makes none.
    struct Services {
        MainExecutor& mainExecutor;
        // Waits for the recovery lease away from the main thread.
        WorkerPool& workers;
        // The media clock the stages are timed on.
        const Clock& clock;
        std::shared_ptr<UserDefaults> defaults;
        AppLaunchGate& launchGate;
        SharedRecoveryProcessLease& lease;
        MenuBarLifecycleCoordinator& menuBar;
        std::function<AppEnvironment&()> environment;
        DistributionConfiguration::Channel channel = DistributionConfiguration::Channel::production;
        std::string displayName = "Kestrovane";
        // The bundle's short version; none reads as the empty string.
        std::optional<std::string> shortVersion;

        std::function<void()> ignoreBrokenPipe;
        std::function<void()> applyDarkAppearance;
        std::function<void(const std::string&)> setProcessName;
        AppCommandMenuCoordinating* commandMenu = nullptr;
        std::function<void()> startCrashReporter;
        std::function<void()> addLaunchBreadcrumb;
        std::function<bool()> automationServerEnabled;
        std::function<void(bool)> setAutomationServerEnabled;
        std::function<void()> stopAutomationServerForTermination;
        // Ends the text recognition's link to its service, so that none of it runs while the
        // process takes itself down.
        std::function<void()> endTextRecognitionForTermination;
        std::function<void()> flushTextRecognitionHealth;
        // Lets the background work handed over before the quit finish (drafts being written), for
        // a bounded time; false when some still ran at the limit.
        std::function<bool()> awaitBackgroundWorkForTermination;
        // Asks to quit again through the application's one door, as the menus' Quit does: a quit
        // that waited for an editor's answer goes on.
        std::function<void()> requestTermination;
        // The steps of editors' close confirmations, which a quit waiting for an answer follows.
        const Signal<EditorWindowStoring::CloseStep>* editorCloseSteps = nullptr;
        std::function<void()> makeWelcomeWindowController;
        std::function<void(WelcomeMode)> showWelcomeWindow;
        std::function<void()> warmUpDefaultCursor;
        std::function<std::unique_ptr<SoftwareUpdating>()> makeBetaUpdater;
        std::function<std::unique_ptr<SoftwareUpdating>()> makeProductionUpdater;
        // Output leases the export registry holds now.
        std::function<std::size_t()> activeExportOutputLeaseCount;
        // The application's shell (main) window, if it has one.
        std::function<std::shared_ptr<AppWindow>()> appShellWindow;
        std::function<ObserverToken(ObservedEvent, std::function<void()>)> observe;
        // Registers the open-documents handler; the token unregisters it.
        std::function<ObserverToken(std::function<void(const std::vector<Url>&)>)> installOpenDocumentsHandler;

        // Which files count as media; the state's own tests when bound.
        std::function<bool(const Url&)> isReadableSourceImageFile;
        std::function<bool(const Url&)> isVideoImportURL;
        // Imports a picture or movie into an editor.
        std::function<bool(AppState&, const Url&)> importMediaForEditing;

        // The recorders a quit stops or waits for: the screen's, then the device's; none when absent.
        std::function<TerminableRecorder*()> screenTerminableRecorder;
        std::function<TerminableRecorder*()> deviceTerminableRecorder;
        // Before the install flow released the runtime: whether quitting leaves it nothing half done.
        // Unbound, nothing of the flow can be under way.
        std::function<bool()> permitsPristineTermination;
        // Keeps the recording of a quit, on a worker thread. Unbound: in the user's videos folder,
        // under the shared recovery lease.
        std::function<TerminationRecordingSaveResult(const TerminationRecordingSaveRequest&)> saveTerminationRecording;
        // The generations of the export registry's output leases held now; unbound, the shared
        // registry's, read under its lock.
        std::function<std::set<std::uint64_t>()> activeExportOutputLeaseGenerations;
        // The count of project saves in flight; none is the shared one.
        ProjectSaveActivity* projectSaves = nullptr;
    };

    explicit AppDelegate(Services);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The running delegate, once its launch stages started; none before.
    static AppDelegate* shared();

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    void applicationWillTerminate();
    // Every quit request: a reply of later is followed by exactly one call of the reply given. Once an
    // unattended request came, every decision of the quit goes on without asking.
    TerminateReply applicationShouldTerminate(TerminationReply replyToApplicationShouldTerminate,
        TerminationManner manner = TerminationManner::interactive);
    // Documents handed to the application: file URLs of projects and media.
    void application(const std::vector<Url>& open);

    bool configureMainWindow();
    void checkForBetaUpdates();
    static void requestBetaUpdateCheckFromMenu();

    // Read by the quit handling and by tests.
    bool hasFinishedLaunching() const { return m_hasFinishedLaunching; }
    long pendingProjectOpenCount() const { return m_pendingProjectOpenCount; }
    const std::vector<Url>& queuedProjectOpenURLs() const { return m_queuedProjectOpenURLs; }
    const std::optional<Url>& queuedMediaImportURL() const { return m_queuedMediaImportURL; }
    const std::optional<std::string>& queuedOpenRefusal() const { return m_queuedOpenRefusal; }
    bool hasPendingDocuments() const;
    // The lease-gated launch work has ended, whether it ran or the lease refused it.
    bool hasEndedSharedStorageLaunchMutations() const { return m_hasEndedSharedStorageLaunchMutations; }
    const Log& terminationLogger() const { return m_terminationLogger; }
    // Set once a quit stopped and kept the recording: later requests quit at once.
    bool terminateAfterRecordingStop() const { return m_terminateAfterRecordingStop; }
    bool hasRecordingTerminationTask() const { return m_recordingTerminationTask; }
    bool hasProjectSaveTerminationTask() const { return m_projectSaveTerminationTask; }
    // A quit that an editor's close confirmation stopped waits for the user's answer: an editor
    // window that closes makes it go on, Cancel ends it.
    bool quitAwaitsEditorAnswer() const { return m_quitAwaitsEditorAnswer; }

    static const Log& startupLogger();

private:
    static AppDelegate*& sharedSlot();
    void finishLaunchingAfterInstallation();
    void logStartupStage(const char* name, double startedAt, double launchStartedAt) const;
    void scheduleSharedStorageLaunchMutations(AppEnvironment&);
    bool prepareProductionOnboardingIfNeeded();
    void recordLaunchVersion();
    void recordLaunchDistributionChannel();
    void logConfigureMainWindow(const char* branch, double startedAt, bool result) const;
    void scheduleMainWindowBootstrap(int attempt, double delay);
    // Tells of a recording that the system's quit of the last run kept, once.
    void presentKeptTerminationRecordingNotice();
    void configureBetaUpdaterIfNeeded();
    void updateApplicationMenuTitle();
    void applyApplicationMenuTitle(const std::string& title);
    void installObservers();
    void handleActiveSpaceChange();
    void handleApplicationBecameActive();
    void handleWindowFocusChange();

    // The runtime counts as permitted once the install flow released it.
    bool isRuntimePermitted() const;
    AppState& appState() const;
    void deduplicateMainWindows();
    void hideHomeToolbar();
    bool hasVisibleEditorWindow() const;
    bool onboardingCompleted() const;
    void showError(const std::string& message);

    // The open queue.
    void enqueueDocumentOpenURLs(const std::vector<Url>&);
    bool isMediaURL(const Url&) const;
    void processQueuedProjectOpenURLs();
    void processQueuedMediaImportURLs();
    // A file given to open that is neither a project nor a medium the editor opens is told, with why;
    // during the launch it waits for the state that shows it.
    void refuseDocumentOpenURL(const Url&);
    void openProjectURLs(const std::vector<Url>&);
    void openMediaImportURL(const Url&);
    void finishProjectOpen(const Url&);

    Services m_services;
    Log m_betaUpdateLogger;
    ObserverToken m_spaceObserver;
    ObserverToken m_appActiveObserver;
    ObserverToken m_windowKeyObserver;
    ObserverToken m_windowMainObserver;
    ObserverToken m_openDocumentsHandler;
    std::unique_ptr<SoftwareUpdating> m_betaUpdateController;
    std::unique_ptr<SoftwareUpdating> m_productionUpdateController;
    const int m_maxMainWindowBootstrapAttempts = 20;
    Log m_terminationLogger;
    long m_pendingProjectOpenCount = 0;
    std::set<std::string> m_pendingProjectOpenURLs;
    std::vector<Url> m_queuedProjectOpenURLs;
    std::optional<Url> m_queuedMediaImportURL;
    std::optional<std::string> m_queuedOpenRefusal;
    bool m_hasFinishedLaunching = false;
    bool m_hasStartedSharedStorageLaunchMutations = false;
    bool m_hasEndedSharedStorageLaunchMutations = false;
    // Quit handling.
    TerminableRecorder* recorderForTermination() const;
    void startPendingSavesTask(TerminationReply);
    void startInFlightDeliveryTask(TerminableRecorder&, TerminationReply);
    void awaitInFlightDeliveryForTermination(TerminableRecorder&, TerminationReply);
    void finishInFlightDelivery(bool delivered, const TerminationReply&);
    void startStopAndSaveTask(TerminableRecorder&, TerminationReply);
    void handleTerminationStopFailure(TerminableRecorder&, const std::exception_ptr&, TerminationReply);
    void handleTerminationSave(TerminableRecorder&, const std::filesystem::path& url, const std::optional<std::string>& notice,
        const std::optional<std::filesystem::path>& saved, const std::exception_ptr& saveError, TerminationReply);
    void finishRecordingTerminationAfterPendingSaves(TerminationReply);
    void rememberKeptRecordingForNextLaunch(const std::filesystem::path& saved);
    void waitForInFlightRecordingDelivery(TerminableRecorder&, std::function<void(bool)> delivered);
    void pollInFlightRecordingDelivery(TerminableRecorder&, double deadline, std::function<void(bool)> delivered);
    void saveTerminatingRecording(const std::filesystem::path& url,
        std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)> completion);
    void canTerminateAfterPendingProjectSaves(std::function<void(bool)> completion);
    bool reviewExportsAndUnsavedChanges();
    void followEditorCloseSteps();
    void editorCloseStepped(EditorWindowStoring::CloseStep);
    // The end of a quit's waits: a person reviews exports and editors (the answer now), the system
    // winds up without asking (the answer once the exports stopped).
    void reviewBeforeTermination(std::function<void(bool)> completion);
    // Without asking: every editor closes keeping its unsaved edits as a draft (which stops the
    // exports it runs), then the answer is true once no export holds its output, or at the limit.
    void windUpWithoutAsking(std::function<void(bool)> completion);
    void awaitExportsEnded(double deadline, std::function<void(bool)> completion);
    // A recording lifecycle still being prepared is waited for, as long as an in-flight delivery.
    void awaitSettledRecordingLifecycle(double deadline, TerminationReply);
    // An unattended quit of the recording's task goes on where a person's would stay open; whether it did.
    bool windUpInsteadOfStaying(const TerminationReply&);
    // The reply of a task, after which the task's flag is cleared.
    std::function<void(bool)> replyEndingTask(TerminationReply, bool AppDelegate::*task);
    void showRecordingStopFailedAlert();
    ProjectSaveActivity& projectSaves() const;
    std::set<std::uint64_t> activeExportOutputLeaseGenerations() const;

    bool m_terminateAfterRecordingStop = false;
    bool m_unattendedTermination = false;
    bool m_unattendedTerminationTask = false;
    // Set by an editor that asks its user while the quit's review runs.
    bool m_editorAskedDuringReview = false;
    bool m_quitAwaitsEditorAnswer = false;
    // The exports the user agreed to stop for the quit that waits for an editor's answer.
    std::set<std::uint64_t> m_quitStoppedExports;
    Connection m_editorCloseSteps;
    // A task of the quit is under way; a new quit request meanwhile is cancelled.
    bool m_projectSaveTerminationTask = false;
    bool m_recordingTerminationTask = false;
    // Deferred work holds the delegate through this, weakly.
    std::shared_ptr<AppDelegate*> m_self = std::make_shared<AppDelegate*>(this);
};

}
