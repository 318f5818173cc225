#include "app/editor/core/EditorTaskStore.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace editorLookWindowCornerAnalysisTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr auto slot = EditorTaskStore::Slot::windowCornerAnalysis;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// One request to the measurement, answered when the test says so.
struct EstimateCall {
    Url video;
    double pixelScale = 0;
    double timeoutSeconds = 0;
    std::function<void(std::optional<double>)> resume;
};

// A window recording that kept its transparency, stored with a 13 pt corner at two pixels per point,
// opened as a newly made project is: with the analysis asked for.
struct WindowRecordingEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<std::vector<EstimateCall>> calls = std::make_shared<std::vector<EstimateCall>>();
    std::shared_ptr<EditorViewModel> editor;

    explicit WindowRecordingEditor(const std::function<void(Project&)>& prepare = {}, bool schedulesAnalysis = true)
    {
        Project project = makeProject(*surroundings.preferences.defaults);
        project.mediaKind = MediaKind::video;
        project.isWindowCapture = true;
        project.windowCapturePreservesAlpha = true;
        project.recordingPixelScale = 2;
        project.windowCornerRadius = 13;
        if (prepare)
            prepare(project);
        auto services = surroundings.services();
        services.estimateWindowCornerRadius = [calls = calls](const Url& video, double pixelScale, double timeoutSeconds,
                                                   std::function<void(std::optional<double>)> resume) {
            calls->push_back({ video, pixelScale, timeoutSeconds, std::move(resume) });
        };
        editor = EditorViewModel::make(std::move(project), surroundings.saveQueueID, std::nullopt, schedulesAnalysis, false, true,
            std::move(services));
        surroundings.executor.runUntilIdle();
    }

    void waitOutDelay()
    {
        surroundings.clock.advance(0.1);
        surroundings.executor.runUntilIdle();
    }

    void resume(std::size_t call, std::optional<double> radius)
    {
        calls->at(call).resume(radius);
        surroundings.executor.runUntilIdle();
    }

    bool holdsTask() const { return editor->backgroundTaskStore().holdsTask(slot); }
};

void expectSameRadius(double actual, double expected)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else
        EXPECT_EQ(actual, expected);
}

}

// The video is measured 0.1 s after the editor opens, with a 2 s limit; a close measurement replaces the
// stored radius as no edit: nothing to save, nothing to undo, the project's date untouched.
TEST(EditorLookWindowCornerAnalysis, AppliesOnlyAMeasurementCloseToTheStoredRadius)
{
    struct Case {
        const char* name;
        double fallback;
        std::optional<double> measurement;
        double expected;
    };
    const std::vector<Case> cases {
        { "a little larger", 13.0, 14.5, 14.5 },
        { "a little smaller", 13.0, 11.0, 11.0 },
        { "too far off", 13.0, 15.5, 13.0 },
        { "no measurement", 13.0, std::nullopt, 13.0 },
        { "a measurement that is not finite", 13.0, std::numeric_limits<double>::infinity(), 13.0 },
        { "a stored radius that is not finite", notANumber, 14.0, notANumber },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WindowRecordingEditor fixture([&](Project& project) { project.windowCornerRadius = testCase.fallback; });
        auto& editor = *fixture.editor;
        const auto updatedAt = editor.project->updatedAt;
        EXPECT_TRUE(fixture.holdsTask());
        EXPECT_TRUE(fixture.calls->empty());

        fixture.waitOutDelay();
        ASSERT_EQ(fixture.calls->size(), 1u);
        EXPECT_EQ(fixture.calls->front().video, editor.project->sourceVideoURL);
        EXPECT_EQ(fixture.calls->front().pixelScale, 2);
        EXPECT_EQ(fixture.calls->front().timeoutSeconds, 2.0);
        EXPECT_TRUE(fixture.holdsTask());

        fixture.resume(0, testCase.measurement);
        expectSameRadius(editor.project->windowCornerRadius, testCase.expected);
        EXPECT_FALSE(*editor.saving().needsSave());
        EXPECT_EQ(editor.saving().dirtyGeneration(), 0u);
        EXPECT_FALSE(editor.undoManager().canUndo());
        EXPECT_EQ(editor.project->updatedAt, updatedAt);
        EXPECT_FALSE(editor.saving().isDirtyTrackingSuppressed());
        EXPECT_FALSE(fixture.holdsTask());
    }
}

TEST(EditorLookWindowCornerAnalysis, AScaleThatIsNotPositiveMeasuresNothing)
{
    for (const double scale : { 0.0, -1.0, notANumber }) {
        SCOPED_TRACE(scale);
        WindowRecordingEditor fixture([&](Project& project) { project.recordingPixelScale = scale; });
        EXPECT_TRUE(fixture.holdsTask());
        fixture.waitOutDelay();
        EXPECT_TRUE(fixture.calls->empty());
        EXPECT_FALSE(fixture.holdsTask());
        EXPECT_EQ(fixture.editor->project->windowCornerRadius, 13);
    }
}

