#include "app/capture/permissions/CaptureSurfaceSuppressionCoordinator.h"
#include "app/capture/targets/RecordingTargetDisplays.h"
#include "app/capture/tests/support/ScreenRecorderFixture.h"
#include "app/recovery/notices/DurableRecoveryNoticeJournal.h"
#include "app/recovery/notices/DurableRecoveryNoticeService.h"
#include "app/recovery/notices/RecoveryReviewStore.h"
#include "app/automation/AppStateAutomation.h"
#include "app/shell/AppStateHost.h"
#include "app/editor/windows/EditorWindowStore.h"
#include "app/shell/recording/ScreenRecorderControlBinding.h"
#include "app/state/AppState.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/flows/recording/RecordingCompletionFlow.h"
#include "app/state/hotkeys/AppHotkeys.h"
#include "app/state/screenshots/ScreenshotCountdown.h"
#include "app/state/placement/HomeToolbarPlacement.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/log/Log.h"
#include "platform/media/tests/GeneratedClip.h"
#include "platform/paths/Paths.h"
#include "tests/support/Patience.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpawnedProgram.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "platform/log/Breadcrumb.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

// After gtest: Xlib's macros would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "app/ui/home/flows/ToolbarScreenshotFlow.h"
#include "app/ui/home/welcome/WelcomeWindowController.h"
#include "app/ui/kit/DesignSystem/Components/NativeWindowControls.h"
#include "app/ui/kit/Utilities/StandardWindowButtons.h"
#include "tests/support/X11TestClient.h"

namespace kestrovane::appStateHostTests {
namespace {

using Action = HotkeyManager::Action;

// The state as the application makes it, on a private X server, over a recorder whose stores live in
// a private folder, with the support folders pointed inside it.
struct AppStateHostTest : ::testing::Test {
    test::PrivateXServer server;
    test::ScreenRecorderFixture recorderFixture;
    Paths::ScopedOverrides paths { { .home = recorderFixture.folder / "home", .dataHome = recorderFixture.folder / "data",
        .configHome = recorderFixture.folder / "config", .temporaryDirectory = recorderFixture.folder / "tmp" } };
    // No session bus: the folder revealer must not reach a real file manager, nor start a bus.
    test::ScopedEnvironment environment;
    bool hasNoSessionBus = (environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (recorderFixture.folder / "no-bus").string()), true);
    // Qt's X11 platform on the private server, so that the windows are X windows.
    bool usesX11 = server.started() && (environment.set("QT_QPA_PLATFORM", "xcb"), true);
    int argc = 1;
    char name[16] = "state-tests";
    char* argv[1] = { name };
    QApplication application { argc, argv };
    // In the support folder, which it trusts once that is private.
    SharedRecoveryProcessLease lease { RecordingStorageNamespace::currentApplicationSupportDirectoryURL(), SharedRecoveryProcessLease::sharedLockFilename };
    AppState::LaunchRecord launchRecord;
    std::shared_ptr<ScreenRecorder> recorder = recorderFixture.makeRecorder();

    AppStateHost::Services services()
    {
        auto& executor = recorderFixture.mainExecutor;
        const auto support = recorderFixture.folder / "support";
        return AppStateHost::Services {
            .mainExecutor = executor,
            .workers = recorderFixture.pool,
            .clock = recorderFixture.clock,
            .lease = lease,
            .launchRecord = launchRecord,
            .notifications = recorderFixture.notificationCenter,
            .preferences = recorderFixture.userDefaults,
            .recoveryReviewStore = RecoveryReviewStore::make(
                DurableRecoveryNoticeService(std::make_shared<DurableTemporaryJournal>(support / "temporary-items-v1.json",
                                                 DurableTemporaryJournal::StoragePurpose::projectRecovery, &lease),
                    DurableRecoveryNoticeJournal(support / DurableRecoveryNoticeJournal::defaultFilename, &lease)),
                executor),
            .hotkeys = nullptr,
            .makeScreenRecorder = [this] { return recorder; },
            .captureSurfaceSuppression = recorderFixture.suppression,
        };
    }

    // Runs main-thread work and the toolkit's events, where the hot keys' connection is watched, until
    // the condition holds: for presses that come from the X server.
    bool runUntil(const std::function<bool()>& condition)
    {
        return test::processEventsUntil(
            [&] {
                recorderFixture.mainExecutor.runReady();
                return condition();
            },
            std::chrono::seconds(20));
    }

