#include "app/editor/saving/ProjectOpening.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/editor/tests/ScriptedPanel.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/storage/tests/ProjectPackageFixture.h"

#include <gtest/gtest.h>

namespace projectOpeningTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Resolution = ScreenshotCaptureSession::ScreenshotPreviewTransitionResolution;

struct OpenPanelTest : ::testing::Test, AppStateFixture {
    ScriptedOpenPanel panel;
    ProjectPackageFixture package;
    // What became of the screenshot preview, in order.
    std::vector<std::string> preview;

    OpenPanelTest()
    {
        AppStateHooks hooks;
        hooks.suspendScreenshotPreviewForCapture = [this] {
            preview.push_back("suspend");
            return true;
        };
        hooks.restoreSuspendedScreenshotPreview = [this] { preview.push_back("restore"); };
        hooks.dismissScreenshotPreview = [this] { preview.push_back("dismiss"); };
        state = makeState(std::move(hooks));
        package.write("media/clip.mov", "recording");
        package.writeDocument(ProjectPackageFixture::project("media/clip.mov"));
    }
};

}

TEST(ProjectOpeningPanel, ThePanelChoosesOnePackageAndNothingElse)
{
    const auto settings = ProjectOpening::makeProjectOpenPanel();
    EXPECT_EQ(settings, (ProjectOpenPanelSettings { .allowedContentType = ProjectBundleIO::projectUTType(),
                            .treatsPackagesAsDirectories = false,
                            .canChooseFiles = true,
                            .canChooseDirectories = false,
                            .allowsMultipleSelection = false,
                            .prompt = "Open",
                            .message = "Open Kestrovane project" }));
}

TEST_F(OpenPanelTest, AChosenPackageOpensAndThePreviewIsDropped)
{
    ProjectOpening::showOpenPanel(*state, panel);
    ASSERT_EQ(panel.shown.size(), 1u);
    EXPECT_EQ(preview, (std::vector<std::string> { "suspend" }));

    panel.end(package.bundleURL());
    // Handled in a main-thread task of its own, not inside the panel's handler.
    EXPECT_TRUE(editorWindows.openedPackages.empty());
    executor.runUntilIdle();

    ASSERT_EQ(editorWindows.openedPackages.size(), 1u);
    EXPECT_EQ(editorWindows.openedPackages[0].fileURL, package.bundleURL());
    EXPECT_EQ(preview.back(), "dismiss");
    EXPECT_FALSE(state->screenshotCaptureSession().screenshotPreviewTransitionID);
}

TEST_F(OpenPanelTest, WhenNothingOpensThePreviewComesBack)
{
    struct Case {
        const char* name;
        bool chooses;
        bool unreadable;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        { "cancelled", false, false, {} },
        { "unreadable package", true, true, { ProjectBundleError::invalidProjectBundle("project.json", ProjectBundleError::InvalidEntry::unreadable).message() } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        preview.clear();
        if (testCase.unreadable)
            package.write("project.json", "[]");
        ProjectOpening::showOpenPanel(*state, panel);
        panel.end(testCase.chooses ? std::optional(package.bundleURL()) : std::nullopt);
        executor.runUntilIdle();

        EXPECT_EQ(preview, (std::vector<std::string> { "suspend", "restore" }));
        EXPECT_EQ(takeQueuedErrors(), testCase.errors);
        EXPECT_TRUE(editorWindows.openedPackages.empty());
        EXPECT_FALSE(state->screenshotCaptureSession().screenshotPreviewTransitionID);
    }
}

TEST_F(OpenPanelTest, NoPanelWhileARecordingRunsOrAnotherHandOverIsUnderWay)
{
    screenRecorder->recording = true;
    ProjectOpening::showOpenPanel(*state, panel);
    EXPECT_TRUE(panel.shown.empty());
    EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { "Finish the current recording before opening or importing media." });

    screenRecorder->recording = false;
    ProjectOpening::showOpenPanel(*state, panel);
    ProjectOpening::showOpenPanel(*state, panel);
    EXPECT_EQ(panel.shown.size(), 1u);
    EXPECT_EQ(preview, (std::vector<std::string> { "suspend" }));
}

TEST_F(OpenPanelTest, ARecordingThatStartedWhileThePanelWasUpStopsTheOpen)
{
    ProjectOpening::showOpenPanel(*state, panel);
    screenRecorder->recording = true;
    panel.end(package.bundleURL());
    executor.runUntilIdle();

    EXPECT_TRUE(editorWindows.openedPackages.empty());
    EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { "Finish the current recording before opening or importing media." });
    EXPECT_EQ(preview.back(), "restore");
}

TEST(ProjectOpeningLoad, ThePackagesDocumentOrItsReadersErrorUnchanged)
{
    ProjectPackageFixture package;
    package.write("media/clip.mov", "recording");
    package.writeDocument(ProjectPackageFixture::project("media/clip.mov"));
    const auto document = ProjectOpening::loadProjectDocument(package.bundleURL(), package.preferences());
    ASSERT_TRUE(document.openedVersion);
    EXPECT_EQ(document.openedVersion->fileURL, package.bundleURL());

    std::filesystem::remove(package.bundle() / "media/clip.mov");
    try {
        ProjectOpening::loadProjectDocument(package.bundleURL(), package.preferences());
        FAIL() << "a package without its media loaded";
    } catch (const ProjectBundleError& error) {
        EXPECT_EQ(error.kind(), ProjectBundleError::Kind::missingMedia);
    }
}

}
