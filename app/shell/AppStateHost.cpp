#include "app/shell/AppStateHost.h"

#include "app/capture/ScreenRecorder.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MainWindowHomeController.h"
#include "app/shell/ScreenCapturePreflight.h"
#include "app/shell/ScreenRecorderControlBinding.h"
#include "app/shell/X11HotkeyManager.h"
#include "app/state/AppWindow.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/exec/WorkerPool.h"

#include <QGuiApplication>
#include <QWidget>

namespace kestrovane {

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
        .makeScreenRecorder = [] { return ScreenRecorder::make(); },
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
          .showWindow = [](const AppWindow& window) {
              QWidget* widget = QtWindowSystem::widget(window);
              if (!widget)
                  return;
              if (widget->isMinimized())
                  widget->showNormal();
              else
                  widget->show();
          },
          .isKeyWindow = [this](const AppWindow& window) {
              return QGuiApplication::applicationState() == Qt::ApplicationActive && m_windowSystem->keyWindow().get() == &window;
          },
          .setToolkitFlags = [](const AppWindow& window, const ContentWindowSettings& settings) {
              QWidget* widget = QtWindowSystem::widget(window);
              if (!widget)
                  return;
              // The toolkit keeps the stays-on-top state it knows of when it maps the window again.
              widget->setWindowFlag(Qt::FramelessWindowHint, settings.style == ContentWindowSettings::Style::borderless);
              widget->setWindowFlag(Qt::WindowStaysOnTopHint, settings.level > 0);
              // New flags may take the X window away; the level and workspaces go on the next one.
              widget->winId();
          },
      })
    , m_screenChanges(services.notifications)
{
    m_state = AppState::make(environment(services));
}

AppStateHost::~AppStateHost() = default;

AppState::Environment AppStateHost::environment(Services& services)
{
    AppStateHooks hooks;
    m_presentation.install(hooks);
    AppState::Environment environment { services.mainExecutor, services.workers, services.clock, services.lease, m_alerts, m_editorWindows,
        m_folderRevealer, services.launchRecord, std::move(services.preferences), nullptr, std::move(hooks) };
    environment.hotkeys = services.hotkeys ? std::move(services.hotkeys) : std::make_shared<X11HotkeyManager>(services.mainExecutor);
    environment.makeScreenRecorder = [makeRecorder = std::move(services.makeScreenRecorder)]() -> std::shared_ptr<ScreenRecorderControl> {
        auto recorder = makeRecorder ? makeRecorder() : nullptr;
        if (!recorder)
            return nullptr;
        return std::make_shared<ScreenRecorderControlBinding>(std::move(recorder));
    };
    // There is no device recorder on this system yet: the state holds none.
    environment.windowSystem = m_windowSystem;
    environment.notifications = &services.notifications;
    environment.recoveryReviewStore = std::move(services.recoveryReviewStore);
    environment.services.applicationActivator = [this](bool) { activateApplication(); };
    environment.services.canStartInteractiveScreenshotCaptureWithoutPrompt = screenCaptureAllowedWithoutPrompt;
    return environment;
}

std::shared_ptr<ScreenRecorder> AppStateHost::screenRecorder() const
{
    const auto* binding = dynamic_cast<const ScreenRecorderControlBinding*>(m_state->screenRecorder().get());
    return binding ? binding->recorder() : nullptr;
}

void AppStateHost::bindHomeWindow(MainWindow& window)
{
    auto& hooks = m_state->hooks();
    hooks.makeHomeWindowController = [this, widget = QPointer<MainWindow>(&window)]() -> std::shared_ptr<HomeWindowControlling> {
        if (!widget)
            return nullptr;
        return std::make_shared<MainWindowHomeController>(*widget, m_windowSystem, *m_state->environment().notifications);
    };
    hooks.showOnboardingWelcome = [this] {
        if (auto* controller = m_state->homeWindowController())
            controller->show(false, HomeToolbarDisplayIntent::current());
    };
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
