#include "app/ui/home/window/HomeWindowController.h"

#include "app/state/AppState.h"
#include "app/state/hotkeys/AppHotkeys.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/state/placement/HomeToolbarDisplayResolver.h"
#include "app/state/placement/HomeToolbarPlacement.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/state/windows/WindowLocator.h"
#include "app/state/windows/WindowSystem.h"
#include "app/ui/home/chrome/FloatingBarChromeController.h"
#include "app/ui/home/pills/HomeToolbarLayoutMetrics.h"
#include "app/ui/home/window/HomeToolbarSize.h"
#include "app/ui/home/window/HomeToolbarWindow.h"
#include "app/ui/kit/DesignSystem/Components/FloatingBarTooltipBridge.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/Utilities/WindowConfigurator.h"
#include "app/ui/kit/Utilities/WindowDragGesture.h"
#include "app/ui/kit/Utilities/X11WindowHints.h"
#include "platform/compositing/DesktopCompositing.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/NotificationCenter.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace kestrovane {

namespace {

constexpr const char* revealAnimationName = "homeToolbarReveal";

bool hasCompletedOnboarding(const AppState& state)
{
    const auto& preferences = state.environment().preferences;
    return preferences && preferences->boolValue("hasCompletedOnboarding").value_or(false);
}

QRect qtRect(const Rect& frame, double primaryHeight)
{
    return { static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(primaryHeight - frame.y - frame.height)),
        static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height)) };
}

void stopReveal(QWidget& window)
{
    if (auto* running = window.findChild<QPropertyAnimation*>(revealAnimationName, Qt::FindDirectChildrenOnly)) {
        running->stop();
        delete running;
    }
}


}

std::shared_ptr<HomeWindowController> HomeWindowController::make(const std::shared_ptr<AppState>& state, Services services)
{
    std::shared_ptr<HomeWindowController> controller(new HomeWindowController(state, std::move(services)));
    controller->initialise();
    return controller;
}

HomeWindowController::HomeWindowController(const std::shared_ptr<AppState>& state, Services services)
    : m_appState(state)
    , m_executor(state->environment().mainExecutor)
    , m_clock(state->environment().clock)
    , m_notifications(state->environment().notifications)
    , m_windowSystem(state->environment().windowSystem)
    , m_services(std::move(services))
    , m_presentationGeneration(Uuid::random())
    , m_tooltipBridge(std::make_shared<FloatingBarTooltipBridge>())
{
}

HomeWindowController::~HomeWindowController()
{
    stopFollowingActiveApplicationDisplay();
    m_chrome.reset();
}

// The window, its content, the bridge's handler, the first placement without showing, the chrome and
// the registration, in that order: the content needs the bridge, and the chrome the placed window.
void HomeWindowController::initialise()
{
    const auto state = m_appState.lock();
    const Size size = toolbarSize(*state);
    m_window = std::make_unique<HomeToolbarWindow>(QSize(static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height))));
    m_chrome = std::make_shared<FloatingBarChromeController>(*m_window, FloatingBarChromeController::Services { &m_executor, m_services.hasCompositingManager });

    QWidget* root = m_services.makeRootView ? m_services.makeRootView() : new QWidget;
    floatingBarTooltipBridge(*root).setBridge(m_tooltipBridge);
    auto* hosting = KestrovaneAppearance::firstMouseHostingView(root);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(hosting);

    m_tooltipBridge->handler = FloatingBarChromeController::tooltipHandler(m_chrome);

    const auto window = this->window();
    std::optional<DisplayScreen> screen = m_windowSystem ? m_windowSystem->mouseScreen() : std::nullopt;
    if (!screen && window)
        screen = windowScreen(*window);
    if (!screen)
        screen = fallbackScreen();
    applyToolbarWindowStyle(*m_window);
    setFrame(HomeToolbarPlacement::toolbarFrame(screen.value_or(DisplayScreen {}).frame, screen.value_or(DisplayScreen {}).visibleFrame, size,
                 std::nullopt, std::nullopt),
        false);

    m_chrome->attach(*m_window);
    syncChromeFrame();
    state->toolbarPresentationState.homeToolbarWindow = window;
}

std::shared_ptr<AppWindow> HomeWindowController::window() const
{
    return m_window && m_services.appWindow ? m_services.appWindow(*m_window) : nullptr;
}

HomeToolbarWindow* HomeWindowController::toolbarWindow() const
{
    return m_window.get();
}

Size HomeWindowController::toolbarSize(const AppState& state) const
{
    return HomeToolbarSize::size(state.currentHomeWindowWidth(), state.showsHomeToolbarNotice());
}