    // Runs the toolkit's events and main-thread work until the condition holds, for a capture that runs
    // on workers and on the X server, which a loaded machine slows apart from this thread: the wait is
    // for real time, and the manual clock follows real time no faster, so the readiness poll comes due
    // while the capture's own time-out sees no more time than has really passed. False when patience
    // ran out or `failed` said the wait is over.
    bool runOnRealTimeUntil(const std::function<bool()>& condition, const std::function<bool()>& failed = [] { return false; })
    {
        const auto deadline = std::chrono::steady_clock::now() + test::patience;
        auto last = std::chrono::steady_clock::now();
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (failed())
                return false;
            // Waits a little for the workers' answers instead of spinning against them.
            recorderFixture.mainExecutor.runUntil(condition, 0.005);
            const auto now = std::chrono::steady_clock::now();
            recorderFixture.clock.advance(std::min(0.01, std::chrono::duration<double>(now - last).count()));
            last = now;
        }
        return true;
    }

    void SetUp() override
    {
        if (!server.started())
            GTEST_SKIP() << server.failure();
    }

    // The editor window store is the process's: an editor a case opened (an agent's capture opens one)
    // would still count as a visible editor window in the cases after it.
    void TearDown() override
    {
        auto& editors = EditorWindowStore::shared();
        for (const Uuid& session : editors.registeredSessionIDs())
            editors.closeEditor(session);
        EXPECT_FALSE(editors.hasVisibleEditorWindow());
    }
};

void press(::Display* display, std::vector<KeySym> keys)
{
    for (KeySym key : keys)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, CurrentTime);
    XSync(display, False);
}

TEST_F(AppStateHostTest, TheStateGrabsItsHotKeysOnTheXServerAndActsOnThem)
{
    AppStateHost host(services());
    auto& state = *host.state();
    // A stop already being finalized: the hot key's stop reaches the recorder, which notes it as a
    // duplicate.
    int stops = 0;
    ScopedBreadcrumbSink breadcrumbs([&](std::string_view category, std::string_view message, const nlohmann::json&) {
        if (category == "recording" && message == "duplicate stop ignored")
            ++stops;
    });
    recorder->isRecording.set(true);
    recorder->isFinalizingStop.set(true);
    recorderFixture.mainExecutor.runUntilIdle();
    EXPECT_TRUE(state.hotkeys().failedActions().get().empty());

    ::Display* keyboard = XOpenDisplay(nullptr);
    ASSERT_TRUE(keyboard);
    // The default stop shortcut, Control-Shift-2.
    press(keyboard, { XK_Control_L, XK_Shift_L, XK_2 });
    EXPECT_TRUE(runUntil([&] { return stops == 1; }));
    XCloseDisplay(keyboard);
}

