#include "app/state/AppState.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/storage/tests/ProjectPackageFixture.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

using namespace kestrovane;

namespace {

using Resolution = ScreenshotCaptureSession::ScreenshotPreviewTransitionResolution;

// The screenshot preview as the state drives it: every step it is asked for, in order.
struct PreviewJournal {
    // The capture flow and the countdown note their steps here too.
    test::StepLog& log;

    AppStateHooks hooks()
    {
        AppStateHooks hooks;
        hooks.suspendScreenshotPreviewForCapture = [this] {
            log.add("suspend preview");
            return true;
        };
        hooks.restoreSuspendedScreenshotPreview = [this] { log.add("restore preview"); };
        hooks.dismissScreenshotPreview = [this] { log.add("dismiss preview"); };
        return hooks;
    }

    // The steps since the last call.
    std::vector<std::string> take() { return log.take(); }
};

struct ScreenshotPreviewTransitionTest : ::testing::Test, test::AppStateFixture {
    PreviewJournal preview { flowSteps };

    ScreenshotPreviewTransitionTest() { state = makeState(preview.hooks()); }
};

}

TEST_F(ScreenshotPreviewTransitionTest, BeginningHandsTheScreenOverInOrderAndRecordsTheTransition)
{
    const Uuid first = state->beginScreenshotPreviewTransition(true);
    EXPECT_EQ(preview.take(), (std::vector<std::string> { "cancel hot-key", "settle selection", "cancel countdown", "suspend preview" }));
    EXPECT_EQ(state->screenshotCaptureSession().screenshotPreviewTransitionID, first);

    // A second transition gives the preview back for the first before hiding it again.
    const Uuid second = state->beginScreenshotPreviewTransition(false);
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
    const Uuid transition = state->beginScreenshotPreviewTransition(true);
    auto handler = state->screenshotCaptureSession().screenshotPreviewTransitionResolutionHandler;
    preview.take();
    state.reset();
    handler(Resolution::restore);
    EXPECT_TRUE(preview.take().empty());
    (void)transition;
}

namespace {

struct OpenProjectTest : ScreenshotPreviewTransitionTest {
    test::ProjectPackageFixture package;

    OpenProjectTest()
    {
        package.write("media/clip.mov", "recording");
        package.writeDocument(test::ProjectPackageFixture::project("media/clip.mov"));
    }
};

}

TEST_F(OpenProjectTest, WithoutATransitionTheCallOwnsOneAndDiscardsThePreviewWhenAnEditorOpens)
{
    EXPECT_TRUE(state->openProject(package.bundleURL(), std::nullopt));
    ASSERT_EQ(editorWindows.openedPackages.size(), 1u);
    EXPECT_EQ(editorWindows.openedPackages[0].fileURL, package.bundleURL());
    // The document carries the version it was read from.
    ASSERT_TRUE(editorWindows.openedPackages[0].document.openedVersion);
    EXPECT_EQ(editorWindows.openedPackages[0].document.openedVersion->fileURL, package.bundleURL());
    const auto steps = preview.take();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "dismiss preview");
    EXPECT_FALSE(state->screenshotCaptureSession().screenshotPreviewTransitionID);
    EXPECT_TRUE(alerts.errors.empty());
}

TEST_F(OpenProjectTest, FailuresAreShownAndBringThePreviewBack)
{
    struct Case {
        const char* name;
        bool unreadable;
        bool refuses;
        std::string message;
    };
    const Case cases[] = {
        { "unreadable package", true, false, ProjectBundleError::invalidProjectBundle().message() },
        { "no editor opened", false, true, "Editor couldn’t be opened" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        alerts.errors.clear();
        editorWindows.refusesToOpen = testCase.refuses;
        if (testCase.unreadable)
            package.write("project.json", "{ not json");
        EXPECT_FALSE(state->openProject(package.bundleURL(), std::nullopt));
        EXPECT_EQ(alerts.errors, std::vector<std::string> { testCase.message });
        EXPECT_EQ(preview.take().back(), "restore preview");
        EXPECT_FALSE(state->screenshotCaptureSession().screenshotPreviewTransitionID);
        EXPECT_TRUE(editorWindows.openedPackages.empty());
        package.writeDocument(test::ProjectPackageFixture::project("media/clip.mov"));
    }
}

TEST_F(OpenProjectTest, TheCallersTransitionMustStillBeThePendingOneAndStaysTheCallers)
{
    const Uuid callers = state->beginScreenshotPreviewTransition(true);
    preview.take();

    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& line) { lines.push_back(line); });
    // Another caller's open while this transition is pending is ignored.
    EXPECT_FALSE(state->openProject(package.bundleURL(), std::nullopt));
    // An identifier that is not the pending one is ignored too.
    EXPECT_FALSE(state->openProject(package.bundleURL(), Uuid::random()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "Open project ignored: a screenshot preview handoff is in progress");
    EXPECT_EQ(lines[1].message, "Open project ignored: the screenshot preview handoff it came from ended");
    EXPECT_TRUE(editorWindows.openedPackages.empty());

    EXPECT_TRUE(state->openProject(package.bundleURL(), callers));
    EXPECT_EQ(editorWindows.openedPackages.size(), 1u);
    // Still pending: resolving it is the caller's job.
    EXPECT_EQ(state->screenshotCaptureSession().screenshotPreviewTransitionID, callers);
    for (const auto& step : preview.take())
        EXPECT_NE(step, "dismiss preview");
}

TEST_F(OpenProjectTest, NothingOpensWhileARecordingRuns)
{
    screenRecorder->recording = true;
    EXPECT_FALSE(state->openProject(package.bundleURL(), std::nullopt));
    EXPECT_EQ(alerts.errors, std::vector<std::string> { "Finish the current recording before opening or importing media." });
    EXPECT_TRUE(preview.take().empty());
    EXPECT_FALSE(state->screenshotCaptureSession().screenshotPreviewTransitionID);
}
