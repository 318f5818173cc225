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
class CaptureSurfaceSuppressionCoordinator;
class MainExecutor;

// How the application's windows leave the screen for a capture and are set up again on an X11
// desktop: the readiness check after hiding them, window levels and workspaces, and the content
// window settings. Main thread only.
class X11WindowPresentation {
public:
    // The X window of one of the application's windows; none when it has none (not shown yet, or not
    // on an X11 display).
    using WindowNumber = std::function<std::optional<X11WindowStack::WindowID>(const AppWindow&)>;
    // Sets the window up in the toolkit (which may give it a new X window): its frame, stays-on-top
    // flag, appearance, clear background and size limits.
    using ConfigureToolkitWindow = std::function<void(const AppWindow&, const ContentWindowSettings&)>;

    struct Services {
        MainExecutor& mainExecutor;
        X11WindowStack& stack;
        WindowNumber windowNumber;
        ConfigureToolkitWindow configureToolkitWindow = {};
        // Keeps the application's windows out of captures; a configured window is shared read-only and
        // excluded again at once while a capture runs. None leaves captures alone.
        std::shared_ptr<CaptureSurfaceSuppressionCoordinator> captureSurfaceSuppression = {};
    };

    explicit X11WindowPresentation(Services);

    // Answers once the hidden windows are gone from the screen, or once the maximum wait has passed:
    // polls every interval (at most the time left), each test after a round trip with the server.
    void waitForStaticScreenshotReadiness(const StaticScreenshotWindowSnapshot&, const std::set<std::uint64_t>& additionalHiddenWindowNumbers,
        double maxWaitSeconds, double pollIntervalSeconds, std::function<void()> ready);
    // One readiness test: the toolbar window is not visible, and after a round trip with the server
    // none of the windows, the toolbar's included, is viewable.
    bool isStaticScreenshotReady(const StaticScreenshotWindowSnapshot&, const std::set<std::uint64_t>& hiddenWindowNumbers);

    // The toolkit's set-up first, then on the window's X window (a new one when the set-up made one,
    // the old one forgotten) the level and the presence on every workspace; last its read-only sharing,
    // after which an active capture suppression excludes it again.
    void applyContentWindowSettings(const AppWindow&, const ContentWindowSettings&);

    // An X window that is gone leaves the stack and the windows kept out of captures.
    void forgetWindow(X11WindowStack::WindowID);

    // Fills the state's hooks that this binding serves.
    void install(AppStateHooks&);

private:
    struct ReadinessWait;

    void pollReadiness(std::shared_ptr<ReadinessWait>);
    void shareReadOnly(X11WindowStack::WindowID);

    Services m_services;
    // Polls still queued on the executor run only while this lives.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();
};

}
