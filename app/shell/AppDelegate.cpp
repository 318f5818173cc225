#include "app/shell/AppDelegate.h"

#include "app/shell/AppEnvironment.h"
#include "app/shell/SoftwareUpdating.h"
#include "app/shell/menus/MenuBarLifecycleCoordinator.h"
#include "app/state/AppState.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/state/windows/WindowLocator.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/text/FixedPointText.h"

namespace kestrovane {

AppDelegate*& AppDelegate::sharedSlot()
{
    static AppDelegate* delegate = nullptr;
    return delegate;
}

AppDelegate::AppDelegate(Services services)
    : m_services(std::move(services))
    , m_betaUpdateLogger("BetaUpdate")
    , m_terminationLogger("Termination")
{
}

AppDelegate::~AppDelegate()
{
    *m_self = nullptr;
    if (sharedSlot() == this)
        sharedSlot() = nullptr;
}

AppDelegate* AppDelegate::shared()
{
    return sharedSlot();
}

const Log& AppDelegate::startupLogger()
{
    static const Log log("Startup");
    return log;
}

void AppDelegate::applicationWillFinishLaunching()
{
    if (m_services.installOpenDocumentsHandler)
        m_openDocumentsHandler = m_services.installOpenDocumentsHandler([weak = std::weak_ptr(m_self)](const std::vector<Url>& urls) {
            if (auto self = weak.lock(); self && *self)
                (*self)->enqueueDocumentOpenURLs(urls);
        });
}

void AppDelegate::applicationDidFinishLaunching()
{
    std::weak_ptr weak = m_self;
    m_services.launchGate.begin(
        [weak] {
            auto self = weak.lock();
            return !self || !*self || (*self)->hasPendingDocuments();
        },
        [weak] {
            if (auto self = weak.lock(); self && *self)
                (*self)->finishLaunchingAfterInstallation();
        });
}

bool AppDelegate::hasPendingDocuments() const
{
    return m_pendingProjectOpenCount > 0 || !m_queuedProjectOpenURLs.empty() || m_queuedMediaImportURL.has_value();
}

void AppDelegate::application(const std::vector<Url>& open)
{
    enqueueDocumentOpenURLs(open);
}

bool AppDelegate::isRuntimePermitted() const
{
    return kestrovane::isRuntimePermitted(m_services.launchGate);
}

AppState& AppDelegate::appState() const
{
    return *m_services.environment().appState();
}

void AppDelegate::deduplicateMainWindows()
{
    auto& state = appState();
    const auto& windows = state.environment().windowSystem;
    if (!windows)
        return;
    const WindowLocator locator(*windows);
    auto shell = m_services.appShellWindow ? m_services.appShellWindow() : nullptr;
    locator.deduplicateMainWindows(locator.registeredWindow(shell, KestrovaneWindowID::main));
}

void AppDelegate::hideHomeToolbar()
{
    auto& state = appState();
    auto* controller = state.toolbarPresentationState.homeWindowController.get();
    if (!controller)
        return;
    auto window = controller->window();
    const auto& windows = state.environment().windowSystem;
    if (!window || !windows || !WindowLocator(*windows).registeredWindow(window, KestrovaneWindowID::main))
        return;
    controller->hide();
}

bool AppDelegate::hasVisibleEditorWindow() const
{
    return appState().environment().editorWindows.hasVisibleEditorWindow();
}

bool AppDelegate::onboardingCompleted() const
{
    return m_services.defaults->boolValue("hasCompletedOnboarding").value_or(false);
}

void AppDelegate::showError(const std::string& message)
{
    appState().errors().showError(message);
}

bool AppDelegate::configureMainWindow()
{
    if (!isRuntimePermitted())
        return false;
    const double startedAt = m_services.clock.hostNow();
    deduplicateMainWindows();
    if (m_pendingProjectOpenCount != 0 || hasVisibleEditorWindow()) {
        hideHomeToolbar();
        logConfigureMainWindow("pendingProjectOrVisibleEditor", startedAt, true);
        return true;
    }
    if (onboardingCompleted()) {
        appState().presentHomeToolbar(false, HomeToolbarDisplayIntent::mouse());
        logConfigureMainWindow("homeToolbar", startedAt, true);
        return true;
    }
    hideHomeToolbar();
    if (m_services.showWelcomeWindow)
        m_services.showWelcomeWindow(WelcomeMode::onboarding);
    logConfigureMainWindow("onboarding", startedAt, true);
    return true;
}

void AppDelegate::logConfigureMainWindow(const char* branch, double startedAt, bool result) const
{
    startupLogger().info("configureMainWindow branch=%{public}s elapsed=%.*fms result=%{bool,public}d",
        { publicField("branch", branch), publicField("elapsed", fixedPointText((m_services.clock.hostNow() - startedAt) * 1000.0, 2)),
            publicField("result", result) });
}

void AppDelegate::scheduleMainWindowBootstrap(int attempt, double delay)
{
    m_services.mainExecutor.postAfter(delay, [weak = std::weak_ptr(m_self), attempt] {
        auto self = weak.lock();
        if (!self || !*self || (*self)->configureMainWindow())
            return;
        const int next = attempt + 1;
        if (next < (*self)->m_maxMainWindowBootstrapAttempts)
            (*self)->scheduleMainWindowBootstrap(next, 0.1);
    });
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!isRuntimePermitted())
        return false;
    // During a recording Kestrovane comes forward as its recording bar, with Stop, also where the bar
    // stays out of the recording's screen.
    if (appState().bringRecordingOverlayForward())
        return false;
    deduplicateMainWindows();
    const auto& windows = appState().environment().windowSystem;
    if (hasVisibleWindows && windows && WindowLocator(*windows).hasVisiblePrimaryWindow())
        return true;
    m_services.menuBar.start();
    m_services.menuBar.showMainWindow();
    return true;
}

void AppDelegate::applicationWillTerminate()
{
    // Until the install flow releases the runtime it owns the process, and nothing here ran.
    if (!isRuntimePermitted())
        return;
    // The link's reader would otherwise still take replies while the process takes itself down,
    // reading them with what is already gone.
    if (m_services.endTextRecognitionForTermination)
        m_services.endTextRecognitionForTermination();
    if (m_services.flushTextRecognitionHealth)
        m_services.flushTextRecognitionHealth();
    if (m_services.stopAutomationServerForTermination)
        m_services.stopAutomationServerForTermination();
    m_editorCloseSteps.disconnect();
    if (m_services.awaitBackgroundWorkForTermination && !m_services.awaitBackgroundWorkForTermination())
        m_terminationLogger.error("Background work still ran at the quit's limit");
    // Last, so that the installer waits only for the process's own end.
    for (auto* updater : { m_betaUpdateController.get(), m_productionUpdateController.get() })
        if (updater)
            updater->applicationWillTerminate();
    m_openDocumentsHandler.reset();
    m_spaceObserver.reset();
    m_appActiveObserver.reset();
    m_windowKeyObserver.reset();
    m_windowMainObserver.reset();
}

}
