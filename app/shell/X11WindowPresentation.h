#pragma once

#include "app/shell/X11WindowStack.h"
#include "app/state/AppStateHooks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace kestrovane {

class AppWindow;
class MainExecutor;

// How the application's windows leave the screen for a capture and come back to the front on an X11
// desktop: the readiness check after hiding them, window levels, and bringing a window forward with
// activation through the window manager. Main thread only.
class X11WindowPresentation {
public:
    // The X window of one of the application's windows; none when it has none (not shown yet, or not
    // on an X11 display).
    using WindowNumber = std::function<std::optional<X11WindowStack::WindowID>(const AppWindow&)>;
    // Undoes a miniaturization and shows the window.
    using ShowWindow = std::function<void(const AppWindow&)>;
    // Whether the window has the keyboard in the active application.
    using IsKeyWindow = std::function<bool(const AppWindow&)>;
    // Sets the window's frame and stays-on-top flags in the toolkit, which leaves it an X window.
    using SetToolkitFlags = std::function<void(const AppWindow&, const ContentWindowSettings&)>;

    struct Services {
        MainExecutor& mainExecutor;
        X11WindowStack& stack;
        WindowNumber windowNumber;
        ShowWindow showWindow;
        IsKeyWindow isKeyWindow;
        SetToolkitFlags setToolkitFlags = {};
    };

    // How long after bringing a window forward it is asserted once more, for window managers that
    // finish their own focus handling after ours.
    static constexpr double reassertionDelay = 0.05;

    explicit X11WindowPresentation(Services);

    // Answers once the hidden windows are gone from the screen, or once the maximum wait has passed:
    // polls every interval (at most the time left), each test after a round trip with the server.
    void waitForStaticScreenshotReadiness(const StaticScreenshotWindowSnapshot&, const std::set<std::uint64_t>& additionalHiddenWindowNumbers,
        double maxWaitSeconds, double pollIntervalSeconds, std::function<void()> ready);
    // One readiness test: the toolbar window is not visible, and after a round trip with the server
    // none of the windows, the toolbar's included, is viewable.
    bool isStaticScreenshotReady(const StaticScreenshotWindowSnapshot&, const std::set<std::uint64_t>& hiddenWindowNumbers);

    // Brings the window to the front and activates it, and once more a moment later unless it went
    // away, was miniaturized or became the key window meanwhile.
    void bringContentWindowToForeground(const std::shared_ptr<AppWindow>&);
    void setWindowLevel(const AppWindow&, int level);
    // Shows the window in front without activating the application.
    void orderFrontRegardless(const AppWindow&);
    // The toolkit's flags first (which may give the window a new X window), then the level and the
    // presence on every workspace on the X window.
    void applyContentWindowSettings(const AppWindow&, const ContentWindowSettings&);

    // Fills the state's hooks that this binding serves.
    void install(AppStateHooks&);

private:
    struct ReadinessWait;

    void pollReadiness(std::shared_ptr<ReadinessWait>);
    void reassertFrontmost(const AppWindow&);

    Services m_services;
    // Polls and re-assertions still queued on the executor run only while this lives.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();
};

}
