#include "app/automation/AppStateAutomation.h"

#include "app/automation/ledgers/AutomationCaptureOwnershipLedger.h"
#include "app/capture/geometry/WindowCaptureGeometry.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "platform/error/ErrorDescription.h"
#include "platform/log/Log.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace kestrovane::appStateAutomationScreenshotTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint32_t listedWindow = 7;

using Target = AutomationScreenshotTarget;

struct ShotFixture {
    EditorSurroundings editors;
    AppStateFixture surroundings;
    std::shared_ptr<AppStateAutomation> state;
    FolderScreenshots& screenshots = *surroundings.screenshots;
    std::optional<AutomationScreenshotCaptureResult> result;
    std::optional<std::string> error;
    std::optional<std::string> reasonCode;
    int answers = 0;
    double measuredRadius = 6;
    // Whether the store registers a real editor for each project it is asked to show.
    bool editorsAppear = true;

    ShotFixture()
    {
        surroundings.windowSystem = std::make_shared<ScriptedWindowSystem>();
        surroundings.windowSystem->displays = { DisplayScreen { 1u, Rect { 0, 0, 800, 600 }, Rect { 0, 0, 800, 600 }, 2 },
            DisplayScreen { 2u, Rect { 800, 0, 800, 600 }, Rect { 800, 0, 800, 600 }, 1 } };
        surroundings.screenRecorder->content.windows = { nlohmann::json { { "number", 3 }, { "owner", "Other" } },
            nlohmann::json { { "number", listedWindow }, { "owner", "Editor" }, { "onScreen", false } } };
        surroundings.screenshotHistory = surroundings.screenshots;
        state = AppStateAutomation::make(surroundings.environment());
        state->services().measuredWindowCornerRadius = [this] { return measuredRadius; };
        surroundings.lease.start([] {}).wait();
    }

    void shoot(const Target& target)
    {
        state->automationCaptureScreenshot(target, &surroundings.lease, [this](AutomationHandlerResult<AutomationScreenshotCaptureResult> answer) {
            ++answers;
            try {
                result = answer.take();
            } catch (const AutomationCommandError& failure) {
                error = errorDescription(failure);
                reasonCode = std::string(rawValue(failure.reasonCode()));
            } catch (const std::exception& failure) {
                error = errorDescription(failure);
            }
        });
    }

    // Answers the pending capture with a real file of the history.
    std::filesystem::path answerWithFile(double scale = 2, std::optional<Rect> area = std::nullopt)
    {
        auto url = screenshots.writePng("shot-" + std::to_string(screenshots.pending.size()) + ".png");
        screenshots.answerLatest(ScreenshotCaptureResult { std::make_shared<QImage>(4, 3, QImage::Format_ARGB32_Premultiplied), url, scale, std::nullopt, area });
        return url;
    }

    // Lets the editor waits run: registers an editor for each shown project when editors appear.
    void settle()
    {
        auto& windows = surroundings.editorWindows;
        for (int step = 0; step < 400 && answers == 0; ++step) {
            if (editorsAppear) {
                for (const auto& project : windows.shownProjects) {
                    if (!windows.registeredEditors.contains(project.id)) {
                        auto editor = editors.open(project, true, false, project.id);
                        editor->sourceImage.set(std::make_shared<const QImage>(4, 3, QImage::Format_ARGB32_Premultiplied));
                        windows.registeredEditors[project.id] = editor;
                    }
                }
            }
            surroundings.executor.runUntilIdle();
            if (answers == 0 && surroundings.executor.nextDeadline())
                surroundings.clock.advance(0.05);
        }
    }

    const Project& shownProject() const { return surroundings.editorWindows.shownProjects.back(); }
};

}

