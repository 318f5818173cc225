#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"

#include <gtest/gtest.h>

namespace editorViewModelVideoAnnotationDuplicationTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using DisplayRange = VideoAnnotationTiming::DisplayRange;

}

TEST(EditorViewModelVideoAnnotationDuplication, ACopyGoesAfterItsSourceElseBeforeElseWithinTheTimeline)
{
    const std::vector clips { clipOver(0, 10) };
    struct Case {
        const char* name;
        DisplayRange source;
        DisplayRange copy;
    };
    const Case cases[] {
        { "room after", { 2, 3 }, { 3, 4 } },
        { "room only before", { 9.5, 10 }, { 9, 9.5 } },
        { "no room at all", { 0, 10 }, { 0, 10 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto source = shownDuring(arrowAnnotation(), testCase.source.lowerBound, testCase.source.upperBound, clips);
        VideoEditor video({ source }, clips);
        video->annotations().duplicateVideoAnnotations({ source.id });
        ASSERT_EQ(video->project->annotations.size(), 2u);
        const auto& copy = video->project->annotations[1];
        const auto range = copy.videoTiming->displayRange(clips);
        ASSERT_TRUE(range);
        EXPECT_NEAR(range->lowerBound, testCase.copy.lowerBound, 1e-9);
        EXPECT_NEAR(range->upperBound, testCase.copy.upperBound, 1e-9);
        EXPECT_NE(copy.id, source.id);
        EXPECT_EQ(copy.kind, source.kind);
        EXPECT_EQ(*video->annotations().selectedAnnotationId(), copy.id);
        EXPECT_EQ(*video->activeDrawTool, DrawTool::select);
        EXPECT_GE(video.playhead(), range->lowerBound);
        EXPECT_LT(video.playhead(), range->upperBound);
    }
}

TEST(EditorViewModelVideoAnnotationDuplication, ASourceCutAwayGetsNoCopyWhileTheOthersAreDuplicated)
{
    const std::vector clips { clipOver(0, 10), clipOver(20, 30) };
    auto cutAway = arrowAnnotation();
    cutAway.videoTiming = VideoAnnotationTiming { .clipID = clips[0].id, .sourceStart = 12, .sourceEnd = 15 };
    const auto shown = shownDuring(rectangleAnnotation(), 2, 3, clips);
    VideoEditor video({ cutAway, shown }, clips);

    video->annotations().duplicateVideoAnnotations({ cutAway.id, shown.id });
    ASSERT_EQ(video->project->annotations.size(), 3u);
    EXPECT_EQ(video->project->annotations[2].kind, shown.kind);

    video->annotations().duplicateVideoAnnotations({ cutAway.id });
    EXPECT_EQ(video->project->annotations.size(), 3u);
    EXPECT_EQ(video->undoManager().undoActionName(), "Duplicate Annotation");
}

TEST(EditorViewModelVideoAnnotationDuplication, RedoPutsTheCopiesBackAtTheirIndexAndTheScreenshotHasNone)
{
    const std::vector clips { clipOver(0, 60) };
    const auto first = shownDuring(arrowAnnotation(), 2, 3, clips);
    VideoEditor video({ first }, clips);
    video->playback().currentTime().set(30);
    video->annotations().previewVideoAnnotationMotion({ first.id });
    ASSERT_TRUE(video->annotations().videoAnnotationMotionPreview()->has_value());

    video->annotations().duplicateVideoAnnotations({ first.id });
    EXPECT_FALSE(video->annotations().videoAnnotationMotionPreview()->has_value());
    const auto duplicated = video->project->annotations;
    ASSERT_EQ(duplicated.size(), 2u);
    ASSERT_TRUE(video->performUndo());
    EXPECT_EQ(video->project->annotations, std::vector { first });
    EXPECT_FALSE(video->annotations().selectedAnnotationId()->has_value());
    // Added after the undo, so the redone copy goes back before it.
    const auto later = shownDuring(textAnnotation(), 40, 41, clips);
    video->updateProject([&](Project& project) { project.annotations.push_back(later); });
    ASSERT_TRUE(video->performRedo());
    EXPECT_EQ(video->project->annotations, (std::vector { first, duplicated[1], later }));
    EXPECT_EQ(*video->annotations().selectedAnnotationId(), duplicated[1].id);

    VideoEditor screenshot({ first }, clips, MediaKind::screenshot);
    screenshot->annotations().duplicateVideoAnnotations({ first.id });
    EXPECT_EQ(screenshot->project->annotations.size(), 1u);
}

}
