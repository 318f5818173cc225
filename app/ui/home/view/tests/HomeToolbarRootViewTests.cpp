#include "app/state/errors/AppErrorQueue.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/state/selection/AreaHighlightPresentationBridge.h"
#include "app/state/settings/SettingsOpener.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/ui/home/selection/AreaHighlightView.h"
#include "app/ui/home/selection/AreaOverlayGeometry.h"
#include "app/ui/home/view/AreaHighlightPanel.h"
#include "app/ui/home/view/HomeCapturePermissionNoticeView.h"
#include "app/ui/home/view/HomeToolbarRootView.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/HomeToolbarNoticeContent.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::homeToolbarRootViewTests {
namespace {

using Route = HomeToolbarRootView::Route;
using StartEvent = RecordingStartEvent;
using Permission = ScreenCapturePermissionStatus;

// The recording overlay's controller as the state keeps it: what it was asked to do.
class RecordingOverlay final : public RecordingOverlayWindowControlling {
public:
    std::vector<std::string> calls;
    std::vector<RecordingOverlayPlacement> placements;

    void setWindowLevel(int) override { }
    void refreshPlacement(const std::string&, const std::shared_ptr<AppWindow>&) override { }
    void show(const RecordingOverlayPlacement& placement, const std::string& reason) override
    {
        placements.push_back(placement);
        calls.push_back("show " + reason);
    }
    void hide() override { calls.push_back("hide"); }
    void restoreFrontmostWithoutActivation(const std::string& reason) override { calls.push_back("restore " + reason); }
};

// The recorder's published properties, set by the test as the recorder would.
struct RecorderProperties {
    Signal<> willChange;
    PublishedProperty<std::optional<StartEvent>> startEvent { willChange };
    PublishedProperty<bool> isRecording { willChange, false };
    PublishedProperty<Permission> permission { willChange, Permission::notDetermined };
    PublishedProperty<std::optional<Rect>> area { willChange };
    PublishedProperty<std::optional<std::string>> unavailable { willChange };
    std::uint32_t overlayDisplay = 7;
    int screenCaptureRequests = 0;

    HomeToolbarRecorderFeed feed()
    {
        return { &startEvent, &isRecording, &permission, &area,
            [this](std::optional<std::uint32_t>) -> std::optional<std::uint32_t> { return overlayDisplay; }, nullptr };
    }
};

struct RootViewTest : ::testing::Test, test::AppStateFixture {
    int argc = 1;
    char name[27] = "kv_ui_home_root_view_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    RecorderProperties recorder;
    std::shared_ptr<RecordingOverlay> overlay = std::make_shared<RecordingOverlay>();
    bool screenCaptureAllowed = true;
    bool inputAllowed = true;
    SettingsOpener settings;
    std::vector<std::string> openedTabs;
    std::vector<std::string> openedURLs;
    // The screens the area highlight panels cover, as the desktop lists them.
    std::vector<DisplayScreen> screens { { 1, { 0, 0, 1440, 900 }, { 0, 0, 1440, 875 } }, { 2, { 1440, 0, 1920, 1080 }, { 1440, 0, 1920, 1080 } } };
    bool compositor = true;
    // What the server says of each shown panel's input region, and how often it was asked.
    std::optional<bool> panelsPassInput = true;
    int inputChecks = 0;
    int homeViewsMade = 0;
    std::shared_ptr<AppState> home;
    std::unique_ptr<HomeToolbarRootView> view;
    // A Wayland desktop: the recorder asks the portal, and the desktop withholds the input.
    bool wayland = false;
    // The recorder says whether the screen can be captured at all, wherever it runs.
    bool feedsUnavailable = false;

    void SetUp() override
    {
        settings.install([this](SettingsOpener::Tab tab) { openedTabs.emplace_back(SettingsOpener::tabName(tab)); });
        preferences.defaults->set("hasCompletedOnboarding", true);
        AppStateHooks hooks;
        hooks.makeRecordingOverlayWindowController = [this]() -> std::shared_ptr<RecordingOverlayWindowControlling> { return overlay; };
        home = AppState::make(environment(std::move(hooks)));
    }

    void TearDown() override { view.reset(); }