TEST(AppStateAutomationScreenshot, EachTargetMakesAProjectWithItsOwnValues)
{
    struct Case {
        const char* name;
        Target target;
        const char* operation;
        double scale;
        double measuredRadius;
        bool isWindowCapture;
        double radius;
        double pixelScale;
        CanvasBackgroundMode mode;
        RGBAColor background;
        std::optional<Rect> area = std::nullopt;
    };
    const Rect windowArea { 1, 2, 30, 40 };
    const Case cases[] = {
        { "whole window", Target { Target::Window { listedWindow } }, "system window", 2, -3, true, 0, 2, CanvasBackgroundMode::solid,
            { 0, 0, 0, 0 } },
        { "whole window, radius unreadable", Target { Target::Window { listedWindow } }, "system window", 0.5, notANumber, true, 10, 1,
            CanvasBackgroundMode::solid, { 0, 0, 0, 0 } },
        { "window without its title bar", Target { Target::Window { listedWindow, WindowCaptureCrop::excludeTitleBar() } }, "window", notANumber, 4,
            false, 10, 1, CanvasBackgroundMode::preset, { 0, 0, 0, 1 } },
        { "window area", Target { Target::Window { listedWindow, WindowCaptureCrop::windowArea(windowArea) } }, "window", 2, 4, false, 10, 2,
            CanvasBackgroundMode::preset, { 0, 0, 0, 1 }, windowArea },
        { "display", Target { Target::Display { 2 } }, "display", 1, 4, false, 10, 1, CanvasBackgroundMode::preset, { 0, 0, 0, 1 } },
        { "main display", Target { Target::MainDisplay {} }, "display", 2, 4, false, 10, 2, CanvasBackgroundMode::preset, { 0, 0, 0, 1 } },
        { "area", Target { Target::Area { { 10, 20, 100, 50 } } }, "area", 2, 4, false, 10, 2, CanvasBackgroundMode::preset, { 0, 0, 0, 1 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ShotFixture fixture;
        fixture.measuredRadius = testCase.measuredRadius;
        fixture.shoot(testCase.target);
        ASSERT_EQ(fixture.screenshots.operations(), std::vector<std::string> { testCase.operation });
        const auto url = fixture.answerWithFile(testCase.scale, testCase.area);
        fixture.settle();
        ASSERT_TRUE(fixture.result) << fixture.error.value_or("");
        const Project& project = fixture.shownProject();
        EXPECT_EQ(fixture.result->projectID, project.id.string());
        ASSERT_TRUE(fixture.result->project);
        EXPECT_EQ(fixture.result->capturedWindowArea, testCase.area);
        EXPECT_EQ(project.mediaKind, MediaKind::screenshot);
        EXPECT_EQ(project.sourceImageURL->path(), url.string());
        EXPECT_EQ(project.sourceVideoURL.path(), url.string());
        EXPECT_EQ(project.isWindowCapture, testCase.isWindowCapture);
        EXPECT_EQ(project.windowCapturePreservesAlpha, testCase.isWindowCapture);
        EXPECT_EQ(project.windowCornerRadius, testCase.radius);
        EXPECT_EQ(project.recordingPixelScale, testCase.pixelScale);
        EXPECT_EQ(project.look.canvasBackgroundMode, testCase.mode);
        EXPECT_EQ(project.look.canvasBackground, testCase.background);
        EXPECT_FALSE(project.transientSourceImage);
        EXPECT_TRUE(project.clips.empty());
        EXPECT_EQ(fixture.state->automationBinding().projectID(), project.id);
        EXPECT_FALSE(fixture.state->automationBinding().isProjectRegistrationPending());
        const auto entry = fixture.surroundings.captureLedger.entry(project.id);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->kind, AutomationCaptureOwnershipLedger::Kind::screenshot);
        EXPECT_EQ(entry->url, Url::fileUrl(url.string()).standardizedFileUrl());
        EXPECT_FALSE(entry->agentSessionKey);
    }
}

TEST(AppStateAutomationScreenshot, TheDisplayAndTheAreaReachTheServiceAsTheScreenAndInWindowSystemSpace)
{
    ShotFixture fixture;
    fixture.shoot(Target { Target::Display { 2 } });
    EXPECT_EQ(fixture.screenshots.pending.back().displayID, 2u);
    fixture.answerWithFile();
    fixture.settle();

    ShotFixture area;
    area.surroundings.screenRecorder->mainScreenFrame = Rect { 0, 0, 800, 600 };
    area.shoot(Target { Target::Area { { 10, 20, 100, 50 } } });
    // The main screen is 600 points tall: the top-left area flips to the bottom-left space.
    EXPECT_EQ(area.screenshots.pending.back().rect, (Rect { 10, 530, 100, 50 }));
    EXPECT_EQ(area.screenshots.pending.back().displayID, std::nullopt);
}

TEST(AppStateAutomationScreenshot, TheNameBaseIsThePreferenceOrKestrovane)
{
    struct Case {
        const char* name;
        std::optional<std::string> preference;
        std::string base;
    };
    const Case cases[] = {
        { "no preference", std::nullopt, "Kestrovane_" },
        { "empty", "", "Kestrovane_" },
        { "only white space and line breaks", " \t\n ", "Kestrovane_" },
        { "a name", " Board ", "Board_" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ShotFixture fixture;
        if (testCase.preference)
            fixture.surroundings.preferences.defaults->set("filenameName.screenshot", *testCase.preference);
        fixture.shoot(Target { Target::MainDisplay {} });
        fixture.answerWithFile();
        fixture.settle();
        ASSERT_TRUE(fixture.result);
        const std::string& name = fixture.shownProject().name;
        EXPECT_EQ(name.substr(0, testCase.base.size()), testCase.base);
        // "_yyyy-MM-dd_HH-mm-ss" follows the base.
        EXPECT_EQ(name.size(), testCase.base.size() + 19);
    }
}

TEST(AppStateAutomationScreenshot, RefusalsNameTheirCauseAndLeaveNoFile)
{
    struct Case {
        const char* name;
        Target target;
        std::function<void(ShotFixture&)> during;
        std::string error;
        std::optional<std::string> reasonCode;
        std::vector<std::string> operations;
    };
    const auto outside = WindowCaptureGeometry::Failure::rectOutsideWindow(Rect { 500, 500, 10, 10 }, Size { 100, 80 });
    const Case cases[] = {
        { "unknown window", Target { Target::Window { 42 } }, nullptr,
            "unknown windowId: 42 — call list_capture_targets (record targets) again, window ids are not stable across app restarts", "invalid_target",
            {} },
        { "unknown display", Target { Target::Display { 99 } }, nullptr, "unknown displayId: 99 — call list_capture_targets again for the ids of the displays",
            "invalid_target", {} },
        { "a recording starts during the capture", Target { Target::MainDisplay {} },
            [](ShotFixture& fixture) {
                fixture.surroundings.screenRecorder->recording = true;
                fixture.answerWithFile();
            },
            "recording lifecycle is busy", "recording_lifecycle_busy", { "display" } },
        { "a recording starts while the file is written", Target { Target::MainDisplay {} },
            [](ShotFixture& fixture) {
                auto url = fixture.screenshots.history() / "deferred.png";
                ScreenshotCapturePersistence persistence { [&fixture, url] {
                    fixture.screenshots.writePng("deferred.png");
                    fixture.surroundings.screenRecorder->recording = true;
                    Promise<std::filesystem::path> written;
                    written.setValue(url);
                    return written.future();
                } };
                fixture.screenshots.answerLatest(ScreenshotCaptureResult { nullptr, url, 2, persistence });
            },
            "recording lifecycle is busy", "recording_lifecycle_busy", { "display" } },
        { "a crop outside the window", Target { Target::Window { listedWindow, WindowCaptureCrop::windowArea({ 500, 500, 10, 10 }) } },
            [outside](ShotFixture& fixture) { fixture.screenshots.answerLatest(std::nullopt, std::make_exception_ptr(outside)); },
            outside.description(), "invalid_target", { "window" } },
        { "the deferred write fails", Target { Target::MainDisplay {} },
            [](ShotFixture& fixture) {
                ScreenshotCapturePersistence persistence { [] {
                    Promise<std::filesystem::path> written;
                    written.setError(std::make_exception_ptr(std::runtime_error("disk full")));
                    return written.future();
                } };
                fixture.screenshots.answerLatest(ScreenshotCaptureResult { nullptr, fixture.screenshots.history() / "never.png", 2, persistence });
            },
            "screenshot failed: disk full", "capture_failed", { "display" } },
        { "the lease fails the whole-window capture", Target { Target::Window { listedWindow } },
            [](ShotFixture& fixture) {
                fixture.screenshots.answerLatest(std::nullopt,
                    std::make_exception_ptr(SharedRecoveryProcessLease::LeaseError(SharedRecoveryProcessLease::LeaseError::Kind::recoveryInProgress)));
            },
            "screenshot failed: " + errorDescription(SharedRecoveryProcessLease::LeaseError(SharedRecoveryProcessLease::LeaseError::Kind::recoveryInProgress)),
            "capture_failed", { "system window" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ShotFixture fixture;
        std::vector<LogRecord> lines;
        ScopedLogCapture capture([&](const LogRecord& record) { lines.push_back(record); });
        fixture.shoot(testCase.target);
        if (testCase.during)
            testCase.during(fixture);
        fixture.settle();
        EXPECT_FALSE(fixture.result);
        EXPECT_EQ(fixture.error, testCase.error);
        EXPECT_EQ(fixture.reasonCode, testCase.reasonCode);
        EXPECT_EQ(fixture.screenshots.operations(), testCase.operations);
        EXPECT_TRUE(fixture.screenshots.historyFiles().empty() || testCase.reasonCode == "invalid_target" || testCase.reasonCode == "capture_failed");
        if (testCase.reasonCode == "recording_lifecycle_busy") {
            EXPECT_TRUE(fixture.screenshots.historyFiles().empty());
        }
        EXPECT_TRUE(fixture.surroundings.editorWindows.shownProjects.empty());
        EXPECT_TRUE(fixture.surroundings.captureLedger.entries().empty());
        for (const auto& line : lines)
            EXPECT_EQ(line.renderedText().find("disk full"), std::string::npos) << line.renderedText();
    }
}

TEST(AppStateAutomationScreenshot, AFailedWholeWindowCaptureFallsBackToTheWindowCapture)
{
    ShotFixture fixture;
    fixture.shoot(Target { Target::Window { listedWindow } });
    fixture.screenshots.answerLatest(std::nullopt, std::make_exception_ptr(std::runtime_error("no composite")));
    ASSERT_EQ(fixture.screenshots.operations(), (std::vector<std::string> { "system window", "window" }));
    EXPECT_EQ(fixture.screenshots.pending.back().window->at("number"), listedWindow);
    EXPECT_EQ(fixture.screenshots.pending.back().crop, std::nullopt);
    EXPECT_EQ(fixture.surroundings.screenRecorder->calls.back(), "content desktop=included offScreen=included");
    fixture.answerWithFile();
    fixture.settle();
    ASSERT_TRUE(fixture.result) << fixture.error.value_or("");
    EXPECT_TRUE(fixture.shownProject().isWindowCapture);
}

TEST(AppStateAutomationScreenshot, AFullLedgerEvictsItsOldestEntryForTheNewCapture)
{
    ShotFixture fixture;
    auto& ledger = fixture.surroundings.captureLedger;
    const Uuid oldest = Uuid::random();
    ledger.record(AutomationCaptureOwnershipLedger::Kind::recording, Url::fileUrl("/tmp/oldest.mov"), oldest);
    for (std::size_t index = 1; index < AutomationCaptureOwnershipLedger::capacity; ++index) {
        fixture.surroundings.clock.advance(1);
        ledger.record(AutomationCaptureOwnershipLedger::Kind::recording, Url::fileUrl("/tmp/r" + std::to_string(index) + ".mov"), Uuid::random());
    }
    fixture.shoot(Target { Target::MainDisplay {} });
    fixture.answerWithFile();
    fixture.settle();
    ASSERT_TRUE(fixture.result);
    EXPECT_EQ(ledger.entries().size(), AutomationCaptureOwnershipLedger::capacity);
    EXPECT_FALSE(ledger.entry(oldest));
    EXPECT_TRUE(ledger.entry(fixture.shownProject().id));
}

TEST(AppStateAutomationScreenshot, AnEditorLaterThan3000MillisecondsLeavesTheSessionPending)
{
    ShotFixture fixture;
    fixture.editorsAppear = false;
    const double start = fixture.surroundings.clock.continuousNow();
    fixture.shoot(Target { Target::MainDisplay {} });
    fixture.answerWithFile();
    fixture.settle();
    ASSERT_TRUE(fixture.result);
    EXPECT_FALSE(fixture.result->project);
    EXPECT_EQ(fixture.result->projectID, fixture.shownProject().id.string());
    EXPECT_NEAR(fixture.surroundings.clock.continuousNow() - start, 3.0, 1e-9);
    EXPECT_EQ(fixture.state->automationBinding().projectID(), fixture.shownProject().id);
    EXPECT_TRUE(fixture.state->automationBinding().isProjectRegistrationPending());
    EXPECT_TRUE(fixture.surroundings.captureLedger.entry(fixture.shownProject().id));
}

TEST(AppStateAutomationScreenshot, TheImageWaitPollsAtMost100Times)
{
    struct Case {
        const char* name;
        bool loaded;
        double waited;
    };
    const Case cases[] = { { "never loaded", false, 5.0 }, { "already loaded", true, 0 } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ShotFixture fixture;
        auto editor = fixture.editors.open();
        if (testCase.loaded)
            editor->sourceImage.set(std::make_shared<const QImage>(1, 1, QImage::Format_ARGB32_Premultiplied));
        const double start = fixture.surroundings.clock.continuousNow();
        int done = 0;
        double doneAt = -1;
        fixture.state->automationWaitForScreenshotImage(editor, [&] {
            ++done;
            doneAt = fixture.surroundings.clock.continuousNow();
        });
        for (int step = 0; step < 200 && done == 0; ++step) {
            fixture.surroundings.executor.runUntilIdle();
            if (done == 0)
                fixture.surroundings.clock.advance(0.05);
        }
        EXPECT_EQ(done, 1);
        EXPECT_NEAR(doneAt - start, testCase.waited, 1e-6);
    }
}

}
