#include "app/editor/core/EditorTaskStore.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/tests/EditorTestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

namespace editorViewModelMosaicTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

std::shared_ptr<const QImage> checkerboard()
{
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? 0xff000000u : 0xffffffffu);
    }
    return std::make_shared<const QImage>(std::move(image));
}

}

TEST(EditorViewModelMosaic, AVideoKeepsTheMosaicLookInItsProject)
{
    for (const auto kind : { MediaKind::video, MediaKind::screenshot }) {
        SCOPED_TRACE(kind == MediaKind::video ? "video" : "screenshot");
        EditorSurroundings surroundings;
        Project project = makeProject(*surroundings.preferences.defaults);
        project.mediaKind = kind;
        const auto editor = surroundings.open(project);
        int writes = 0;
        const auto counting = editor->project.changes().connect([&](const Project&) { ++writes; });

        editor->annotations().mosaicStyle().set(MosaicStyle::blur);
        editor->annotations().mosaicBlockSize().set(20);
        editor->annotations().mosaicBlockSize().set(20);

        const bool video = kind == MediaKind::video;
        EXPECT_EQ(writes, video ? 2 : 0);
        EXPECT_EQ(editor->project->videoMosaicStyle, video ? MosaicStyle::blur : MosaicStyle::pixelate);
        EXPECT_EQ(editor->project->videoMosaicBlockSize, video ? 20 : 12);
    }
}

TEST(EditorViewModelMosaic, OnlyTheNewestFilteredImageIsInstalled)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();
    editor->annotations().updatePixelatedImage();
    EXPECT_TRUE(surroundings.backgroundWork.empty()) << "nothing to filter without a screenshot";

    editor->sourceImage.set(checkerboard());
    editor->annotations().mosaicRegions().set({ Rect { 0.1, 0.1, 0.5, 0.5 } });
    editor->annotations().updatePixelatedImage();
    editor->annotations().mosaicBlockSize().set(40);
    editor->annotations().updatePixelatedImage();
    surroundings.runBackgroundWork();
    int installs = 0;
    const auto counting = editor->annotations().pixelatedImage().changes().connect([&](const auto&) { ++installs; });
    surroundings.executor.runUntilIdle();

    EXPECT_EQ(installs, 1);
    ASSERT_NE(*editor->annotations().pixelatedImage(), nullptr);
    EXPECT_EQ((*editor->annotations().pixelatedImage())->size(), QSize(40, 30));
    // The checkerboard alternates pixel by pixel; a block of the filtered copy does not.
    EXPECT_EQ((*editor->annotations().pixelatedImage())->pixel(0, 0), (*editor->annotations().pixelatedImage())->pixel(1, 0));
    EXPECT_FALSE(editor->backgroundTaskStore().holdsTask(EditorTaskStore::Slot::pixelate));

    editor->annotations().mosaicRegions().set({});
    editor->annotations().updatePixelatedImage();
    EXPECT_EQ(*editor->annotations().pixelatedImage(), nullptr);
}

TEST(EditorViewModelMosaic, MosaicsReachingAClipsEndFollowItWhenItGrowsToTheMedia)
{
    EditorSurroundings surroundings;
    Project project = makeProject(*surroundings.preferences.defaults);
    project.clips = { clipOver(0, 8) };
    const Uuid clipID = project.clips[0].id;
    const Annotation mosaic { .id = Uuid::random(), .kind = Annotation::Mosaic {}, .color = { 0, 0, 0, 1 }, .lineWidth = 0,
        .videoTiming = VideoAnnotationTiming { .clipID = clipID, .sourceStart = 5, .sourceEnd = 8 } };
    Annotation early = mosaic;
    early.id = Uuid::random();
    early.videoTiming->sourceEnd = 6;
    project.annotations = { mosaic, early };
    const auto editor = surroundings.open(project);
    editor->annotations().editSnapshot() = mosaic;

    ASSERT_TRUE(editor->timeline().applyActualDuration(9));

    ASSERT_EQ(editor->project->clips[0].availableEnd, 9);
    EXPECT_EQ(editor->project->annotations[0].videoTiming->sourceEnd, 9);
    EXPECT_EQ(editor->project->annotations[1].videoTiming->sourceEnd, 6);
    EXPECT_EQ(editor->annotations().editSnapshot()->videoTiming->sourceEnd, 9);
}

}
