
#include "app/state/flows/screenshots/ScreenshotFlow.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/state/windows/KestrovaneWindowID.h"

#include <gtest/gtest.h>

namespace kestrovane::appStateProjectOpeningTests {

using namespace kestrovane;

namespace {

using Resolution = ScreenshotCaptureSession::ScreenshotPreviewTransitionResolution;

struct ScreenshotPreviewTransitionTest : ::testing::Test, test::AppStateFixture {
    test::PreviewJournal preview { flowSteps };

    ScreenshotPreviewTransitionTest() { state = makeState(preview.hooks()); }
};

}

TEST_F(ScreenshotPreviewTransitionTest, BeginningHandsTheScreenOverInOrderAndRecordsTheTransition)
{
    const Uuid first = state->screenshotFlow().beginScreenshotPreviewTransition(true);
    EXPECT_EQ(preview.take(), (std::vector<std::string> { "cancel hot-key", "settle selection", "cancel countdown", "suspend preview" }));
    EXPECT_EQ(state->screenshotCaptureSession().screenshotPreviewTransitionID, first);

    // A second transition gives the preview back for the first before hiding it again.
    const Uuid second = state->screenshotFlow().beginScreenshotPreviewTransition(false);
    EXPECT_NE(second, first);
    EXPECT_EQ(preview.take(), (std::vector<std::string> { "cancel hot-key", "cancel countdown", "restore preview", "suspend preview" }));

    // The first one's late answer touches nothing; the second's is carried out once.
    state->screenshotCaptureSession().resolveScreenshotPreviewTransition(first, Resolution::discard);
    EXPECT_TRUE(preview.take().empty());
    state->screenshotCaptureSession().resolveScreenshotPreviewTransition(second, Resolution::discard);
    state->screenshotCaptureSession().resolveScreenshotPreviewTransition(second, Resolution::restore);
    EXPECT_EQ(preview.take(), (std::vector<std::string> { "dismiss preview" }));
    EXPECT_FALSE(state->screenshotCaptureSession().screenshotPreviewTransitionID);
}

TEST_F(ScreenshotPreviewTransitionTest, AnAnswerAfterTheStateIsGoneDoesNothing)
{
    const Uuid transition = state->screenshotFlow().beginScreenshotPreviewTransition(true);
    auto handler = state->screenshotCaptureSession().screenshotPreviewTransitionResolutionHandler;
    preview.take();
    state.reset();
    handler(Resolution::restore);
    EXPECT_TRUE(preview.take().empty());
    (void)transition;
}

namespace {

struct HomeAndEditorTransitionTest : ::testing::Test, test::AppStateFixture {
    std::shared_ptr<test::RecordingHomeWindowController> controller = std::make_shared<test::RecordingHomeWindowController>();
    std::vector<std::pair<bool, HomeToolbarDisplayIntent>>& presented = controller->shows;
    // Hiding goes through the controller, whose window is the application's main window.
    int& hides = controller->hides;

    void remake()
    {
        AppStateHooks hooks;
        hooks.makeHomeWindowController = [this] { return controller; };
        state = makeState(std::move(hooks));
        state->homeWindowController();
        state->toolbarPresentationState.homeToolbarWindow = controller->toolbar;
    }

