#include "app/editor/tests/AutoZoomTestSupport.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/zoom/EditorZoom.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace editorZoomSpansTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

struct ZoomSpansEditor {
    AutoZoomHarness harness;

    EditorViewModel& open(std::vector<ZoomSpan> spans, std::vector<Clip> clips = { clipOver(0, 20) })
    {
        return openWithZoomSpans(harness, std::move(spans), std::move(clips));
    }

    EditorViewModel& editor() { return *harness.editor; }
    void advance(double seconds) { harness.surroundings.clock.advance(seconds); }
};

}

TEST(EditorZoomSpans, AddingClampsToTheClipAndRefusesWhatIsTooShortOrOverlaps)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        double at;
        double duration;
        std::vector<std::pair<double, double>> expected;
    };
    const std::vector<Case> cases = {
        { "touching the later span, sorted first", { clipOver(0, 20) }, 10, 2, { { 10, 12 }, { 12, 14 } } },
        { "overlapping the later span", { clipOver(0, 20) }, 10, 2.1, { { 12, 14 } } },
        { "clamped to the clip's end", { clipOver(0, 10) }, 9.5, 2, { { 9.5, 10 } } },
        { "too little left in the clip", { clipOver(0, 10) }, 9.9, 2, {} },
        { "at the end of the last clip", { clipOver(0, 10) }, 10, 2, {} },
        { "in a gap between clips", { clipOver(0, 5), clipOver(8, 12) }, 6, 1, {} },
        { "NaN duration", { clipOver(0, 20) }, 3, notANumber, {} },
        { "infinite duration", { clipOver(0, 20) }, 3, infinity, {} },
        { "NaN time", { clipOver(0, 20) }, notANumber, 2, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ZoomSpansEditor fixture;
        const bool withSpan = testCase.clips.back().sourceEnd == 20;
        auto& editor = fixture.open(withSpan ? std::vector { zoomSpan(12, 14) } : std::vector<ZoomSpan> {}, testCase.clips);
        const auto before = editor.project->zoomSpans;

        editor.zoom().addZoomSpan(testCase.at, testCase.duration);

        auto expected = testCase.expected;
        if (withSpan && expected.empty())
            expected = { { 12, 14 } };
        EXPECT_EQ(timesOf(editor.project->zoomSpans), expected);
        const bool added = editor.project->zoomSpans.size() > before.size();
        EXPECT_EQ(editor.canUndo(), added);
        if (added) {
            const auto selected = editor.zoom().selectedZoomSpan();
            ASSERT_TRUE(selected);
            EXPECT_EQ(selected->startTime, testCase.at);
            EXPECT_EQ(selected->zoomLevel, editor.project->zoomDefaultLevel);
            EXPECT_FALSE(selected->cameraPlanVersion);
            EXPECT_FALSE(selected->followPathSamples);
            EXPECT_TRUE(editor.project->autoZoomEnabled);
            EXPECT_EQ(editor.undoActionName(), "Add Zoom Region");
        }
    }
}

TEST(EditorZoomSpans, UndoingAnAddSelectsNothingAndRedoSelectsTheNewSpan)
{
    ZoomSpansEditor fixture;
    const ZoomSpan existing = zoomSpan(12, 14);
    auto& editor = fixture.open({ existing });
    editor.zoom().selectedZoomSpanId().set(existing.id);
    editor.updateProject([](Project& project) { project.autoZoomEnabled = false; });

    editor.zoom().addZoomSpan(2, 3);
    const auto added = editor.project->zoomSpans;
    const auto addedID = *editor.zoom().selectedZoomSpanId();
    fixture.advance(1);
    ASSERT_TRUE(editor.performUndo());

    EXPECT_EQ(editor.project->zoomSpans, std::vector { existing });
    EXPECT_FALSE(editor.project->autoZoomEnabled);
    EXPECT_EQ(*editor.zoom().selectedZoomSpanId(), std::nullopt);
    EXPECT_EQ(editor.project->updatedAt, fixture.harness.surroundings.clock.wallNow());

    ASSERT_TRUE(editor.performRedo());
    EXPECT_EQ(editor.project->zoomSpans, added);
    EXPECT_TRUE(editor.project->autoZoomEnabled);
    EXPECT_EQ(*editor.zoom().selectedZoomSpanId(), addedID);
}

