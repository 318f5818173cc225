#include "app/shell/KestrovaneApp.h"

#include "app/diagnostics/CrashReporter.h"
#include "app/shell/AppDelegate.h"
#include "app/render/cursor/CursorMasterAssetBuilder.h"
#include "app/render/cursor/CursorRenderer.h"
#include "app/shell/AppCommandBuilder.h"
#include "app/shell/menus/AppCommandMenuCoordinator.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/ApplicationUpdaters.h"
#include "app/shell/install/AppInstallLaunchPlatform.h"
#include "app/shell/menus/KestrovaneAppCommands.h"
#include "app/shell/menus/KestrovaneRuntimeCommands.h"
#include "app/shell/MenuBarController.h"
#include "app/shell/menus/QtMenuRenderer.h"
#include "app/state/menu/AppCommandMenuModel.h"
#include "app/ui/editor/commands/EditorWindowCommandRegistry.h"
#include "app/shell/desktop/ApplicationOpenService.h"
#include "app/shell/menus/MenuBarLifecycleCoordinator.h"
#include "app/ui/kit/Utilities/MimeContentTypes.h"
#include "app/shell/recording/ScreenRecorderControlBinding.h"
#include "app/shell/TerminationController.h"
#include "app/shell/quit/WorkerPoolQuiescence.h"
#include "app/shell/windows/X11DesktopSwitchObserver.h"
#include "app/automation/server/AutomationServer.h"
#include "app/capture/permissions/CaptureSurfaceSuppressionCoordinator.h"
#include "app/capture/ScreenRecorder.h"
#include "app/model/project/AppPreferences.h"
#include "app/shell/SettingsWindowController.h"
#include "app/state/AppState.h"
#include "app/state/importer/MediaImporter.h"
#include "app/state/imports/MediaImportFiles.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/WindowLocator.h"
#include "app/state/windows/WindowSystem.h"
#include "app/screenshots/recognition/OCRHealthStore.h"
#include "app/screenshots/recognition/ScreenshotTextRecognizer.h"
#include "app/storage/bundle/BundleInfoDictionary.h"
#include "app/storage/bundle/DistributionConfiguration.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/ui/home/welcome/WelcomeWindowController.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/image/ImageThumbnail.h"

#include <QApplication>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/prctl.h>

namespace kestrovane {

namespace {

// Drafts and files being written when the quit was decided take milliseconds; a task that is stuck
// does not hold the end for long.
constexpr std::chrono::milliseconds backgroundWorkLimitAtQuit { 3000 };

void setProcessName(const std::string& name)
{
    // The kernel keeps 15 bytes and the terminating zero.
    const std::string shortName = name.substr(0, 15);
    ::prctl(PR_SET_NAME, shortName.c_str(), 0, 0, 0);
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(name));
}

// A Qt connection as an observation token: the connection ends with the token.
AppDelegate::ObserverToken connectionToken(QMetaObject::Connection connection)
{
    return std::shared_ptr<void>(nullptr, [connection](void*) { QObject::disconnect(connection); });
}

AppDelegate::ObserverToken observe(AppDelegate::ObservedEvent event, std::function<void()> handler)
{
    auto* application = qApp;
    switch (event) {
    case AppDelegate::ObservedEvent::applicationBecameActive:
        return connectionToken(QObject::connect(application, &QGuiApplication::applicationStateChanged, application,
            [handler](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    handler();
            }));
    case AppDelegate::ObservedEvent::windowBecameKey:
        return connectionToken(QObject::connect(application, &QGuiApplication::focusWindowChanged, application, [handler](QWindow* window) {
            if (window)
                handler();
        }));
    case AppDelegate::ObservedEvent::windowBecameMain:
        // Qt has one notion of the focused window: the key observation covers it.
        return nullptr;
    case AppDelegate::ObservedEvent::activeSpaceChanged: {
        auto observer = std::make_shared<X11DesktopSwitchObserver>(std::move(handler));
        return observer->isAvailable() ? observer : nullptr;
    }
    }
    return nullptr;
}

// An argument as a document: a file URI as it is, a path made absolute; none for another URI.
std::optional<Url> documentURL(const std::string& argument, const std::string& workingDirectory)
{
    if (argument.starts_with("file:")) {
        auto url = Url::fromString(argument);
        return url && url->isFileUrl() ? url : std::nullopt;
    }
    if (argument.find("://") != std::string::npos)
        return std::nullopt;
    const std::filesystem::path path(argument);
    return Url::fileUrl((path.is_absolute() ? path : std::filesystem::path(workingDirectory) / path).lexically_normal().string());
}

KestrovaneApp*& runningApplication()
{
    static KestrovaneApp* application = nullptr;
    return application;
}

bool hasVisibleTopLevelWindow()
{
    const auto windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [](const QWindow* window) { return window->isVisible(); });
}