TEST_F(AppStateHostTest, AHotKeyHeldByAnotherClientIsListedAsFailedWithoutAMessage)
{
    ::Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    // Another client holds Control-Shift-4, the area screenshot's default.
    XGrabKey(other, XKeysymToKeycode(other, XK_4), ControlMask | ShiftMask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    AppStateHost host(services());
    auto& state = *host.state();
    EXPECT_TRUE(runUntil([&] { return !state.hotkeys().failedActions().get().empty(); }));
    EXPECT_EQ(state.hotkeys().failedActions().get(), (std::set<Action> { Action::areaScreenshot }));
    EXPECT_FALSE(state.errors().showsError().get());
    XCloseDisplay(other);
}

TEST_F(AppStateHostTest, TheRecorderIsReachedThroughTheStateAndReportsBackToIt)
{
    AppStateHost host(services());
    auto& state = *host.state();
    ASSERT_TRUE(state.screenRecorder());
    EXPECT_EQ(host.screenRecorder(), recorder);
    EXPECT_EQ(state.deviceCaptureRecorder(), nullptr);

    // A failed completion comes to the state, which finds nothing to rescue and shows the failure.
    recorder->onRecordingCompletion(RecordingCompletionOutcome::failed("The disk is full."));
    EXPECT_EQ(state.errors().pendingOrdinaryErrorMessage(), "The disk is full.");
    state.recordingCompletion().setAutomationClaim({ .owned = true });
    recorder->onAutoStopWillNotify(RecordingTerminationReason::criticalDiskSpace());
    EXPECT_TRUE(state.recordingCompletion().automationClaim().quiet);

    // Leaving the recording screen clears where the recording went.
    recorder->captureTarget().setPendingRecordingTargetDisplayID(7);
    ASSERT_TRUE(recorder->displays().publishRecordingStartEventIfPossible(std::nullopt));
    state.setCurrentScreen(AppScreen::recording);
    EXPECT_TRUE(recorder->displays().recordingStartEvent().get());
    state.setCurrentScreen(AppScreen::home);
    EXPECT_EQ(recorder->displays().recordingStartEvent().get(), std::nullopt);
    EXPECT_EQ(recorder->captureTarget().activeRecordingTargetDisplayID(), std::nullopt);
}

TEST_F(AppStateHostTest, TheRecordingGatesReadTheRecorderThroughTheState)
{
    AppStateHost host(services());
    auto& state = *host.state();
    const auto& control = *state.screenRecorder();
    EXPECT_FALSE(state.recordingGates().isRecordingLifecycleOccupied());
    ASSERT_TRUE(recorder->transitionLifecycle(ScreenRecordingLifecycle::Event::beginPreparing()));
    EXPECT_TRUE(control.isPreparingRecording());
    EXPECT_EQ(control.lifecycle().phase, RecorderLifecycle::Phase::preparing);
    EXPECT_TRUE(state.recordingGates().isRecordingLifecycleOccupied());
    ASSERT_TRUE(recorder->transitionLifecycle(ScreenRecordingLifecycle::Event::publishLive()));
    EXPECT_TRUE(control.isRecording());
    EXPECT_EQ(control.lifecycle().phase, RecorderLifecycle::Phase::live);

    // The state's refusal of the permission is published on the recorder, and read back.
    state.screenRecorder()->setPermissionStatus(ScreenRecorderControl::PermissionStatus::denied);
    EXPECT_EQ(recorder->permissionStatus.get(), ScreenRecorder::PermissionStatus::denied);
    EXPECT_EQ(control.permissionStatus(), ScreenRecorderControl::PermissionStatus::denied);
    recorder->needsAreaSelection.set(true);
    EXPECT_TRUE(control.needsAreaSelection());
}

TEST_F(AppStateHostTest, ARecordedWindowsCornerIsMeasuredFromItsMovieInPoints)
{
    AppStateHost host(services());
    const auto& estimate = host.state()->environment().services.estimateWindowCornerRadius;
    ASSERT_TRUE(estimate);
    // A clear frame holding a window whose four corners are cut to a radius of 16 pixels.
    test::GeneratedClip clip;
    clip.width = 120;
    clip.height = 96;
    clip.frameTimes = { 0 };
    clip.keepsAlpha = true;
    clip.paint = [](std::size_t, RgbaPicture& picture) {
        constexpr int left = 10, top = 8, right = 110, bottom = 88, radius = 16;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const double cx = std::clamp(x + 0.5, left + radius + 0.0, right - radius + 0.0);
                const double cy = std::clamp(y + 0.5, top + radius + 0.0, bottom - radius + 0.0);
                const bool inside = x >= left && x < right && y >= top && y < bottom && std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius;
                picture.bytes[(static_cast<std::size_t>(y) * picture.width + x) * 4 + 3] = inside ? 255 : 0;
            }
        }
    };
    const auto movie = recorderFixture.folder / "window.mov";
    test::writeClip(movie, clip);
    std::optional<std::optional<double>> answer;
    estimate(Url::fileUrl(movie.string()), 2, 2, [&](std::optional<double> radius) {
        recorderFixture.mainExecutor.post([&answer, radius] { answer = radius; });
    });
    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(*answer);
    EXPECT_EQ(**answer, 8);
}

TEST_F(AppStateHostTest, TheShellServesTheStatesWindowsPreflightAndScreenChanges)
{
    AppStateHost host(services());
    auto& state = *host.state();
    EXPECT_EQ(state.environment().windowSystem, host.windowSystem());
    EXPECT_TRUE(state.hooks().isAnyWindowViewable);
    EXPECT_TRUE(state.hooks().windowNumber);
    EXPECT_TRUE(state.hooks().beginCaptureSuppression);
    EXPECT_TRUE(state.hooks().isPopoverWindow);
    EXPECT_TRUE(state.services().contentType);
    EXPECT_TRUE(state.services().runMediaImportOpenPanel);
    EXPECT_TRUE(state.services().rebuildInputSidecar);
    EXPECT_TRUE(state.hooks().applyContentWindowSettings);
    EXPECT_TRUE(state.hooks().setStandardButtonsHidden);
    EXPECT_TRUE(state.hooks().warmUpEditorMasterAssets);
    // The test server offers shared memory and compositing.
    EXPECT_TRUE(state.services().canStartInteractiveScreenshotCaptureWithoutPrompt());

    int reanchored = 0;
    ScopedLogCapture capture([&](const LogRecord& line) {
        if (line.category == "ScreenChange" && line.message == "didChangeScreenParameters: re-anchoring floating windows")
            ++reanchored;
    });
    Q_EMIT QGuiApplication::primaryScreen()->geometryChanged(QRect(0, 0, 1024, 768));
    recorderFixture.mainExecutor.runUntilIdle();
    EXPECT_EQ(reanchored, 1);
}