TEST(EditorZoomSpans, AddingAtThePlayheadUsesTheClipUnderIt)
{
    ZoomSpansEditor fixture;
    // Composition: 0-5 shows source 10-15, 5-9 shows source 30-34.
    auto& editor = fixture.open({}, { clipOver(10, 15), clipOver(30, 34) });
    editor.playback().currentTime().set(6);

    editor.zoom().addZoomSpanAtPlayhead();

    EXPECT_EQ(timesOf(editor.project->zoomSpans), (std::vector<std::pair<double, double>> { { 31, 33 } }));
}

TEST(EditorZoomSpans, RemovingTheOnlySpanTurnsZoomOffAndUndoRestoresFlagAndSelection)
{
    ZoomSpansEditor fixture;
    const ZoomSpan only = zoomSpan(2, 4);
    auto& editor = fixture.open({ only });
    editor.zoom().selectedZoomSpanId().set(only.id);

    editor.zoom().removeZoomSpan(Uuid::random());
    EXPECT_FALSE(editor.canUndo());

    editor.zoom().removeZoomSpan(only.id);
    EXPECT_TRUE(editor.project->zoomSpans.empty());
    EXPECT_FALSE(editor.project->autoZoomEnabled);
    EXPECT_EQ(*editor.zoom().selectedZoomSpanId(), std::nullopt);
    EXPECT_EQ(editor.undoActionName(), "Remove Zoom Region");

    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.project->zoomSpans, std::vector { only });
    EXPECT_TRUE(editor.project->autoZoomEnabled);
    EXPECT_EQ(*editor.zoom().selectedZoomSpanId(), only.id);
}

TEST(EditorZoomSpans, RemovingAnotherSpanKeepsTheSelection)
{
    ZoomSpansEditor fixture;
    const ZoomSpan first = zoomSpan(2, 4);
    const ZoomSpan second = zoomSpan(6, 8);
    auto& editor = fixture.open({ first, second });
    editor.zoom().selectedZoomSpanId().set(second.id);

    editor.zoom().removeZoomSpan(first.id);

    EXPECT_EQ(editor.project->zoomSpans, std::vector { second });
    EXPECT_TRUE(editor.project->autoZoomEnabled);
    EXPECT_EQ(*editor.zoom().selectedZoomSpanId(), second.id);
}

TEST(EditorZoomSpans, ClearingRecordsAStepEvenWhenEmptyAndLeavesTheSelection)
{
    for (const bool withSpans : { false, true }) {
        SCOPED_TRACE(withSpans);
        ZoomSpansEditor fixture;
        const ZoomSpan span = zoomSpan(2, 4);
        auto& editor = fixture.open(withSpans ? std::vector { span } : std::vector<ZoomSpan> {});
        editor.zoom().selectedZoomSpanId().set(span.id);
        const auto before = editor.project->zoomSpans;

        editor.zoom().clearZoomSpans();

        EXPECT_TRUE(editor.project->zoomSpans.empty());
        EXPECT_FALSE(editor.project->autoZoomEnabled);
        EXPECT_EQ(*editor.zoom().selectedZoomSpanId(), span.id);
        EXPECT_EQ(editor.undoActionName(), "Clear Zoom");
        ASSERT_TRUE(editor.performUndo());
        EXPECT_EQ(editor.project->zoomSpans, before);
        EXPECT_EQ(editor.project->autoZoomEnabled, withSpans);
    }
}