// A desktop does not bring forward an application that is launched again while it runs: the window the
// user last worked in, an editor or the toolbar, comes forward here, with the keyboard, over whatever
// covers it.
void bringFrontPrimaryWindowForward()
{
    auto* environment = AppEnvironment::sharedIfMade();
    const auto& windows = environment ? environment->appState()->environment().windowSystem : nullptr;
    const auto window = windows ? WindowLocator(*windows).frontVisiblePrimaryWindow() : nullptr;
    if (!window)
        return;
    window->orderFrontRegardless();
    window->makeKey();
}

// Later launches' documents go to the queue and their activations to reopening, for as long as the
// token lives; when it goes, the object and the name go with it.
AppDelegate::ObserverToken serveOpenDocuments(ApplicationOpenService& service, std::function<void(const std::vector<Url>&)> open)
{
    service.setOpenHandler(std::move(open));
    service.setActivateHandler([] {
        // Before the launch is released there is no running delegate, and nothing to reopen.
        auto* delegate = AppDelegate::shared();
        if (delegate && delegate->applicationShouldHandleReopen(hasVisibleTopLevelWindow()))
            bringFrontPrimaryWindowForward();
    });
    return std::shared_ptr<void>(nullptr, [&service](void*) {
        service.release();
        service.setOpenHandler(nullptr);
        service.setActivateHandler(nullptr);
    });
}

}