    HomeToolbarRootView& make()
    {
        HomeToolbarRootView::Services services;
        services.recorder = recorder.feed();
        services.permissions = { .screenCapturePreflight = [this] { return screenCaptureAllowed; },
            .isAccessibilityTrusted = [this] { return inputAllowed; },
            .inputWithheldByDesktop = [this] { return wayland; } };
        if (wayland || feedsUnavailable)
            services.recorder.screenCaptureUnavailable = &recorder.unavailable;
        if (wayland) {
            services.recorder.requestScreenCapture = [this] { ++recorder.screenCaptureRequests; };
        }
        services.settings = &settings;
        services.screens = [this] { return screens; };
        services.hasCompositingManager = [this] { return compositor; };
        services.panelPassesInput = [this](const AreaHighlightPanel&) {
            ++inputChecks;
            return panelsPassInput;
        };
        services.openURL = [this](const QUrl& url) { openedURLs.push_back(url.fragment().toStdString()); };
        services.makeHomeView = [this] {
            ++homeViewsMade;
            auto* made = new QWidget;
            made->setObjectName("homeView");
            return made;
        };
        view = std::make_unique<HomeToolbarRootView>(home, std::move(services));
        return *view;
    }
    HomeToolbarRootView& appeared()
    {
        make().handleAppear();
        executor.runUntilIdle();
        return *view;
    }
    std::string contentName() const { return view->routedContent() ? view->routedContent()->objectName().toStdString() : "none"; }
};

TEST_F(RootViewTest, RoutesByOnboardingPermissionsAndScreenInTheTablesOrder)
{
    struct Row {
        const char* name;
        bool onboarded;
        bool screenCapture;
        bool input;
        AppScreen screen;
        Route route;
        std::string content;
    };
    const Row rows[] = {
        { "before onboarding, whatever the permissions", false, false, false, AppScreen::home, Route::nothing, "none" },
        { "before onboarding, all allowed", false, true, true, AppScreen::home, Route::nothing, "none" },
        { "screen capture missing", true, false, true, AppScreen::home, Route::permissionNotice, "home_screenRecordingPermission" },
        { "input missing", true, true, false, AppScreen::home, Route::permissionNotice, "home_accessibilityPermission" },
        { "blocked during a recording", true, false, false, AppScreen::recording, Route::permissionNotice,
            "home_capturePermissions_screenRecordingFirst" },
        { "ready while recording", true, true, true, AppScreen::recording, Route::nothing, "none" },
        { "ready at home", true, true, true, AppScreen::home, Route::home, "homeView" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        preferences.defaults->set("hasCompletedOnboarding", row.onboarded);
        screenCaptureAllowed = row.screenCapture;
        inputAllowed = row.input;
        home->setCurrentScreen(row.screen);
        appeared();
        EXPECT_EQ(view->route(), row.route);
        EXPECT_EQ(contentName(), row.content);
        view.reset();
        home->setCurrentScreen(AppScreen::home);
        executor.runUntilIdle();
    }
}

TEST_F(RootViewTest, CompletingOnboardingShowsNothingUntilTheGateTaskHasSynced)
{
    preferences.defaults->set("hasCompletedOnboarding", false);
    appeared();
    EXPECT_EQ(view->permissionGate(), HomeCapturePermissionGate::checking());
    preferences.defaults->set("hasCompletedOnboarding", true);
    // The preferences announce their change in a task of their own executor; the gate is read in a
    // task after that.
    MainExecutor::shared().runUntilIdle();
    EXPECT_EQ(view->route(), Route::nothing);
    EXPECT_EQ(view->permissionGate(), HomeCapturePermissionGate::checking());
    executor.runUntilIdle();
    EXPECT_EQ(view->route(), Route::home);
    EXPECT_TRUE(view->hasRefreshedPermissionGate());
}

TEST_F(RootViewTest, OnAWaylandDesktopTheNoticesButtonAsksThePortalAndADesktopWithoutOneOffersTheToolbar)
{
    const std::string noPortal = "This desktop offers no screen sharing portal, so Kestrovane can\u2019t record the screen or take screenshots here.";
    wayland = true;
    screenCaptureAllowed = false;
    // XWayland would let the input of its own windows be followed; the desktop's word counts.
    inputAllowed = true;
    appeared();
    ASSERT_EQ(view->route(), Route::permissionNotice);
    EXPECT_EQ(contentName(), "home_screenRecordingPermission");
    EXPECT_EQ(view->findChild<QLabel*>("homeToolbarNotice_title")->text().toStdString(), "Screen Recording Access Required");
    EXPECT_EQ(dynamic_cast<HomeCapturePermissionNoticeView*>(view->routedContent())->content()->content().detail,
        "Choose the screen to share in your desktop\u2019s dialog to record it.");
    auto* button = view->findChild<DSButton*>("home_screenRecordingPermission_openSettings");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text().toStdString(), "Allow");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(recorder.screenCaptureRequests, 1);
    EXPECT_TRUE(openedURLs.empty());
    // Refused in the portal's dialog: the notice says so, and its Allow asks again.
    recorder.permission.set(Permission::denied);
    executor.runUntilIdle();
    ASSERT_EQ(view->route(), Route::permissionNotice);
    EXPECT_EQ(contentName(), "home_screenRecordingPermission");
    EXPECT_EQ(dynamic_cast<HomeCapturePermissionNoticeView*>(view->routedContent())->content()->content().detail,
        "The desktop\u2019s screen sharing was refused. Allow it to record the screen.");
    button = view->findChild<DSButton*>("home_screenRecordingPermission_openSettings");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text().toStdString(), "Allow");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(recorder.screenCaptureRequests, 2);
    EXPECT_TRUE(openedURLs.empty());
    // Granted in the portal's dialog: the toolbar's controls, with the input withheld.
    recorder.permission.set(Permission::granted);
    executor.runUntilIdle();
    EXPECT_EQ(view->route(), Route::home);