TEST(EditorZoomSpans, LevelsAreClampedAndWrittenEvenWhenEqual)
{
    struct Case {
        const char* name;
        double level;
        double expected;
    };
    const std::vector<Case> cases = {
        { "below", 0.5, 1 }, { "above", 7, 4 }, { "NaN", notANumber, 1 }, { "infinite", infinity, 4 }, { "equal", 2, 2 }, { "inside", 3, 3 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ZoomSpansEditor fixture;
        const ZoomSpan span = zoomSpan(2, 4, ZoomMode::manual, 2);
        auto& editor = fixture.open({ span });
        fixture.advance(1);

        editor.zoom().setZoomLevel(span.id, testCase.level);

        EXPECT_EQ(editor.project->zoomSpans[0].zoomLevel, testCase.expected);
        EXPECT_EQ(editor.undoActionName(), "Zoom Level");
        EXPECT_EQ(editor.project->updatedAt, fixture.harness.surroundings.clock.wallNow());
    }
}

TEST(EditorZoomSpans, LevelChangesCoalesceWhileLessThanAPauseLiesBetweenThem)
{
    struct Case {
        const char* name;
        double pause;
        bool secondSpan;
        std::vector<double> afterFirstUndo;
        bool moreToUndo;
    };
    const std::vector<Case> cases = {
        { "0.2 s apart", 0.2, false, { 2, 2 }, false },
        { "0.31 s apart", 0.31, false, { 3, 2 }, true },
        { "two spans within 0.3 s", 0.2, true, { 2, 2 }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ZoomSpansEditor fixture;
        const ZoomSpan first = zoomSpan(2, 4, ZoomMode::manual, 2);
        const ZoomSpan second = zoomSpan(6, 8, ZoomMode::manual, 2);
        auto& editor = fixture.open({ first, second });
        fixture.advance(1);

        editor.zoom().setZoomLevel(first.id, 3);
        fixture.advance(testCase.pause);
        editor.zoom().setZoomLevel(testCase.secondSpan ? second.id : first.id, 4);
        ASSERT_TRUE(editor.performUndo());

        EXPECT_EQ(editor.project->zoomSpans[0].zoomLevel, testCase.afterFirstUndo[0]);
        EXPECT_EQ(editor.project->zoomSpans[1].zoomLevel, testCase.afterFirstUndo[1]);
        EXPECT_EQ(editor.canUndo(), testCase.moreToUndo);
    }
}

TEST(EditorZoomSpans, TheFirstLevelChangeInsideASingleStepAlwaysRecords)
{
    ZoomSpansEditor fixture;
    const ZoomSpan span = zoomSpan(2, 4, ZoomMode::manual, 2);
    auto& editor = fixture.open({ span });
    fixture.advance(1);
    editor.zoom().setZoomLevel(span.id, 3);
    fixture.advance(0.1);

    editor.performAsSingleUndoStep([&] { editor.zoom().setZoomLevel(span.id, 4); });

    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.project->zoomSpans[0].zoomLevel, 3);
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.project->zoomSpans[0].zoomLevel, 2);
}

TEST(EditorZoomSpans, TheFirstPositionChangeInsideASingleStepAlwaysRecords)
{
    ZoomSpansEditor fixture;
    const ZoomSpan span = zoomSpan(2, 4, ZoomMode::manual, 2);
    auto& editor = fixture.open({ span });
    fixture.advance(1);
    editor.zoom().setZoomManualCenter(span.id, { 0.3, 0.3 });
    fixture.advance(0.1);

    editor.performAsSingleUndoStep([&] { editor.zoom().setZoomManualCenter(span.id, { 0.7, 0.7 }); });

    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.project->zoomSpans[0].manualCenter, (Point { 0.3, 0.3 }));
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.project->zoomSpans[0].manualCenter, span.manualCenter);
    EXPECT_FALSE(editor.canUndo());
}

