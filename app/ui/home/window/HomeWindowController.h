#pragma once

#include "app/state/placement/ToolbarPresentationState.h"
#include "app/state/windows/DisplayScreen.h"
#include "app/ui/home/window/ActiveDisplayFollowObserver.h"
#include "platform/exec/MainExecutor.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"
#include "platform/uuid/Uuid.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace kestrovane {

class AppState;
class AppWindow;
class Clock;
class FloatingBarChromeController;
class HomeToolbarWindow;
class NotificationCenter;
class WindowSystem;
struct FloatingBarTooltipBridge;

// The floating capture toolbar's window controller, one per process: it owns the toolbar window, the
// chrome that keeps the window company and the tooltip bridge of the toolbar's controls; it shows,
// hides and re-places the toolbar on the display the user works on, and while the toolbar shows it
// follows the active application from display to display in short bursts of checks. Frames are
// global, origin at the bottom left. Main thread only.
class HomeWindowController final : public HomeWindowControlling, public std::enable_shared_from_this<HomeWindowController> {
public:
    struct Services {
        // The state's window for one of the application's top-level widgets, the same object each time.
        std::function<std::shared_ptr<AppWindow>(QWidget&)> appWindow;
        // The toolbar's content; an empty dark view when unset.
        std::function<QWidget*()> makeRootView = {};
        // Whether a compositing manager draws the desktop, so that a window can fade; by default the
        // desktop's answer (the X11 compositing manager's, yes on Wayland).
        std::function<bool()> hasCompositingManager = {};
        // Whether recordings can take the microphone, which widens the recording pill.
        bool supportsMicrophoneCapture = true;
    };

    // How long a burst of display checks runs after its latest trigger, and how often it checks.
    static constexpr double activeDisplayFollowBurstSeconds = 5.0;
    static constexpr double activeDisplayFollowInterval = 0.45;
    // How long a hidden toolbar takes to fade in.
    static constexpr double revealDuration = 0.18;
    static constexpr double chromePillHeight = 66;

    // Builds the window on the state's current toolbar size and places it on the pointer's screen
    // without showing it.
    static std::shared_ptr<HomeWindowController> make(const std::shared_ptr<AppState>&, Services);
    ~HomeWindowController() override;
    HomeWindowController(const HomeWindowController&) = delete;
    HomeWindowController& operator=(const HomeWindowController&) = delete;

    std::shared_ptr<AppWindow> window() const override;
    // Before onboarding is complete: hides the toolbar and shows the onboarding welcome when the
    // install flow permits the runtime. Otherwise places the toolbar on the intent's screen, brings it
    // in front with the application active (fading a hidden one in) and starts following.
    void show(bool animated, const HomeToolbarDisplayIntent&) override;
    void hide() override;
    // On the toolbar's screen, keeping where the user left it there.
    void reapplyLayout(bool animated) override;
    void stopFollowingActiveApplicationDisplay() override;

    // One main-executor turn later, brings the window in front again, unless anything was shown or
    // hidden since (the generation changed), the window is no longer the toolbar's, or it is hidden or
    // minimized.
    void reassertFrontmost(const std::shared_ptr<AppWindow>&, bool activateApp, const Uuid& generation);
    // The same for the toolbar as it is presented now, without activating the application.
    void reassertFrontmostIfPresented();

    HomeToolbarWindow* toolbarWindow() const;
    FloatingBarChromeController& chrome() const { return *m_chrome; }
    const std::shared_ptr<FloatingBarTooltipBridge>& tooltipBridge() const { return m_tooltipBridge; }
    const Uuid& presentationGeneration() const { return m_presentationGeneration; }

    // What display following holds now.
    std::size_t activeDisplayFollowObserverCount() const { return m_activeDisplayFollowObservers.size(); }
    bool hasActiveDisplayFollowTimer() const { return m_activeDisplayFollowTimer.has_value(); }
    std::optional<double> activeDisplayFollowDeadline() const { return m_activeDisplayFollowDeadline; }

    // The windows shown over the toolbar that belong to it (its child windows and the windows it is
    // parent of), never the chrome's own.
    bool hasVisibleTransientPresentationWindows(const std::shared_ptr<AppWindow>& anchor) const;
    void dismissTransientPresentationWindows(const std::shared_ptr<AppWindow>& anchor);

private:
    HomeWindowController(const std::shared_ptr<AppState>&, Services);
    void initialise();

    Size toolbarSize(const AppState&) const;
    void applyToolbarWindowStyle(QWidget&);
    void syncChromeFrame();
    void revealFloatingWindow(QWidget&);
    bool fadesWindows() const;
    // The window moves to the frame, animated only when asked.
    void setFrame(const Rect&, bool animated);
    // The screen that holds the centre of the window's frame; none when no screen does.
    std::optional<DisplayScreen> windowScreen(const AppWindow&) const;
    std::optional<DisplayScreen> fallbackScreen() const;
    void bringForward(const std::shared_ptr<AppWindow>&, bool activateApp, bool onlyKeyWhileActive);

    // Display following.
    void startFollowingActiveApplicationDisplay();
    void beginActiveDisplayFollowBurst();
    void continueActiveDisplayFollowBurst();
    void followActiveApplicationDisplayIfNeeded();
    // Whether the follow check must end following; and, when it need not, whether it leaves the
    // toolbar where it is.
    bool followingMustStop(const AppState&) const;
    std::optional<DisplayScreen> followTargetScreen(const AppState&) const;
    void scheduleActiveDisplayFollowTick();
    std::function<void()> followTrigger();

    std::weak_ptr<AppState> m_appState;
    MainExecutor& m_executor;
    const Clock& m_clock;
    NotificationCenter* m_notifications;
    std::shared_ptr<const WindowSystem> m_windowSystem;
    Services m_services;

    std::optional<MainExecutor::Scheduled> m_activeDisplayFollowTimer;
    std::optional<double> m_activeDisplayFollowDeadline;
    std::vector<ActiveDisplayFollowObserver> m_activeDisplayFollowObservers;
    Uuid m_presentationGeneration;

    std::unique_ptr<HomeToolbarWindow> m_window;
    std::shared_ptr<FloatingBarChromeController> m_chrome;
    std::shared_ptr<FloatingBarTooltipBridge> m_tooltipBridge;
};

}
