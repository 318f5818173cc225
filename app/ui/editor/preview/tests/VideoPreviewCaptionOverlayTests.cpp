#include "app/model/tests/TranscriptTestSupport.h"
#include "app/ui/editor/preview/VideoPreviewCaptionOverlay.h"
#include "app/ui/editor/preview/tests/PreviewHostTestSupport.h"

namespace kestrovane::VideoPreviewCaptionOverlayTests {

using namespace kestrovane::test;

// "Hello" over the first second of the clip and "world" over the next, overlapping by a quarter.
TranscriptDocument helloWorld()
{
    return TranscriptDocument(TranscriptRecognitionCandidate(testRecognition({ testSegment("Hello", 0, 1.25), testSegment("world", 1, 2) })));
}

struct CaptionOverlayTest : HostContainerTest {
    int renders = 0;
    bool renderFails = false;
    std::vector<std::string> texts;
    VideoPreviewCaptionOverlay overlay { [this](const std::string& text, Size canvasSize, double pixelScale, std::optional<double> keystrokeScale,
                                             const std::optional<std::string>& language, const CaptionAppearance& appearance) {
        ++renders;
        texts.push_back(text);
        return renderFails ? std::nullopt : CaptionRenderer::render(text, canvasSize, pixelScale, keystrokeScale, language, appearance);
    } };

    const TranscriptDocument transcript = helloWorld();

    Project captioned(bool enabled)
    {
        Project project = *rig.editor->project;
        project.transcript = transcript;
        project.captionsEnabled = enabled;
        return project;
    }
};

TEST_F(CaptionOverlayTest, CaptionsShowOnlyWhenOnAndAreRasterisedOncePerText)
{
    overlay.synchronize(captioned(false));
    overlay.update(0.5, { 400, 300 }, 1, std::nullopt);
    EXPECT_TRUE(overlay.layer()->isHidden());
    EXPECT_EQ(renders, 0) << "off: nothing, whatever the transcript";

    const int builds = overlay.trackBuilds();
    overlay.synchronize(captioned(true));
    EXPECT_EQ(overlay.trackBuilds(), builds + 1) << "on again: built anew";
    overlay.synchronize(captioned(true));
    EXPECT_EQ(overlay.trackBuilds(), builds + 1) << "nothing changed";

    overlay.update(0.5, { 400, 300 }, 2, std::nullopt);
    ASSERT_FALSE(overlay.layer()->isHidden());
    EXPECT_EQ(overlay.layer()->contentsScale(), 2);
    EXPECT_GT(overlay.layer()->frame().width, 0);
    EXPECT_LT(overlay.layer()->frame().maxY(), 150) << "near the bottom, y up";
    overlay.update(0.6, { 400, 300 }, 2, std::nullopt);
    EXPECT_EQ(renders, 1);
    // Overlapping cues: both lines, the earlier first.
    overlay.update(1.1, { 400, 300 }, 2, std::nullopt);
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(texts.back(), "Hello\nworld");
    // The badges' scale is part of what is drawn.
    overlay.update(1.1, { 400, 300 }, 2, 1.0);
    EXPECT_EQ(renders, 3);
    overlay.update(2.5, { 400, 300 }, 2, 1.0);
    EXPECT_TRUE(overlay.layer()->isHidden());
    EXPECT_TRUE(overlay.layer()->contents().isNull());
}

TEST_F(CaptionOverlayTest, ACaptionThatCannotBeDrawnIsNotAskedForAgainUntilItsKeyChanges)
{
    renderFails = true;
    overlay.synchronize(captioned(true));
    overlay.update(0.5, { 400, 300 }, 1, std::nullopt);
    overlay.update(0.7, { 400, 300 }, 1, std::nullopt);
    EXPECT_TRUE(overlay.layer()->isHidden());
    EXPECT_EQ(renders, 1);
    overlay.update(0.7, { 500, 300 }, 1, std::nullopt);
    EXPECT_EQ(renders, 2);
}

TEST_F(CaptionOverlayTest, ClipsThatKeepNoneOfTheTranscriptShowNoCaption)
{
    Project project = captioned(true);
    // Clips that keep nothing of the transcript's audio.
    project.clips = {};
    overlay.synchronize(project);
    overlay.update(0.5, { 400, 300 }, 1, std::nullopt);
    EXPECT_TRUE(overlay.layer()->isHidden());
}

TEST_F(CaptionOverlayTest, TheHostsCaptionSitsAboveTheBadgesAndRisesWithTheKeystrokeOverlay)
{
    rig.editor->project.set(captioned(true));
    container->update(rig.editor, configuration({ 400, 300 }, { 200, 100 }));
    const auto& stack = container->keystrokeHostView().sublayers();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0].get(), &container->keystrokeLayer());
    EXPECT_EQ(stack[1].get(), &container->captionOverlayLayer());
    ASSERT_FALSE(container->captionOverlayLayer().isHidden()) << "the caption at the playhead, 0 s";
    const double bottom = container->captionOverlayLayer().frame().minY();

    Project project = *rig.editor->project;
    project.keystrokeOverlayEnabled = true;
    rig.editor->project.set(std::move(project));
    container->update(rig.editor, configuration({ 400, 300 }, { 200, 100 }));
    EXPECT_GT(container->captionOverlayLayer().frame().minY(), bottom);
    screenshot("caption-over-the-canvas.png");
}

}
