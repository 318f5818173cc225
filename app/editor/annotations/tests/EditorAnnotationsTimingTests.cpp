#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"

#include <gtest/gtest.h>

namespace editorViewModelVideoAnnotationTimingTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using DisplayRange = VideoAnnotationTiming::DisplayRange;

const VideoAnnotationTiming& timingOf(const EditorViewModel& editor, const Uuid& id)
{
    return *std::ranges::find(editor.project->annotations, id, &Annotation::id)->videoTiming;
}

Annotation withSourceTiming(Annotation annotation, const Clip& clip, double sourceStart, double sourceEnd)
{
    annotation.videoTiming = VideoAnnotationTiming { .clipID = clip.id, .sourceStart = sourceStart, .sourceEnd = sourceEnd };
    return annotation;
}

// One annotation on the clips, begun, updated once with the request.
const VideoAnnotationTiming& updatedOnce(VideoEditor& video, const Uuid& id, double start, double end)
{
    const auto edit = video->annotations().beginVideoAnnotationTimingEdit({ id });
    EXPECT_TRUE(edit.has_value());
    if (edit)
        video->annotations().updateVideoAnnotationTimingEdit(*edit, start, end);
    return timingOf(*video, id);
}

}

TEST(EditorViewModelVideoAnnotationTiming, UpdatesKeepTheRangeInsideTheTimelineAndAtLeastTheShortestLength)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        DisplayRange shown;
        DisplayRange requested;
        double expectedSourceStart;
        double expectedSourceEnd;
    };
    const Case cases[] {
        { "a move past the end stops there", { clipOver(0, 60) }, { 2, 6 }, { 102, 106 }, 56, 60 },
        { "a move before the start stops there", { clipOver(0, 60) }, { 2, 6 }, { -8, -4 }, 0, 4 },
        { "a short chip moved grows at its end", { clipOver(0, 60) }, { 10, 10.05 }, { 11, 11.05 }, 11, 11.1 },
        { "a start dragged past the end stops before it", { clipOver(0, 60) }, { 2, 6 }, { 7, 6 }, 5.9, 6 },
        { "an end dragged before the start stops after it", { clipOver(0, 60) }, { 2, 6 }, { 2, 1 }, 2, 2.1 },
        { "a short timeline is its own minimum", { clipOver(0, 0.06) }, { 0, 0.03 }, { 0.01, 0.02 }, 0, 0.06 },
        { "at speed 2 a display second is two of source", { clipOver(0, 20, 2) }, { 2, 4 }, { 3, 5 }, 6, 10 },
        { "a speed of 0 counts as 0.0001", { clipOver(0, 1, 0) }, { 0, 1 }, { 1, 2 }, 0.0001, 0.0002 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto annotation = shownDuring(arrowAnnotation(), testCase.shown.lowerBound, testCase.shown.upperBound, testCase.clips);
        VideoEditor video({ annotation }, testCase.clips);
        const auto& timing = updatedOnce(video, annotation.id, testCase.requested.lowerBound, testCase.requested.upperBound);
        EXPECT_NEAR(timing.sourceStart, testCase.expectedSourceStart, 1e-9);
        EXPECT_NEAR(timing.sourceEnd, testCase.expectedSourceEnd, 1e-9);
    }
}

TEST(EditorViewModelVideoAnnotationTiming, ACutBelongsToTheLaterClipAsAStartAndToTheEarlierAsAnEnd)
{
    const std::vector clips { clipOver(0, 10), clipOver(20, 30) };
    const auto annotation = shownDuring(arrowAnnotation(), 5, 15, clips);
    VideoEditor video({ annotation }, clips);
    const auto edit = video->annotations().beginVideoAnnotationTimingEdit({ annotation.id });
    ASSERT_TRUE(edit);

    video->annotations().updateVideoAnnotationTimingEdit(*edit, 10, 15);
    EXPECT_EQ(timingOf(*video, annotation.id).sourceStart, 20);
    // Now shown only in the second clip, it is anchored there.
    EXPECT_EQ(timingOf(*video, annotation.id).clipID, clips[1].id);

    video->annotations().updateVideoAnnotationTimingEdit(*edit, 5, 10);
    EXPECT_EQ(timingOf(*video, annotation.id).sourceStart, 5);
    EXPECT_EQ(timingOf(*video, annotation.id).sourceEnd, 10);
    EXPECT_EQ(timingOf(*video, annotation.id).clipID, clips[0].id);
}

