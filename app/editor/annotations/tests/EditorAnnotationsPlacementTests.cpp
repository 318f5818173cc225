#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include <gtest/gtest.h>

namespace editorViewModelVideoAnnotationPlacementTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

VideoAnnotationClickMarker clickAt(double displayTime) { return { .id = 1, .displayTime = displayTime, .position = { 0.5, 0.5 } }; }

std::vector<VideoAnnotationSnapTarget> targetsNear(const std::vector<VideoAnnotationSnapTarget>& targets, double time)
{
    std::vector<VideoAnnotationSnapTarget> near;
    std::ranges::copy_if(targets, std::back_inserter(near), [&](const auto& target) { return std::abs(target.time - time) < 0.001; });
    return near;
}

bool hasKind(const std::vector<VideoAnnotationSnapTarget>& targets, VideoAnnotationSnapKind kind)
{
    return std::ranges::any_of(targets, [&](const auto& target) { return target.kind == kind; });
}

}

TEST(EditorViewModelVideoAnnotationPlacement, ThePlayheadIsNoSnapTargetWhilePlayingAndDraggedChipsAreLeftOut)
{
    const std::vector clips { clipOver(0, 60) };
    const auto dragged = shownDuring(arrowAnnotation(), 2, 6, clips);
    const auto other = shownDuring(rectangleAnnotation(), 20, 25, clips);
    VideoEditor video({ dragged, other }, clips);

    video->playback().seek(20.0003);
    auto targets = video->annotations().videoAnnotationSnapTargets({ dragged.id });
    EXPECT_TRUE(targetsNear(targets, 2).empty());
    EXPECT_TRUE(targetsNear(targets, 6).empty());
    EXPECT_EQ(targetsNear(targets, 25).size(), 1u);
    // The playhead and the other chip's start are closer than the merge distance: one target, the playhead.
    const auto merged = targetsNear(targets, 20);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].kind, VideoAnnotationSnapKind::playhead);

    targets = video->annotations().videoAnnotationSnapTargets({});
    EXPECT_EQ(targetsNear(targets, 2).size(), 1u);

    video->playback().play();
    ASSERT_TRUE(*video->playback().isPlaying());
    targets = video->annotations().videoAnnotationSnapTargets({});
    EXPECT_FALSE(hasKind(targets, VideoAnnotationSnapKind::playhead));
    EXPECT_EQ(targetsNear(targets, 20).size(), 1u);
}

