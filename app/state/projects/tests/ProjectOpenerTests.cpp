#include "app/state/projects/ProjectOpener.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/state/flows/screenshots/ScreenshotFlow.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/package/ProjectDocumentLoad.h"
#include "app/storage/tests/ProjectPackageFixture.h"
#include "platform/error/ErrorDescription.h"
#include "platform/log/Log.h"
#include "platform/log/Signposter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kestrovane::projectOpenerTests {

using namespace kestrovane;

namespace {

struct OpenProjectTest : ::testing::Test, test::AppStateFixture {
    test::PreviewJournal preview { flowSteps };
    test::ProjectPackageFixture package;
    std::vector<Url> notedRecent;
    std::vector<std::string> reportedFailures;
    int activations = 0;

    OpenProjectTest()
    {
        package.write("media/clip.mov", "recording");
        package.writeDocument(test::ProjectPackageFixture::project("media/clip.mov"));
        remake();
    }

    void remake()
    {
        auto environment = this->environment(preview.hooks());
        environment.services.noteRecentProject = [this](const Url& url) { notedRecent.push_back(url); };
        environment.services.reportProjectFailure = [this](HandledDiagnostics::ProjectOperation operation, const std::exception_ptr&) {
            reportedFailures.emplace_back(rawValue(operation));
        };
        environment.services.applicationActivator = [this](bool) { ++activations; };
        state = AppState::make(std::move(environment));
        preview.take();
    }

    // Whether an export could now write where the package is: the open's protection is gone.
    bool packageIsUnprotected()
    {
        return ExportOutputPathRegistry::shared().withState([&](ExportOutputPathRegistry::State& registry) {
            auto lease = registry.acquire(package.bundleURL());
            if (lease)
                registry.release(*lease);
            return lease.has_value();
        });
    }
};

}

TEST_F(OpenProjectTest, WithoutATransitionTheCallOwnsOneAndDiscardsThePreviewWhenAnEditorOpens)
{
    std::vector<std::string> intervals;
    ScopedSignpostCapture signposts([&](const SignpostEvent& event) {
        intervals.push_back(std::string(event.phase == SignpostEvent::Phase::begin ? "begin " : "end ") + std::string(event.name));
    });
    EXPECT_TRUE(state->projectOpener().openProject(package.bundleURL(), std::nullopt));
    ASSERT_EQ(editorWindows.openedPackages.size(), 1u);
    EXPECT_EQ(editorWindows.openedPackages[0].fileURL, package.bundleURL());
    // The document carries the version it was read from.
    ASSERT_TRUE(editorWindows.openedPackages[0].document.openedVersion);
    EXPECT_EQ(editorWindows.openedPackages[0].document.openedVersion->fileURL, package.bundleURL());
    EXPECT_EQ(editorWindows.calls, (std::vector<std::string> { "deduplicate", "prepare retired", "existing", "open" }));
    ASSERT_EQ(editorWindows.requests.size(), 1u);
    const auto& request = editorWindows.requests[0];
    EXPECT_EQ(request.projectID, editorWindows.openedPackages[0].document.project.id);
    EXPECT_EQ(request.fileURL, package.bundleURL());
    EXPECT_EQ(request.fileIdentity, EditorFileIdentity::of(package.bundleURL()));
    EXPECT_TRUE(request.fileIdentity.has_value());
    const auto steps = preview.take();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "dismiss preview");
    EXPECT_FALSE(state->screenshotCaptureSession().screenshotPreviewTransitionID);
    EXPECT_EQ(notedRecent, std::vector<Url> { package.bundleURL() });
    EXPECT_EQ(intervals, (std::vector<std::string> { "begin ProjectOpen", "end ProjectOpen" }));
    EXPECT_TRUE(takeQueuedErrors().empty());
    EXPECT_TRUE(packageIsUnprotected());
}

