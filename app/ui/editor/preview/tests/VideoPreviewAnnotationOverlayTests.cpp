#include "app/model/tests/ModelTestSupport.h"
#include "app/ui/editor/preview/VideoPreviewAnnotationOverlay.h"
#include "app/ui/editor/preview/tests/PreviewHostTestSupport.h"

#include <limits>

namespace kestrovane::VideoPreviewAnnotationOverlayTests {

using namespace kestrovane::test;

Annotation timed(Annotation::Kind kind, double start, double end)
{
    return testAnnotation(std::move(kind), start, end);
}

struct AnnotationOverlayTest : ::testing::Test {
    PreviewApplication application;
    PreviewEditorRig rig;
    Project project = *rig.editor->project;
    VideoPreviewAnnotationOverlay overlay;
    VideoPreviewAnnotationOverlay::Inputs inputs { .displayTime = 1, .size = { 200, 100 }, .sourceSize = { 1920, 1080 }, .displayScale = 1 };
    int framesAsked = 0;

    AnnotationOverlayTest()
    {
        project.clips = { testClip(0, 10) };
    }
    std::optional<QImage> frame()
    {
        ++framesAsked;
        QImage picture(192, 108, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::darkCyan);
        return picture;
    }
    void update()
    {
        overlay.update(project, inputs, [this] { return frame(); });
    }
};

TEST_F(AnnotationOverlayTest, AFrameShowingWhatIsOnScreenDrawsNothingAndAnyChangeDrawsAgain)
{
    // Nothing visible: hidden, and remembered as shown.
    project.annotations = { timed(Annotation::Rectangle { { 0.2, 0.2 }, { 0.6, 0.6 } }, 3, 5) };
    update();
    EXPECT_TRUE(overlay.layer()->isHidden());
    EXPECT_EQ(overlay.renders(), 1);
    update();
    EXPECT_EQ(overlay.renders(), 1);

    project.annotations.push_back(timed(Annotation::Arrow { { 0.1, 0.1 }, { 0.5, 0.5 } }, 0, 2));
    update();
    ASSERT_FALSE(overlay.layer()->isHidden());
    EXPECT_EQ(overlay.renders(), 2);
    const Rect frame = overlay.layer()->frame();
    EXPECT_GT(frame.width, 10);
    EXPECT_GE(frame.minX(), 0);
    EXPECT_LE(frame.maxY(), 100);
    update();
    EXPECT_EQ(overlay.renders(), 2);

    struct Change {
        const char* name;
        std::function<void(VideoPreviewAnnotationOverlay::Inputs&, Project&)> apply;
    };
    for (const Change& change : std::vector<Change> {
             { "size", [](auto& in, Project&) { in.size = { 240, 100 }; } },
             { "scale", [](auto& in, Project&) { in.displayScale = 2; } },
             { "placement", [](auto& in, Project&) { in.sourceSize = { 1080, 1920 }; } },
             { "crop", [](auto&, Project& p) { p.videoCropRect = CodableRect { 0.1, 0.1, 0.5, 0.5 }; } },
             { "camera", [](auto& in, Project&) { in.zoom = { 2, 0.2, 0 }; } },
             { "the visible set", [](auto& in, Project&) { in.displayTime = 3.5; } },
         }) {
        SCOPED_TRACE(change.name);
        const int before = overlay.renders();
        change.apply(inputs, project);
        update();
        EXPECT_EQ(overlay.renders(), before + 1);
        update();
        EXPECT_EQ(overlay.renders(), before + 1);
    }
    EXPECT_EQ(framesAsked, 0) << "only a loupe reads the frame";
}

TEST_F(AnnotationOverlayTest, AVisibleLoupeDrawsOnEveryCallWithTheCurrentFrame)
{
    project.annotations = { timed(Annotation::Loupe { { 0.25, 0.25 }, { 0.75, 0.75 }, 2 }, 0, 5) };
    update();
    update();
    update();
    EXPECT_EQ(overlay.renders(), 3);
    EXPECT_GE(framesAsked, 3);
    EXPECT_FALSE(overlay.layer()->isHidden());
}

TEST_F(AnnotationOverlayTest, TheAnnotationBeingEditedIsLeftToTheCanvasUntilTheEditEnds)
{
    const Annotation arrow = timed(Annotation::Arrow { { 0.1, 0.1 }, { 0.5, 0.5 } }, 0, 2);
    project.annotations = { arrow };
    inputs.excludedID = arrow.id;
    update();
    EXPECT_TRUE(overlay.layer()->isHidden());
    inputs.excludedID.reset();
    update();
    EXPECT_FALSE(overlay.layer()->isHidden());
}

TEST_F(AnnotationOverlayTest, AnnotationsWithGeometryThatIsNoNumberAreLeftToTheRenderersChecks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    project.annotations = { timed(Annotation::Arrow { { nan, 0.1 }, { 0.9, 0.9 } }, 0, 2),
        timed(Annotation::Loupe { { 0.1, 0.1 }, { 0.9, std::numeric_limits<double>::infinity() }, 2 }, 0, 2) };
    update();
    update();
    // A loupe is among them: drawn on every call, and nothing breaks.
    EXPECT_EQ(overlay.renders(), 2);
    project.annotations.pop_back();
    update();
    EXPECT_EQ(overlay.renders(), 3);
}

// Through the host: the annotations of the playhead on the card, in the overlay host under the rings
// and pointer.
TEST_F(HostContainerTest, TheHostShowsTheAnnotationsOfThePlayheadUnderThePointer)
{
    Project project = *rig.editor->project;
    project.annotations = { timed(Annotation::Rectangle { { 0.1, 0.1 }, { 0.9, 0.9 } }, 0, 2) };
    rig.editor->project.set(std::move(project));
    container->update(rig.editor, configuration({ 400, 300 }, { 200, 100 }));
    EXPECT_FALSE(container->annotationOverlayLayer().isHidden());
    const auto& host = container->overlayHostView().sublayers();
    ASSERT_EQ(host.size(), 2u);
    EXPECT_EQ(host[0].get(), &container->annotationOverlayLayer());
    EXPECT_EQ(host[1].get(), &container->overlayClipLayer());
    const QImage shown = screenshot("annotation-rectangle.png");
    // The rectangle's outline near the card's left edge (x 100 + 20), red.
    bool red = false;
    for (int x = 115; x < 126 && !red; ++x)
        red = shown.pixelColor(x, 150).red() > 200 && shown.pixelColor(x, 150).green() < 80;
    EXPECT_TRUE(red);
}

}
