#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"

#include <gtest/gtest.h>

namespace editorViewModelVideoAnnotationRemovalTests {

using namespace kestrovane;
using namespace kestrovane::test;

TEST(EditorViewModelVideoAnnotationRemoval, DeletingTheSelectionClearsItAndUndoBringsItBackInPlace)
{
    const std::vector clips { clipOver(0, 60) };
    const auto a = shownDuring(arrowAnnotation(), 2, 6, clips);
    const auto b = shownDuring(rectangleAnnotation(), 10, 14, clips);
    const auto c = shownDuring(textAnnotation(), 20, 24, clips);
    VideoEditor video({ a, b, c }, clips);
    video->annotations().selectAnnotation(b.id, std::nullopt);
    const double playhead = video.playhead();

    video->annotations().deleteVideoAnnotations({ b.id });
    EXPECT_EQ(video->project->annotations, (std::vector { a, c }));
    EXPECT_FALSE(video->annotations().selectedAnnotationId()->has_value());
    EXPECT_EQ(video->undoActionName(), "Delete Annotation");
    EXPECT_DOUBLE_EQ(video.playhead(), playhead);

    ASSERT_TRUE(video->performUndo());
    EXPECT_EQ(video->project->annotations, (std::vector { a, b, c }));
    EXPECT_EQ(*video->annotations().selectedAnnotationId(), b.id);
    EXPECT_EQ(video->annotations().editSnapshot(), b) << "a later edit of it is measured from here";
    ASSERT_TRUE(video->performRedo());
    EXPECT_EQ(video->project->annotations, (std::vector { a, c }));
    EXPECT_FALSE(video->annotations().selectedAnnotationId()->has_value());
}

TEST(EditorViewModelVideoAnnotationRemoval, SeveralRemovedGoBackToTheirOwnIndicesAndTheChipSelectionFollows)
{
    const std::vector clips { clipOver(0, 60) };
    const auto a = shownDuring(arrowAnnotation(), 2, 6, clips);
    const auto b = shownDuring(rectangleAnnotation(), 2, 6, clips);
    const auto c = shownDuring(textAnnotation(), 20, 24, clips);
    const auto d = shownDuring(arrowAnnotation(), 30, 34, clips);
    VideoEditor video({ a, b, c, d }, clips);
    video->annotations().selectedVideoAnnotationChipMemberIDs().set({ a.id, b.id });

    video->annotations().deleteVideoAnnotations({ a.id, c.id, Uuid::random() });
    EXPECT_EQ(video->project->annotations, (std::vector { b, d }));
    EXPECT_EQ(*video->annotations().selectedVideoAnnotationChipMemberIDs(), std::unordered_set { b.id });
    EXPECT_EQ(video->undoActionName(), "Delete Annotations");

    ASSERT_TRUE(video->performUndo());
    EXPECT_EQ(video->project->annotations, (std::vector { a, b, c, d }));
    EXPECT_EQ(*video->annotations().selectedVideoAnnotationChipMemberIDs(), (std::unordered_set { a.id, b.id }));

    video->annotations().deleteVideoAnnotations({ Uuid::random(), Uuid::random() });
    EXPECT_EQ(video->project->annotations.size(), 4u);
    EXPECT_TRUE(video->undoManager().canRedo()) << "nothing was filed over the step undone";
}

TEST(EditorViewModelVideoAnnotationRemoval, DeleteVisibleKeepsWhatEndsAtThePlayheadAndMosaics)
{
    const std::vector clips { clipOver(0, 60) };
    const auto ending = shownDuring(arrowAnnotation(), 2, 6, clips);
    const auto shown = shownDuring(rectangleAnnotation(), 5, 8, clips);
    const auto mosaic = shownDuring(mosaicAnnotation(), 0, 60, clips);
    VideoEditor video({ ending, shown, mosaic }, clips);
    video->playback().seek(6);

    EXPECT_EQ(video->annotations().visibleClearableVideoAnnotationIDs(), std::unordered_set { shown.id });
    video->annotations().deleteVisibleVideoAnnotations();
    EXPECT_EQ(video->project->annotations, (std::vector { ending, mosaic }));
    EXPECT_EQ(video->undoActionName(), "Delete Visible Annotations");

    VideoEditor screenshot({ ending }, clips, MediaKind::screenshot);
    screenshot->annotations().deleteVisibleVideoAnnotations();
    screenshot->annotations().deleteVideoAnnotations({ ending.id });
    EXPECT_EQ(screenshot->project->annotations.size(), 1u);
}

}