TEST(EditorZoomSpans, UndoingALevelKeepsASelectionMadeSince)
{
    ZoomSpansEditor fixture;
    const ZoomSpan first = zoomSpan(2, 4, ZoomMode::manual, 2);
    const ZoomSpan second = zoomSpan(6, 8, ZoomMode::manual, 2);
    auto& editor = fixture.open({ first, second });
    fixture.advance(1);
    editor.zoom().setZoomLevel(first.id, 3);
    editor.zoom().selectedZoomSpanId().set(second.id);

    ASSERT_TRUE(editor.performUndo());

    EXPECT_EQ(editor.project->zoomSpans, (std::vector { first, second }));
    EXPECT_EQ(*editor.zoom().selectedZoomSpanId(), second.id);
    ASSERT_TRUE(editor.performRedo());
    EXPECT_EQ(editor.project->zoomSpans[0].zoomLevel, 3);
}

TEST(EditorZoomSpans, SwitchingToManualDropsThePlanAndGivesACentre)
{
    ZoomSpansEditor fixture;
    ZoomSpan span = generatedFollowSpan(2, 4);
    span.cameraKeyframes = std::vector<CameraKeyframe> { { 2.5, 0.3, 0.3, 2 } };
    auto& editor = fixture.open({ span });

    editor.zoom().setZoomMode(span.id, ZoomMode::manual);

    const ZoomSpan& manual = editor.project->zoomSpans[0];
    EXPECT_EQ(manual.mode, ZoomMode::manual);
    EXPECT_EQ(manual.manualCenter, (Point { 0.5, 0.5 }));
    EXPECT_FALSE(manual.followPathSamples);
    EXPECT_FALSE(manual.cameraPlanVersion);
    EXPECT_FALSE(manual.cameraPlanSource());
    EXPECT_EQ(manual.cameraKeyframes, span.cameraKeyframes);
    EXPECT_EQ(editor.undoActionName(), "Zoom Mode");
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.project->zoomSpans, std::vector { span });
}

TEST(EditorZoomSpans, AManualCentreSurvivesASwitchToAutoAndBack)
{
    ZoomSpansEditor fixture;
    ZoomSpan span = zoomSpan(2, 4, ZoomMode::manual);
    span.manualCenter = Point { 0.2, 0.8 };
    auto& editor = fixture.open({ span });

    editor.zoom().setZoomMode(span.id, ZoomMode::manual);
    EXPECT_FALSE(editor.canUndo());

    editor.zoom().setZoomMode(span.id, ZoomMode::automatic);
    editor.zoom().setZoomMode(span.id, ZoomMode::manual);

    EXPECT_EQ(editor.project->zoomSpans[0].manualCenter, (Point { 0.2, 0.8 }));
}

