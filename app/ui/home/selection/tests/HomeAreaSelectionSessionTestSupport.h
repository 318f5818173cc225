#pragma once

#include "app/state/selection/AreaSelectionPresentationBridge.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/ui/home/overlay/OverlayPanel.h"
#include "app/ui/home/selection/AreaActionBar.h"
#include "app/ui/home/selection/AreaSelectionView.h"
#include "app/ui/home/selection/HomeAreaSelectionSession.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnvironment.h"

#include <QApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// After gtest and Qt: Xlib's macros would break their headers.
#include "tests/support/RandrMonitorSplit.h"

#undef KeyPress

namespace kestrovane::test {

using Screen = ScreenCoordinateHelpers::Screen;

// One private X server of 1600 x 1000 pixels split into two monitors side by side, and one
// application on it.
class TwoMonitorEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        server.emplace("1600x1000x24");
        if (!server->started())
            return;
        isSplit = splitIntoTwoMonitors(server->displayName(), 1600, 1000);
        environment.set("QT_QPA_PLATFORM", "xcb");
        environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-bus");
        application.emplace(argc, argv);
        KestrovaneAppearance::applyToApplication();
    }
    void TearDown() override
    {
        application.reset();
        server.reset();
    }

    std::optional<PrivateXServer> server;
    ScopedEnvironment environment;
    std::optional<QApplication> application;
    bool isSplit = false;

private:
    int argc = 1;
    char name[34] = "kv_ui_home_area_session_x11_tests";
    char* argv[2] = { name, nullptr };
};

inline TwoMonitorEnvironment* const x11 = static_cast<TwoMonitorEnvironment*>(::testing::AddGlobalTestEnvironment(new TwoMonitorEnvironment()));

// The toolkit's screens (the monitors the split made), primary first, as the desktop lists them.
inline std::vector<Screen> toolkitScreens()
{
    std::vector<Screen> screens;
    const auto all = QGuiApplication::screens();
    const double primaryHeight = all.isEmpty() ? 0 : all.front()->geometry().height();
    for (const QScreen* screen : all) {
        const QRect bounds = screen->geometry();
        const Rect displayBounds { double(bounds.x()), double(bounds.y()), double(bounds.width()), double(bounds.height()) };
        screens.push_back({ std::uint32_t(screens.size() + 1),
            { displayBounds.x, primaryHeight - displayBounds.y - displayBounds.height, displayBounds.width, displayBounds.height }, displayBounds, 1,
            screens.empty() });
    }
    return screens;
}

inline void settle()
{
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

struct AreaSessionTest : ::testing::Test, AppStateFixture {
    std::vector<Screen> screens;
    Point mouse { 1200, 500 };
    int hides = 0;
    int arrowCursors = 0;
    std::vector<HomeAreaSelectionSession::MonitorRequest> monitorRequests;
    struct Recording {
        Rect rect;
        std::optional<std::uint32_t> displayID;
        bool restoreMainWindow;
        Uuid previewTransitionID;
    };
    std::vector<Recording> recordings;
    // What the last run's global monitor was given, and what it heard.
    EventMonitors::MouseHandler globalHandler;
    std::vector<EventMonitors::MouseEvent> globalEvents;
    std::shared_ptr<HomeAreaSelectionSession> session;
    std::shared_ptr<test::RecordingHomeWindowController> toolbarController;

    void SetUp() override
    {
        if (!x11->application || !x11->isSplit)
            GTEST_SKIP() << "no private X server with two monitors";
        lease.start([] {}).wait();
        preferences.defaults->set("hasCompletedOnboarding", true);
        state = makeState(hooks());
        // The toolbar's controller says on the step log when the toolbar is put back.
        toolbarController = std::make_shared<test::RecordingHomeWindowController>(nullptr, &flowSteps);
        state->toolbarPresentationState.homeWindowController = toolbarController;
        screenRecorder->areaSelectionNeeded = true;
        screens = toolkitScreens();
        ASSERT_EQ(screens.size(), 2u);
        session = makeSession();
    }
    void TearDown() override
    {
        session.reset();
        settle();
        AreaSelectionPresentationBridge::activeAreaSelectionID.reset();
        AreaSelectionPresentationBridge::toolbarBootstrapVisibility = ToolbarBootstrapVisibility::none;
        AreaSelectionPresentationBridge::isCaptureFiring = false;
    }

    AppStateHooks hooks()
    {
        auto& log = flowSteps;
        AppStateHooks hooks;
        hooks.suspendScreenshotPreviewForCapture = [&log] {
            log.add("suspend preview");
            return true;
        };
        hooks.restoreSuspendedScreenshotPreview = [&log] { log.add("restore preview"); };
        hooks.dismissScreenshotPreview = [&log] { log.add("dismiss preview"); };
        hooks.beginScreenshotSelection = [&log](auto, ScreenshotSurfaceCoordinator::ScreenshotSelectionKind kind, bool) {
            log.add(kind == ScreenshotSurfaceCoordinator::ScreenshotSelectionKind::area ? "begin area selection" : "begin other selection");
        };
        hooks.finishScreenshotSelection = [&log](bool hidden) { log.add(hidden ? "finish selection, toolbar hidden" : "finish selection"); };
        hooks.beginCaptureSuppression = [&log](bool) { return std::make_shared<LoggingSuppression>(log); };
        hooks.windowNumber = [](const AppWindow&) -> std::optional<std::uint64_t> { return std::nullopt; };
        hooks.isAnyWindowViewable = [this, &log](const std::set<std::uint64_t>& windows) {
            waitedFor = windows;
            log.add("wait for readiness");
            return false;
        };
        return hooks;
    }
    std::set<std::uint64_t> waitedFor;

    std::shared_ptr<HomeAreaSelectionSession> makeSession()
    {
        HomeAreaSelectionSession::Services services;
        services.screens = [this] { return screens; };
        services.mouseLocation = [this] { return mouse; };
        services.snapCandidates = [](const std::vector<Screen>&) { return std::vector<AreaSelectionSnapCandidate> {}; };
        services.defaults = preferences.defaults;
        services.installMonitors = [this](const HomeAreaSelectionSession::MonitorRequest& request) {
            monitorRequests.push_back(request);
            return session->installAreaDragMonitors(request);
        };
        services.setArrowCursor = [this] { ++arrowCursors; };
        // The real monitor of the X server's raw buttons, its events noted on their way.
        services.addGlobalMouseMonitor = [this](MainExecutor& executor, EventMonitors::MouseHandler handler) {
            globalHandler = handler;
            return EventMonitors::addGlobalMouseMonitor(executor, [this, handler](const EventMonitors::MouseEvent& event) {
                globalEvents.push_back(event);
                handler(event);
            });
        };
        return HomeAreaSelectionSession::make(std::move(services));
    }

    void startScreenshot()
    {
        session->startScreenshotSelection(state, [this] { ++hides; }, [](std::exception_ptr) { });
        settle();
    }
    void startRecording()
    {
        session->startRecordingSelection(state, [this] { ++hides; },
            [this](const Rect& rect, std::optional<std::uint32_t> displayID, bool restore, const Uuid& transitionID) {
                recordings.push_back({ rect, displayID, restore, transitionID });
            });
        settle();
    }
    AreaSelectionView* view(std::size_t panel) const { return HomeAreaSelectionSession::selectionView(*session->panels().at(panel)); }
};

}
