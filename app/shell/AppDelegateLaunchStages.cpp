#include "app/shell/AppDelegate.h"

#include "app/shell/menus/AppCommandMenuCoordinating.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/menus/MenuBarLifecycleCoordinator.h"
#include "app/state/AppState.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/recordings/KeptTerminationRecordingNote.h"
#include "platform/log/LogField.h"
#include "platform/text/Localizer.h"
#include "platform/exec/WhenReady.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/json/EnumRawValues.h"
#include "platform/text/FixedPointText.h"

#include <cstdint>

namespace kestrovane {

void AppDelegate::finishLaunchingAfterInstallation()
{
    auto& clock = m_services.clock;
    if (m_services.ignoreBrokenPipe)
        m_services.ignoreBrokenPipe();
    const double launchStartedAt = clock.hostNow();
    sharedSlot() = this;

    if (m_services.applyDarkAppearance)
        m_services.applyDarkAppearance();
    updateApplicationMenuTitle();
    logStartupStage("appearanceAndMenuTitle", launchStartedAt, launchStartedAt);

    double stageStart = clock.hostNow();
    m_services.mainExecutor.post([menu = m_services.commandMenu] {
        if (menu)
            menu->refreshEditorCommandItems();
    });
    logStartupStage("commandMenuInstallScheduled", stageStart, launchStartedAt);

    stageStart = clock.hostNow();
    if (m_services.startCrashReporter)
        m_services.startCrashReporter();
    if (m_services.addLaunchBreadcrumb)
        m_services.addLaunchBreadcrumb();
    logStartupStage("crashReporter", stageStart, launchStartedAt);

    auto& environment = m_services.environment();
    if (m_services.automationServerEnabled && m_services.automationServerEnabled() && m_services.setAutomationServerEnabled)
        m_services.setAutomationServerEnabled(true);

    stageStart = clock.hostNow();
    m_services.mainExecutor.post([weak = std::weak_ptr(m_self)] {
        if (auto self = weak.lock(); self && *self)
            (*self)->configureBetaUpdaterIfNeeded();
    });
    recordLaunchVersion();
    m_services.defaults->set("NSQuitAlwaysKeepsWindows", false);
    scheduleSharedStorageLaunchMutations(environment);
    logStartupStage("updaterAndLaunchVersion", stageStart, launchStartedAt);

    stageStart = clock.hostNow();
    if (!onboardingCompleted() && m_services.makeWelcomeWindowController)
        m_services.makeWelcomeWindowController();
    environment.appState()->homeWindowController();
    logStartupStage("welcomeAndHomePreparation", stageStart, launchStartedAt);

    stageStart = clock.hostNow();
    m_hasFinishedLaunching = true;
    processQueuedProjectOpenURLs();
    processQueuedMediaImportURLs();
    logStartupStage("queuedProjectOpenHandling", stageStart, launchStartedAt);

    stageStart = clock.hostNow();
    m_services.menuBar.start();
    // Held strongly: the windows are de-duplicated even if the delegate went meanwhile.
    m_services.mainExecutor.postAfter(0.05, [this, self = m_self] {
        if (*self)
            deduplicateMainWindows();
    });
    scheduleMainWindowBootstrap(0, 0.1);
    m_services.mainExecutor.postAfter(0.2, [weak = std::weak_ptr(m_self)] {
        if (auto self = weak.lock(); self && *self)
            (*self)->presentKeptTerminationRecordingNotice();
    });
    logStartupStage("menuBarAndBootstrapSchedule", stageStart, launchStartedAt);

    stageStart = clock.hostNow();
    installObservers();
    logStartupStage("workspaceAndWindowObservers", stageStart, launchStartedAt);

    m_services.mainExecutor.postAfter(2.0, [warmUp = m_services.warmUpDefaultCursor] {
        if (warmUp)
            warmUp();
    });

    startupLogger().info(
        "applicationDidFinishLaunching complete total=%.*fms uiTesting=%{bool,public}d queuedProjectOpenCount=%{public}ld",
        { publicField("total", millisecondsText(clock.hostNow() - launchStartedAt)), publicField("uiTesting", false),
            publicField("queuedProjectOpenCount", static_cast<std::int64_t>(m_queuedProjectOpenURLs.size())) });
}

void AppDelegate::presentKeptTerminationRecordingNotice()
{
    const auto kept = KeptTerminationRecordingNote::take(*m_services.defaults);
    if (!kept)
        return;
    startupLogger().info("Telling of the recording kept at the last quit: %{private}s", { privateField("file", kept->filename().string()) });
    const auto& present = appState().services().presentRecordingNoticeSheet;
    if (present)
        present(Localizer::shared().localizedString("Recording kept"), KeptTerminationRecordingNote::message(*kept), nullptr, {});
}

void AppDelegate::logStartupStage(const char* name, double startedAt, double launchStartedAt) const
{
    const double now = m_services.clock.hostNow();
    startupLogger().info("startup stage=%{public}s elapsed=%.*fms sinceLaunch=%.*fms",
        { publicField("stage", name), publicField("elapsed", millisecondsText(now - startedAt)),
            publicField("sinceLaunch", millisecondsText(now - launchStartedAt)) });
}

void AppDelegate::scheduleSharedStorageLaunchMutations(AppEnvironment&)
{
    if (m_hasStartedSharedStorageLaunchMutations)
        return;
    m_hasStartedSharedStorageLaunchMutations = true;
    auto& lease = m_services.lease;
    auto continueOnMain = [weak = std::weak_ptr(m_self), &lease] {
        auto self = weak.lock();
        if (!self || !*self)
            return;
        (*self)->m_hasEndedSharedStorageLaunchMutations = true;
        try {
            lease.requireReadyForNewOperation();
        } catch (const SharedRecoveryProcessLease::LeaseError&) {
            // Failed, owned by another copy or not ready: this launch touches neither onboarding nor
            // the channel record. A recovery that ran and failed has warned for itself; storage refused
            // before it could run is told here, naming what was refused.
            if (auto refused = lease.acquisitionFailure())
                (*self)->appState().errors().showError(refused->explanation());
            return;
        }
        auto& delegate = **self;
        const bool reset = delegate.prepareProductionOnboardingIfNeeded();
        delegate.recordLaunchDistributionChannel();
        if (!reset)
            return;
        delegate.hideHomeToolbar();
        if (delegate.isRuntimePermitted() && delegate.m_services.showWelcomeWindow)
            delegate.m_services.showWelcomeWindow(WelcomeMode::onboarding);
    };
    auto task = lease.startupTask();
    if (!task) {
        m_services.mainExecutor.post(std::move(continueOnMain));
        return;
    }
    // The start-up may wait for another copy's lock: the wait happens off the main thread.
    whenReady(*task, [executor = m_services.mainExecutor.poster(), continueOnMain = std::move(continueOnMain)] { executor.post(continueOnMain); });
}

bool AppDelegate::prepareProductionOnboardingIfNeeded()
{
    auto& defaults = *m_services.defaults;
    if (m_services.channel != DistributionConfiguration::Channel::production || !defaults.boolValue("hasCompletedOnboarding").value_or(false)
        || defaults.boolValue("hasCompletedProductionOnboarding").value_or(false)
        || defaults.stringValue("lastLaunchedDistributionChannel") != std::optional<std::string>("beta"))
        return false;
    defaults.set("hasCompletedOnboarding", false);
    defaults.set("welcomeCurrentStep", std::string("intro"));
    m_betaUpdateLogger.info("Resetting onboarding once for beta-to-production launch");
    return true;
}

void AppDelegate::recordLaunchDistributionChannel()
{
    m_services.defaults->set("lastLaunchedDistributionChannel", std::string(rawValue(m_services.channel)));
}

void AppDelegate::recordLaunchVersion()
{
    auto& defaults = *m_services.defaults;
    const std::string current = m_services.shortVersion.value_or("");
    const std::string previous = defaults.stringValue("lastLaunchedVersion").value_or("");
    defaults.set("lastLaunchedVersion", current);
    if (!previous.empty() && previous != current)
        m_betaUpdateLogger.info("Version changed (%s → %s); continuing without self-relaunch",
            { publicField("previous", previous), publicField("current", current) });
}

void AppDelegate::updateApplicationMenuTitle()
{
    const std::string title = m_services.displayName;
    const auto apply = [this, title] {
        if (m_services.setProcessName)
            m_services.setProcessName(title);
        applyApplicationMenuTitle(title);
    };
    apply();
    // Once more after this turn: the menu may only be built by then.
    m_services.mainExecutor.post([weak = std::weak_ptr(m_self), apply] {
        if (auto self = weak.lock(); self && *self)
            apply();
    });
}

void AppDelegate::applyApplicationMenuTitle(const std::string& title)
{
    if (m_services.commandMenu)
        m_services.commandMenu->applyApplicationMenuTitle(title);
}

void AppDelegate::installObservers()
{
    if (!m_services.observe)
        return;
    std::weak_ptr weak = m_self;
    const auto onDelegate = [weak](void (AppDelegate::*handler)()) {
        return [weak, handler] {
            if (auto self = weak.lock(); self && *self)
                ((*self)->*handler)();
        };
    };
    m_spaceObserver = m_services.observe(ObservedEvent::activeSpaceChanged, onDelegate(&AppDelegate::handleActiveSpaceChange));
    m_appActiveObserver = m_services.observe(ObservedEvent::applicationBecameActive, onDelegate(&AppDelegate::handleApplicationBecameActive));
    m_windowKeyObserver = m_services.observe(ObservedEvent::windowBecameKey, onDelegate(&AppDelegate::handleWindowFocusChange));
    m_windowMainObserver = m_services.observe(ObservedEvent::windowBecameMain, onDelegate(&AppDelegate::handleWindowFocusChange));
}

void AppDelegate::handleActiveSpaceChange()
{
    m_services.menuBar.refresh("active-space-change");
    auto& state = appState();
    if (state.currentScreen() == AppState::Screen::recording)
        return;
    auto window = state.mainWindowForHotkey();
    if (!window || !window->isVisible() || window->isMiniaturized())
        return;
    state.reapplyHomeToolbarWindowLayout(false);
    auto* controller = state.toolbarPresentationState.homeWindowController.get();
    auto toolbar = controller ? controller->window() : nullptr;
    if (toolbar && toolbar->identifier() == KestrovaneWindowID::main && toolbar->isVisible() && !toolbar->isMiniaturized())
        state.reassertContentWindowFrontmost(toolbar, false);
}

void AppDelegate::handleApplicationBecameActive()
{
    m_services.menuBar.refresh("app-became-active");
    deduplicateMainWindows();
    appState().environment().editorWindows.deduplicateTrackedWindows();
}

void AppDelegate::handleWindowFocusChange()
{
    m_services.mainExecutor.post([weak = std::weak_ptr(m_self)] {
        auto self = weak.lock();
        if (!self || !*self)
            return;
        auto& delegate = **self;
        delegate.deduplicateMainWindows();
        delegate.appState().environment().editorWindows.deduplicateTrackedWindows();
        if (delegate.m_services.commandMenu)
            delegate.m_services.commandMenu->refreshEditorCommandItems();
    });
}

}
