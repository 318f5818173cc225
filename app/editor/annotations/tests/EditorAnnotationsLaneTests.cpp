#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tools/AnnotationToolDefaults.h"

#include <gtest/gtest.h>

namespace editorViewModelVideoAnnotationLaneTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

VideoAnnotationClickMarker markerAt(int id, double displayTime, Point position = { 0.5, 0.5 })
{
    return { .id = id, .displayTime = displayTime, .position = position };
}

}

TEST(EditorViewModelVideoAnnotationLane, APausedClickPreviewVisitsTheClickShowsItsArrowAndReturns)
{
    VideoEditor video;
    auto& editor = *video;
    editor.playback().currentTime().set(20);
    const auto revision = editor.playback().playbackInteractionRevision();

    editor.annotations().beginVideoAnnotationClickPreview(markerAt(4, 30));
    EXPECT_DOUBLE_EQ(video.playhead(), 30);
    EXPECT_TRUE(*editor.playback().isPreviewScrubbing());
    EXPECT_GT(editor.playback().playbackInteractionRevision(), revision);
    ASSERT_TRUE(editor.annotations().videoAnnotationClickPreview()->has_value());
    EXPECT_EQ((*editor.annotations().videoAnnotationClickPreview())->markerID, 4);
    EXPECT_DOUBLE_EQ((*editor.annotations().videoAnnotationClickPreview())->restoreTime, 20);
    const auto ghosts = editor.annotations().videoAnnotationGhosts();
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_EQ(ghosts.front().annotation, (*editor.annotations().videoAnnotationClickPreview())->arrow);
    EXPECT_DOUBLE_EQ(ghosts.front().opacity, 0.4);

    editor.annotations().endVideoAnnotationClickPreview(true);
    EXPECT_DOUBLE_EQ(video.playhead(), 20);
    EXPECT_FALSE(*editor.playback().isPreviewScrubbing());
    EXPECT_FALSE(editor.annotations().videoAnnotationClickPreview()->has_value());
    EXPECT_TRUE(editor.annotations().videoAnnotationGhosts().empty());
}