TEST(EditorViewModelVideoAnnotationTiming, EdgesThatDidNotMoveKeepTheExactSourceTimes)
{
    // At speed 3 display times do not map back to these source times exactly.
    const std::vector clips { clipOver(0.1, 30.7, 3) };
    const auto annotation = withSourceTiming(arrowAnnotation(), clips[0], 1.1, 2.3);
    VideoEditor video({ annotation }, clips);
    const auto edit = video->annotations().beginVideoAnnotationTimingEdit({ annotation.id });
    ASSERT_TRUE(edit);
    const auto original = edit->originalDisplayRange;

    video->annotations().updateVideoAnnotationTimingEdit(*edit, original.lowerBound, original.upperBound + 1);
    EXPECT_EQ(timingOf(*video, annotation.id).sourceStart, 1.1);
    EXPECT_NEAR(timingOf(*video, annotation.id).sourceEnd, 5.3, 1e-9);

    video->annotations().updateVideoAnnotationTimingEdit(*edit, original.lowerBound, original.upperBound);
    EXPECT_EQ(timingOf(*video, annotation.id), *annotation.videoTiming);

    for (const double bad : { std::nan(""), std::numeric_limits<double>::infinity() }) {
        video->annotations().updateVideoAnnotationTimingEdit(*edit, bad, original.upperBound + 2);
        video->annotations().updateVideoAnnotationTimingEdit(*edit, original.lowerBound, bad);
    }
    EXPECT_EQ(timingOf(*video, annotation.id), *annotation.videoTiming);
}

TEST(EditorViewModelVideoAnnotationTiming, BeginningSettlesPendingWorkAndPausesEvenWithoutAnEdit)
{
    const std::vector clips { clipOver(0, 60) };
    const auto annotation = shownDuring(arrowAnnotation(), 2, 6, clips);
    VideoEditor video({ annotation }, clips);
    video->playback().seek(2);
    video->playback().play();
    ASSERT_TRUE(*video->playback().isPlaying());
    int textCommits = 0;
    video->annotations().commitAnnotationTextInput() = [&] { ++textCommits; };

    EXPECT_FALSE(video->annotations().beginVideoAnnotationTimingEdit({ Uuid::random() }));
    EXPECT_FALSE(*video->playback().isPlaying());
    EXPECT_EQ(textCommits, 1);
    EXPECT_FALSE(video->annotations().activeVideoAnnotationTimingEditID());
    EXPECT_FALSE(video->annotations().beginVideoAnnotationTimingEdit({ annotation.id, Uuid::random() })) << "every listed annotation must exist";

    const auto edit = video->annotations().beginVideoAnnotationTimingEdit({ annotation.id });
    ASSERT_TRUE(edit);
    EXPECT_EQ(video->annotations().activeVideoAnnotationTimingEditID(), edit->id);
    EXPECT_EQ(edit->displayBounds, (DisplayRange { 0, 60 }));
    EXPECT_EQ(edit->originalDisplayRange, (DisplayRange { 2, 6 }));
    EXPECT_DOUBLE_EQ(edit->restorePlayheadTime, *video->playback().currentTime());
    EXPECT_FALSE(video->canUndo()) << "no undo during a live drag";

    VideoEditor withoutClips({ annotation }, {});
    EXPECT_FALSE(withoutClips->annotations().makeVideoAnnotationTimingEdit({ annotation.id }));
    VideoEditor screenshot({ annotation }, clips, MediaKind::screenshot);
    EXPECT_FALSE(screenshot->annotations().beginVideoAnnotationTimingEdit({ annotation.id }));
}

TEST(EditorViewModelVideoAnnotationTiming, ACommitFilesOneStepForAWholeChipAndNothingWhenUnchanged)
{
    const std::vector clips { clipOver(0, 60) };
    const auto arrow = shownDuring(arrowAnnotation(), 2, 6, clips);
    const auto box = shownDuring(rectangleAnnotation(), 2, 6, clips);
    VideoEditor video({ arrow, box }, clips);
    const auto stamped = video->project->updatedAt;

    auto edit = video->annotations().beginVideoAnnotationTimingEdit({ arrow.id, box.id });
    ASSERT_TRUE(edit);
    video->annotations().updateVideoAnnotationTimingEdit(*edit, 5, 9);
    video->annotations().updateVideoAnnotationTimingEdit(*edit, 2, 6);
    video->annotations().commitVideoAnnotationTimingEdit(*edit);
    EXPECT_FALSE(video->annotations().activeVideoAnnotationTimingEditID());
    EXPECT_FALSE(video->undoManager().canUndo());
    EXPECT_EQ(video->project->updatedAt, stamped);

    edit = video->annotations().beginVideoAnnotationTimingEdit({ arrow.id, box.id });
    ASSERT_TRUE(edit);
    video->annotations().updateVideoAnnotationTimingEdit(*edit, 10, 14);
    video.surroundings.clock.advance(5);
    video->annotations().commitVideoAnnotationTimingEdit(*edit);
    EXPECT_NE(video->project->updatedAt, stamped);
    EXPECT_EQ(video->undoActionName(), "Change Annotation Timing");
    const auto moved = video->project->annotations;
    EXPECT_EQ(moved[0].videoTiming->sourceStart, 10);
    EXPECT_EQ(moved[1].videoTiming->sourceStart, 10);

    ASSERT_TRUE(video->performUndo());
    EXPECT_EQ(video->project->annotations, (std::vector { arrow, box }));
    EXPECT_FALSE(video->undoManager().canUndo());
    ASSERT_TRUE(video->performRedo());
    EXPECT_EQ(video->project->annotations, moved);
}