    HomeAndEditorTransitionTest()
    {
        preferences.defaults->set("hasCompletedOnboarding", true);
        windowSystem = std::make_shared<test::ScriptedWindowSystem>();
        controller->toolbar = windowSystem->add(std::string(KestrovaneWindowID::main));
        remake();
    }
};

}

TEST_F(HomeAndEditorTransitionTest, ReturningHomeNamesTheRecordingsDisplayOrLeavesTheToolbarWhereItWas)
{
    struct Case {
        const char* name;
        bool recording;
        std::optional<std::uint32_t> recorderDisplay;
        std::optional<std::uint32_t> overlayDisplay;
        bool showToolbar;
        // None when the toolbar is hidden instead.
        std::optional<HomeToolbarDisplayIntent> intent;
    };
    const Case cases[] = {
        { "after a recording, on the recorded display", true, 3, 5, true, HomeToolbarDisplayIntent::onDisplay(3) },
        { "after a recording of unknown display, on the overlay's", true, std::nullopt, 5, true, HomeToolbarDisplayIntent::onDisplay(5) },
        { "after a recording with no display known", true, std::nullopt, std::nullopt, true, HomeToolbarDisplayIntent::onDisplay(std::nullopt) },
        { "from home, where it was", false, 3, 5, true, HomeToolbarDisplayIntent::current() },
        { "after a recording, hidden", true, 3, 5, false, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        presented.clear();
        hides = 0;
        if (testCase.recording)
            state->setCurrentScreen(AppScreen::recording);
        screenRecorder->activeTargetDisplayID = testCase.recorderDisplay;
        if (testCase.overlayDisplay)
            state->toolbarPresentationState.recordingOverlayPlacement = RecordingOverlayPlacement { *testCase.overlayDisplay };
        else
            state->toolbarPresentationState.recordingOverlayPlacement.reset();
        state->transitionToHome(testCase.showToolbar);
        EXPECT_EQ(state->currentScreen(), AppScreen::home);
        if (testCase.intent) {
            ASSERT_EQ(presented.size(), 1u);
            EXPECT_FALSE(presented[0].first);
            EXPECT_TRUE(presented[0].second == *testCase.intent);
            EXPECT_EQ(hides, 0);
        } else {
            EXPECT_TRUE(presented.empty());
            EXPECT_EQ(hides, 1);
        }
    }
}

TEST_F(HomeAndEditorTransitionTest, ANewProjectOpensAfterTheHandOverOrTheToolbarComesBack)
{
    Project project(Url::fileUrl((folder / "take.mov").string()), 3, *preferences.defaults);
    state->setCurrentScreen(AppScreen::recording);
    EXPECT_TRUE(state->transitionToEditor(project));
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(state->currentScreen(), AppScreen::home);
    EXPECT_EQ(editorWindows.shownProjects.size(), 1u);
    EXPECT_TRUE(presented.empty());
    EXPECT_TRUE(takeQueuedErrors().empty());

    // Only an export that holds the media is told as one.
    struct Refusal {
        const char* name;
        bool noWindow;
        bool heldByExport;
        const char* error;
    };
    const Refusal refusals[] = {
        { "no window can open", true, false, "Editor couldn’t be opened" },
        { "an export holds the media", false, true, "Wait for the current export to finish before opening this file." },
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        editorWindows = {};
        presented.clear();
        editorWindows.refusesToOpen = refusal.noWindow;
        editorWindows.holdsMediaForExport = refusal.heldByExport;
        EXPECT_FALSE(state->transitionToEditor(project));
        EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { refusal.error });
        ASSERT_EQ(presented.size(), 1u);
        EXPECT_TRUE(presented[0].second == HomeToolbarDisplayIntent::current());
    }
}

TEST_F(HomeAndEditorTransitionTest, HotKeysActOnTheOverlayWhileRecordingElseOnTheToolbar)
{
    windowSystem = std::make_shared<test::ScriptedWindowSystem>();
    remake();
    auto overlay = windowSystem->add(std::string(KestrovaneWindowID::recordingOverlay));
    auto toolbar = windowSystem->add(std::string(KestrovaneWindowID::main));
    auto& presentation = state->toolbarPresentationState;
    presentation.recordingOverlayWindow = overlay;
    presentation.homeToolbarWindow = toolbar;

    EXPECT_EQ(state->mainWindowForHotkey(), toolbar);
    state->setCurrentScreen(AppScreen::recording);
    EXPECT_EQ(state->mainWindowForHotkey(), overlay);
    // A closed overlay no longer counts: the toolbar does.
    overlay->close();
    EXPECT_EQ(state->mainWindowForHotkey(), toolbar);
    // With the stored toolbar gone, another main window is found.
    toolbar->close();
    auto duplicate = windowSystem->add(std::string(KestrovaneWindowID::main));
    EXPECT_EQ(state->mainWindowForHotkey(), duplicate);
    duplicate->close();
    presentation.homeToolbarWindow.reset();
    EXPECT_EQ(state->mainWindowForHotkey(), nullptr);
}

}
