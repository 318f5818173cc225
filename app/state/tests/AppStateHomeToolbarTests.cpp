#include "app/state/AppState.h"

#include "app/state/HomeToolbarPlacement.h"
#include "app/state/KestrovaneWindowID.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>

using namespace kestrovane;

namespace {

struct HomeToolbarTest : ::testing::Test, test::AppStateFixture { };

}

TEST_F(HomeToolbarTest, TheToolbarsSizeFollowsTheModeTheBetaUpdateAndFailedHotKeys)
{
    struct Case {
        AppState::CaptureMode mode;
        bool beta;
        bool hotkeyFailed;
        double width;
        double height;
    };
    const Case cases[] = {
        { AppState::CaptureMode::video, false, false, 802, 66 },
        { AppState::CaptureMode::screenshot, false, false, 660, 66 },
        { AppState::CaptureMode::video, true, false, 878, 66 },
        { AppState::CaptureMode::screenshot, true, true, 736, 138 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.width);
        state->captureMode.set(testCase.mode);
        state->betaUpdateAvailable.set(testCase.beta);
        state->failedHotkeyActions.set(testCase.hotkeyFailed ? std::set { HotkeyManager::Action::showToolbar } : std::set<HotkeyManager::Action> {});
        EXPECT_EQ(state->currentHomeWindowWidth(), testCase.width);
        EXPECT_EQ(state->currentHomeWindowHeight(), testCase.height);
    }
}

TEST(HomeToolbarPlacementGeometry, AHiddenToolbarIsCentredAboveTheBottomAndKeptInside)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        DisplayScreen screen;
        double width;
        double height;
        Rect expected;
    };
    const Case cases[] = {
        { "a laptop screen with a bottom panel", { 1, { 0, 0, 1440, 900 }, { 0, 25, 1440, 875 } }, 802, 66, { 319, 153, 802, 66 } },
        { "a screen to the right", { 2, { 1440, 0, 1920, 1080 }, { 1440, 0, 1920, 1080 } }, 736, 138, { 1440 + 592, 128, 736, 138 } },
        { "narrower than the toolbar", { 3, { 0, 0, 600, 900 }, { 0, 0, 600, 900 } }, 802, 66, { 0, 128, 802, 66 } },
        { "too low for the distance", { 4, { 0, 0, 1000, 150 }, { 0, 0, 1000, 150 } }, 802, 66, { 99, 84, 802, 66 } },
        { "lower than the toolbar", { 5, { 0, 0, 1000, 100 }, { 0, 40, 1000, 60 } }, 802, 66, { 99, 40, 802, 66 } },
        { "no visible frame: the whole frame", { 6, { 0, 0, 1000, 800 }, { nan, 0, 10, 10 } }, 802, 66, { 99, 128, 802, 66 } },
        { "no frame at all", { 7, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } }, 802, 66, { 0, 0, 802, 66 } },
        { "a width that is not positive", { 8, { 0, 0, 1000, 800 }, { 0, 0, 1000, 800 } }, -5, 66, { 500, 128, 0, 66 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(HomeToolbarPlacement::toolbarFrame(testCase.screen, testCase.width, testCase.height), testCase.expected);
    }
}

TEST_F(HomeToolbarTest, TheToolbarIsPutBackInFrontOnlyWhenNothingElseOwnsTheScreen)
{
    windowSystem = std::make_shared<test::ScriptedWindowSystem>();
    state = makeState();
    auto toolbar = windowSystem->add(std::string(KestrovaneWindowID::main));
    auto welcome = windowSystem->add(std::string(KestrovaneWindowID::welcome), false);
    auto other = std::make_shared<test::TestWindow>("other");
    state->toolbarPresentationState.homeToolbarWindow = toolbar;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::shared_ptr<AppWindow> window;
        bool allowed;
    };
    const Case cases[] = {
        { "on home with nothing in the way", {}, toolbar, true },
        { "no window", {}, nullptr, false },
        { "not the hot-key window", {}, other, false },
        { "while recording", [&] { state->setCurrentScreen(AppScreen::recording); }, toolbar, false },
        { "the recording lifecycle occupied", [&] { screenRecorder->finalizingStop = true; }, toolbar, false },
        { "a preview hand-off pending", [&] { state->screenshotCaptureSession().screenshotPreviewTransitionID = Uuid::random(); }, toolbar, false },
        { "welcome showing", [&] { welcome->visible = true; }, toolbar, false },
        { "an editor visible", [&] { editorWindows.visibleEditorWindow = true; }, toolbar, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.arrange)
            testCase.arrange();
        EXPECT_EQ(state->canApplyCurrentHomeToolbarReassertion(testCase.window), testCase.allowed);
        state->setCurrentScreen(AppScreen::home);
        screenRecorder->finalizingStop = false;
        state->screenshotCaptureSession().screenshotPreviewTransitionID.reset();
        welcome->visible = false;
        editorWindows.visibleEditorWindow = false;
    }
}