// The same every time, before every placement. The capture suppression comes after the read-only
// sharing, since it overrides the sharing while a capture keeps our windows out; the window is made
// immovable once more last, as the suppression may have set the window up again.
void HomeWindowController::applyToolbarWindowStyle(QWidget& window)
{
    // A floating window that shows without taking the keyboard; showing the toolbar activates it.
    WindowConfigurator::applyToolkitStyle(window, WindowConfigurator::floatingToolbarStyle());
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* hints = X11WindowHints::application()) {
            const auto id = static_cast<X11WindowHints::WindowID>(window.winId());
            hints->setStaysOnTop(id, true);
            hints->setOnAllDesktops(id, true);
            hints->setSkipsTaskbarAndPager(id, true);
        }
    }
    WindowConfigurator::shareReadOnly(window);
    WindowDragGesture::detach(window);
}

void HomeWindowController::setFrame(const Rect& frame, bool animated)
{
    if (!m_window)
        return;
    if (animated) {
        const auto main = m_windowSystem ? m_windowSystem->mainScreen() : std::nullopt;
        WindowConfigurator::setFrame(*m_window, QRectF(qtRect(frame, main ? main->frame.height : 0)), true);
        return;
    }
    if (const auto window = this->window())
        window->setFrame(frame);
}

std::optional<DisplayScreen> HomeWindowController::windowScreen(const AppWindow& window) const
{
    if (!m_windowSystem)
        return std::nullopt;
    const Rect frame = window.frame();
    const double midX = frame.x + frame.width / 2;
    const double midY = frame.y + frame.height / 2;
    for (const auto& screen : m_windowSystem->screens()) {
        const Rect& bounds = screen.frame;
        if (midX >= bounds.x && midX < bounds.x + bounds.width && midY >= bounds.y && midY < bounds.y + bounds.height)
            return screen;
    }
    return std::nullopt;
}

std::optional<DisplayScreen> HomeWindowController::fallbackScreen() const
{
    if (!m_windowSystem)
        return std::nullopt;
    return HomeToolbarDisplayResolver::fallbackScreen(m_windowSystem->mainScreen(), m_windowSystem->screens());
}

bool HomeWindowController::fadesWindows() const
{
    return m_services.hasCompositingManager ? m_services.hasCompositingManager() : DesktopCompositing::applicationIsComposited();
}

void HomeWindowController::show(bool animated, const HomeToolbarDisplayIntent& intent)
{
    const auto state = m_appState.lock();
    const auto window = this->window();
    if (!state || !window)
        return;
    auto& hooks = state->hooks();
    if (!hasCompletedOnboarding(*state)) {
        hide();
        const bool runtimePermitted = !hooks.isRuntimePermitted || hooks.isRuntimePermitted();
        if (runtimePermitted && hooks.showOnboardingWelcome)
            hooks.showOnboardingWelcome();
        return;
    }
    if (hooks.hideWelcomeWindow)
        hooks.hideWelcomeWindow(std::nullopt);
    const Uuid generation = Uuid::random();
    m_presentationGeneration = generation;
    const bool wasHidden = !window->isVisible() || window->isMiniaturized();

    const auto ownScreen = [this](const AppWindow& candidate) { return windowScreen(candidate); };
    std::optional<DisplayScreen> screen
        = m_windowSystem ? HomeToolbarDisplayResolver::screen(intent, window, *m_windowSystem, ownScreen) : std::nullopt;
    if (!screen)
        screen = windowScreen(*window);
    if (!screen)
        screen = fallbackScreen();
    const DisplayScreen target = screen.value_or(DisplayScreen {});

    applyToolbarWindowStyle(*m_window);
    setFrame(HomeToolbarPlacement::toolbarFrame(target.frame, target.visibleFrame, toolbarSize(*state), std::nullopt, std::nullopt), animated);
    m_chrome->attach(*m_window);
    syncChromeFrame();

    stopReveal(*m_window);
    const bool fades = wasHidden && fadesWindows();
    window->setAlphaValue(fades ? 0 : 1);
    if (window->isMiniaturized())
        window->deminiaturize();
    bringForward(window, true, false);
    reassertFrontmost(window, true, generation);
    startFollowingActiveApplicationDisplay();
    if (wasHidden)
        revealFloatingWindow(*m_window);
    else
        m_chrome->refreshVisibility();
}

void HomeWindowController::bringForward(const std::shared_ptr<AppWindow>& window, bool activateApp, bool onlyKeyWhileActive)
{
    if (activateApp) {
        if (const auto state = m_appState.lock(); state && state->services().applicationActivator)
            state->services().applicationActivator(true);
    }
    if (m_window)
        m_window->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    window->orderFrontRegardless();
    if (!onlyKeyWhileActive || (m_windowSystem && m_windowSystem->isApplicationActive()))
        window->makeKey();
}