TEST(EditorViewModelVideoAnnotationLane, NoClickPreviewStartsWhilePlaybackRunsOrIsAskedForOrTheUserScrubs)
{
    struct Case {
        const char* name;
        bool isPlaying;
        PlaybackIntent intent;
        bool scrubbing;
    };
    const Case cases[] {
        { "playing", true, PlaybackIntent::playing, false },
        { "about to play", false, PlaybackIntent::playing, false },
        { "scrubbing", false, PlaybackIntent::paused, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoEditor video;
        auto& editor = *video;
        editor.playback().currentTime().set(10);
        editor.playback().isPlaying().set(testCase.isPlaying);
        editor.playback().setPlaybackIntent(testCase.intent);
        editor.playback().isPreviewScrubbing().set(testCase.scrubbing);
        editor.annotations().beginVideoAnnotationClickPreview(markerAt(1, 30));
        EXPECT_FALSE(editor.annotations().videoAnnotationClickPreview()->has_value());
        EXPECT_DOUBLE_EQ(video.playhead(), 10);
    }
}

TEST(EditorViewModelVideoAnnotationLane, ChainedPreviewsReturnToWhereTheFirstBeganAndTheSameDotDoesNotSeek)
{
    VideoEditor video;
    auto& editor = *video;
    editor.playback().currentTime().set(5);
    editor.annotations().beginVideoAnnotationClickPreview(markerAt(1, 30));
    editor.annotations().beginVideoAnnotationClickPreview(markerAt(2, 40));
    EXPECT_DOUBLE_EQ(video.playhead(), 40);
    EXPECT_EQ((*editor.annotations().videoAnnotationClickPreview())->markerID, 2);
    EXPECT_DOUBLE_EQ((*editor.annotations().videoAnnotationClickPreview())->restoreTime, 5);

    editor.playback().currentTime().set(41);
    editor.annotations().beginVideoAnnotationClickPreview(markerAt(2, 40));
    EXPECT_DOUBLE_EQ(video.playhead(), 41);

    // A dot past the end has no arrow: the running preview ends with the playhead restored.
    editor.annotations().beginVideoAnnotationClickPreview(markerAt(3, 60));
    EXPECT_FALSE(editor.annotations().videoAnnotationClickPreview()->has_value());
    EXPECT_DOUBLE_EQ(video.playhead(), 5);
    EXPECT_FALSE(*editor.playback().isPreviewScrubbing());
}

TEST(EditorViewModelVideoAnnotationLane, ScreenshotsHaveNoClickPreviewsAndNoGhosts)
{
    VideoEditor screenshot({}, { clipOver(0, 60) }, MediaKind::screenshot);
    auto& editor = *screenshot;
    const Annotation selected = rectangleAnnotation();
    editor.updateProject([&](Project& project) { project.annotations = { selected }; });
    editor.annotations().selectAnnotation(selected.id, std::nullopt);
    editor.annotations().beginVideoAnnotationClickPreview(markerAt(1, 30));
    EXPECT_FALSE(editor.annotations().videoAnnotationClickPreview()->has_value());
    EXPECT_TRUE(editor.annotations().videoAnnotationGhosts().empty());
}

TEST(EditorViewModelVideoAnnotationLane, SelectedAnnotationsOutsideThePlayheadAreGhosts)
{
    const std::vector clips { clipOver(0, 60) };
    const auto selected = shownDuring(arrowAnnotation(), 2, 4, clips);
    const auto member = shownDuring(rectangleAnnotation(), 10, 12, clips);
    const auto other = shownDuring(textAnnotation(), 20, 22, clips);
    struct Case {
        const char* name;
        double playhead;
        bool selectsSingle;
        bool selectsMembers;
        std::vector<Uuid> ghosts;
    };
    const Case cases[] {
        { "at the end of its range", 4.0, true, false, { selected.id } },
        { "inside its range", 3.9, true, false, {} },
        { "before its range", 1.0, true, false, { selected.id } },
        { "nothing selected", 4.0, false, false, {} },
        { "chip members", 3.0, false, true, { member.id, other.id } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoEditor video({ selected, member, other }, clips);
        auto& editor = *video;
        if (testCase.selectsSingle)
            editor.annotations().selectAnnotation(selected.id, std::nullopt);
        if (testCase.selectsMembers)
            editor.annotations().selectedVideoAnnotationChipMemberIDs().set({ member.id, other.id });
        editor.playback().currentTime().set(testCase.playhead);
        std::vector<Uuid> ghosts;
        for (const auto& ghost : editor.annotations().videoAnnotationGhosts()) {
            EXPECT_DOUBLE_EQ(ghost.opacity, 0.35);
            ghosts.push_back(ghost.annotation.id);
        }
        EXPECT_EQ(ghosts, testCase.ghosts);
    }
}

TEST(EditorViewModelVideoAnnotationLane, ARowFreezeHoldsRowsUntilItEndsAndItsEndIsAnnounced)
{
    const std::vector clips { clipOver(0, 60) };
    const auto first = shownDuring(arrowAnnotation(), 2, 6, clips);
    const auto second = shownDuring(rectangleAnnotation(), 4, 8, clips);
    VideoEditor video({ first, second }, clips);
    auto& editor = *video;
    const auto rowOf = [&](const Uuid& id) {
        for (const auto& chip : editor.annotations().videoAnnotationChipLayout().chips) {
            if (chip.memberIDs.front() == id)
                return chip.row;
        }
        return -1;
    };
    ASSERT_EQ(rowOf(second.id), 1);

    editor.annotations().beginVideoAnnotationRowFreeze();
    editor.updateProject([&](Project& project) { project.annotations.back() = shownDuring(second, 20, 24, clips); });
    EXPECT_EQ(rowOf(second.id), 1);

    int announcements = 0;
    const auto connection = editor.objectWillChange().connect([&] { ++announcements; });
    editor.annotations().endVideoAnnotationRowFreeze();
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(rowOf(second.id), 0);
    editor.annotations().endVideoAnnotationRowFreeze();
    EXPECT_EQ(announcements, 1);
}

TEST(EditorViewModelVideoAnnotationLane, ClickMarkersFollowCursorSmoothingAndTheCrop)
{
    VideoEditor video;
    auto& editor = *video;
    editor.look().setRecordedClickEvents({ { 3, 0.25, 0.25 } }, { { 3, 0.75, 0.75 } });
    ASSERT_TRUE(editor.project->cursorMotionSmoothingEnabled);
    ASSERT_EQ(editor.annotations().videoAnnotationClickMarkers().size(), 1u);
    EXPECT_EQ(editor.annotations().videoAnnotationClickMarkers().front().position, (Point { 0.25, 0.25 }));

    editor.updateProject([](Project& project) { project.cursorMotionSmoothingEnabled = false; });
    ASSERT_EQ(editor.annotations().videoAnnotationClickMarkers().size(), 1u);
    EXPECT_EQ(editor.annotations().videoAnnotationClickMarkers().front().position, (Point { 0.75, 0.75 }));

    editor.updateProject([](Project& project) { project.videoCropRect = CodableRect { 0, 0, 0.5, 0.5 }; });
    EXPECT_EQ(editor.crop().effectiveVideoCropRect(), (Rect { 0, 0, 0.5, 0.5 }));
    EXPECT_TRUE(editor.annotations().videoAnnotationClickMarkers().empty());
}

TEST(EditorViewModelVideoAnnotationLane, AnArrowDraftIsTimedAroundTheClickWithinTheTimeline)
{
    struct Case {
        const char* name;
        double clickTime;
        std::optional<VideoAnnotationTiming::DisplayRange> range;
    };
    const Case cases[] {
        { "early click", 0.5, VideoAnnotationTiming::DisplayRange { 0, 1.3 } },
        { "mid click", 30, VideoAnnotationTiming::DisplayRange { 29, 30.8 } },
        { "near the end", 59.7, VideoAnnotationTiming::DisplayRange { 58.7, 60 } },
        { "at the end", 60, std::nullopt },
        { "negative", -0.1, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoEditor video;
        auto& editor = *video;
        editor.toolDefaults().arrowColor().set({ 0, 1, 0, 1 });
        editor.toolDefaults().arrowLineWidth().set(0.02);
        editor.annotations().defaultVideoAnnotationEntrance().set(VideoAnnotationTiming::Entrance::fade);
        const auto draft = editor.annotations().videoAnnotationArrowDraft(markerAt(1, testCase.clickTime, { 0.5, 0.5 }));
        ASSERT_EQ(draft.has_value(), testCase.range.has_value());
        if (!draft)
            continue;
        EXPECT_NEAR(draft->displayRange.lowerBound, testCase.range->lowerBound, 1e-9);
        EXPECT_NEAR(draft->displayRange.upperBound, testCase.range->upperBound, 1e-9);
        const auto& arrow = draft->arrow;
        EXPECT_EQ(arrow.color, (RGBAColor { 0, 1, 0, 1 }));
        EXPECT_DOUBLE_EQ(arrow.lineWidth, 0.02);
        EXPECT_TRUE(arrow.textBackground);
        ASSERT_TRUE(arrow.videoTiming.has_value());
        EXPECT_EQ(arrow.videoTiming->entrance, VideoAnnotationTiming::Entrance::fade);
        const auto* kind = std::get_if<Annotation::Arrow>(&arrow.kind);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(VideoAnnotationSnapping::arrowEndpoints({ 0.5, 0.5 }, std::nullopt),
            (VideoAnnotationArrowEndpoints { kind->start, kind->end }));
    }
}

TEST(EditorViewModelVideoAnnotationLane, AnArrowDraftPointsWithinTheCrop)
{
    VideoEditor video;
    auto& editor = *video;
    editor.updateProject([](Project& project) { project.videoCropRect = CodableRect { 0.5, 0.5, 0.5, 0.5 }; });
    const auto draft = editor.annotations().videoAnnotationArrowDraft(markerAt(1, 5, { 0.55, 0.55 }));
    ASSERT_TRUE(draft.has_value());
    const auto& arrow = std::get<Annotation::Arrow>(draft->arrow.kind);
    for (const auto& point : { arrow.start, arrow.end }) {
        EXPECT_GE(point.x, 0.5);
        EXPECT_GE(point.y, 0.5);
    }
}

}
