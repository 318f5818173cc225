
#include "app/state/rescue/RecordingRescuePresenter.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

namespace kestrovane::appStateTests {

using namespace kestrovane;

namespace {

struct AppStateTest : ::testing::Test, test::AppStateFixture { };

}

TEST_F(AppStateTest, EveryScreenChangeRunsTheHandlerWithTheScreenLeft)
{
    std::vector<AppScreen> left;
    state->hooks().currentScreenChanged = [&](AppScreen previous) { left.push_back(previous); };
    state->setCurrentScreen(AppScreen::recording);
    state->setCurrentScreen(AppScreen::home);
    state->setCurrentScreen(AppScreen::home);
    EXPECT_EQ(left, (std::vector { AppScreen::home, AppScreen::recording, AppScreen::home }));
    EXPECT_EQ(state->currentScreen(), AppScreen::home);
}

TEST_F(AppStateTest, EditorsMayOpenOnlyWithoutWelcomeAndRecording)
{
    struct Case {
        const char* name;
        bool welcome;
        bool occupied;
        bool presentsError;
        bool allowed;
        std::size_t errors;
        std::size_t logLines;
    };
    const Case cases[] = {
        { "nothing in the way", false, false, true, true, 0, 0 },
        { "welcome showing", true, false, true, false, 0, 1 },
        { "welcome and recording", true, true, true, false, 0, 1 },
        { "recording, error wanted", false, true, true, false, 1, 0 },
        { "recording, quietly", false, true, false, false, 0, 0 },
    };
    windowSystem = std::make_shared<test::ScriptedWindowSystem>();
    auto welcome = windowSystem->add(std::string(KestrovaneWindowID::welcome));
    state = makeState();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        welcome->visible = testCase.welcome;
        screenRecorder->recording = testCase.occupied;
        std::vector<LogRecord> lines;
        ScopedLogCapture capture([&](const LogRecord& line) { lines.push_back(line); });
        EXPECT_EQ(state->canBeginExternalEditorPresentation(testCase.presentsError), testCase.allowed);
        const auto errors = takeQueuedErrors();
        ASSERT_EQ(errors.size(), testCase.errors);
        if (testCase.errors) {
            EXPECT_EQ(errors.front(), "Finish the current recording before opening or importing media.");
        }
        ASSERT_EQ(lines.size(), testCase.logLines);
        if (testCase.logLines) {
            EXPECT_EQ(lines.front().message, "Open or import ignored: Welcome is showing");
            EXPECT_EQ(lines.front().category, "EditorPresentation");
        }
    }
}

TEST_F(AppStateTest, UnsetHooksShowNothingAndHoldNothing)
{
    EXPECT_TRUE(state->canBeginExternalEditorPresentation(true));
    state->runEditorHandOverSteps();
    state->recordingRescue().checkPendingRecordingRescueOnLaunchIfNeeded();
    executor.runUntilIdle();
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_TRUE(takeQueuedErrors().empty());
}

TEST_F(AppStateTest, HandOverClearsTheScreenInOrder)
{
    auto& steps = flowSteps;
    AppStateHooks hooks;
    hooks.currentScreenChanged = [&](AppScreen) { steps.add("screen home"); };
    hooks.dismissSelectionForOwnershipTransition = [&] { steps.add("dismiss selection"); };
    hooks.suspendScreenshotPreviewForCapture = [&] {
        steps.add("suspend preview");
        return true;
    };
    hooks.hideWelcomeWindow = [&](std::optional<Uuid> presentation) { steps.add(presentation ? "?" : "hide welcome"); };
    windowSystem = std::make_shared<test::ScriptedWindowSystem>();
    auto toolbar = windowSystem->add(std::string(KestrovaneWindowID::main));
    auto controller = std::make_shared<test::RecordingHomeWindowController>(toolbar, &steps);
    hooks.makeHomeWindowController = [&] { return controller; };
    auto recording = makeState(std::move(hooks));
    recording->homeWindowController();
    recording->toolbarPresentationState.homeToolbarWindow = toolbar;
    recording->setCurrentScreen(AppScreen::recording);
    // A delayed screenshot armed now is ended by the hand-over as a change of owner.
    auto& session = recording->screenshotCaptureSession();
    const Uuid delayed = Uuid::random();
    session.delayedScreenshotSessionID = delayed;
    session.registerDelayedScreenshotCancellationHandler(
        [&](DelayedScreenshotCancellationContext context) {
            steps.add(context == DelayedScreenshotCancellationContext::ownershipTransition ? "cancel delayed, ownership" : "?");
        },
        delayed);
    steps.take();

    recording->runEditorHandOverSteps();
    EXPECT_EQ(steps.take(),
        (std::vector<std::string> { "screen home", "dismiss selection", "cancel hot-key, hidden", "cancel countdown", "cancel delayed, ownership",
            "suspend preview", "hide welcome", "hide toolbar" }));
    EXPECT_EQ(recording->currentScreen(), AppScreen::home);
}

TEST_F(AppStateTest, RevealGoesToTheNearestFolderThatStillExists)
{
    auto base = folder.path();
    std::filesystem::create_directories(base / "kept/inner");
    std::filesystem::create_symlink(base / "gone", base / "dangling");
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::filesystem::path revealed;
    };
    const Case cases[] = {
        { "its folder exists", base / "kept/inner/clip.mov", base / "kept/inner" },
        { "its folder was deleted", base / "kept/deleted/deeper/clip.mov", base / "kept" },
        { "a trailing separator", base / "kept/deleted/", base / "kept" },
        { "through a dangling link", base / "dangling/clip.mov", base },
        { "nothing above exists", "/kestrovane-nothing-here/a/b.mov", "/" },
        { "the root itself", "/clip.mov", "/" },
        { "a relative path", "clip.mov", "/" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        revealer.revealed.clear();
        state->revealNearestExistingFolder(testCase.file);
        EXPECT_EQ(revealer.revealed, std::vector { testCase.revealed });
    }
}

}