TEST(EditorLookWindowCornerAnalysis, SchedulesNothingWithoutARecordedWindowThatKeptItsTransparency)
{
    struct Case {
        const char* name;
        std::function<void(Project&)> prepare;
        bool schedulesAnalysis = true;
    };
    const std::vector<Case> cases {
        { "a screenshot", [](Project& project) { project.mediaKind = MediaKind::screenshot; } },
        { "a display recording", [](Project& project) { project.isWindowCapture = false; } },
        { "a window without transparency", [](Project& project) { project.windowCapturePreservesAlpha = false; } },
        { "an opened document", [](Project&) {}, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WindowRecordingEditor fixture(testCase.prepare, testCase.schedulesAnalysis);
        EXPECT_FALSE(fixture.holdsTask());
        fixture.waitOutDelay();
        EXPECT_TRUE(fixture.calls->empty());
        EXPECT_EQ(fixture.editor->backgroundTaskStore().generation(slot), 0u);
    }
}

// A measurement made for another project, video or kind of capture is dropped, and the slot still ends
// empty; edits of other fields, the content corner included, do not stop it.
TEST(EditorLookWindowCornerAnalysis, AppliesOnlyToTheProjectItWasMadeFor)
{
    struct Case {
        const char* name;
        std::function<void(Project&)> change;
        double expected;
    };
    const std::vector<Case> cases {
        { "another project", [](Project& project) { project.id = Uuid::random(); }, 13 },
        { "another video", [](Project& project) { project.sourceVideoURL = *Url::fromString("file:///home/me/Videos/Other.mov"); }, 13 },
        { "no longer a window", [](Project& project) { project.isWindowCapture = false; }, 13 },
        { "transparency lost", [](Project& project) { project.windowCapturePreservesAlpha = false; }, 13 },
        { "another content corner", [](Project& project) { project.look.contentCornerRadius = 30; }, 14.5 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WindowRecordingEditor fixture;
        fixture.waitOutDelay();
        Project changed = *fixture.editor->project;
        testCase.change(changed);
        fixture.editor->project.set(changed);
        fixture.resume(0, 14.5);
        EXPECT_EQ(fixture.editor->project->windowCornerRadius, testCase.expected);
        EXPECT_FALSE(fixture.holdsTask());
    }
}

// The first task, cancelled while it waits, still gets its answer, and neither applies it nor empties
// the slot its successor holds.
TEST(EditorLookWindowCornerAnalysis, OnlyTheLatestOfTwoCallsApplies)
{
    WindowRecordingEditor fixture;
    fixture.waitOutDelay();
    fixture.editor->look().scheduleDeferredWindowCornerAnalysisIfNeeded();
    fixture.waitOutDelay();
    ASSERT_EQ(fixture.calls->size(), 2u);

    fixture.resume(0, 12.0);
    EXPECT_EQ(fixture.editor->project->windowCornerRadius, 13);
    EXPECT_TRUE(fixture.holdsTask());

    fixture.resume(1, 14.5);
    EXPECT_EQ(fixture.editor->project->windowCornerRadius, 14.5);
    EXPECT_FALSE(fixture.holdsTask());
}

// A call while the first still sleeps replaces it before it measures anything.
TEST(EditorLookWindowCornerAnalysis, ASecondCallDuringTheDelayMeasuresOnce)
{
    WindowRecordingEditor fixture;
    fixture.editor->look().scheduleDeferredWindowCornerAnalysisIfNeeded();
    fixture.waitOutDelay();
    ASSERT_EQ(fixture.calls->size(), 1u);
    fixture.resume(0, 14.5);
    EXPECT_EQ(fixture.editor->project->windowCornerRadius, 14.5);
    EXPECT_FALSE(fixture.holdsTask());
}

// Closing the window cancels every task of the editor and lets the editor go; a late answer writes
// nothing and keeps nothing alive.
TEST(EditorLookWindowCornerAnalysis, AClosedEditorGetsNothingWritten)
{
    WindowRecordingEditor fixture;
    fixture.waitOutDelay();
    fixture.editor->backgroundTaskStore().cancelAll();
    fixture.resume(0, 14.5);
    EXPECT_EQ(fixture.editor->project->windowCornerRadius, 13);
    EXPECT_FALSE(fixture.holdsTask());

    WindowRecordingEditor released;
    released.waitOutDelay();
    const std::weak_ptr<EditorViewModel> weakEditor = released.editor;
    released.editor.reset();
    released.surroundings.executor.runUntilIdle();
    EXPECT_TRUE(weakEditor.expired());
    released.resume(0, 14.5);
    EXPECT_TRUE(weakEditor.expired());
}

}
