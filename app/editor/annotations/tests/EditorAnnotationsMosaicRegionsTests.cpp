#include "app/editor/core/EditorTaskStore.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <limits>

namespace editorViewModelMosaicRegionsTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// A screenshot editor with an image loaded, turning its own clock and workers.
struct ScreenshotEditor {
    VideoEditor video { {}, { clipOver(0, 60) }, MediaKind::screenshot };

    ScreenshotEditor()
    {
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, (x + y) % 2 ? 0xff000000u : 0xffffffffu);
        }
        video->sourceImage.set(std::make_shared<const QImage>(std::move(image)));
    }

    EditorViewModel* operator->() const { return video.editor.get(); }

    // Runs the filtering and hands its result to the main thread.
    void finishPreview()
    {
        video.surroundings.runBackgroundWork();
        video.surroundings.executor.runUntilIdle();
    }

    bool previewRuns() const { return video->backgroundTaskStore().holdsTask(EditorTaskStore::Slot::pixelate); }
};

}

TEST(EditorViewModelMosaicRegions, OnlyRegionsLargerThanTheThresholdWithFiniteValuesAreAdded)
{
    struct Case {
        const char* name;
        Rect rect;
        bool added;
    };
    const Case cases[] {
        { "0.005 wide", { 0.1, 0.1, 0.005, 0.2 }, false },
        { "0.005 high", { 0.1, 0.1, 0.2, -0.005 }, false },
        { "just larger", { 0.1, 0.1, 0.0051, 0.0051 }, true },
        { "drawn leftwards", { 0.5, 0.1, -0.2, 0.2 }, true },
        { "an infinite width", { 0.1, 0.1, infinity, 0.2 }, false },
        { "a NaN origin", { std::nan(""), 0.1, 0.2, 0.2 }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScreenshotEditor screenshot;
        screenshot->annotations().mosaicRegions().set({ Rect { 0.6, 0.6, 0.1, 0.1 } });
        const auto index = screenshot->annotations().addMosaicRegion(testCase.rect);
        EXPECT_EQ(index.has_value(), testCase.added);
        EXPECT_EQ(screenshot->undoManager().canUndo(), testCase.added);
        EXPECT_EQ(screenshot.previewRuns(), testCase.added);
        if (!testCase.added) {
            EXPECT_EQ(screenshot->annotations().mosaicRegions()->size(), 1u);
            continue;
        }
        EXPECT_EQ(*index, 1);
        EXPECT_EQ(screenshot->annotations().mosaicRegions()->at(1), testCase.rect) << "kept as given";
        EXPECT_EQ(screenshot->undoActionName(), "Mosaic");
        ASSERT_TRUE(screenshot->performUndo());
        EXPECT_EQ(screenshot->annotations().mosaicRegions()->size(), 1u);
    }
}

TEST(EditorViewModelMosaicRegions, TheFirstRegionMakesAPreviewAndRemovingTheLastTakesItAway)
{
    ScreenshotEditor screenshot;
    ASSERT_EQ(screenshot->annotations().addMosaicRegion({ 0.1, 0.1, 0.5, 0.5 }), 0);
    screenshot.finishPreview();
    ASSERT_NE(*screenshot->annotations().pixelatedImage(), nullptr);
    EXPECT_EQ((*screenshot->annotations().pixelatedImage())->size(), QSize(40, 30));
    EXPECT_FALSE(screenshot.previewRuns());

    for (const std::int64_t outOfRange : { std::int64_t { -1 }, std::int64_t { 1 } }) {
        screenshot->annotations().removeMosaicRegion(outOfRange);
        EXPECT_EQ(screenshot->annotations().mosaicRegions()->size(), 1u);
        EXPECT_EQ(screenshot->undoActionName(), "Mosaic");
    }
    screenshot->annotations().removeMosaicRegion(0);
    EXPECT_TRUE(screenshot->annotations().mosaicRegions()->empty());
    EXPECT_EQ(*screenshot->annotations().pixelatedImage(), nullptr);
    EXPECT_EQ(screenshot->undoActionName(), "Delete Mosaic");
    ASSERT_TRUE(screenshot->performUndo());
    EXPECT_EQ(screenshot->annotations().mosaicRegions()->size(), 1u);
    EXPECT_TRUE(screenshot.previewRuns());
}

TEST(EditorViewModelMosaicRegions, UndoOfAMovePutsTheOldRectangleBackAtItsIndexAndRecomputesThePreview)
{
    ScreenshotEditor screenshot;
    const Rect first { 0.1, 0.1, 0.2, 0.2 };
    const Rect second { 0.5, 0.5, 0.2, 0.2 };
    const Rect moved { 0.6, 0.55, 0.2, 0.2 };
    screenshot->annotations().mosaicRegions().set({ first, second, first });
    screenshot.finishPreview();
    screenshot->annotations().mosaicRegions().set({ first, moved, first });

    screenshot->annotations().commitMosaicMove(1, second);
    EXPECT_FALSE(screenshot.previewRuns()) << "a move does not change the filtered image";
    EXPECT_EQ(screenshot->undoActionName(), "Move Mosaic");
    ASSERT_TRUE(screenshot->performUndo());
    EXPECT_EQ(*screenshot->annotations().mosaicRegions(), (std::vector { first, second, first }));
    EXPECT_TRUE(screenshot.previewRuns());
    screenshot.finishPreview();
    ASSERT_TRUE(screenshot->performRedo());
    EXPECT_EQ(*screenshot->annotations().mosaicRegions(), (std::vector { first, moved, first }));
    EXPECT_TRUE(screenshot.previewRuns());

    screenshot->annotations().commitMosaicMove(3, second);
    screenshot->annotations().commitMosaicMove(-1, second);
    EXPECT_TRUE(screenshot->undoManager().canUndo());
    ASSERT_TRUE(screenshot->performUndo());
    EXPECT_FALSE(screenshot->undoManager().canUndo()) << "an index out of range files nothing";
}

TEST(EditorViewModelMosaicRegions, AMoveToANonFiniteRectangleIsTakenBackWithoutAStep)
{
    ScreenshotEditor screenshot;
    const Rect region { 0.1, 0.1, 0.2, 0.2 };
    screenshot->annotations().mosaicRegions().set({ Rect { 0.1, 0.1, infinity, 0.2 } });
    screenshot->annotations().commitMosaicMove(0, region);
    EXPECT_EQ(*screenshot->annotations().mosaicRegions(), std::vector { region });
    EXPECT_FALSE(screenshot->undoManager().canUndo());

    screenshot->annotations().commitMosaicMove(0, Rect { std::nan(""), 0, 0.1, 0.1 });
    EXPECT_EQ(*screenshot->annotations().mosaicRegions(), std::vector { region });
    EXPECT_FALSE(screenshot->undoManager().canUndo());
}

TEST(EditorViewModelMosaicRegions, BlockSizeChangesCoalesceUnderTheNameOfTheStyleAndANonFiniteOneIsIgnored)
{
    ScreenshotEditor screenshot;
    screenshot->annotations().mosaicRegions().set({ Rect { 0.1, 0.1, 0.5, 0.5 } });
    screenshot->annotations().setMosaicBlockSize(20);
    EXPECT_TRUE(screenshot.previewRuns());
    screenshot.video.advance(0.1);
    screenshot->annotations().setMosaicBlockSize(30);
    screenshot.video.advance(0.35);
    EXPECT_EQ(*screenshot->annotations().mosaicBlockSize(), 30);
    EXPECT_EQ(screenshot->undoActionName(), "Mosaic Size");
    ASSERT_TRUE(screenshot->performUndo());
    EXPECT_EQ(*screenshot->annotations().mosaicBlockSize(), 12);
    EXPECT_FALSE(screenshot->undoManager().canUndo()) << "two changes 0.1 s apart are one step";

    screenshot->annotations().setMosaicStyle(MosaicStyle::blur);
    screenshot.video.advance(0.35);
    EXPECT_EQ(screenshot->undoActionName(), "Mosaic Style");
    screenshot->annotations().setMosaicBlockSize(8);
    screenshot.video.advance(0.35);
    EXPECT_EQ(screenshot->undoActionName(), "Blur Strength");

    for (const double bad : { std::nan(""), infinity, -infinity }) {
        screenshot->annotations().setMosaicBlockSize(bad);
        EXPECT_EQ(*screenshot->annotations().mosaicBlockSize(), 8);
        EXPECT_FALSE(screenshot->hasPendingEditorSnapshotUndo());
    }
    EXPECT_EQ(screenshot->project->videoMosaicBlockSize, 12) << "a screenshot never writes the video look";
    EXPECT_EQ(screenshot->project->videoMosaicStyle, MosaicStyle::pixelate);
}

TEST(EditorViewModelMosaicRegions, AVideoTakesTheChosenLookIntoItsProjectOnlyWhenItChanges)
{
    VideoEditor video;
    int writes = 0;
    const auto counting = video->project.changes().connect([&](const Project&) { ++writes; });
    video->annotations().setMosaicBlockSize(*video->annotations().mosaicBlockSize());
    EXPECT_EQ(writes, 0);
    video->annotations().setMosaicStyle(MosaicStyle::blur);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(video->project->videoMosaicStyle, MosaicStyle::blur);
    video->annotations().setMosaicBlockSize(std::nan(""));
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(std::isfinite(video->project->videoMosaicBlockSize));
}

TEST(EditorViewModelMosaicRegions, TheMosaicToolTakesItsStyleOnEitherKindOfProject)
{
    ScreenshotEditor screenshot;
    auto text = textAnnotation();
    screenshot->updateProject([&](Project& project) { project.annotations = { text }; });
    screenshot->annotations().selectAnnotation(text.id, std::nullopt);
    screenshot->annotations().activateMosaicTool(MosaicStyle::blur);
    EXPECT_EQ(*screenshot->activeDrawTool, DrawTool::mosaic);
    EXPECT_EQ(*screenshot->annotations().mosaicStyle(), MosaicStyle::blur);
    EXPECT_FALSE(screenshot->annotations().selectedAnnotationId()->has_value());

    VideoEditor video;
    video->playback().play();
    video->annotations().activateMosaicTool(MosaicStyle::blur);
    EXPECT_EQ(*video->activeDrawTool, DrawTool::mosaic);
    EXPECT_EQ(video->project->videoMosaicStyle, MosaicStyle::blur);
    EXPECT_FALSE(*video->playback().isPlaying());
    EXPECT_TRUE(video->annotations().isVideoAnnotationCanvasEditing());
}

TEST(EditorViewModelMosaicRegions, APreviewWhoseEditorClosedEndsQuietly)
{
    ScreenshotEditor screenshot;
    auto& surroundings = screenshot.video.surroundings;
    screenshot->annotations().addMosaicRegion({ 0.1, 0.1, 0.5, 0.5 });
    ASSERT_EQ(surroundings.backgroundWork.size(), 1u);
    std::weak_ptr<EditorViewModel> weakEditor = screenshot.video.editor;
    screenshot.video.editor.reset();
    surroundings.executor.runUntilIdle();
    ASSERT_TRUE(weakEditor.expired());
    // The filtering still runs; its main-thread step finds no editor and touches nothing.
    surroundings.runBackgroundWork();
    EXPECT_NO_THROW(surroundings.executor.runUntilIdle());
}

}