TEST_F(AppStateHostTest, TheToolbarBroughtForwardIsShownAgainAndAHiddenOneIsPlacedAboveTheBottom)
{
    recorderFixture.userDefaults->set("hasCompletedOnboarding", true);
    AppStateHost host(services());
    auto& state = *host.state();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        bool minimized;
    };
    const Case cases[] = { { "minimized", true }, { "hidden", false } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QWidget toolbar;
        toolbar.setObjectName(QString::fromUtf8(KestrovaneWindowID::main.data(), KestrovaneWindowID::main.size()));
        toolbar.setGeometry(40, 50, 300, 200);
        if (testCase.minimized) {
            toolbar.showMinimized();
            ASSERT_TRUE(toolbar.isMinimized());
        } else {
            toolbar.show();
            toolbar.hide();
        }
        const auto window = host.windowSystem()->window(toolbar);
        state.toolbarPresentationState.homeToolbarWindow = window;

        state.bringContentWindowToForeground(window);

        EXPECT_FALSE(toolbar.isMinimized());
        EXPECT_TRUE(toolbar.isVisible());
        if (testCase.minimized) {
            // A minimized window is visible to the toolkit: it keeps its frame.
            EXPECT_EQ(toolbar.size(), QSize(300, 200));
        } else {
            // Centred, 128 points above the visible bottom, in the toolkit's top-left space.
            const double width = state.currentHomeWindowWidth();
            const int x = static_cast<int>(std::lround(available.x() + (available.width() - width) / 2));
            EXPECT_EQ(toolbar.geometry(), QRect(x, available.y() + available.height() - 128 - 66, static_cast<int>(width), 66));
            EXPECT_TRUE(toolbar.windowFlags() & Qt::FramelessWindowHint);
            // Set up again on its X window: above ordinary windows and on every workspace.
            const auto number = AppStateHost::windowNumber(*window);
            ASSERT_TRUE(number);
            test::X11TestClient client;
            const auto states = client.netWMState(static_cast<Window>(*number));
            EXPECT_EQ(std::ranges::count(states, client.atom("_NET_WM_STATE_ABOVE")), 1);
            EXPECT_EQ(std::ranges::count(states, client.atom("_NET_WM_STATE_STICKY")), 1);
            // Read back in the state's bottom-left space, the frame is the one it was given.
            const DisplayScreen screen = *host.windowSystem()->mainScreen();
            EXPECT_EQ(window->frame(), HomeToolbarPlacement::toolbarFrame(screen, width, 66));
        }
        recorderFixture.mainExecutor.runUntilIdle();
    }
}

TEST_F(AppStateHostTest, WithoutAnXServerTheStateStartsWithEveryHotKeyFailedAndNoCapture)
{
    test::ScopedEnvironment noDisplay;
    noDisplay.unset("DISPLAY");
    {
        AppStateHost host(services());
        auto& state = *host.state();
        EXPECT_TRUE(runUntil([&] { return state.hotkeys().failedActions().get().size() == 4; }));
        EXPECT_FALSE(state.errors().showsError().get());
        EXPECT_FALSE(state.services().canStartInteractiveScreenshotCaptureWithoutPrompt());
        EXPECT_TRUE(host.screenRecorder());
    }
    recorderFixture.mainExecutor.runUntilIdle();
}

}
}

namespace kestrovane::appStateHostTests {
namespace {

TEST_F(AppStateHostTest, TheHomeToolbarIsShownThroughItsControllerAndOnboardingThroughTheWelcomeWindow)
{
    for (const bool onboarded : { true, false }) {
        SCOPED_TRACE(onboarded ? "onboarding complete" : "onboarding not complete");
        recorderFixture.userDefaults->set("hasCompletedOnboarding", onboarded);
        AppStateHost host(services());
        auto& state = *host.state();
        host.bindHomeWindow();
        const QWidget& welcome = host.welcomeWindowController().window();

        state.presentHomeToolbar(false, HomeToolbarDisplayIntent::current());
        auto* controller = state.homeWindowController();
        ASSERT_TRUE(controller);
        const auto toolbar = controller->window();
        ASSERT_TRUE(toolbar);
        EXPECT_EQ(toolbar->identifier(), KestrovaneWindowID::main);
        EXPECT_EQ(toolbar->isVisible(), onboarded);
        EXPECT_EQ(welcome.isVisible(), !onboarded);
        EXPECT_EQ(welcome.objectName().toStdString(), KestrovaneWindowID::welcome);
        EXPECT_EQ(state.currentScreen(), AppScreen::home);
        if (!onboarded) {
            // The new user goes through the flow to its end: the window goes, onboarding is recorded
            // and the toolbar comes up.
            auto* view = host.welcomeWindowController().view();
            ASSERT_TRUE(view);
            EXPECT_EQ(view->shownStep(), WelcomeStep::intro);
            // What the recording gates look at: the welcome window is on screen.
            EXPECT_TRUE(state.isWelcomePresentationVisible());
            view->machine().finishOnboarding();
            EXPECT_FALSE(state.isWelcomePresentationVisible());
            EXPECT_FALSE(welcome.isVisible());
            EXPECT_EQ(host.welcomeWindowController().activePresentationID(), std::nullopt);
            EXPECT_EQ(recorderFixture.userDefaults->boolValue("hasCompletedOnboarding"), true);
            EXPECT_EQ(recorderFixture.userDefaults->stringValue("welcomeCurrentStep"), "intro");
            EXPECT_TRUE(toolbar->isVisible());
            continue;
        }
        EXPECT_EQ(state.mainWindowForHotkey(), toolbar);
        state.hideToolbar();
        EXPECT_FALSE(toolbar->isVisible());
    }
}

}
}