TEST(EditorZoomSpans, ManualCentresAreClampedAndCoalesced)
{
    struct Case {
        const char* name;
        Point center;
        Point expected;
    };
    const std::vector<Case> cases = {
        { "outside", { -0.3, 1.7 }, { 0, 1 } },
        { "NaN", { notANumber, 0.4 }, { 0, 0.4 } },
        { "infinite", { infinity, -infinity }, { 1, 0 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ZoomSpansEditor fixture;
        const ZoomSpan span = zoomSpan(2, 4);
        auto& editor = fixture.open({ span });
        fixture.advance(1);

        editor.zoom().setZoomManualCenter(span.id, { 0.6, 0.6 });
        fixture.advance(0.1);
        editor.zoom().setZoomManualCenter(span.id, testCase.center);

        EXPECT_EQ(editor.project->zoomSpans[0].manualCenter, testCase.expected);
        EXPECT_EQ(editor.project->zoomSpans[0].mode, ZoomMode::automatic);
        EXPECT_EQ(editor.undoActionName(), "Zoom Position");
        ASSERT_TRUE(editor.performUndo());
        EXPECT_EQ(editor.project->zoomSpans, std::vector { span });
        EXPECT_FALSE(editor.canUndo());
    }
}

TEST(EditorZoomSpans, UnknownIdsChangeNothing)
{
    ZoomSpansEditor fixture;
    const ZoomSpan span = zoomSpan(2, 4);
    auto& editor = fixture.open({ span });
    const auto before = editor.project->zoomSpans;
    const auto updatedAt = editor.project->updatedAt;
    const Uuid unknown = Uuid::random();
    fixture.advance(1);

    editor.zoom().setZoomLevel(unknown, 3);
    editor.zoom().setZoomMode(unknown, ZoomMode::manual);
    editor.zoom().setZoomManualCenter(unknown, { 0.1, 0.1 });
    editor.zoom().removeZoomSpan(unknown);

    EXPECT_EQ(editor.project->zoomSpans, before);
    EXPECT_EQ(editor.project->updatedAt, updatedAt);
    EXPECT_FALSE(editor.canUndo());
    editor.zoom().selectedZoomSpanId().set(unknown);
    EXPECT_FALSE(editor.zoom().selectedZoomSpan());
    // Nor do they start a burst of level changes: the next real one at once records its step.
    editor.zoom().setZoomLevel(span.id, 3);
    EXPECT_EQ(editor.undoActionName(), "Zoom Level");
}

TEST(EditorZoomSpans, ALevelChangeOfAnAutomaticSpanPlansItsFollowPathAtTheNewLevel)
{
    ZoomSpansEditor fixture;
    const ZoomSpan span = generatedFollowSpan(2, 4);
    auto& editor = fixture.open({ span });

    editor.zoom().setZoomLevel(span.id, 3);

    const ZoomSpan& changed = editor.project->zoomSpans[0];
    EXPECT_EQ(changed.zoomLevel, 3);
    ASSERT_TRUE(changed.followPathSamples && !changed.followPathSamples->empty());
    for (const auto& sample : *changed.followPathSamples)
        EXPECT_EQ(sample.scale, 3);
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.project->zoomSpans, std::vector { span });
}

// The zoom track reaches the project, undo and dirty tracking only through its editor's core: an edit
// through it is a named step of the editor's history and an unsaved change of the project.
TEST(EditorZoomSpans, AnEditThroughTheZoomTrackIsAStepOfTheEditorAndAnUnsavedChange)
{
    struct Case {
        const char* name;
        const char* step;
        std::function<void(EditorZoom&, const Uuid&)> edit;
    };
    const Case cases[] = {
        { "add", "Add Zoom Region", [](EditorZoom& zoom, const Uuid&) { zoom.addZoomSpan(10, 2); } },
        { "remove", "Remove Zoom Region", [](EditorZoom& zoom, const Uuid& id) { zoom.removeZoomSpan(id); } },
        { "clear", "Clear Zoom", [](EditorZoom& zoom, const Uuid&) { zoom.clearZoomSpans(); } },
        { "level", "Zoom Level", [](EditorZoom& zoom, const Uuid& id) { zoom.setZoomLevel(id, 3); } },
        { "mode", "Zoom Mode", [](EditorZoom& zoom, const Uuid& id) { zoom.setZoomMode(id, ZoomMode::manual); } },
        { "position", "Zoom Position", [](EditorZoom& zoom, const Uuid& id) { zoom.setZoomManualCenter(id, { 0.2, 0.8 }); } },
        { "split", "Split", [](EditorZoom& zoom, const Uuid& id) { EXPECT_TRUE(zoom.splitZoomSpan(id, 3)); } },
        { "drag", "Move",
            [](EditorZoom& zoom, const Uuid& id) {
                zoom.registerUndoForZoomSpansChange("Move");
                zoom.moveZoomSpan(id, 6);
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ZoomSpansEditor fixture;
        const ZoomSpan span = zoomSpan(2, 4, ZoomMode::automatic, 2);
        auto& editor = fixture.open({ span });
        const std::vector<ZoomSpan> before = editor.project->zoomSpans;
        fixture.advance(1);
        ASSERT_FALSE(*editor.saving().needsSave());

        testCase.edit(editor.zoom(), span.id);

        EXPECT_NE(editor.project->zoomSpans, before);
        EXPECT_TRUE(*editor.saving().needsSave());
        EXPECT_EQ(editor.undoActionName(), testCase.step);
        ASSERT_TRUE(editor.performUndo());
        EXPECT_EQ(editor.project->zoomSpans, before);
        EXPECT_TRUE(editor.canRedo());
    }
}

}
