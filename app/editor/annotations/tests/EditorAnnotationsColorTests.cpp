#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "app/model/coding/DefaultsJsonRecord.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace editorViewModelVideoAnnotationColorTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr RGBAColor blue { 0, 0, 1, 1 };
constexpr RGBAColor green { 0, 1, 0, 1 };
constexpr RGBAColor yellow { 1, 1, 0, 1 };

std::vector<RGBAColor> colors(const EditorViewModel& editor)
{
    std::vector<RGBAColor> result;
    for (const auto& annotation : editor.project->annotations)
        result.push_back(annotation.color);
    return result;
}

// An arrow and a rectangle of one chip, and a mosaic, on one minute of video.
struct ColorScene {
    std::vector<Clip> clips { clipOver(0, 60) };
    Annotation arrow = shownDuring(arrowAnnotation(), 2, 6, clips);
    Annotation box = shownDuring(rectangleAnnotation(), 2, 6, clips);
    Annotation mosaic = shownDuring(mosaicAnnotation(), 0, 60, clips);
    VideoEditor video { { arrow, box, mosaic }, clips };
};

}

TEST(EditorViewModelVideoAnnotationColor, OnlyColourableKindsChangeAndTheirToolsTakeTheColourAsDefault)
{
    ColorScene scene;
    auto& editor = *scene.video;
    editor.annotations().selectedVideoAnnotationChipMemberIDs().set({ scene.mosaic.id, scene.arrow.id });
    EXPECT_EQ(editor.annotations().selectedVideoAnnotationChipColor(), scene.arrow.color);

    editor.annotations().setVideoAnnotationColor(blue, { scene.mosaic.id, scene.arrow.id });
    EXPECT_EQ(colors(editor), (std::vector { blue, scene.box.color, scene.mosaic.color }));
    EXPECT_EQ(editor.annotations().selectedVideoAnnotationChipColor(), blue);
    EXPECT_EQ(*editor.toolDefaults().arrowColor(), blue);
    EXPECT_EQ(*editor.toolDefaults().rectangleColor(), AnnotationToolDefaults::startingAnnotationColor);
    const auto stored = DefaultsJsonRecord::read(*scene.video.surroundings.preferences.defaults, "annotation.color.arrow");
    ASSERT_TRUE(stored);
    EXPECT_EQ(RGBAColor::decode(*stored), blue);
    EXPECT_EQ(editor.undoActionName(), "Change Annotation Color");

    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(colors(editor), (std::vector { scene.arrow.color, scene.box.color, scene.mosaic.color }));
}

TEST(EditorViewModelVideoAnnotationColor, ChangesInQuickSuccessionAreOneStepUntilAPauseOrAnUndo)
{
    ColorScene scene;
    auto& editor = *scene.video;
    const std::vector ids { scene.arrow.id, scene.box.id };
    const auto original = colors(editor);

    editor.annotations().setVideoAnnotationColor(blue, ids);
    scene.video.advance(0.5);
    editor.annotations().setVideoAnnotationColor(green, ids);
    scene.video.advance(0.5);
    editor.annotations().setVideoAnnotationColor(yellow, ids);
    const auto dragged = colors(editor);
    EXPECT_EQ(dragged, (std::vector { yellow, yellow, scene.mosaic.color }));

    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(colors(editor), original);
    EXPECT_FALSE(editor.undoManager().canUndo()) << "the drag was one step";
    ASSERT_TRUE(editor.performRedo());
    EXPECT_EQ(colors(editor), dragged);

    // Right after an Undo, with Redo possible, a change starts a step of its own.
    ASSERT_TRUE(editor.performUndo());
    editor.annotations().setVideoAnnotationColor(green, ids);
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(colors(editor), original);
    EXPECT_FALSE(editor.undoManager().canUndo());

    // A pause of 0.8 s closes the step (a little more, as the uptime clock's sums round).
    editor.annotations().setVideoAnnotationColor(blue, ids);
    scene.video.advance(0.801);
    editor.annotations().setVideoAnnotationColor(green, ids);
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(colors(editor)[0], blue);
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(colors(editor), original);

    // Another set of annotations is another step too.
    editor.annotations().setVideoAnnotationColor(blue, ids);
    editor.annotations().setVideoAnnotationColor(green, { scene.arrow.id });
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(colors(editor)[0], blue);
}

TEST(EditorViewModelVideoAnnotationColor, ARecolourFinishesTheEntrancePreviewAndAScreenshotIgnoresIt)
{
    ColorScene scene;
    auto& editor = *scene.video;
    editor.playback().currentTime().set(30);
    editor.annotations().previewVideoAnnotationMotion({ scene.arrow.id });
    ASSERT_TRUE(editor.annotations().videoAnnotationMotionPreview()->has_value());
    editor.annotations().setVideoAnnotationColor(blue, { Uuid::random() });
    EXPECT_FALSE(editor.annotations().videoAnnotationMotionPreview()->has_value()) << "settled even when nothing matches";
    EXPECT_DOUBLE_EQ(scene.video.playhead(), 30);
    EXPECT_FALSE(editor.undoManager().canUndo());

    VideoEditor screenshot({ scene.arrow }, scene.clips, MediaKind::screenshot);
    screenshot->annotations().setVideoAnnotationColor(blue, { scene.arrow.id });
    EXPECT_EQ(screenshot->project->annotations[0].color, scene.arrow.color);
    EXPECT_EQ(*screenshot->toolDefaults().arrowColor(), AnnotationToolDefaults::startingAnnotationColor);
}

}
