#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/zoom/EditorZoom.h"

#include <gtest/gtest.h>

namespace editorAnnotationsChipSelectionTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

VideoAnnotationChip chipOf(std::vector<Uuid> members, VideoAnnotationTiming::DisplayRange range = { 10, 14 })
{
    return { .key = {}, .memberIDs = std::move(members), .displayRange = range, .row = 0 };
}

// Playing from 2 s, as the user left it.
void startPlaying(VideoEditor& video)
{
    video->playback().seek(2);
    video->playback().play();
    ASSERT_TRUE(*video->playback().isPlaying());
}

}

TEST(EditorAnnotationsChipSelection, AChipDrawsItsStateFromTheSelectionAndItsOrigin)
{
    const std::vector clips { clipOver(0, 60) };
    const auto a = shownDuring(arrowAnnotation(), 10, 14, clips);
    const auto b = shownDuring(rectangleAnnotation(), 10, 14, clips);
    const auto c = shownDuring(textAnnotation(), 10, 14, clips);
    struct Case {
        const char* name;
        std::unordered_set<Uuid> members;
        std::optional<Uuid> single;
        AnnotationSelectionOrigin origin;
        std::vector<Uuid> chip;
        VideoAnnotationChipSelectionState state;
    };
    const Case cases[] {
        { "members a, b against a chip a, b, c", { a.id, b.id }, std::nullopt, AnnotationSelectionOrigin::placed, { a.id, b.id, c.id },
            VideoAnnotationChipSelectionState::none },
        { "members a, b against a chip a, b", { a.id, b.id }, std::nullopt, AnnotationSelectionOrigin::placed, { a.id, b.id },
            VideoAnnotationChipSelectionState::selected },
        { "a canvas pick in a two-member chip", {}, a.id, AnnotationSelectionOrigin::canvas, { a.id, b.id },
            VideoAnnotationChipSelectionState::partial },
        { "the same annotation placed", {}, a.id, AnnotationSelectionOrigin::placed, { a.id, b.id },
            VideoAnnotationChipSelectionState::selected },
        { "a canvas pick in a one-member chip", {}, a.id, AnnotationSelectionOrigin::canvas, { a.id },
            VideoAnnotationChipSelectionState::selected },
        { "a selection elsewhere", {}, c.id, AnnotationSelectionOrigin::canvas, { a.id, b.id }, VideoAnnotationChipSelectionState::none },
        { "nothing selected", {}, std::nullopt, AnnotationSelectionOrigin::placed, { a.id }, VideoAnnotationChipSelectionState::none },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoEditor video({ a, b, c }, clips);
        auto& editor = *video;
        editor.annotations().selectAnnotation(testCase.single, testCase.origin);
        if (!testCase.members.empty())
            editor.annotations().selectedVideoAnnotationChipMemberIDs().set(testCase.members);
        EXPECT_EQ(editor.annotations().videoAnnotationChipSelectionState(chipOf(testCase.chip)), testCase.state);
    }
}

TEST(EditorAnnotationsChipSelection, SelectingAChipOfThreePausesSeeksInAndSelectsTheGroupAlone)
{
    const std::vector clips { clipOver(0, 60) };
    std::vector<Annotation> annotations { shownDuring(arrowAnnotation(), 10, 14, clips), shownDuring(rectangleAnnotation(), 10, 14, clips),
        shownDuring(textAnnotation(), 10, 14, clips) };
    VideoEditor video(annotations, clips);
    auto& editor = *video;
    startPlaying(video);
    editor.annotations().selectAnnotation(annotations.front().id, std::nullopt);
    editor.timeline().selectedClipId().set(clips.front().id);
    editor.timeline().isSplitModeEnabled().set(true);
    editor.activeDrawTool.set(DrawTool::crop);
    editor.crop().cropRect().set(Rect { 0.1, 0.1, 0.5, 0.5 });

    const auto chips = editor.annotations().videoAnnotationChipLayout().chips;
    ASSERT_EQ(chips.size(), 1u);
    editor.annotations().selectVideoAnnotationChip(chips.front());
    EXPECT_FALSE(*editor.playback().isPlaying());
    EXPECT_EQ(editor.playback().playbackIntent(), PlaybackIntent::paused);
    EXPECT_DOUBLE_EQ(video.playhead(), 10.005);
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_EQ(*editor.annotations().selectedVideoAnnotationChipMemberIDs(),
        (std::unordered_set { annotations[0].id, annotations[1].id, annotations[2].id }));
    EXPECT_FALSE(editor.timeline().selectedClipId()->has_value());
    EXPECT_FALSE(editor.zoom().selectedZoomSpanId()->has_value());
    EXPECT_FALSE(*editor.timeline().isSplitModeEnabled());
    EXPECT_FALSE(editor.crop().cropRect()->has_value());
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::select);
    EXPECT_EQ(editor.annotations().videoAnnotationChipSelectionState(chips.front()), VideoAnnotationChipSelectionState::selected);
}