AppDelegate::Services KestrovaneApp::applicationServices(AppLaunchGate& gate, ApplicationOpenService* openService)
{
    const auto& bundle = BundleInfoDictionary::main();
    AppDelegate::Services services { MainExecutor::shared(), WorkerPool::shared(), Clock::system(), UserDefaults::standard(), gate,
        SharedRecoveryProcessLease::shared(), MenuBarLifecycleCoordinator::shared(),
        [&gate]() -> AppEnvironment& {
            const bool made = AppEnvironment::sharedIfMade() != nullptr;
            auto& environment = AppEnvironment::shared();
            if (!made)
                environment.appState()->hooks().isRuntimePermitted = [&gate] { return isRuntimePermitted(gate); };
            return environment;
        } };
    services.channel = DistributionConfiguration::channel();
    services.displayName = DistributionConfiguration::displayName();
    services.shortVersion = bundle.string(BundleInfoDictionary::shortVersionStringKey);
    services.startCrashReporter = CrashReporter::start;
    services.addLaunchBreadcrumb = CrashReporter::addLaunchBreadcrumb;
    services.ignoreBrokenPipe = [] { std::signal(SIGPIPE, SIG_IGN); };
    services.applyDarkAppearance = KestrovaneAppearance::applyToApplication;
    services.setProcessName = setProcessName;
    services.observe = observe;
    services.commandMenu = &AppCommandMenuCoordinator::shared();
    // While the runtime is held, the install flow alone answers a quit.
    services.permitsPristineTermination = [&gate] { return gate.permitsPristineTermination(); };
    if (openService)
        services.installOpenDocumentsHandler = [openService](std::function<void(const std::vector<Url>&)> open) {
            return serveOpenDocuments(*openService, std::move(open));
        };
    services.warmUpDefaultCursor = CursorRenderer::warmUpDefaultPointerMasterAsset;
    services.makeBetaUpdater = ApplicationUpdaters::makeBeta;
    services.makeProductionUpdater = ApplicationUpdaters::makeProduction;
    // The launch turns automation on when the preference says so; the Automation settings switch does so later.
    services.automationServerEnabled = [defaults = services.defaults] { return AppPreferences::automationServerEnabled(*defaults); };
    services.setAutomationServerEnabled = [](bool enabled) { AppEnvironment::automationServer().setEnabled(enabled); };
    services.endTextRecognitionForTermination = [] { ScreenshotTextRecognizer::shared()->shutDown(); };
    services.awaitBackgroundWorkForTermination = [] { return WorkerPoolQuiescence::await(WorkerPool::shared(), backgroundWorkLimitAtQuit); };
    services.requestTermination = [] {
        if (auto* application = KestrovaneApp::shared())
            application->termination().terminate();
    };
    services.editorCloseSteps = &EditorWindowCommandRegistry::shared().closeSteps();
    // A server never made has nothing to stop.
    services.flushTextRecognitionHealth = [] { OCRHealthStore::shared()->flushPersistence(); };
    services.stopAutomationServerForTermination = [] {
        if (auto* server = AutomationServer::shared())
            server->stopForTermination();
    };
    // The media tests need no state: documents are classified while the launch may still be queueing.
    services.isReadableSourceImageFile = [](const Url& url) {
        const auto path = url.localFilePath();
        return path && ImageThumbnail::isReadableSourceImageFile(*path);
    };
    services.isVideoImportURL = [](const Url& url) {
        return MediaImportFiles::isVideoImportURL(url, [](const Url& file) { return MimeContentTypes::contentType(file); });
    };
    services.importMediaForEditing = [](AppState& state, const Url& url) { return state.mediaImporter().importMediaForEditing(url); };
    services.makeWelcomeWindowController = [] { AppEnvironment::shared().welcomeWindowController(); };
    services.showWelcomeWindow = [](AppDelegate::WelcomeMode mode) {
        auto* welcome = AppEnvironment::shared().welcomeWindowController();
        if (!welcome)
            return;
        using Mode = WelcomeWindowController::PresentationMode;
        welcome->show(mode == AppDelegate::WelcomeMode::preview ? Mode::preview : mode == AppDelegate::WelcomeMode::replay ? Mode::replay : Mode::onboarding);
    };
    // The device recorder has no capture backend on this desktop yet, so only the screen's can be
    // recording when the application quits.
    services.screenTerminableRecorder = []() -> TerminableRecorder* {
        auto* environment = AppEnvironment::sharedIfMade();
        auto binding = environment ? std::dynamic_pointer_cast<ScreenRecorderControlBinding>(environment->appState()->screenRecorder()) : nullptr;
        return binding && binding->recorder() ? &binding->recorder()->terminableRecorder() : nullptr;
    };
    return services;
}

KestrovaneApp::KestrovaneApp(ApplicationOpenService* openService, bool installHandoff)
    : m_gate(AppInstallLaunchCoordinator::shared())
    , m_openService(openService)
    , m_claimsAfterRelease(openService && installHandoff)
    , m_delegate(std::make_unique<AppDelegate>(applicationServices(m_gate, openService)))
    , m_termination(std::make_unique<TerminationController>(
          [this](AppDelegate::TerminationReply reply, AppDelegate::TerminationManner manner) {
              return m_delegate->applicationShouldTerminate(std::move(reply), manner);
          },
          [this] { m_delegate->applicationWillTerminate(); }))
{
    // The install flow asks the one door for its quits, and releases the runtime later than launch
    // when it prompts or waits for the copy that started this one.
    m_gate.coordinator().setPlatform(appInstallLaunchPlatform([this] { return m_termination->terminate(); }));
    m_runtimeRelease = m_gate.coordinator().permitsRuntimeChanges().connect([this](const bool& permitted) {
        if (permitted)
            attachRuntime();
    });
    m_termination->handleTerminationSignals();
    m_termination->watchSessionManager();
    runningApplication() = this;
    // The editor items follow every refresh of the key editor's commands.
    EditorWindowCommandRegistry::shared().setCommandItemsRefresher([] { AppCommandMenuCoordinator::shared().refreshEditorCommandItems(); });
    MenuBarLifecycleCoordinator::shared().bind(&MenuBarController::shared());
    // While a capture must not show the application's surfaces, the status item hides too.
    CaptureSurfaceSuppressionCoordinator::shared()->setMenuBarStatusItemHook(
        [](bool suppressed) { MenuBarController::shared().setCaptureSuppressionEnabled(suppressed); });
}