TEST_F(OpenProjectTest, RefusalsAndFailuresTellTheUserOrTheLogAndLeaveNothingHeld)
{
    struct Case {
        const char* name;
        std::function<void(OpenProjectTest&)> arrange;
        // With a transition of the caller's that is no longer pending.
        bool staleTransition = false;
        std::vector<std::string> errors;
        std::vector<std::string> logLines;
        std::vector<std::string> reported;
        // The preview came back (a transition of the call's own was restored); else it was not touched.
        bool previewRestored = false;
        bool interval = false;
    };
    std::optional<ExportOutputPathRegistry::Lease> exportLease;
    const std::string welcomeLine = "Open or import ignored: Welcome is showing";
    const Case cases[] = {
        { "welcome visible",
            [](OpenProjectTest& test) {
                test.windowSystem = std::make_shared<test::ScriptedWindowSystem>();
                test.windowSystem->add(std::string(KestrovaneWindowID::welcome));
                test.remake();
            },
            false, {}, { welcomeLine } },
        { "recording occupied", [](OpenProjectTest& test) { test.screenRecorder->recording = true; }, false,
            { "Finish the current recording before opening or importing media." } },
        { "another transition pending", [](OpenProjectTest& test) { test.state->screenshotFlow().beginScreenshotPreviewTransition(true); }, false, {},
            { "Open project ignored: a screenshot preview handoff is in progress" } },
        { "the caller's transition ended", {}, true, {}, { "Open project ignored: the screenshot preview handoff it came from ended" } },
        { "package written by an export",
            [&](OpenProjectTest& test) {
                exportLease = ExportOutputPathRegistry::shared().withState(
                    [&](ExportOutputPathRegistry::State& registry) { return registry.acquire(test.package.bundleURL()); });
                ASSERT_TRUE(exportLease);
            },
            false, { "Wait for the current export to finish before opening this file." }, {}, {}, true },
        { "unreadable package", [](OpenProjectTest& test) { test.package.write("project.json", "{ not json"); }, false,
            { ProjectBundleError::invalidProjectBundle("project.json", ProjectBundleError::InvalidEntry::unreadable).message() }, {}, { "open" }, true,
            true },
        { "no editor opened", [](OpenProjectTest& test) { test.editorWindows.refusesToOpen = true; }, false, { "Editor couldn’t be opened" }, {},
            {}, true, true },
        { "retired editor still exporting", [](OpenProjectTest& test) { test.editorWindows.retiredEditorBusy = true; }, false,
            { "Editor couldn’t be opened" }, {}, {}, true, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        windowSystem.reset();
        screenRecorder->recording = false;
        editorWindows = {};
        reportedFailures.clear();
        notedRecent.clear();
        exportLease.reset();
        package.writeDocument(test::ProjectPackageFixture::project("media/clip.mov"));
        remake();
        if (testCase.arrange)
            testCase.arrange(*this);
        const auto pendingBefore = state->screenshotCaptureSession().screenshotPreviewTransitionID;
        preview.take();

        std::vector<LogRecord> lines;
        std::vector<std::string> intervals;
        bool opened = true;
        {
            ScopedLogCapture capture([&](const LogRecord& line) {
                if (line.category == "EditorPresentation")
                    lines.push_back(line);
            });
            ScopedSignpostCapture signposts([&](const SignpostEvent& event) { intervals.push_back(std::string(event.name)); });
            opened = state->projectOpener().openProject(package.bundleURL(), testCase.staleTransition ? std::optional(Uuid::random()) : std::nullopt);
        }
        EXPECT_FALSE(opened);
        EXPECT_EQ(takeQueuedErrors(), testCase.errors);
        std::vector<std::string> messages;
        for (const auto& line : lines)
            messages.push_back(line.message);
        EXPECT_EQ(messages, testCase.logLines);
        EXPECT_EQ(reportedFailures, testCase.reported);
        EXPECT_TRUE(editorWindows.openedPackages.empty());
        EXPECT_TRUE(notedRecent.empty());
        const auto steps = preview.take();
        if (testCase.previewRestored) {
            ASSERT_FALSE(steps.empty());
            EXPECT_EQ(steps.back(), "restore preview");
        } else {
            EXPECT_TRUE(steps.empty());
        }
        // A transition the call began is always resolved; another one stays as it was.
        EXPECT_EQ(state->screenshotCaptureSession().screenshotPreviewTransitionID, pendingBefore);
        EXPECT_EQ(intervals, testCase.interval ? (std::vector<std::string> { "ProjectOpen", "ProjectOpen" }) : std::vector<std::string> {});
        if (exportLease) {
            ExportOutputPathRegistry::shared().withState([&](ExportOutputPathRegistry::State& registry) { return registry.release(*exportLease); });
            exportLease.reset();
        }
        EXPECT_TRUE(packageIsUnprotected());
    }
}

TEST_F(OpenProjectTest, AnUnreadablePackageIsLeftAsItWas)
{
    package.write("project.json", "{ not json");
    const auto before = package.listing();
    EXPECT_FALSE(state->projectOpener().openProject(package.bundleURL(), std::nullopt));
    EXPECT_EQ(package.listing(), before);
}

TEST_F(OpenProjectTest, WhatIsNotAReadablePackageGivesTheReadersErrorAndChangesNothingOnDisk)
{
    const std::string whole = test::ProjectPackageFixture::documentText(test::ProjectPackageFixture::project("media/clip.mov"));
    struct Case {
        const char* name;
        // Prepares the disk and answers what is opened.
        std::function<Url(OpenProjectTest&)> arrange;
    };
    const Case cases[] = {
        { "a document cut short",
            [&](OpenProjectTest& test) {
                test.package.write("project.json", whole.substr(0, whole.size() / 2));
                return test.package.bundleURL();
            } },
        { "a document of the wrong types",
            [](OpenProjectTest& test) {
                test.package.write("project.json", R"({ "version": "two", "project": [ 1, 2 ] })");
                return test.package.bundleURL();
            } },
        { "a package without its document",
            [](OpenProjectTest& test) {
                std::filesystem::remove(test.package.bundle() / "project.json");
                return test.package.bundleURL();
            } },
        { "a plain file",
            [](OpenProjectTest& test) {
                const auto file = test.package.folder() / "notes.kestrovane";
                std::ofstream(file) << "not a folder";
                return Url::fileUrl(file.native());
            } },
        { "nothing there", [](OpenProjectTest& test) { return Url::fileUrl((test.package.folder() / "gone.kestrovane").native()); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        package.writeDocument(test::ProjectPackageFixture::project("media/clip.mov"));
        remake();
        reportedFailures.clear();
        const Url target = testCase.arrange(*this);
        std::string readersMessage;
        try {
            ProjectBundleIO::loadProjectDocument(target, *preferences.defaults);
            ADD_FAILURE() << "the reader accepted it";
        } catch (const std::exception& error) {
            readersMessage = errorDescription(error);
        }
        const auto before = package.listing();

        EXPECT_FALSE(state->projectOpener().openProject(target, std::nullopt));
        EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { readersMessage });
        EXPECT_EQ(reportedFailures, std::vector<std::string> { "open" });
        EXPECT_TRUE(editorWindows.openedPackages.empty());
        EXPECT_FALSE(state->screenshotCaptureSession().screenshotPreviewTransitionID);
        EXPECT_EQ(package.listing(), before);
        std::filesystem::remove(package.folder() / "notes.kestrovane");
    }
}

TEST_F(OpenProjectTest, APackageAlreadyOpenComesForwardAndIsStillNotedAsRecent)
{
    auto window = std::make_shared<test::TestWindow>(KestrovaneWindowID::editor(Uuid::random()), true, true);
    const Uuid session = Uuid::random();
    editorWindows.existing = EditorWindowStoring::OpenEditor { session, window };
    EXPECT_TRUE(state->projectOpener().openProject(package.bundleURL(), std::nullopt));
    EXPECT_EQ(editorWindows.calls, (std::vector<std::string> { "deduplicate", "prepare retired", "existing" }));
    EXPECT_TRUE(editorWindows.openedPackages.empty());
    EXPECT_EQ(window->actions, (std::vector<std::string> { "deminiaturize", "make key", "order front" }));
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(notedRecent, std::vector<Url> { package.bundleURL() });
    EXPECT_EQ(preview.take().back(), "dismiss preview");
    EXPECT_TRUE(takeQueuedErrors().empty());
}

TEST_F(OpenProjectTest, TheCallersTransitionMustStillBeThePendingOneAndStaysTheCallers)
{
    const Uuid callers = state->screenshotFlow().beginScreenshotPreviewTransition(true);
    preview.take();

    EXPECT_TRUE(state->projectOpener().openProject(package.bundleURL(), callers));
    EXPECT_EQ(editorWindows.openedPackages.size(), 1u);
    // Still pending: resolving it is the caller's job. The opened editor drops the preview panel once,
    // nothing resolves the transition.
    EXPECT_EQ(state->screenshotCaptureSession().screenshotPreviewTransitionID, callers);
    const auto steps = preview.take();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "dismiss preview"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "restore preview"), 0);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "dismiss preview");
}

TEST_F(OpenProjectTest, ADocumentReadElsewhereOpensQuietlyOrNotAtAll)
{
    const auto document = ProjectBundleIO::loadProjectDocument(package.bundleURL(), *preferences.defaults);
    screenRecorder->recording = true;
    EXPECT_FALSE(state->projectOpener().presentProjectDocument(document, package.bundleURL()));
    EXPECT_TRUE(takeQueuedErrors().empty());
    EXPECT_TRUE(editorWindows.calls.empty());

    screenRecorder->recording = false;
    EXPECT_EQ(state->projectOpener().presentProjectDocument(document, package.bundleURL()), document.project.id);
    EXPECT_EQ(notedRecent, std::vector<Url> { package.bundleURL() });
}

}
