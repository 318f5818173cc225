#include "app/shell/AppStateHost.h"

#include "app/automation/AppStateAutomation.h"
#include "app/automation/ledgers/AutomationCaptureOwnershipLedger.h"
#include "app/capture/device/DeviceCaptureRecorder.h"
#include "app/capture/geometry/WindowCornerRadiusProbe.h"
#include "app/capture/input/RecordingInputSidecarRebuild.h"
#include "app/capture/permissions/CaptureSurfaceSuppressionCoordinator.h"
#include "app/capture/ScreenRecorder.h"
#include "app/editor/windows/EditorWindowStore.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/menus/MenuBarStatusItem.h"
#include "app/shell/menus/QtMenuRenderer.h"
#include "app/ui/editor/commands/EditorWindowCommandRegistry.h"
#include "app/ui/editor/QtEditorWindowFactory.h"
#include "app/render/cursor/CursorRenderer.h"
#include "app/render/backgrounds/BackgroundRecommendationProvider.h"
#include "app/render/export/AutomationPreviewFrameRenderer.h"
#include "app/render/export/ExportSizeTrial.h"
#include "app/render/export/image/ImageExporter.h"
#include "app/render/export/VideoExporterAdapter.h"
#include "app/screenshots/recognition/ScreenshotTextRecognizer.h"
#include "app/ui/editor/desktop/QtProjectSavePanel.h"
#include "app/ui/editor/desktop/QtSubtitleSavePanel.h"
#include "app/ui/editor/desktop/QtTextClipboard.h"
#include "app/screenshots/WindowCornerAnalyzer.h"
#include "app/shell/windows/ContentWindowConfigurator.h"
#include "app/shell/desktop/MediaImportOpenPanel.h"
#include "app/shell/desktop/PermissionHelpOpener.h"
#include "app/shell/menus/MenuBarLifecycleCoordinator.h"
#include "app/shell/recording/PermissionProbeBinding.h"
#include "app/ui/kit/Utilities/MimeContentTypes.h"
#include "app/shell/recording/ScreenCapturePreflight.h"
#include "app/shell/recording/DeviceRecorderControlBinding.h"
#include "app/shell/recording/ScreenRecorderControlBinding.h"
#include "app/shell/recording/WelcomePermissionPlatformBinding.h"
#include "app/shell/screenshots/ScreencaptureSelectionOverlay.h"
#include "app/shell/screenshots/ScreenshotCapturingBinding.h"
#include "app/shell/screenshots/ScreenshotHistoryBinding.h"
#include "app/shell/screenshots/ScreenshotPreviewStackBinding.h"
#include "app/shell/screenshots/ScreenshotStartCountdownBinding.h"
#include "app/shell/desktop/HotkeyEventWatch.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/ui/home/view/HomeToolbarRootView.h"
#include "app/ui/home/recordingbar/DeviceRecordingOverlayView.h"
#include "app/ui/home/recordingbar/DeviceRecordingPreviewWindowController.h"
#include "app/ui/home/selection/AreaSelectionPanels.h"
#include "app/ui/home/view/HomeView.h"
#include "app/ui/home/recordingbar/RecordingOverlayView.h"
#include "app/ui/home/recordingbar/RecordingOverlayWindowController.h"
#include "app/ui/home/welcome/WelcomeWindowController.h"
#include "app/ui/home/window/HomeWindowController.h"
#include "app/ui/kit/Utilities/WindowConfigurator.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/UserTrash.h"
#include "platform/paths/Paths.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWidget>