TEST(EditorViewModelVideoAnnotationPlacement, CaptionEdgesSnapOnlyWhileCaptionsAreShownOrEdited)
{
    struct Case {
        const char* name;
        bool captionsEnabled;
        bool captionMode;
        bool snapsToCaptions;
    };
    const Case cases[] {
        { "captions off", false, false, false },
        { "captions on", true, false, true },
        { "caption mode", false, true, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        Project project = makeProject(*surroundings.preferences.defaults);
        project.mediaKind = MediaKind::video;
        project.clips = { clipOver(0, 12.5) };
        project.transcript = helloWorldDocument();
        project.captionsEnabled = testCase.captionsEnabled;
        const auto editor = surroundings.open(project);
        editor->captions().transcriptSession().isCaptionMode.set(testCase.captionMode);
        editor->playback().seek(8);

        const auto cues = editor->captions().makeTranscriptCaptionCues();
        ASSERT_FALSE(cues.empty());
        const auto targets = editor->annotations().videoAnnotationSnapTargets({});
        EXPECT_EQ(hasKind(targets, VideoAnnotationSnapKind::caption), testCase.snapsToCaptions);
        EXPECT_EQ(!targetsNear(targets, cues.back().displayRange.end()).empty(), testCase.snapsToCaptions);
    }
}

TEST(EditorViewModelVideoAnnotationPlacement, APlacedArrowIsSelectedAloneAndUndoBringsBackTheGroup)
{
    const std::vector clips { clipOver(0, 60) };
    const auto a = shownDuring(arrowAnnotation(), 20, 24, clips);
    const auto b = shownDuring(rectangleAnnotation(), 20, 24, clips);
    const auto c = shownDuring(textAnnotation(), 20, 24, clips);
    VideoEditor video({ a, b, c }, clips);
    video->annotations().selectVideoAnnotationChip(video->annotations().videoAnnotationChipLayout().chips.at(0));
    ASSERT_EQ(video->annotations().selectedVideoAnnotationChipMemberIDs()->size(), 3u);
    video->playback().play();
    ASSERT_TRUE(*video->playback().isPlaying());

    video->annotations().placeVideoAnnotationArrow(clickAt(10));
    ASSERT_EQ(video->project->annotations.size(), 4u);
    const Annotation arrow = video->project->annotations.back();
    EXPECT_TRUE(std::holds_alternative<Annotation::Arrow>(arrow.kind));
    EXPECT_EQ(*video->annotations().selectedAnnotationId(), arrow.id);
    EXPECT_TRUE(video->annotations().selectedVideoAnnotationChipMemberIDs()->empty());
    EXPECT_FALSE(*video->playback().isPlaying());
    EXPECT_NEAR(video.playhead(), 9.005, 1e-9);
    EXPECT_EQ(video->undoActionName(), "Add Arrow");

    ASSERT_TRUE(video->performUndo());
    EXPECT_EQ(video->project->annotations, (std::vector { a, b, c }));
    EXPECT_FALSE(video->annotations().selectedAnnotationId()->has_value());
    EXPECT_EQ(*video->annotations().selectedVideoAnnotationChipMemberIDs(), (std::unordered_set { a.id, b.id, c.id }));
    EXPECT_NEAR(video.playhead(), 9.005, 1e-9) << "undo leaves playback alone";

    ASSERT_TRUE(video->performRedo());
    EXPECT_EQ(video->project->annotations.back(), arrow);
    EXPECT_EQ(*video->annotations().selectedAnnotationId(), arrow.id);
    EXPECT_TRUE(video->annotations().selectedVideoAnnotationChipMemberIDs()->empty());
}

TEST(EditorViewModelVideoAnnotationPlacement, UndoReselectsTheSingleAnnotationSelectedBefore)
{
    const std::vector clips { clipOver(0, 60) };
    const auto a = shownDuring(arrowAnnotation(), 20, 24, clips);
    VideoEditor video({ a }, clips);
    video->annotations().selectAnnotation(a.id, std::nullopt);
    video->annotations().placeVideoAnnotationArrow(clickAt(40));
    ASSERT_TRUE(video->performUndo());
    EXPECT_EQ(*video->annotations().selectedAnnotationId(), a.id);
    EXPECT_TRUE(video->annotations().selectedVideoAnnotationChipMemberIDs()->empty());
}

TEST(EditorViewModelVideoAnnotationPlacement, WithoutADraftOnlyTheClickPreviewGoesAndAScreenshotKeepsIt)
{
    const std::vector clips { clipOver(0, 60) };
    VideoEditor video({}, clips);
    video->annotations().beginVideoAnnotationClickPreview(clickAt(10));
    ASSERT_TRUE(video->annotations().videoAnnotationClickPreview()->has_value());
    video->annotations().placeVideoAnnotationArrow(clickAt(60));
    EXPECT_FALSE(video->annotations().videoAnnotationClickPreview()->has_value());
    EXPECT_FALSE(*video->playback().isPreviewScrubbing());
    EXPECT_TRUE(video->project->annotations.empty());
    EXPECT_FALSE(video->undoManager().canUndo());

    video->playback().play();
    video->annotations().placeVideoAnnotationArrow(clickAt(-1));
    EXPECT_TRUE(*video->playback().isPlaying()) << "no pause without an arrow";

    VideoEditor screenshot({}, clips, MediaKind::screenshot);
    const auto draft = screenshot->annotations().videoAnnotationArrowDraft(clickAt(10));
    ASSERT_TRUE(draft);
    screenshot->annotations().videoAnnotationClickPreview().set(VideoAnnotationClickPreview { 1, 0, draft->arrow });
    screenshot->annotations().placeVideoAnnotationArrow(clickAt(10));
    EXPECT_TRUE(screenshot->annotations().videoAnnotationClickPreview()->has_value());
    EXPECT_TRUE(screenshot->project->annotations.empty());
}

}
