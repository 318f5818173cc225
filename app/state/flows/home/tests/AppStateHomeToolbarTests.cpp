
#include "app/state/hotkeys/AppHotkeys.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/state/placement/HomeToolbarDisplayResolver.h"
#include "app/state/placement/HomeToolbarPlacement.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/state/windows/ContentWindowSettings.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <regex>
#include <vector>

namespace kestrovane::appStateHomeToolbarTests {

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
        state->hotkeys().failedActions().set(testCase.hotkeyFailed ? std::set { HotkeyManager::Action::showToolbar } : std::set<HotkeyManager::Action> {});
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

TEST(HomeToolbarDisplayResolverChoice, TheWindowsScreenThenThePointersThenTheFallback)
{
    const DisplayScreen window { 1, { 0, 0, 1440, 900 }, { 0, 25, 1440, 875 } };
    const DisplayScreen pointer { 2, { 1440, 0, 1920, 1080 }, { 1440, 0, 1920, 1080 } };
    const DisplayScreen main { 3, { 0, 900, 800, 600 }, { 0, 900, 800, 600 } };
    using Screen = std::optional<DisplayScreen>;
    struct Case {
        const char* name;
        Screen window;
        Screen pointer;
        Screen main;
        std::vector<DisplayScreen> screens;
        Screen expected;
    };
    const Case cases[] = {
        { "the window's own", window, pointer, main, { pointer, main }, window },
        { "the window on none: the pointer's", std::nullopt, pointer, main, { pointer, main }, pointer },
        { "neither: the main screen", std::nullopt, std::nullopt, main, { pointer, main }, main },
        { "no main screen: the first", std::nullopt, std::nullopt, std::nullopt, { pointer, main }, pointer },
        { "no screens at all", std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto fallback = HomeToolbarDisplayResolver::fallbackScreen(testCase.main, testCase.screens);
        EXPECT_EQ(HomeToolbarDisplayResolver::screen(testCase.window, testCase.pointer, fallback), testCase.expected);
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

namespace {

// The hot key and hiding, over a scripted application whose main window is the controller's toolbar.
struct ToolbarHotkeyTest : ::testing::Test, test::AppStateFixture {
    std::shared_ptr<test::ScriptedWindowSystem::Window> toolbar;
    std::shared_ptr<test::RecordingHomeWindowController> controller;
    std::shared_ptr<test::LoggingOverlayController> overlay;
    bool selectionActive = false;
    bool runtimePermitted = true;

    // A fresh state and application: the toolbar shown, key, in the active application.
    void remake()
    {
        windowSystem = std::make_shared<test::ScriptedWindowSystem>();
        toolbar = windowSystem->add(std::string(KestrovaneWindowID::main));
        windowSystem->key = toolbar;
        controller = std::make_shared<test::RecordingHomeWindowController>(toolbar, &flowSteps);
        overlay = std::make_shared<test::LoggingOverlayController>();
        selectionActive = false;
        runtimePermitted = true;
        preferences.defaults->set("hasCompletedOnboarding", true);
        AppStateHooks hooks;
        hooks.makeHomeWindowController = [this] { return controller; };
        hooks.makeRecordingOverlayWindowController = [this] { return overlay; };
        hooks.isAreaSelectionSessionActive = [this] { return selectionActive; };
        hooks.transferSelectionToPreviewTransition = [this] { flowSteps.add("hand selection over"); };
        hooks.dismissScreenshotPreview = [this] { flowSteps.add("dismiss preview"); };
        hooks.showOnboardingWelcome = [this] { flowSteps.add("welcome"); };
        hooks.isRuntimePermitted = [this] { return runtimePermitted; };
        state = makeState(std::move(hooks));
        state->homeWindowController();
        state->homeWindowController();
        flowSteps.take();
    }
};

}

TEST_F(ToolbarHotkeyTest, TheHotKeyHidesAToolbarOnScreenAndSummonsItOtherwise)
{
    const std::vector<std::string> shows { "cancel hot-key", "dismiss preview", "present toolbar" };
    struct Case {
        const char* name;
        std::function<void(ToolbarHotkeyTest&)> arrange;
        std::vector<std::string> steps;
        bool overlayShown = false;
        int areaCancels = 0;
    };
    const Case cases[] = {
        { "a visible key toolbar in the active application hides", {}, { "cancel hot-key", "dismiss preview", "hide toolbar" } },
        { "a visible toolbar of an application that is not active hides", [](auto& test) { test.windowSystem->applicationActive = false; },
            { "cancel hot-key", "dismiss preview", "hide toolbar" } },
        { "a visible toolbar without the keyboard hides", [](auto& test) { test.windowSystem->key = nullptr; },
            { "cancel hot-key", "dismiss preview", "hide toolbar" } },
        { "the toolbar hidden", [](auto& test) { test.toolbar->visible = false; }, shows },
        { "the toolbar minimised", [](auto& test) { test.toolbar->miniaturized = true; }, shows },
        { "a recording waiting for its area gives it up", [](auto& test) { test.screenRecorder->areaSelectionNeeded = true; }, shows, false, 1 },
        { "a hot-key area screenshot in flight",
            [](auto& test) { test.state->screenshotCaptureSession().hotkeyAreaScreenshotTask = std::stop_source(); }, shows },
        { "an active selection is handed over, even with a pending transition",
            [](auto& test) {
                test.selectionActive = true;
                test.state->screenshotCaptureSession().screenshotPreviewTransitionID = Uuid::random();
            },
            { "hand selection over", "cancel hot-key", "dismiss preview", "present toolbar" } },
        { "during a recording the overlay shows, never the toolbar", [](auto& test) { test.state->setCurrentScreen(AppScreen::recording); },
            { "cancel hot-key", "dismiss preview" }, true },
        { "a pending transition without a selection",
            [](auto& test) { test.state->screenshotCaptureSession().screenshotPreviewTransitionID = Uuid::random(); }, {} },
        { "welcome showing", [](auto& test) { test.windowSystem->add(std::string(KestrovaneWindowID::welcome)); }, {} },
        { "a delayed screenshot pending on home", [](auto& test) { test.state->screenshotCaptureSession().delayedScreenshotSessionID = Uuid::random(); },
            {} },
        { "the recording lifecycle occupied on home", [](auto& test) { test.screenRecorder->finalizingStop = true; }, {} },
        { "onboarding incomplete with the runtime held",
            [](auto& test) {
                test.preferences.defaults->set("hasCompletedOnboarding", false);
                test.runtimePermitted = false;
            },
            {} },
        { "onboarding incomplete with the runtime released", [](auto& test) { test.preferences.defaults->set("hasCompletedOnboarding", false); },
            { "welcome" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        remake();
        if (testCase.arrange)
            testCase.arrange(*this);
        // What arranging the case asked of the flow (entering a recording) is not the hot key's.
        flowSteps.take();
        state->triggerShowToolbar();
        EXPECT_EQ(flowSteps.take(), testCase.steps);
        for (const auto& [animated, intent] : controller->shows) {
            EXPECT_FALSE(animated);
            EXPECT_TRUE(intent == HomeToolbarDisplayIntent::activeApplication());
        }
        ASSERT_EQ(overlay->shown.size(), testCase.overlayShown ? 1u : 0u);
        if (testCase.overlayShown) {
            EXPECT_EQ(overlay->shown[0].second, "triggerShowToolbar");
        }
        EXPECT_EQ(screenRecorder->areaSelectionCancels, testCase.areaCancels);
        screenRecorder->areaSelectionNeeded = false;
        screenRecorder->finalizingStop = false;
        screenRecorder->areaSelectionCancels = 0;
    }
}

TEST_F(ToolbarHotkeyTest, HidingGoesThroughTheControllerOrTakesTheWindowAndWhatIsAttachedToItAway)
{
    remake();
    auto popover = windowSystem->add("popover");
    popover->parent = toolbar.get();
    auto passthrough = windowSystem->add("passthrough");
    passthrough->parent = toolbar.get();
    auto hiddenChild = windowSystem->add("hidden child", false);
    hiddenChild->parent = toolbar.get();
    auto unrelated = windowSystem->add("unrelated");
    state->hooks().isFloatingBarPassthroughWindow = [&](const AppWindow& window) { return &window == passthrough.get(); };
    int hiddenNotices = 0;
    auto observation = notifications.addObserver(AppNotificationName::didHideHomeToolbar, [&](const std::any&) { ++hiddenNotices; });

    EXPECT_EQ(state->transientPresentationWindows(toolbar), std::vector<std::shared_ptr<AppWindow>> { popover });
    EXPECT_TRUE(state->transientPresentationWindows(nullptr).empty());

    // The controller's own toolbar: the controller hides it and posts the notice itself.
    state->hideToolbar();
    executor.runUntilIdle();
    EXPECT_EQ(controller->hides, 1);
    EXPECT_EQ(hiddenNotices, 0);
    EXPECT_FALSE(popover->closed);

    // A main window that is not the controller's: its attached windows go, then the window.
    toolbar->visible = true;
    toolbar->alpha = 0;
    toolbar->actions.clear();
    state->toolbarPresentationState.homeWindowController.reset();
    state->hideToolbar();
    executor.runUntilIdle();
    EXPECT_EQ(controller->hides, 1);
    EXPECT_EQ(popover->actions, std::vector<std::string> { "order out" });
    EXPECT_TRUE(popover->closed);
    EXPECT_FALSE(passthrough->closed);
    EXPECT_FALSE(hiddenChild->closed);
    EXPECT_FALSE(unrelated->closed);
    EXPECT_EQ(toolbar->actions, (std::vector<std::string> { "alpha 1.0", "order out" }));
    EXPECT_EQ(toolbar->alpha, 1);
    EXPECT_EQ(hiddenNotices, 1);

    // With no hot-key window nothing happens.
    toolbar->close();
    state->toolbarPresentationState.homeToolbarWindow.reset();
    state->hideToolbar();
    executor.runUntilIdle();
    EXPECT_EQ(hiddenNotices, 1);
}

TEST_F(ToolbarHotkeyTest, AScreenshotHidesTheShownToolbarAndItsShownAttachedWindowsThatAreNotExcluded)
{
    struct Case {
        const char* name;
        std::function<void(ToolbarHotkeyTest&)> arrange;
        bool excludeToolbar;
        // Nothing to hide, no toolbar window.
        bool empty;
    };
    const Case cases[] = {
        { "the toolbar shown", {}, false, false },
        { "the toolbar excluded", {}, true, true },
        { "the toolbar not visible", [](auto& test) { test.toolbar->visible = false; }, false, true },
        { "the toolbar minimized", [](auto& test) { test.toolbar->miniaturized = true; }, false, true },
        { "no hot-key window", [](auto& test) { test.toolbar->close(); }, false, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        remake();
        auto shown = windowSystem->add("shown");
        auto minimized = windowSystem->add("minimized", true, true);
        auto excluded = windowSystem->add("excluded");
        for (auto* child : { shown.get(), minimized.get(), excluded.get() })
            child->parent = toolbar.get();
        windowSystem->add("unrelated");
        if (testCase.arrange)
            testCase.arrange(*this);
        std::vector<std::shared_ptr<AppWindow>> excluding { excluded };
        if (testCase.excludeToolbar)
            excluding.push_back(toolbar);
        const auto plan = state->makeWindowHidePlan(excluding);
        if (testCase.empty) {
            EXPECT_FALSE(plan.toolbarWindow);
            EXPECT_TRUE(plan.windows.empty());
        } else {
            EXPECT_EQ(plan.toolbarWindow, toolbar);
            EXPECT_EQ(plan.windows, std::vector<std::shared_ptr<AppWindow>> { shown });
        }
    }
}

namespace {

// Bringing the toolbar forward, with the settings a re-placed window gets and the activations asked.
struct FrontmostTest : ToolbarHotkeyTest {
    std::vector<std::pair<const AppWindow*, ContentWindowSettings>> settings;
    int activations = 0;
    bool uiTesting = false;
    const DisplayScreen laptop { 1, { 0, 0, 1440, 900 }, { 0, 25, 1440, 875 } };

    void remakeForFront()
    {
        remake();
        state->hooks().applyContentWindowSettings = [this](const std::shared_ptr<AppWindow>& window, const ContentWindowSettings& applied) {
            settings.emplace_back(window.get(), applied);
        };
        state->hooks().setStandardButtonsHidden = [](const std::shared_ptr<AppWindow>& window, bool hidden) {
            static_cast<test::TestWindow&>(*window).actions.push_back(hidden ? "hide buttons" : "show buttons");
        };
        state->hooks().isUITesting = [this] { return uiTesting; };
        state->services().applicationActivator = [this](bool ignoringOtherApps) { activations += ignoringOtherApps ? 1 : 100; };
        state->toolbarPresentationState.homeToolbarWindow = toolbar;
        state->captureMode.set(AppState::CaptureMode::video);
        windowSystem->displays = { laptop };
        windowSystem->key = nullptr;
        toolbar->actions.clear();
    }
};

}

TEST_F(FrontmostTest, AHiddenToolbarIsSetUpAndPlacedAgainWhileAShownOneKeepsItsFrame)
{
    struct Case {
        const char* name;
        bool hidden;
        bool uiTesting;
        bool duplicateMain;
        std::vector<std::string> actions;
        std::optional<ContentWindowSettings> applied;
    };
    const std::vector<std::string> replaced { "set frame", "order front", "make key" };
    const Case cases[] = {
        { "a hidden toolbar", true, false, false, replaced, ContentWindowSettings { ContentWindowSettings::Style::borderless, 3, true } },
        { "under UI testing", true, true, false, replaced, ContentWindowSettings { ContentWindowSettings::Style::borderless, 0, false } },
        { "a hidden main window that is not the toolbar", true, false, true, { "set frame", "hide buttons", "order front", "make key" },
            ContentWindowSettings { ContentWindowSettings::Style::titledFullSizeContent, 3, true } },
        { "a shown toolbar the user moved", false, false, false, { "order front", "make key" }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        remakeForFront();
        settings.clear();
        activations = 0;
        uiTesting = testCase.uiTesting;
        std::shared_ptr<test::ScriptedWindowSystem::Window> window = toolbar;
        if (testCase.duplicateMain) {
            // The locator's main window when the stored toolbar is gone.
            state->toolbarPresentationState.homeToolbarWindow.reset();
            toolbar->close();
            window = windowSystem->add(std::string(KestrovaneWindowID::main));
        }
        const Rect moved { 10, 700, 802, 66 };
        window->windowFrame = moved;
        window->visible = !testCase.hidden;
        window->miniaturized = testCase.hidden;
        window->actions.clear();
        state->reassertContentWindowFrontmost(window, true);
        std::vector<std::string> expected = testCase.actions;
        if (testCase.hidden)
            expected.insert(expected.begin(), "deminiaturize");
        EXPECT_EQ(window->actions, expected);
        EXPECT_EQ(window->windowFrame, (testCase.hidden ? Rect { 319, 153, 802, 66 } : moved));
        ASSERT_EQ(settings.size(), testCase.applied ? 1u : 0u);
        if (testCase.applied) {
            EXPECT_EQ(settings[0].first, window.get());
            EXPECT_EQ(settings[0].second.style, testCase.applied->style);
            EXPECT_EQ(settings[0].second.level, testCase.applied->level);
            EXPECT_EQ(settings[0].second.joinsAllSpaces, testCase.applied->joinsAllSpaces);
        }
        EXPECT_EQ(activations, 1);

        // One follow-up on the next turn brings it forward once more.
        window->actions.clear();
        executor.runUntilIdle();
        EXPECT_EQ(window->actions, (std::vector<std::string> { "order front", "make key" }));
        EXPECT_EQ(activations, 2);
    }
}

TEST_F(FrontmostTest, AHiddenToolbarOffItsScreenGoesToTheMouseScreenElseTheMainOne)
{
    const DisplayScreen right { 2, { 1440, 0, 1920, 1080 }, { 1440, 0, 1920, 1080 } };
    struct Case {
        const char* name;
        std::optional<DisplayScreen> windowScreen;
        std::optional<DisplayScreen> mouseScreen;
        Rect expected;
    };
    const Case cases[] = {
        { "its own screen", right, laptop, { 1440 + 559, 128, 802, 66 } },
        { "the mouse screen", std::nullopt, right, { 1440 + 559, 128, 802, 66 } },
        { "the main screen", std::nullopt, std::nullopt, { 319, 153, 802, 66 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        remakeForFront();
        windowSystem->displays = { laptop, right };
        windowSystem->mouse = testCase.mouseScreen;
        toolbar->onScreen = testCase.windowScreen;
        toolbar->visible = false;
        state->reassertContentWindowFrontmost(toolbar, true);
        EXPECT_EQ(toolbar->windowFrame, testCase.expected);
    }
}

TEST_F(FrontmostTest, AHiddenToolbarIsReplacedAtTheSizeOfTheModeTheBetaUpdateAndFailedHotKeys)
{
    // Narrower than a toolbar in video mode, and too low for the distance above the bottom.
    const DisplayScreen small { 3, { 0, 0, 700, 250 }, { 0, 20, 700, 230 } };
    struct Case {
        const char* name;
        AppState::CaptureMode mode;
        bool beta;
        bool hotkeyFailed;
        DisplayScreen screen;
        Rect expected;
    };
    const Case cases[] = {
        { "screenshot mode", AppState::CaptureMode::screenshot, false, false, laptop, { 390, 153, 660, 66 } },
        { "screenshot mode with a beta update and a failed hot key", AppState::CaptureMode::screenshot, true, true, laptop,
            { 352, 153, 736, 138 } },
        { "video mode with a beta update on a small screen", AppState::CaptureMode::video, true, false, small, { 0, 148, 878, 66 } },
        { "a failed hot key on a small screen", AppState::CaptureMode::screenshot, false, true, small, { 20, 112, 660, 138 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        remakeForFront();
        windowSystem->displays = { testCase.screen };
        state->captureMode.set(testCase.mode);
        state->betaUpdateAvailable.set(testCase.beta);
        state->hotkeys().failedActions().set(testCase.hotkeyFailed ? std::set { HotkeyManager::Action::areaScreenshot } : std::set<HotkeyManager::Action> {});
        toolbar->visible = false;
        state->reassertContentWindowFrontmost(toolbar, true);
        EXPECT_EQ(toolbar->windowFrame, testCase.expected);
    }
}

TEST_F(FrontmostTest, BringingForwardWaitsForNothingElseToOwnTheScreenAndRetriesOnceUnlessAlreadyKey)
{
    struct Case {
        const char* name;
        std::function<void(FrontmostTest&)> arrange;
        // Before the delay runs out.
        std::function<void(FrontmostTest&)> meanwhile;
        bool broughtForward;
        bool retried;
    };
    const Case cases[] = {
        { "nothing in the way", {}, {}, true, true },
        { "an editor visible", [](auto& test) { test.editorWindows.visibleEditorWindow = true; }, {}, false, false },
        { "the editor minimized", [](auto& test) { test.editorWindows.visibleEditorWindow = false; }, {}, true, true },
        { "already key in the active application", {}, [](auto& test) { test.windowSystem->key = test.toolbar; }, true, false },
        { "key but the application not active", {},
            [](auto& test) {
                test.windowSystem->key = test.toolbar;
                test.windowSystem->applicationActive = false;
            },
            true, true },
        { "a recording began", {}, [](auto& test) { test.state->setCurrentScreen(AppScreen::recording); }, true, false },
        { "the toolbar hidden meanwhile", {}, [](auto& test) { test.toolbar->visible = false; }, true, false },
        { "a screenshot surface took the screen", {},
            [](auto& test) { test.state->hooks().isAreaSelectionSessionActive = [] { return true; }; }, true, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        remakeForFront();
        editorWindows.visibleEditorWindow = false;
        if (testCase.arrange)
            testCase.arrange(*this);
        state->bringContentWindowToForeground(toolbar);
        // The immediate follow-up, unless the window went away.
        executor.runUntilIdle();
        const std::vector<std::string> twice { "order front", "make key", "order front", "make key" };
        EXPECT_EQ(toolbar->actions, (testCase.broughtForward ? twice : std::vector<std::string> {}));
        toolbar->actions.clear();
        // The window manager kept the keyboard elsewhere.
        windowSystem->key = nullptr;
        if (testCase.meanwhile)
            testCase.meanwhile(*this);
        clock.advance(0.049);
        executor.runUntilIdle();
        EXPECT_TRUE(toolbar->actions.empty());
        clock.advance(0.001);
        executor.runUntilIdle();
        EXPECT_EQ(toolbar->actions, (testCase.retried ? twice : std::vector<std::string> {}));
        editorWindows.visibleEditorWindow = false;
        windowSystem->applicationActive = true;
    }
}

}