TEST(EditorAnnotationsChipSelection, AChipOfOneSelectsItsAnnotationAndAStaleChipDoesNothing)
{
    const std::vector clips { clipOver(0, 60) };
    const auto kept = shownDuring(arrowAnnotation(), 10, 14, clips);
    VideoEditor video({ kept }, clips);
    auto& editor = *video;
    startPlaying(video);

    editor.annotations().selectVideoAnnotationChip(chipOf({ Uuid::random(), Uuid::random() }));
    EXPECT_TRUE(*editor.playback().isPlaying());
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());

    // Members gone from the project are dropped: one left is a single selection.
    editor.annotations().selectVideoAnnotationChip(chipOf({ Uuid::random(), kept.id }));
    EXPECT_FALSE(*editor.playback().isPlaying());
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), kept.id);
    EXPECT_TRUE(editor.annotations().selectedVideoAnnotationChipMemberIDs()->empty());
    EXPECT_EQ(editor.annotations().selectedAnnotationOrigin().get(), AnnotationSelectionOrigin::placed);
}

TEST(EditorAnnotationsChipSelection, TheNextHiddenChipFollowsTheSelectedOneAndWraps)
{
    const std::vector clips { clipOver(0, 60) };
    const auto first = shownDuring(arrowAnnotation(), 10, 14, clips);
    const auto second = shownDuring(rectangleAnnotation(), 11, 15, clips);
    const auto third = shownDuring(textAnnotation(), 12, 16, clips);
    const VideoAnnotationOverflow overflow { .chips = { chipOf({ first.id }, { 10, 14 }), chipOf({ second.id }, { 11, 15 }),
                                                 chipOf({ third.id }, { 12, 16 }) },
        .displayRange = { 10, 16 }, .row = 3 };
    struct Case {
        const char* name;
        std::optional<Uuid> selected;
        Uuid next;
    };
    const Case cases[] {
        { "none selected", std::nullopt, first.id },
        { "the first", first.id, second.id },
        { "the last", third.id, first.id },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoEditor video({ first, second, third }, clips);
        auto& editor = *video;
        editor.annotations().selectAnnotation(testCase.selected, std::nullopt);
        editor.annotations().selectNextHiddenVideoAnnotationChip(overflow);
        EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), testCase.next);
    }
    VideoEditor video({ first }, clips);
    video->annotations().selectNextHiddenVideoAnnotationChip(VideoAnnotationOverflow {});
    EXPECT_FALSE(video->annotations().selectedAnnotationId()->has_value());
}

TEST(EditorAnnotationsChipSelection, EditingTextFromAChipAsksTheCanvasForItsFirstText)
{
    const std::vector clips { clipOver(0, 60) };
    const auto arrow = shownDuring(arrowAnnotation(), 10, 14, clips);
    const auto text = shownDuring(textAnnotation(), 10, 14, clips);
    VideoEditor video({ arrow, text }, clips);
    auto& editor = *video;
    startPlaying(video);
    editor.timeline().isSplitModeEnabled().set(true);

    editor.annotations().beginEditingText(chipOf({ arrow.id }));
    EXPECT_TRUE(*editor.playback().isPlaying());
    EXPECT_FALSE(editor.annotations().videoAnnotationTextEditRequest()->has_value());

    editor.annotations().beginEditingText(chipOf({ arrow.id, text.id }));
    EXPECT_FALSE(*editor.playback().isPlaying());
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), text.id);
    EXPECT_EQ(editor.annotations().videoAnnotationTextEditRequest().get(), text.id);
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::select);
    EXPECT_DOUBLE_EQ(video.playhead(), 10.005);
    EXPECT_TRUE(*editor.timeline().isSplitModeEnabled());
}

TEST(EditorAnnotationsChipSelection, PausingForAnEditHoldsThePlayheadWhereItWasSeen)
{
    VideoEditor video;
    auto& editor = *video;
    const auto pausedRevision = editor.playback().playbackInteractionRevision();
    editor.annotations().pauseForVideoAnnotationEditing();
    EXPECT_EQ(editor.playback().playbackInteractionRevision(), pausedRevision);

    startPlaying(video);
    video.surroundings.clock.advance(1.25);
    const auto revision = editor.playback().playbackInteractionRevision();
    editor.annotations().pauseForVideoAnnotationEditing();
    EXPECT_GT(editor.playback().playbackInteractionRevision(), revision);
    EXPECT_FALSE(*editor.playback().isPlaying());
    EXPECT_NEAR(video.playhead(), 3.25, 1e-9);
}

TEST(EditorAnnotationsChipSelection, SeekingIntoARangeLandsFiveMillisecondsInAndTreatsTheEndAsOutside)
{
    struct Case {
        const char* name;
        double from;
        double landsAt;
    };
    const Case cases[] {
        { "before it", 9, 10.002 },
        { "at its upper bound", 10.004, 10.002 },
        { "at its lower bound", 10, 10 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoEditor video;
        video->playback().currentTime().set(testCase.from);
        video->annotations().seekIntoVideoAnnotationRangeIfOutside({ 10, 10.004 });
        EXPECT_NEAR(video.playhead(), testCase.landsAt, 1e-12);
    }
    VideoEditor video;
    video->annotations().seekIntoVideoAnnotationRangeIfOutside({ 20, 30 });
    EXPECT_NEAR(video.playhead(), 20.005, 1e-12);
}

}