namespace kestrovane {

bool AppStateHost::isPopover(const QWidget& widget)
{
    return widget.windowType() == Qt::Popup
        || QString::fromLatin1(widget.metaObject()->className()).contains(QLatin1String("popover"), Qt::CaseInsensitive);
}

AppStateHost::Services AppStateHost::Services::application()
{
    return Services {
        .mainExecutor = MainExecutor::shared(),
        .workers = WorkerPool::shared(),
        .clock = Clock::system(),
        .lease = SharedRecoveryProcessLease::shared(),
        .launchRecord = AppState::LaunchRecord::shared(),
        .notifications = NotificationCenter::defaultCenter(),
        .preferences = nullptr,
        .recoveryReviewStore = nullptr,
        .hotkeys = nullptr,
        .makeScreenRecorder =
            [] {
                auto recorder = ScreenRecorder::Services::live();
                recorder.applicationID = std::string(KestrovaneWindowID::applicationID);
                return ScreenRecorder::make(std::move(recorder));
            },
        .makeDeviceRecorder = [] { return DeviceCaptureRecorder::make(); },
    };
}

std::optional<X11WindowStack::WindowID> AppStateHost::windowNumber(const AppWindow& window)
{
    const QWidget* widget = QtWindowSystem::widget(window);
    if (!widget || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    // A window not shown yet has no X window, and asking must not make one.
    const WId number = widget->internalWinId();
    if (number == 0)
        return std::nullopt;
    return static_cast<X11WindowStack::WindowID>(number);
}

AppStateHost::AppStateHost(Services services)
    : m_presentation({
          .mainExecutor = services.mainExecutor,
          .stack = m_stack,
          .windowNumber = &AppStateHost::windowNumber,
          .configureToolkitWindow = [this](const AppWindow& window, const ContentWindowSettings& settings) {
              if (QWidget* widget = QtWindowSystem::widget(window)) {
                  ContentWindowConfigurator::apply(*widget, settings);
                  followXWindow(window, *widget);
              }
          },
          .captureSurfaceSuppression = services.captureSurfaceSuppression ? services.captureSurfaceSuppression
                                                                          : CaptureSurfaceSuppressionCoordinator::shared(),
      })
    , m_screenChanges(services.mainExecutor, services.notifications)
    , m_screenshotPreview({
          .mainExecutor = services.mainExecutor,
          .notifications = services.notifications,
          // The recorder's answer, which automation reports as its accessibility permission.
          .inputSourcesAvailable = [this] { return m_state && m_state->screenRecorder() && m_state->screenRecorder()->inputSourcesAvailable(); },
      })
    , m_screenshotPreviewSession({
          .mainExecutor = services.mainExecutor,
          .workers = services.workers,
          .windowSystem = m_windowSystem,
          .shortcuts = m_screenshotPreview,
          .stackStore = m_screenshotPreviewStack,
          .state = [this] { return m_state; },
          .sharedRecoveryProcessLease = &SharedRecoveryProcessLease::shared(),
      })
{
    auto state = AppStateAutomation::make(environment(services));
    // A closing editor window asks the export jobs whether they still need its editor.
    EditorWindowStore::shared().setExportCloseHook(services.mainExecutor, [weakState = std::weak_ptr(state)](EditorViewModel& editor) {
        auto live = weakState.lock();
        return !live || live->automationPreserveTerminalExportStatus(editor);
    });
    m_state = std::move(state);
    bindEditorWindowCloses();
    bindEditorWindows();
}

namespace {

// An editor's background suggestions: the colours, gradients and meshes proposed for its picture,
// worked out on the application's workers.
void suggestBackgrounds(QImage picture, int count, std::function<void(BackgroundSuggestions)> completion)
{
    BackgroundRecommendationProvider::makeImageRecommendations(std::move(picture), count,
        [completion = std::move(completion)](BackgroundRecommendationProvider::ImageRecommendations made) {
            BackgroundSuggestions suggestions { .solid = std::move(made.solid), .gradients = {}, .meshGradients = std::move(made.meshGradients) };
            for (const auto& pair : made.gradients)
                suggestions.gradients.push_back({ pair[0], pair[1] });
            completion(std::move(suggestions));
        });
}

}

void AppStateHost::bindEditorWindows()
{
    auto& store = EditorWindowStore::shared();
    auto factory = std::make_shared<QtEditorWindowFactory>(QtEditorWindowFactory::Bindings {
        .windowOf = [system = std::weak_ptr(m_windowSystem)](QWidget& widget) -> std::shared_ptr<AppWindow> {
            auto live = system.lock();
            return live ? live->window(widget) : nullptr;
        },
        .attachMenuBar = [](QMenuBar& bar) { QtMenuRenderer::shared().attach(bar); },
        .commandRegistry = nullptr,
        .checkForUpdates = [] { AppDelegate::requestBetaUpdateCheckFromMenu(); },
    });
    store.setWindowing(m_windowSystem, std::move(factory));
    store.setWarmUpEditorMasterAssets(CursorRenderer::warmUpEditorMasterAssets);
    store.setBackgroundSuggesting(suggestBackgrounds);
    store.setExporters(ImageExporter::factory({}), VideoExporterAdapter::factory());
    store.setExportSizeMeasurer([] { return std::make_shared<ExportSizeTrial>(); });
    store.setTextRecognizer(ScreenshotTextRecognizer::shared());
    store.setSavePanels(std::make_shared<QtProjectSavePanel>(), std::make_shared<QtSubtitleSavePanel>());
    store.setTextClipboard(std::make_shared<QtTextClipboard>());
    store.setCommandRequests(editorCommandRequests());
    // The menu's editor commands follow the windows in the order the window system keeps them.
    EditorWindowCommandRegistry::shared().setWindows({
        .keyWindow = {},
        .windowsFrontToBack = [system = std::weak_ptr(m_windowSystem)] {
            std::vector<QWidget*> widgets;
            if (auto live = system.lock()) {
                for (const auto& window : live->windowsFrontToBack()) {
                    if (auto* widget = QtWindowSystem::widget(*window))
                        widgets.push_back(widget);
                }
            }
            return widgets;
        },
        .bringForward = [system = std::weak_ptr(m_windowSystem)](QWidget& widget) {
            auto live = system.lock();
            auto window = live ? live->window(widget) : nullptr;
            if (!window)
                return;
            if (window->isMiniaturized())
                window->deminiaturize();
            window->orderFrontRegardless();
            window->makeKey();
            // The question the window asks (its close confirmation) stays in front of it and takes the
            // keyboard: without a window manager nothing keeps a dialog above the window it belongs to.
            for (auto* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (child->isWindow() && child->isVisible()) {
                    child->raise();
                    child->activateWindow();
                }
            }
        },
        .executor = nullptr,
    });
}

// The store asks the windows' editors through the shared command registry. A window the toolkit does
// not know has no editor: it neither closes on its own nor lets the application quit.
EditorWindowStore::CommandRequests AppStateHost::editorCommandRequests()
{
    return {
        .requestClose = [](AppWindow& window) {
            QWidget* widget = QtWindowSystem::widget(window);
            return widget && EditorWindowCommandRegistry::shared().requestClose(*widget);
        },
        .requestApplicationTerminationReview = [](const std::vector<std::shared_ptr<AppWindow>>& windows) {
            std::vector<QWidget*> widgets;
            for (const auto& window : windows) {
                QWidget* widget = QtWindowSystem::widget(*window);
                if (!widget)
                    return false;
                widgets.push_back(widget);
            }
            return EditorWindowCommandRegistry::shared().requestApplicationTerminationReview(widgets);
        },
    };
}

// Every editor window close freezes what a later automation close of the project needs to know, and
// an automation capture's draft goes with its window even when an agent forced the close.
void AppStateHost::bindEditorWindowCloses()
{
    auto& store = EditorWindowStore::shared();
    store.setWindowCloseHook([](const Uuid& sessionID, const EditorViewModel* model) {
        AppStateAutomation::automationFreezeCaptureOwnershipFacts(sessionID, model, AutomationCaptureOwnershipLedger::shared());
    });
    store.setAutomationCaptureTest([](const Uuid& sessionID) { return AutomationCaptureOwnershipLedger::shared().entry(sessionID).has_value(); });
}

AppStateHost::~AppStateHost()
{
    EditorWindowCommandRegistry::shared().setWindows({});
    EditorWindowStore::shared().setWindowing(nullptr, nullptr);
    EditorWindowStore::shared().setCommandRequests({});
}

AppState::Environment AppStateHost::environment(Services& services)
{
    AppStateHooks hooks;
    m_presentation.install(hooks);
    m_screenshotPreviewSession.install(hooks);
    hooks.isPopoverWindow = [](const AppWindow& window) {
        const QWidget* widget = QtWindowSystem::widget(window);
        return widget && isPopover(*widget);
    };
    hooks.setStandardButtonsHidden = [](const std::shared_ptr<AppWindow>& window, bool hidden) {
        if (QWidget* widget = window ? QtWindowSystem::widget(*window) : nullptr)
            WindowConfigurator::setStandardButtonsHidden(*widget, hidden);
    };
    hooks.isUITesting = WindowConfigurator::isUITesting;
    hooks.warmUpEditorMasterAssets = CursorRenderer::warmUpEditorMasterAssets;
    auto screenshotHistory = services.screenshotHistory ? std::move(services.screenshotHistory) : makeScreenshotHistory(services);
    m_deviceStillHistory = [history = makeScreenshotService(services), lease = &services.lease](std::shared_ptr<const QImage> image) {
        return history.deferredHistoryResult(std::move(image), 1, std::nullopt, lease);
    };
    AppState::Environment environment { services.mainExecutor, services.workers, services.clock, services.lease, m_alerts, EditorWindowStore::shared(),
        m_folderRevealer, services.launchRecord, std::move(services.preferences), nullptr, std::move(hooks) };
    environment.hotkeys = services.hotkeys ? std::move(services.hotkeys) : HotkeyEventWatch::desktopHotkeys(services.mainExecutor, {}, &MenuBarStatusItem::desktopOffersTray);
    environment.makeScreenRecorder = [makeRecorder = std::move(services.makeScreenRecorder)]() -> std::shared_ptr<ScreenRecorderControl> {
        auto recorder = makeRecorder ? makeRecorder() : nullptr;
        if (!recorder)
            return nullptr;
        return std::make_shared<ScreenRecorderControlBinding>(std::move(recorder));
    };
    environment.makeDeviceRecorder = [makeRecorder = std::move(services.makeDeviceRecorder)]() -> std::shared_ptr<DeviceRecorderControl> {
        auto recorder = makeRecorder ? makeRecorder() : nullptr;
        if (!recorder)
            return nullptr;
        return std::make_shared<DeviceRecorderControlBinding>(std::move(recorder));
    };
    environment.previewFrameRendering = std::make_shared<AutomationPreviewFrameRenderer>();
    environment.windowSystem = m_windowSystem;
    environment.screenshotHistory = std::move(screenshotHistory);
    environment.screenshots = services.screenshots ? std::move(services.screenshots) : makeScreenshotCapturing(services);
    environment.screenshotCountdown = services.screenshotCountdown ? std::move(services.screenshotCountdown)
                                                                   : std::make_shared<ScreenshotStartCountdownBinding>();
    environment.screenshotPreviewStack
        = std::make_shared<ScreenshotPreviewStackBinding>(m_screenshotPreviewStack, [this] { return m_screenshotPreviewSession.controller(); });
    environment.notifications = &services.notifications;
    environment.recoveryReviewStore = std::move(services.recoveryReviewStore);
    environment.services.applicationActivator = [this](bool) { activateApplication(); };
    environment.services.canStartInteractiveScreenshotCaptureWithoutPrompt = screenCaptureAllowedWithoutPrompt;
    environment.services.measuredWindowCornerRadius = WindowCornerRadiusProbe::measuredValue;
    environment.services.estimateWindowCornerRadius = [&executor = services.mainExecutor, &workers = services.workers](const Url& movie,
                                                          double pixelScale, double timeoutSeconds, RecordingResultHandler::CornerRadiusAnswer answer) {
        WindowCornerAnalyzer::estimateCornerRadiusInPoints(movie, pixelScale, timeoutSeconds, executor, workers, std::move(answer));
    };
    environment.services.contentType = [](const Url& url) { return MimeContentTypes::contentType(url); };
    environment.services.runMediaImportOpenPanel = [this]() -> std::optional<Url> {
        const auto key = m_windowSystem->keyWindow();
        return MediaImportOpenPanel::run(key ? QtWindowSystem::widget(*key) : nullptr);
    };
    environment.services.rebuildInputSidecar = [&workers = services.workers, &executor = services.mainExecutor](const std::filesystem::path& movie,
                                                   double duration, std::function<void(std::optional<ImportedInputSidecar>)> done) {
        RecordingInputSidecar::rebuild(movie, duration, workers, executor, [done = std::move(done)](std::optional<RecordingInputSidecar::Rebuilt> rebuilt) {
            if (!rebuilt)
                return done(std::nullopt);
            const auto& header = rebuilt->header;
            done(ImportedInputSidecar { header.isWindowCapture, header.preservesAlpha, header.pixelScale, header.windowCornerRadius,
                std::move(rebuilt->cursorRecording), std::move(rebuilt->keystrokeRecording) });
        });
    };
    return environment;
}

// The History folder of the lease's storage folder, named after the state's preferences.
ScreenshotService AppStateHost::makeScreenshotService(const Services& services)
{
    return ScreenshotService({
        .fileSystem = FileSystem::real(),
        .clock = services.clock,
        .mainExecutor = services.mainExecutor,
        .workers = services.workers,
        .defaults = services.preferences ? services.preferences : UserDefaults::standard(),
        .storageDirectory = services.lease.storageRootURL(),
        .trash = moveItemToUserTrash,
    });
}

std::shared_ptr<ScreenshotHistory> AppStateHost::makeScreenshotHistory(const Services& services)
{
    return std::make_shared<ScreenshotHistoryBinding>(makeScreenshotService(services));
}

// The screenshot tool and the in-process stills on the application's X display, with the screens in
// the toolkit's points. X11 has no desktop scale of its own: the toolkit's pixel ratio is the listing's.
std::shared_ptr<ScreenshotCapturing> AppStateHost::makeScreenshotCapturing(const Services& services)
{
    const auto windows = m_windowSystem;
    const QScreen* primary = QGuiApplication::primaryScreen();
    return ScreenshotCapturingBinding::onX11Display({
        .mainExecutor = services.mainExecutor,
        .workers = services.workers,
        .lease = services.lease,
        .history = makeScreenshotService(services),
        .screens = [windows] { return ScreenshotCapturingBinding::captureScreens(windows->screens(), windows->mainScreen()); },
        .desktopScale = primary ? primary->devicePixelRatio() : 1,
        .captureSurfaceSuppression = services.captureSurfaceSuppression ? services.captureSurfaceSuppression : CaptureSurfaceSuppressionCoordinator::shared(),
        .selector = std::make_shared<ScreencaptureSelectionOverlay>(),
        .temporaryRoot = Paths::scratchDirectory(),
    });
}

std::shared_ptr<ScreenRecorder> AppStateHost::screenRecorder() const
{
    const auto* binding = dynamic_cast<const ScreenRecorderControlBinding*>(m_state->screenRecorder().get());
    return binding ? binding->recorder() : nullptr;
}

void AppStateHost::bindHomeWindow()
{
    auto& hooks = m_state->hooks();
    if (const auto recorder = screenRecorder())
        recorder->resetCursorToArrow = AreaSelectionPanels::showArrowCursor;
    hooks.makeHomeWindowController = [this]() -> std::shared_ptr<HomeWindowControlling> {
        return HomeWindowController::make(m_state, { .appWindow = [windows = m_windowSystem](QWidget& widget) { return windows->window(widget); },
                                                       .makeRootView = [this]() -> QWidget* { return makeHomeToolbarRootView(); } });
    };
    hooks.makeRecordingOverlayWindowController = [this]() -> std::shared_ptr<RecordingOverlayWindowControlling> { return makeRecordingOverlay(); };
    hooks.makeDeviceRecordingPreviewWindowController = [this]() -> std::shared_ptr<DeviceRecordingPreviewWindowControlling> {
        return std::make_shared<DeviceRecordingPreviewWindowController>(m_state,
            DeviceRecordingPreviewWindowController::Services {
                .appWindow = [windows = m_windowSystem](QWidget& widget) { return windows->window(widget); },
                .captureLayer = [](const std::shared_ptr<DevicePreviewLayer>& layer) -> std::shared_ptr<DeviceCapturePreviewLayer> {
                    const auto* held = dynamic_cast<const DeviceRecorderPreviewLayer*>(layer.get());
                    return held ? held->layer : nullptr;
                },
                .setWindowLevel = [this](QWidget& widget, int level) { QtWindowSystem::setWindowLevel(m_stack, widget, level); },
            });
    };
    hooks.showOnboardingWelcome = [this] { welcomeWindowController().show(WelcomeWindowController::PresentationMode::onboarding); };
    hooks.hideWelcomeWindow = [this](std::optional<Uuid> presentationID) {
        if (m_welcome)
            m_welcome->hide(presentationID);
    };
    // No control of ours asks for the preview; a request on the centre is answered all the same.
    m_welcomePreviewObserver = m_state->environment().notifications->addObserver(AppNotificationName::didRequestPreviewWelcome,
        [this](const std::any&) { welcomeWindowController().presentPreviewOrOnboarding(); });
}

WelcomeWindowController& AppStateHost::welcomeWindowController()
{
    if (!m_welcome) {
        m_welcome = std::make_unique<WelcomeWindowController>(m_state,
            WelcomeWindowController::Services { .viewServices = [this] {
                const auto& environment = m_state->environment();
                return WelcomeView::Services {
                    .preferences = environment.preferences,
                    .hotkeys = environment.hotkeys,
                    .permissions = welcomePermissionPlatform(screenRecorder()),
                };
            } });
    }
    return *m_welcome;
}

QWidget* AppStateHost::makeHomeToolbarRootView()
{
    HomeToolbarRootView::Services services;
    services.recorder = HomeToolbarRecorderFeed::of(screenRecorder());
    services.permissions = applicationPermissionProbe();
    services.initializeStatusItem = [weak = std::weak_ptr(m_state)] {
        if (const auto state = weak.lock())
            MenuBarLifecycleCoordinator::shared().attach(state->screenRecorder(), state->deviceCaptureRecorder());
    };
    services.makeHomeView = [this] { return makeHomeView(); };
    services.setWindowLevel = [this](QWidget& widget, int level) { QtWindowSystem::setWindowLevel(m_stack, widget, level); };
    // The installed help's section, shown in an alert where the desktop cannot open the page.
    services.openURL = [opener = std::make_shared<const PermissionHelpOpener>()](const QUrl& url) { opener->open(url.fragment().toStdString()); };
    return new HomeToolbarRootView(m_state, std::move(services));
}

std::shared_ptr<RecordingOverlayWindowControlling> AppStateHost::makeRecordingOverlay()
{
    RecordingOverlayHostView::Bars bars;
    if (const auto* binding = dynamic_cast<const DeviceRecorderControlBinding*>(m_state->deviceCaptureRecorder().get())) {
        bars.makeDeviceBar = [state = std::weak_ptr(m_state), recorder = binding->recorder()]() -> QWidget* {
            const auto live = state.lock();
            return live ? new DeviceRecordingOverlayView(live, std::make_shared<DeviceRecorderBarBinding>(recorder)) : nullptr;
        };
    }
    if (const auto recorder = screenRecorder()) {
        bars.makeScreenBar = [state = std::weak_ptr(m_state), recorder]() -> QWidget* {
            const auto live = state.lock();
            return live ? new RecordingOverlayView(live, std::make_shared<ScreenRecorderBarBinding>(recorder)) : nullptr;
        };
    }
    return RecordingOverlayWindowController::make(m_state,
        { .appWindow = [windows = m_windowSystem](QWidget& widget) { return windows->window(widget); },
            .bars = std::move(bars),
            .setWindowLevel = [this](QWidget& widget, int level) { QtWindowSystem::setWindowLevel(m_stack, widget, level); } });
}

QWidget* AppStateHost::makeHomeView()
{
    HomeView::Services services;
    if (const auto* binding = dynamic_cast<const DeviceRecorderControlBinding*>(m_state->deviceCaptureRecorder().get()))
        services.deviceCapture.deviceRecorder = binding->recorder();
    services.deviceCapture.deferredHistoryResult = m_deviceStillHistory;
    if (const auto recorder = screenRecorder()) {
        services.busyChanges.push_back(&recorder->objectWillChange());
        services.recorder = HomeViewRecorderFeed::of(recorder);
    }
    services.checkForUpdates = [] { AppDelegate::requestBetaUpdateCheckFromMenu(); };
    return new HomeView(m_state, std::move(services));
}

void AppStateHost::followXWindow(const AppWindow& window, QWidget& widget)
{
    const auto number = windowNumber(window);
    if (!number)
        return;
    const bool first = !m_setUpWindows.contains(&widget);
    m_setUpWindows[&widget] = *number;
    if (!first)
        return;
    // By the time the widget is gone its X window is too, and the widget no longer knows its number.
    QObject::connect(&widget, &QObject::destroyed, &m_setUpWindowsWatch, [this, key = &widget] {
        if (const auto found = m_setUpWindows.find(key); found != m_setUpWindows.end()) {
            m_presentation.forgetWindow(found->second);
            m_setUpWindows.erase(found);
        }
    });
}

void AppStateHost::activateApplication()
{
    auto window = m_windowSystem->keyWindow();
    if (!window) {
        for (const auto& candidate : m_windowSystem->windows()) {
            if (candidate->isVisible()) {
                window = candidate;
                break;
            }
        }
    }
    QWidget* widget = window ? QtWindowSystem::widget(*window) : nullptr;
    if (!widget)
        return;
    // On X11 the toolkit asks the window manager through _NET_ACTIVE_WINDOW.
    widget->raise();
    widget->activateWindow();
}

}