KestrovaneApp::~KestrovaneApp()
{
    m_settings.reset();
    m_runtimeRelease.disconnect();
    m_gate.coordinator().setPlatform({});
    CaptureSurfaceSuppressionCoordinator::shared()->setMenuBarStatusItemHook({});
    MenuBarLifecycleCoordinator::shared().bind(nullptr);
    EditorWindowCommandRegistry::shared().setCommandItemsRefresher({});
    // The toolkit goes after us, and a cursor warm-up still drawing would draw with it gone.
    CursorMasterAssetBuilder::finishWarmUps();
    runningApplication() = nullptr;
}

KestrovaneApp* KestrovaneApp::shared()
{
    return runningApplication();
}

std::vector<Url> KestrovaneApp::documentURLs(const std::vector<std::string>& arguments, const std::string& workingDirectory)
{
    std::vector<Url> documents;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        if (*argument == installHandoffArgument) {
            // Its record is no document, whatever it reads as.
            if (argument + 1 != arguments.end())
                ++argument;
            continue;
        }
        if (argument->empty() || argument->starts_with("-"))
            continue;
        if (const auto url = documentURL(*argument, workingDirectory))
            documents.push_back(*url);
    }
    return documents;
}

bool KestrovaneApp::isInstallHandoff(const std::vector<std::string>& arguments)
{
    return std::find(arguments.begin(), arguments.end(), installHandoffArgument) != arguments.end();
}

void KestrovaneApp::willFinishLaunching(const std::vector<Url>& documents)
{
    m_delegate->applicationWillFinishLaunching();
    if (!documents.empty())
        m_delegate->application(documents);
}

void KestrovaneApp::didFinishLaunching()
{
    m_delegate->applicationDidFinishLaunching();
    attachRuntime();
}

void KestrovaneApp::attachRuntime()
{
    // The main menu exists only once the install flow has let this copy run.
    if (!m_commands && isRuntimePermitted(m_gate)) {
        auto& renderer = QtMenuRenderer::shared();
        auto& coordinator = AppCommandMenuCoordinator::shared();
        renderer.setValidator([&coordinator](const LiveMenuItem& item) { return std::optional(coordinator.validateMenuItem(item)); });
        m_commands = std::make_unique<KestrovaneRuntimeCommands>(KestrovaneRuntimeCommands::Services {
            .registry = EditorWindowCommandRegistry::shared(),
            .model = AppCommandMenuModel::shared(),
            .renderer = renderer,
            .coordinator = coordinator,
            .executor = MainExecutor::shared(),
            .builder = std::make_shared<AppCommandBuilder>(AppCommandBuilder::Services::application([this] { m_termination->terminate(); })),
            .displayName = DistributionConfiguration::displayName(),
            .channel = DistributionConfiguration::channel(),
            .hasProductionFeedURL = KestrovaneAppCommands::hasProductionFeedURLIn(BundleInfoDictionary::main()),
        });
        m_settings = std::make_unique<SettingsWindowController>();
    }
    // A hand-off copy serves later launches only once the copy that started it has let it run.
    if (m_claimsAfterRelease && isRuntimePermitted(m_gate)) {
        m_claimsAfterRelease = false;
        m_openService->claim();
    }
}

}