TEST(EditorViewModelVideoAnnotationTiming, CancellingRestoresEveryTargetExactly)
{
    const std::vector clips { clipOver(0, 10), clipOver(20, 30) };
    const auto arrow = shownDuring(arrowAnnotation(), 2, 6, clips);
    const auto box = shownDuring(rectangleAnnotation(), 2, 6, clips);
    VideoEditor video({ arrow, box }, clips);
    const auto stamped = video->project->updatedAt;
    const auto edit = video->annotations().beginVideoAnnotationTimingEdit({ arrow.id, box.id });
    ASSERT_TRUE(edit);
    video->annotations().updateVideoAnnotationTimingEdit(*edit, 12, 16);
    ASSERT_EQ(timingOf(*video, box.id).clipID, clips[1].id);
    video->annotations().updateVideoAnnotationTimingEdit(*edit, 14, 19.5);

    video->annotations().cancelVideoAnnotationTimingEdit(*edit);
    EXPECT_EQ(video->project->annotations, (std::vector { arrow, box }));
    EXPECT_FALSE(video->annotations().activeVideoAnnotationTimingEditID());
    EXPECT_FALSE(video->undoManager().canUndo());
    EXPECT_EQ(video->project->updatedAt, stamped);
}

TEST(EditorViewModelVideoAnnotationTiming, ACanvasPickInAGroupIsRetimedAloneAndTheLaneMovesTheWholeChip)
{
    const std::vector clips { clipOver(0, 60) };
    const auto arrow = shownDuring(arrowAnnotation(), 2, 6, clips);
    const auto box = shownDuring(rectangleAnnotation(), 2, 6, clips);
    VideoEditor video({ arrow, box }, clips);
    const auto chip = video->annotations().videoAnnotationChipLayout().chips.at(0);
    ASSERT_EQ(chip.memberIDs.size(), 2u);

    video->annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
    EXPECT_EQ(video->annotations().videoAnnotationTimingTargets(chip), std::vector { box.id });
    EXPECT_EQ(video->annotations().videoAnnotationSelectionTimingTargets(), std::vector { box.id });
    video->annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::placed);
    EXPECT_EQ(video->annotations().videoAnnotationTimingTargets(chip), chip.memberIDs);
    EXPECT_EQ(video->annotations().videoAnnotationSelectionTimingTargets(), chip.memberIDs);

    video->annotations().selectAnnotation(std::nullopt, std::nullopt);
    EXPECT_TRUE(video->annotations().videoAnnotationSelectionTimingTargets().empty());
    video->annotations().selectedVideoAnnotationChipMemberIDs().set({ box.id, arrow.id });
    EXPECT_EQ(video->annotations().videoAnnotationSelectionTimingTargets(), (std::vector { arrow.id, box.id }));
}

TEST(EditorViewModelVideoAnnotationTiming, AnEdgeGoesToThePlayheadOnlyWhenAtLeastATenthOfASecondIsLeft)
{
    const std::vector clips { clipOver(0, 60) };
    const auto arrow = shownDuring(arrowAnnotation(), 2, 6, clips);
    VideoEditor video({ arrow }, clips);
    video->annotations().selectAnnotation(arrow.id, std::nullopt);

    video->playback().seek(2.05);
    video->annotations().setVideoAnnotationTimingEdgeToPlayhead(VideoAnnotationTimingEdge::end);
    EXPECT_EQ(timingOf(*video, arrow.id), *arrow.videoTiming);
    EXPECT_FALSE(video->undoManager().canUndo());

    video->playback().seek(4);
    const auto drag = video->annotations().beginVideoAnnotationTimingEdit({ arrow.id });
    ASSERT_TRUE(drag);
    video->annotations().setVideoAnnotationTimingEdgeToPlayhead(VideoAnnotationTimingEdge::end);
    EXPECT_EQ(timingOf(*video, arrow.id), *arrow.videoTiming) << "nothing during a drag";
    video->annotations().cancelVideoAnnotationTimingEdit(*drag);

    video->annotations().setVideoAnnotationTimingEdgeToPlayhead(VideoAnnotationTimingEdge::end);
    EXPECT_EQ(timingOf(*video, arrow.id).sourceStart, 2);
    EXPECT_EQ(timingOf(*video, arrow.id).sourceEnd, 4);
    EXPECT_EQ(video->undoActionName(), "Change Annotation Timing");
    EXPECT_FALSE(video->annotations().activeVideoAnnotationTimingEditID());

    video->playback().seek(3);
    video->annotations().setVideoAnnotationTimingEdgeToPlayhead(VideoAnnotationTimingEdge::start);
    EXPECT_EQ(timingOf(*video, arrow.id).sourceStart, 3);
    EXPECT_EQ(timingOf(*video, arrow.id).sourceEnd, 4);
    ASSERT_TRUE(video->performUndo());
    EXPECT_EQ(timingOf(*video, arrow.id).sourceStart, 2);
}

}