// Without a compositing manager a window cannot fade: it shows at once, opaque. The shadow takes the
// toolbar's alpha at each step, so the two come in together.
void HomeWindowController::revealFloatingWindow(QWidget& window)
{
    stopReveal(window);
    if (!fadesWindows()) {
        window.setWindowOpacity(1);
        m_chrome->refreshVisibility();
        return;
    }
    auto* animation = new QPropertyAnimation(&window, "windowOpacity", &window);
    animation->setObjectName(revealAnimationName);
    animation->setDuration(static_cast<int>(std::lround(revealDuration * 1000)));
    animation->setStartValue(window.windowOpacity());
    animation->setEndValue(1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, &window, [chrome = std::weak_ptr(m_chrome)] {
        if (const auto live = chrome.lock())
            live->refreshVisibility();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HomeWindowController::hide()
{
    m_presentationGeneration = Uuid::random();
    const auto window = this->window();
    if (!window)
        return;
    stopFollowingActiveApplicationDisplay();
    m_chrome->updateTooltip(std::nullopt, std::nullopt);
    dismissTransientPresentationWindows(window);
    stopReveal(*m_window);
    window->setAlphaValue(1);
    if (window->isVisible())
        window->orderOut();
    if (m_notifications)
        m_notifications->post(AppNotificationName::didHideHomeToolbar, {});
}

void HomeWindowController::reapplyLayout(bool animated)
{
    const auto state = m_appState.lock();
    const auto window = this->window();
    if (!state || !window)
        return;
    std::optional<DisplayScreen> screen = windowScreen(*window);
    if (!screen && m_windowSystem)
        screen = m_windowSystem->mouseScreen();
    if (!screen)
        screen = fallbackScreen();
    const DisplayScreen target = screen.value_or(DisplayScreen {});
    const auto& presentation = state->toolbarPresentationState;
    const HomeToolbarPlacement::Anchors anchors { presentation.homeToolbarOriginXAnchor, presentation.homeToolbarPositionAnchor };

    applyToolbarWindowStyle(*m_window);
    const auto current = window->isVisible() ? std::optional<Rect>(window->frame()) : std::nullopt;
    const auto origin = HomeToolbarPlacement::relayoutOrigin(target.frame, current, anchors);
    setFrame(HomeToolbarPlacement::toolbarFrame(target.frame, target.visibleFrame, toolbarSize(*state), origin.x, origin.y), animated);
    syncChromeFrame();
}

void HomeWindowController::reassertFrontmost(const std::shared_ptr<AppWindow>& window, bool activateApp, const Uuid& generation)
{
    m_executor.post([weakSelf = weak_from_this(), weakWindow = std::weak_ptr<AppWindow>(window), activateApp, generation] {
        const auto self = weakSelf.lock();
        const auto window = weakWindow.lock();
        if (!self || !window || !self->m_appState.lock())
            return;
        if (self->m_presentationGeneration != generation || self->window() != window)
            return;
        if (!window->isVisible() || window->isMiniaturized())
            return;
        self->bringForward(window, activateApp, !activateApp);
    });
}

void HomeWindowController::reassertFrontmostIfPresented()
{
    if (!m_windowSystem)
        return;
    const auto window = WindowLocator(*m_windowSystem).registeredWindow(this->window(), KestrovaneWindowID::main);
    if (window && window->isVisible() && !window->isMiniaturized())
        reassertFrontmost(window, false, m_presentationGeneration);
}

void HomeWindowController::syncChromeFrame()
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    const bool isScreenshotMode = state->captureMode.get() == AppState::CaptureMode::screenshot;
    const bool betaUpdateAvailable = state->betaUpdateAvailable.get();
    const bool microphone = m_services.supportsMicrophoneCapture;
    m_chrome->syncFrame(chromePillHeight, HomeToolbarLayoutMetrics::visiblePillsWidth(isScreenshotMode, microphone, betaUpdateAvailable), 0,
        HomeToolbarLayoutMetrics::visiblePillSegments(isScreenshotMode, microphone, betaUpdateAvailable));
}

bool HomeWindowController::hasVisibleTransientPresentationWindows(const std::shared_ptr<AppWindow>& anchor) const
{
    const auto state = m_appState.lock();
    if (!state)
        return false;
    for (const auto& window : state->transientPresentationWindows(anchor)) {
        if (!window->isMiniaturized())
            return true;
    }
    return false;
}

void HomeWindowController::dismissTransientPresentationWindows(const std::shared_ptr<AppWindow>& anchor)
{
    if (const auto state = m_appState.lock())
        state->dismissTransientPresentationWindows(anchor);
}

}