    // Where the screen cannot be captured at all there is nothing to grant: the toolbar's controls
    // stay, and the home view says why nothing can be recorded.
    recorder.permission.set(Permission::notDetermined);
    recorder.unavailable.set(noPortal);
    executor.runUntilIdle();
    ASSERT_EQ(view->route(), Route::home);
    EXPECT_EQ(contentName(), "homeView");
    EXPECT_EQ(view->findChild<QLabel*>("homeToolbarNotice_title"), nullptr);
    EXPECT_EQ(view->findChild<DSButton*>("home_screenRecordingPermission_openSettings"), nullptr);
    EXPECT_TRUE(openedURLs.empty());
    EXPECT_EQ(recorder.screenCaptureRequests, 2);
}

TEST_F(RootViewTest, AScreenThatCannotBeCapturedAtAllStillSaysSoWhileTheInputIsMissingToo)
{
    const std::string noPortal = "No xdg-desktop-portal answers on this desktop\u2019s session bus.";
    feedsUnavailable = true;
    screenCaptureAllowed = false;
    inputAllowed = false;
    appeared();
    recorder.unavailable.set(noPortal);
    executor.runUntilIdle();
    ASSERT_EQ(view->route(), Route::permissionNotice);
    EXPECT_EQ(contentName(), "home_screenRecordingUnavailable");
    auto* notice = dynamic_cast<HomeCapturePermissionNoticeView*>(view->routedContent());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->content()->content().title, "Screen Recording Unavailable");
    EXPECT_EQ(notice->content()->content().detail, noPortal);
    auto* learnMore = view->findChild<DSButton*>("home_screenRecordingUnavailable_learnMore");
    ASSERT_TRUE(learnMore);
    QTest::mouseClick(learnMore, Qt::LeftButton);
    EXPECT_EQ(openedURLs, (std::vector<std::string> { "Privacy_ScreenCapture" }));
}