namespace kestrovane::appStateHostTests {
namespace {

// The toolbar's hot key, pressed on the X server, follows what is on screen: a toolbar the launch or a
// capture left up without the keyboard goes at the first press and comes back at the next.
TEST_F(AppStateHostTest, TheToolbarHotKeyHidesAToolbarOnScreenWithoutTheKeyboardAtTheFirstPress)
{
    recorderFixture.userDefaults->set("hasCompletedOnboarding", true);
    AppStateHost host(services());
    auto& state = *host.state();
    host.bindHomeWindow();
    state.presentHomeToolbar(false, HomeToolbarDisplayIntent::current());
    auto* controller = state.homeWindowController();
    ASSERT_TRUE(controller);
    const auto toolbar = controller->window();
    ASSERT_TRUE(toolbar);
    ASSERT_TRUE(runUntil([&] { return toolbar->isVisible(); }));
    // Another window of the application has the keyboard, as after a capture's editor or panel.
    QWidget other;
    other.setGeometry(100, 100, 200, 120);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(runUntil([&] { return other.isActiveWindow(); }));
    ASSERT_NE(host.windowSystem()->keyWindow(), toolbar);
    recorderFixture.mainExecutor.runUntilIdle();

    ::Display* keyboard = XOpenDisplay(nullptr);
    ASSERT_TRUE(keyboard);
    // The default toolbar shortcut, Control-Shift-5.
    press(keyboard, { XK_Control_L, XK_Shift_L, XK_5 });
    EXPECT_TRUE(runUntil([&] { return !toolbar->isVisible(); })) << "the first press left the toolbar on screen";
    press(keyboard, { XK_Control_L, XK_Shift_L, XK_5 });
    EXPECT_TRUE(runUntil([&] { return toolbar->isVisible(); })) << "the second press did not bring the toolbar back";
    XCloseDisplay(keyboard);
}

TEST_F(AppStateHostTest, AHiddenToolbarIsSetUpFramelessOnTopAndOnEveryWorkspace)
{
    AppStateHost host(services());
    auto& state = *host.state();
    QWidget toolbar;
    toolbar.setObjectName(QString::fromUtf8(KestrovaneWindowID::main.data(), KestrovaneWindowID::main.size()));
    toolbar.setMinimumSize(200, 40);
    toolbar.setMaximumSize(900, 100);
    toolbar.show();
    toolbar.hide();
    const auto window = host.windowSystem()->window(toolbar);
    test::X11TestClient client;
    const Atom above = client.atom("_NET_WM_STATE_ABOVE");
    const Atom sticky = client.atom("_NET_WM_STATE_STICKY");
    // _MOTIF_WM_HINTS: which of the next fields are given, the functions, the decorations, ...
    constexpr unsigned long decorationsGiven = 1ul << 1;
    struct Case {
        const char* name;
        ContentWindowSettings settings;
        bool onTopAndEverywhere;
    };
    // Titled or not, our windows are frameless: a titled one draws its own header.
    const Case cases[] = {
        { "the home toolbar", ContentWindowSettings::forWindow(true, false), true },
        { "under UI testing, another main window", ContentWindowSettings::forWindow(false, true), false },
        { "another main window", ContentWindowSettings::forWindow(false, false), true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        state.hooks().applyContentWindowSettings(window, testCase.settings);
        EXPECT_TRUE(toolbar.windowFlags() & Qt::FramelessWindowHint);
        // A floating panel that does not take the keyboard when it shows.
        EXPECT_EQ(toolbar.windowType(), Qt::Tool);
        EXPECT_TRUE(toolbar.testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_EQ(bool(toolbar.windowFlags() & Qt::WindowStaysOnTopHint), testCase.onTopAndEverywhere);
        const auto number = AppStateHost::windowNumber(*window);
        ASSERT_TRUE(number);
        const auto states = client.netWMState(static_cast<Window>(*number));
        EXPECT_EQ(std::ranges::count(states, above), testCase.onTopAndEverywhere ? 1 : 0);
        EXPECT_EQ(std::ranges::count(states, sticky), testCase.onTopAndEverywhere ? 1 : 0);

        // Forced dark whatever the desktop's scheme: light text on a dark plate.
        EXPECT_LT(toolbar.palette().color(QPalette::Window).lightness(), 64);
        EXPECT_GT(toolbar.palette().color(QPalette::WindowText).lightness(), 192);
        // A clear background: the X window has an alpha channel and the window fills its own plate.
        EXPECT_TRUE(toolbar.testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_TRUE(toolbar.autoFillBackground());
        EXPECT_EQ(client.depth(static_cast<Window>(*number)), 32);
        EXPECT_EQ(toolbar.minimumSize(), QSize(0, 0));
        EXPECT_EQ(toolbar.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

        const auto hints = client.property32(static_cast<Window>(*number), "_MOTIF_WM_HINTS");
        ASSERT_GE(hints.size(), 3u);
        EXPECT_TRUE(hints[0] & decorationsGiven);
        EXPECT_EQ(hints[2], 0u);
    }
}

TEST_F(AppStateHostTest, ASetUpWindowIsSharedReadOnlyAndExcludedAgainDuringACapture)
{
    AppStateHost host(services());
    auto& state = *host.state();
    auto& suppression = *recorderFixture.suppression;
    using WindowIDs = std::vector<CaptureSurfaceSuppressionCoordinator::WindowID>;
    const auto excludedNow = [&] { return suppression.excludedWindows(); };
    QWidget toolbar;
    toolbar.setObjectName(QString::fromUtf8(KestrovaneWindowID::main.data(), KestrovaneWindowID::main.size()));
    toolbar.show();
    toolbar.hide();
    const auto window = host.windowSystem()->window(toolbar);
    const auto opaqueNumber = static_cast<CaptureSurfaceSuppressionCoordinator::WindowID>(*AppStateHost::windowNumber(*window));

    // Outside a capture a set-up window may be captured.
    state.hooks().applyContentWindowSettings(window, ContentWindowSettings::forWindow(true, false));
    const auto number = static_cast<CaptureSurfaceSuppressionCoordinator::WindowID>(*AppStateHost::windowNumber(*window));
    EXPECT_TRUE(excludedNow().empty());

    // During a capture it is left out again at once; the X window the clear background replaced is
    // forgotten.
    EXPECT_NE(number, opaqueNumber);
    suppression.registerWindow(opaqueNumber);
    auto token = suppression.begin(false);
    suppression.unregisterWindow(opaqueNumber);
    EXPECT_EQ(excludedNow(), WindowIDs { number });
    int changes = 0;
    auto connection = suppression.excludedWindowsChanged().connect([&] { ++changes; });
    state.hooks().applyContentWindowSettings(window, ContentWindowSettings::forWindow(false, false));
    EXPECT_EQ(excludedNow(), WindowIDs { number });
    EXPECT_EQ(changes, 2);

    // A set-up window that is destroyed is no longer kept out of captures.
    auto other = std::make_unique<QWidget>();
    other->setObjectName("other");
    other->winId();
    const auto otherWindow = host.windowSystem()->window(*other);
    state.hooks().applyContentWindowSettings(otherWindow, ContentWindowSettings::forWindow(false, false));
    const auto otherNumber = static_cast<CaptureSurfaceSuppressionCoordinator::WindowID>(*AppStateHost::windowNumber(*otherWindow));
    EXPECT_EQ(excludedNow(), (WindowIDs { number, otherNumber }));
    other.reset();
    EXPECT_EQ(excludedNow(), WindowIDs { number });

    token.end();
    EXPECT_TRUE(excludedNow().empty());
}

TEST_F(AppStateHostTest, TheStandardButtonsOfATitledWindowAreHiddenAndShownAgainAndAShownWindowStaysShown)
{
    AppStateHost host(services());
    auto& state = *host.state();
    QWidget window;
    window.setObjectName("titled");
    // Its header holds the place of its buttons.
    new NativeWindowControls(nullptr, std::nullopt, &window);
    window.show();
    const auto appWindow = host.windowSystem()->window(window);
    const auto* buttons = StandardWindowButtons::find(window);
    ASSERT_TRUE(buttons);
    for (const bool hidden : { true, false, true }) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        state.hooks().setStandardButtonsHidden(appWindow, hidden);
        EXPECT_TRUE(window.isVisible());
        for (const auto kind : StandardWindowButtons::kinds) {
            const auto* button = buttons->button(kind);
            ASSERT_TRUE(button);
            EXPECT_EQ(button->isVisible(), !hidden);
            EXPECT_EQ(button->isEnabled(), !hidden);
        }
    }
}
// Counts nothing: a toolbar screenshot goes at once.
struct ImmediateCountdown final : ScreenshotCountdown {
    void run(int, std::optional<std::uint32_t>, std::function<void(bool)> done) override { done(true); }
    void cancel() override { }
};

// The pixel of the root window at the point, top-left pixels, as the X server holds it now.
QRgb screenPixel(::Display* display, int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return 0xFF000000 | (pixel & 0xFFFFFF);
}

// Gives the root window one colour all over, the desktop's own background, as the X server holds it now.
void paintRootWindow(::Display* display, QRgb colour)
{
    XSetWindowBackground(display, DefaultRootWindow(display), colour & 0xFFFFFF);
    XClearWindow(display, DefaultRootWindow(display));
    XSync(display, False);
}

TEST_F(AppStateHostTest, AToolbarScreenshotOfTheDisplayLeavesTheToolbarOut)
{
    recorderFixture.userDefaults->set("hasCompletedOnboarding", true);
    std::filesystem::create_directories(recorderFixture.folder / "data");
    std::filesystem::permissions(recorderFixture.folder / "data", std::filesystem::perms::owner_all);
    lease.start([] {}).wait();
    ASSERT_NO_THROW(lease.requireReadyForNewOperation());
    auto hostServices = services();
    hostServices.screenshotCountdown = std::make_shared<ImmediateCountdown>();
    AppStateHost host(std::move(hostServices));
    const auto state = host.state();
    host.bindHomeWindow();

    // A plain desktop, so that whatever the toolbar paints stands out from it. The root window's own
    // colour: a window of this process would be left out of the capture as one of ours.
    constexpr QRgb backdropColour = 0xFF2277CC;
    const std::unique_ptr<::Display, int (*)(::Display*)> connection(XOpenDisplay(nullptr), XCloseDisplay);
    ::Display* painter = connection.get();
    ASSERT_TRUE(painter);
    paintRootWindow(painter, backdropColour);

    state->presentHomeToolbar(false, HomeToolbarDisplayIntent::current());
    const auto toolbar = state->homeWindowController()->window();
    ASSERT_TRUE(toolbar && toolbar->isVisible());
    // Bottom-left points at scale 1 on an 800-pixel-high screen: the middle of the toolbar, top-left.
    const Rect frame = toolbar->frame();
    const int middleX = static_cast<int>(frame.midX());
    const int middleY = static_cast<int>(800 - frame.midY());
    // An error would wait in a modal alert: it fails the test with its text instead.
    const auto pump = [&](const std::function<bool()>& condition) {
        return runOnRealTimeUntil(condition, [&] {
            const auto message = state->errors().errorMessage().get();
            if (message)
                ADD_FAILURE() << *message;
            return message.has_value();
        });
    };
    // The toolbar is really on the screen before the shot.
    ASSERT_TRUE(pump([&] { return screenPixel(painter, middleX, middleY) != backdropColour; }));

    const auto displayID = host.windowSystem()->mainScreen()->displayID;
    ASSERT_TRUE(displayID);
    const auto flow = ToolbarScreenshotFlow::make(state, {});
    flow->captureDisplayScreenshot(*displayID, std::nullopt);
    std::optional<std::filesystem::path> shot;
    ASSERT_TRUE(pump([&] {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(recorderFixture.folder.path())) {
            if (entry.path().extension() == ".png" && entry.is_regular_file() && entry.file_size() > 0)
                shot = entry.path();
        }
        return shot.has_value() && !state->screenshotCaptureSession().delayedScreenshotSessionID;
    }));
    QImage image(QString::fromStdString(shot->string()));
    ASSERT_EQ(image.size(), QSize(1280, 800));
    // The desktop itself is in the picture: read from the screen once our windows are gone, not
    // composed without them (which leaves the desktop's own background out).
    EXPECT_EQ(image.pixel(10, 10), backdropColour);
    EXPECT_EQ(image.pixel(middleX, middleY), backdropColour);
    EXPECT_EQ(image.pixel(static_cast<int>(frame.minX()) + 20, middleY), backdropColour);
    // The toolbar stays away while the preview shows the still.
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_TRUE(state->errors().beginErrorPresentation() == std::nullopt);
}

// An agent's picture of the display is taken while our windows stay on the screen, where the person
// sees them: they are left out of it by the same suppression that keeps them out of a person's
// screenshot, and the picture shows what lies beneath them.
TEST_F(AppStateHostTest, AnAgentsScreenshotOfTheDisplayLeavesOurWindowsOutWhileTheyStayOnScreen)
{
    recorderFixture.userDefaults->set("hasCompletedOnboarding", true);
    std::filesystem::create_directories(recorderFixture.folder / "data");
    std::filesystem::permissions(recorderFixture.folder / "data", std::filesystem::perms::owner_all);
    // The screenshot tool writes into the scratch folder, which the application finds in place.
    std::filesystem::create_directories(recorderFixture.folder / "tmp");
    std::filesystem::permissions(recorderFixture.folder / "tmp", std::filesystem::perms::owner_all);
    lease.start([] {}).wait();
    ASSERT_NO_THROW(lease.requireReadyForNewOperation());
    auto hostServices = services();
    // The coordinator our windows register with as they are configured, as in the application.
    hostServices.captureSurfaceSuppression = CaptureSurfaceSuppressionCoordinator::shared();
    AppStateHost host(std::move(hostServices));
    const auto state = std::static_pointer_cast<AppStateAutomation>(host.state());
    host.bindHomeWindow();

    const std::unique_ptr<::Display, int (*)(::Display*)> connection(XOpenDisplay(nullptr), XCloseDisplay);
    ::Display* reader = connection.get();
    ASSERT_TRUE(reader);
    // The desktop's own background above, and another program's window, one colour all over, across
    // the lower half of the screen, where the toolbar comes up over it.
    constexpr QRgb backdropColour = 0xFF2277CC;
    paintRootWindow(reader, backdropColour);
    constexpr QRgb coverColour = 0xFFCC2211;
    test::SpawnedProgram cover({ "xlogo", "-bw", "0", "-fg", "#cc2211", "-bg", "#cc2211", "-geometry", "1280x400+0+400" });
    ASSERT_GT(cover.pid(), 0);
    const auto pump = [&](const std::function<bool()>& condition) { return runOnRealTimeUntil(condition); };
    ASSERT_TRUE(pump([&] { return screenPixel(reader, 640, 780) == coverColour; })) << "the other program's window never showed";

    state->presentHomeToolbar(false, HomeToolbarDisplayIntent::current());
    const auto toolbar = state->homeWindowController()->window();
    ASSERT_TRUE(toolbar && toolbar->isVisible());
    const Rect frame = toolbar->frame();
    const int middleX = static_cast<int>(frame.midX());
    const int middleY = static_cast<int>(800 - frame.midY());
    ASSERT_GT(middleY, 400);
    ASSERT_TRUE(pump([&] { return screenPixel(reader, middleX, middleY) != coverColour; })) << "the toolbar never showed";

    // Whether the toolbar was shown as the suppression began and as it ended.
    std::vector<bool> shownAtSuppressionTurns;
    const auto watch = CaptureSurfaceSuppressionCoordinator::shared()->excludedWindowsChanged().connect(
        [&] { shownAtSuppressionTurns.push_back(toolbar->isVisible()); });
    std::optional<AutomationHandlerResult<AutomationScreenshotCaptureResult>> answer;
    state->automationCaptureScreenshot(AutomationScreenshotTarget { AutomationScreenshotTarget::MainDisplay {} }, &lease,
        [&](AutomationHandlerResult<AutomationScreenshotCaptureResult> result) { answer = std::move(result); });
    ASSERT_TRUE(pump([&] { return answer.has_value(); })) << "the capture never answered";
    ASSERT_NO_THROW(answer->take());
    std::optional<std::filesystem::path> shot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(recorderFixture.folder.path())) {
        if (entry.path().extension() == ".png" && entry.is_regular_file() && entry.file_size() > 0)
            shot = entry.path();
    }
    ASSERT_TRUE(shot) << "no picture was kept";
    QImage image(QString::fromStdString(shot->string()));
    ASSERT_EQ(image.size(), QSize(1280, 800));
    // Under the toolbar's middle and its left end, the other program's window.
    EXPECT_EQ(image.pixel(middleX, middleY), coverColour);
    EXPECT_EQ(image.pixel(static_cast<int>(frame.minX()) + 20, middleY), coverColour);
    EXPECT_EQ(image.pixel(10, 780), coverColour);
    // Away from our windows the picture is the screen's, the desktop's background too.
    EXPECT_EQ(image.pixel(10, 10), backdropColour);
    // The toolbar stayed on the screen through the capture.
    EXPECT_EQ(shownAtSuppressionTurns, (std::vector<bool> { true, true }));
    // Nothing is left out of later pictures once the capture has answered.
    EXPECT_TRUE(CaptureSurfaceSuppressionCoordinator::shared()->activeTokens().empty());
}

}
}

namespace kestrovane::appStateHostTests {
namespace {

TEST_F(AppStateHostTest, AReplayTakesTheToolbarsPlaceFromTheFirstStepAndGivesItBack)
{
    recorderFixture.userDefaults->set("hasCompletedOnboarding", true);
    recorderFixture.userDefaults->set("welcomeCurrentStep", std::string("permissions"));
    AppStateHost host(services());
    auto& state = *host.state();
    host.bindHomeWindow();
    state.presentHomeToolbar(false, HomeToolbarDisplayIntent::current());
    const auto toolbar = state.homeWindowController()->window();
    ASSERT_TRUE(toolbar);
    ASSERT_TRUE(toolbar->isVisible());

    auto& welcome = host.welcomeWindowController();
    welcome.replayWelcome();
    ASSERT_TRUE(welcome.activePresentation());
    EXPECT_EQ(welcome.activePresentation()->mode, WelcomeWindowController::PresentationMode::replay);
    EXPECT_TRUE(welcome.window().isVisible());
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_TRUE(welcome.hasDismissKeyFilter());
    ASSERT_TRUE(welcome.view());
    EXPECT_EQ(welcome.view()->shownStep(), WelcomeStep::intro);

    welcome.view()->machine().finishOnboarding();
    EXPECT_FALSE(welcome.window().isVisible());
    EXPECT_FALSE(welcome.hasDismissKeyFilter());
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_EQ(state.screenshotCaptureSession().screenshotPreviewTransitionID, std::nullopt);
}

}
}