TEST_F(HomeToolbarTest, PresentingShowsTheToolbarOrBeforeOnboardingTheWelcomeOnceTheRuntimeIsReleased)
{
    struct Case {
        const char* name;
        std::optional<bool> onboardingCompleted;
        std::optional<bool> runtimePermitted;
        bool toolbar;
        bool welcome;
    };
    const Case cases[] = {
        { "onboarding complete", true, false, true, false },
        { "onboarding incomplete, runtime released", false, true, false, true },
        { "onboarding never recorded, no install flow", std::nullopt, std::nullopt, false, true },
        { "onboarding incomplete, install flow holds the runtime", false, false, false, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto controller = std::make_shared<test::RecordingHomeWindowController>();
        int welcomes = 0;
        AppStateHooks hooks;
        hooks.makeHomeWindowController = [&] { return controller; };
        hooks.showOnboardingWelcome = [&] { ++welcomes; };
        if (testCase.runtimePermitted)
            hooks.isRuntimePermitted = [permitted = *testCase.runtimePermitted] { return permitted; };
        if (testCase.onboardingCompleted)
            preferences.defaults->set("hasCompletedOnboarding", *testCase.onboardingCompleted);
        else
            preferences.defaults->remove("hasCompletedOnboarding");
        state = makeState(std::move(hooks));
        state->setCurrentScreen(AppScreen::recording);
        state->presentHomeToolbar(true, HomeToolbarDisplayIntent::mouse());
        EXPECT_EQ(state->currentScreen(), AppScreen::home);
        EXPECT_EQ(controller->shows.size(), testCase.toolbar ? 1u : 0u);
        if (testCase.toolbar) {
            EXPECT_TRUE(controller->shows[0].first);
            EXPECT_TRUE(controller->shows[0].second == HomeToolbarDisplayIntent::mouse());
        }
        EXPECT_EQ(welcomes, testCase.welcome ? 1 : 0);
    }
}

TEST_F(HomeToolbarTest, TheControllerIsKeptWhileItsWindowIsTheMainWindowAndLaysOutOnlyOnHome)
{
    windowSystem = std::make_shared<test::ScriptedWindowSystem>();
    preferences.defaults->set("hasCompletedOnboarding", true);
    auto toolbar = windowSystem->add(std::string(KestrovaneWindowID::main));
    int made = 0;
    std::shared_ptr<test::RecordingHomeWindowController> latest;
    AppStateHooks hooks;
    hooks.makeHomeWindowController = [&] {
        ++made;
        latest = std::make_shared<test::RecordingHomeWindowController>(toolbar);
        return latest;
    };
    state = makeState(std::move(hooks));

    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& line) {
        if (line.category == "Startup")
            lines.push_back(line);
    });
    auto* first = state->homeWindowController();
    EXPECT_EQ(state->homeWindowController(), first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(state->toolbarPresentationState.homeToolbarWindow.lock(), toolbar);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message.rfind("HomeWindowController created elapsed=", 0), 0u);
    EXPECT_TRUE(std::regex_match(lines[0].message, std::regex("HomeWindowController created elapsed=[0-9]+\\.[0-9]{2}ms")));

    state->reapplyHomeToolbarWindowLayout(true);
    state->setCurrentScreen(AppScreen::recording);
    state->reapplyHomeToolbarWindowLayout(false);
    EXPECT_EQ(latest->layouts, std::vector<bool> { true });

    // Once its window is gone a new controller replaces it.
    toolbar->close();
    state->homeWindowController();
    EXPECT_EQ(made, 2);
}