TEST_F(RootViewTest, TheNoticeNamesThePrimaryPermissionAndGivesWayAfterAnActivationOnceAllowed)
{
    screenCaptureAllowed = false;
    inputAllowed = false;
    appeared();
    ASSERT_EQ(view->route(), Route::permissionNotice);
    EXPECT_EQ(view->permissionGate(),
        HomeCapturePermissionGate::blocked({ HomeCapturePermissionKind::screenRecording, HomeCapturePermissionKind::accessibility }));
    auto* title = view->findChild<QLabel*>("homeToolbarNotice_title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text().toStdString(), "Screen Recording and Accessibility Access Required");
    auto* button = view->findChild<DSButton*>("home_screenRecordingPermission_openSettings");
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);

    screenCaptureAllowed = true;
    view->handleApplicationDidBecomeActive();
    // An activation re-reads the gate without showing nothing in between.
    EXPECT_EQ(view->route(), Route::permissionNotice);
    executor.runUntilIdle();
    ASSERT_EQ(view->route(), Route::permissionNotice);
    title = view->findChild<QLabel*>("homeToolbarNotice_title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text().toStdString(), "Accessibility Access Required");
    button = view->findChild<DSButton*>("home_accessibilityPermission_openSettings");
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // The help's section of the permission to fix first; the settings stay closed.
    EXPECT_EQ(openedURLs, (std::vector<std::string> { "Privacy_ScreenCapture", "Privacy_Accessibility" }));
    EXPECT_TRUE(openedTabs.empty());

    inputAllowed = true;
    view->handleApplicationDidBecomeActive();
    executor.runUntilIdle();
    EXPECT_EQ(view->route(), Route::home);
    EXPECT_EQ(contentName(), "homeView");
}

TEST_F(RootViewTest, LeavingTheHomeRouteDestroysTheHomeViewAndComingBackMakesANewOne)
{
    appeared();
    QPointer<QWidget> first = view->routedContent();
    ASSERT_TRUE(first);
    home->setCurrentScreen(AppScreen::recording);
    EXPECT_FALSE(first);
    EXPECT_EQ(view->route(), Route::nothing);
    home->setCurrentScreen(AppScreen::home);
    EXPECT_EQ(view->route(), Route::home);
    EXPECT_TRUE(view->routedContent());
    EXPECT_EQ(homeViewsMade, 2);
}

TEST_F(RootViewTest, APublishedStatusBeforeTheFirstRefreshOnlyCountsWhenItIsNotUndetermined)
{
    screenCaptureAllowed = false;
    make();
    recorder.permission.set(Permission::notDetermined);
    EXPECT_EQ(view->permissionGate(), HomeCapturePermissionGate::checking());
    recorder.permission.set(Permission::granted);
    EXPECT_EQ(view->permissionGate(), HomeCapturePermissionGate::ready());

    view->handleAppear();
    executor.runUntilIdle();
    ASSERT_TRUE(view->hasRefreshedPermissionGate());
    recorder.permission.set(Permission::notDetermined);
    EXPECT_EQ(view->permissionGate(), HomeCapturePermissionGate::blocked({ HomeCapturePermissionKind::screenRecording }));
}

TEST_F(RootViewTest, ADeniedStatusWithdrawsAWaitingCaptureErrorButNotAnotherOperations)
{
    struct Case {
        const char* name;
        std::function<void(AppState&)> raise;
        std::optional<std::string> kept;
    };
    const Case cases[] = {
        { "a capture error", [](AppState& state) { state.errors().handleCaptureError(std::runtime_error("The display went away.")); }, std::nullopt },
        { "a save error", [](AppState& state) { state.errors().showError("The project couldn’t be saved."); }, "The project couldn’t be saved." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        make();
        testCase.raise(*home);
        recorder.permission.set(Permission::denied);
        EXPECT_EQ(home->errors().pendingOrdinaryErrorMessage(), testCase.kept);
        EXPECT_EQ(home->errors().errorMessage().get(), testCase.kept);
        view.reset();
        home->errors().withdrawPendingError();
    }
}

TEST_F(RootViewTest, QueuedErrorsAreShownOneAlertAfterAnother)
{
    int open = 0;
    int mostOpen = 0;
    alerts.whileShowingError = [&](const std::string& message) {
        ++open;
        mostOpen = std::max(mostOpen, open);
        if (message == "First <b>failure</b>.")
            home->errors().showError("Second failure.");
        // A try while this alert is up shows nothing more.
        executor.runUntilIdle();
        --open;
    };
    home->errors().showError("First <b>failure</b>.");
    appeared();
    EXPECT_EQ(alerts.errors, (std::vector<std::string> { "First <b>failure</b>.", "Second failure." }));
    EXPECT_EQ(mostOpen, 1);
    EXPECT_FALSE(view->isPresentingErrorAlert());
}

TEST_F(RootViewTest, AStartEventPresentsTheOverlayOnceAndSwitchesToTheRecordingScreen)
{
    appeared();
    const StartEvent event { Uuid::random(), 3 };
    recorder.isRecording.set(true);
    recorder.startEvent.set(event);
    executor.runUntilIdle();
    EXPECT_EQ(overlay->calls, (std::vector<std::string> { "show recordingStartEvent" }));
    ASSERT_EQ(overlay->placements.size(), 1u);
    EXPECT_EQ(overlay->placements.front().targetDisplayID, 3u);
    EXPECT_EQ(home->currentScreen(), AppScreen::recording);
    EXPECT_EQ(view->lastAppliedRecordingStartToken(), event.token);
    EXPECT_EQ(home->toolbarPresentationState.recordingOverlayWindowController, overlay);
}

TEST_F(RootViewTest, TheRecordingScreenWithoutAnAppliedEventPresentsTheOverlayByTheScreenChange)
{
    struct Case {
        const char* name;
        std::optional<StartEvent> published;
    };
    const Case cases[] = { { "no event", std::nullopt }, { "an event this view never applied", StartEvent { Uuid::random(), 2 } } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        preferences.defaults->set("hasCompletedOnboarding", false);
        make();
        // Published while onboarding was incomplete, so never applied.
        recorder.startEvent.set(testCase.published);
        preferences.defaults->set("hasCompletedOnboarding", true);
        executor.runUntilIdle();
        overlay->calls.clear();
        home->setCurrentScreen(AppScreen::recording);
        EXPECT_EQ(overlay->calls, (std::vector<std::string> { "show currentScreen->recording" }));
        home->setCurrentScreen(AppScreen::home);
        view.reset();
    }
}

TEST_F(RootViewTest, RecordingWithoutAStartEventFallsBackOneTurnLaterUnlessTheEventArrivesInThatTurn)
{
    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& record) {
        if (record.category == HomeToolbarRootView::logCategory && record.level >= LogLevel::error)
            lines.push_back(record);
    });
    appeared();
    recorder.isRecording.set(true);
    EXPECT_TRUE(overlay->calls.empty());
    executor.runUntilIdle();
    EXPECT_EQ(overlay->calls, (std::vector<std::string> { "show currentScreen->recording" }));
    EXPECT_EQ(home->currentScreen(), AppScreen::recording);
    ASSERT_EQ(overlay->placements.size(), 1u);
    EXPECT_EQ(overlay->placements.front().targetDisplayID, 7u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().level, LogLevel::error);
    EXPECT_EQ(lines.front().subsystem, "com.kestrovane");
    EXPECT_EQ(lines.front().message, "Recording became active without recordingStartEvent; falling back overlay placement to displayID=7");

    // Home again; the next recording's event comes in the same turn as its flag.
    recorder.isRecording.set(false);
    home->setCurrentScreen(AppScreen::home);
    overlay->calls.clear();
    recorder.isRecording.set(true);
    recorder.startEvent.set(StartEvent { Uuid::random(), 4 });
    executor.runUntilIdle();
    EXPECT_EQ(overlay->calls, (std::vector<std::string> { "show recordingStartEvent" }));
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(RootViewTest, ReturningHomeHidesTheOverlayAndClearsTheTokenSoTheNextStartPresentsAgain)
{
    appeared();
    recorder.startEvent.set(StartEvent { Uuid::random(), 3 });
    home->setCurrentScreen(AppScreen::home);
    EXPECT_FALSE(view->lastAppliedRecordingStartToken());
    recorder.startEvent.set(StartEvent { Uuid::random(), 5 });
    EXPECT_EQ(overlay->calls, (std::vector<std::string> { "show recordingStartEvent", "hide", "show recordingStartEvent" }));
    EXPECT_EQ(overlay->placements.back().targetDisplayID, 5u);

    view->handleApplicationDidBecomeActive();
    EXPECT_EQ(overlay->calls.back(), "restore didBecomeActive");
}

TEST_F(RootViewTest, BeforeOnboardingNothingReactsToRecordingsOrActivation)
{
    preferences.defaults->set("hasCompletedOnboarding", false);
    appeared();
    recorder.isRecording.set(true);
    recorder.startEvent.set(StartEvent { Uuid::random(), 3 });
    view->handleApplicationDidBecomeActive();
    executor.runUntilIdle();
    EXPECT_TRUE(overlay->calls.empty());
    EXPECT_EQ(home->currentScreen(), AppScreen::home);
    EXPECT_EQ(view->permissionGate(), HomeCapturePermissionGate::checking());
}

// The frames of the panels and the area each outlines, one line per panel.
std::vector<std::string> panelState(const HomeToolbarRootView& view)
{
    std::vector<std::string> lines;
    for (const auto& panel : view.areaHighlightPanels()) {
        const Rect frame = panel->frame();
        std::string line = std::to_string(int(frame.x)) + "," + std::to_string(int(frame.y)) + " " + std::to_string(int(frame.width)) + "x"
            + std::to_string(int(frame.height));
        if (const auto* content = panel->content())
            line += " area " + std::to_string(content->areaRect().x) + " " + std::to_string(content->areaRect().width);
        lines.push_back(line + (panel->isVisible() ? " shown" : " hidden"));
    }
    return lines;
}

TEST_F(RootViewTest, TheAreaFollowsTheRecorderWithoutJitterAndTheBridgeHooksLiveWithTheView)
{
    appeared();
    // The user's confirmation makes one panel per screen at once.
    AreaHighlightPresentationBridge::presentIfInstalled(Rect { 10, 10, 300, 200 });
    EXPECT_EQ(panelState(*view), (std::vector<std::string> { "0,0 1440x900 area 10.000000 300.000000 shown", "1440,0 1920x1080 area 10.000000 300.000000 shown" }));
    const std::vector<const AreaHighlightPanel*> first { view->areaHighlightPanels()[0].get(), view->areaHighlightPanels()[1].get() };

    // The recorder's publication of the same area, its jitter and a real move: the same panels.
    recorder.area.set(Rect { 10, 10, 300, 200 });
    recorder.area.set(Rect { 10.4, 9.6, 300.3, 200.2 });
    EXPECT_EQ(view->areaHighlightPanels()[0]->content()->areaRect(), (Rect { 10, 10, 300, 200 }));
    recorder.area.set(Rect { 12, 10, 301, 200 });
    EXPECT_EQ(panelState(*view), (std::vector<std::string> { "0,0 1440x900 area 12.000000 301.000000 shown", "1440,0 1920x1080 area 12.000000 301.000000 shown" }));
    EXPECT_EQ(view->areaHighlightPanels()[0].get(), first[0]);
    EXPECT_EQ(view->areaHighlightPanels()[1].get(), first[1]);

    recorder.area.set(std::nullopt);
    EXPECT_TRUE(view->areaHighlightPanels().empty());
    recorder.area.set(std::nullopt);
    EXPECT_TRUE(view->areaHighlightPanels().empty());
    view.reset();
    EXPECT_FALSE(AreaHighlightPresentationBridge::presentAreaHighlight);
    EXPECT_FALSE(AreaHighlightPresentationBridge::dismissAreaHighlight);
}

TEST_F(RootViewTest, ThePanelsAreRemadeOnTheNextUpdateAfterTheScreensChange)
{
    struct Case {
        const char* name;
        std::vector<DisplayScreen> screens;
        std::vector<std::string> panels;
    };
    const DisplayScreen main { 1, { 0, 0, 1440, 900 }, { 0, 0, 1440, 875 } };
    const std::vector<Case> cases {
        { "a screen added", { main, { 2, { 1440, 0, 1920, 1080 }, {} }, { 3, { -800, 0, 800, 600 }, {} } },
            { "0,0 1440x900 area 100.000000 400.000000 shown", "1440,0 1920x1080 area 100.000000 400.000000 shown",
                "-800,0 800x600 area 100.000000 400.000000 shown" } },
        { "a frame changed by half a point", { main, { 2, { 1440.5, 0, 1920, 1080 }, {} } },
            { "0,0 1440x900 area 100.000000 400.000000 shown", "1440,0 1920x1080 area 100.000000 400.000000 shown" } },
        { "a screen removed", { main }, { "0,0 1440x900 area 100.000000 400.000000 shown" } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        appeared();
        view->showAreaHighlightPanels({ 100, 100, 400, 300 });
        const AreaHighlightPanel* before = view->areaHighlightPanels().front().get();
        screens = entry.screens;
        // Without an area update the panels stay as they are.
        EXPECT_FALSE(view->areaHighlightPanelsMatchCurrentScreens(screens));
        EXPECT_EQ(view->areaHighlightPanels().size(), 2u);
        view->showAreaHighlightPanels({ 100, 100, 400, 300 });
        EXPECT_EQ(panelState(*view), entry.panels);
        EXPECT_NE(view->areaHighlightPanels().front().get(), before);
        EXPECT_TRUE(view->areaHighlightPanelsMatchCurrentScreens(screens));
        view.reset();
        screens = { main, { 2, { 1440, 0, 1920, 1080 }, {} } };
    }
}

TEST_F(RootViewTest, AnAreaWithoutAHoleOnAnyScreenShowsNoPanels)
{
    struct Case {
        const char* name;
        Rect area;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases {
        { "empty", { 100, 100, 0, 300 } },
        { "not a number", { nan, 100, 300, 300 } },
        { "infinite", { 100, 100, std::numeric_limits<double>::infinity(), 300 } },
        { "on no screen", { 5000, 5000, 300, 300 } },
    };
    appeared();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        view->showAreaHighlightPanels({ 100, 100, 400, 300 });
        ASSERT_EQ(view->areaHighlightPanels().size(), 2u);
        view->showAreaHighlightPanels(entry.area);
        EXPECT_TRUE(view->areaHighlightPanels().empty());
    }
}

TEST_F(RootViewTest, WithoutACompositorAPanelShowsOnlyTheOutlineRingAndHidesOnAScreenWithoutTheArea)
{
    compositor = false;
    appeared();
    view->showAreaHighlightPanels({ 100, 100, 400, 300 });
    ASSERT_EQ(view->areaHighlightPanels().size(), 2u);
    const AreaHighlightPanel& onArea = *view->areaHighlightPanels()[0];
    EXPECT_FALSE(onArea.isTranslucent());
    ASSERT_TRUE(onArea.content());
    EXPECT_FALSE(onArea.content()->drawsScrim());
    // The shape is the ring around the area: its edge, not its middle nor the rest of the screen.
    const QRegion shape = onArea.mask();
    const QRectF area = AreaOverlayGeometry::localRect({ 100, 100, 400, 300 }, { 0, 0, 1440, 900 });
    EXPECT_TRUE(shape.contains(QPoint(int(area.left()), int(area.center().y()))));
    EXPECT_TRUE(shape.contains(QPoint(int(area.left()) - 2, int(area.center().y()))));
    EXPECT_FALSE(shape.contains(area.center().toPoint()));
    EXPECT_FALSE(shape.contains(QPoint(10, 10)));
    EXPECT_TRUE(onArea.isVisible());
    // The other screen has no part of the area: no ring, so its panel stays hidden.
    EXPECT_FALSE(view->areaHighlightPanels()[1]->isVisible());
}

TEST_F(RootViewTest, PanelsThatWouldTakeClicksCloseAndNoMoreAreShown)
{
    struct Case {
        const char* name;
        std::optional<bool> passesInput;
        bool shown;
    };
    const std::vector<Case> cases {
        { "input passes", true, true },
        { "the server cannot say", std::nullopt, true },
        { "input is taken", false, false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        panelsPassInput = entry.passesInput;
        inputChecks = 0;
        appeared();
        view->showAreaHighlightPanels({ 100, 100, 400, 300 });
        EXPECT_EQ(view->areaHighlightPanels().size(), entry.shown ? 2u : 0u);
        EXPECT_GE(inputChecks, 1);
        // Asked once after the panels first map, not at every update.
        const int checks = inputChecks;
        view->showAreaHighlightPanels({ 120, 100, 400, 300 });
        EXPECT_EQ(view->areaHighlightPanels().size(), entry.shown ? 2u : 0u);
        EXPECT_EQ(inputChecks, checks);
        view.reset();
    }
}

TEST_F(RootViewTest, TheRequestToOpenSettingsOpensTheGeneralTab)
{
    appeared();
    notifications.post(AppNotificationName::didRequestOpenSettings, {});
    executor.runUntilIdle();
    EXPECT_EQ(openedTabs, (std::vector<std::string> { "general" }));
}

}
}
