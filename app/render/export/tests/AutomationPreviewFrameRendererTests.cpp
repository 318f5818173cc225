#include "app/render/export/AutomationPreviewFrameRenderer.h"

#include "app/render/tests/RenderTestSupport.h"
#include "platform/media/tests/GeneratedClip.h"
#include "tests/support/TemporaryDirectory.h"

#include <QColorSpace>
#include <gtest/gtest.h>

#include <stop_token>

namespace kestrovane::automationPreviewFrameRendererTests {
namespace {

// One second of a 64 × 36 picture whose red grows by 20 every 0.1 s.
std::filesystem::path writtenMovie(const test::TemporaryDirectory& folder)
{
    test::GeneratedClip clip;
    clip.frameTimes = test::evenFrameTimes(1, 10);
    clip.lastFrameDuration = 0.1;
    clip.paint = [](std::size_t index, RgbaPicture& picture) { test::fillPicture(picture, 20 + 20 * static_cast<int>(index), 0, 0); };
    const auto movie = folder / "movie.mov";
    test::writeClip(movie, clip);
    return movie;
}

Project videoProject(const std::filesystem::path& movie)
{
    Project project = test::plainProject();
    project.sourceVideoURL = Url::fileUrl(movie.string());
    project.clips.clear();
    return project;
}

void expectOutputFormat(const QImage& image)
{
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(image.colorSpace(), QColorSpace(QColorSpace::SRgb));
}

TEST(AutomationPreviewFrameRenderer, AVideoFrameIsTheComposedFrameAtItsTimeInTheOutputFormat)
{
    test::TemporaryDirectory folder;
    const Project project = videoProject(writtenMovie(folder));
    const AutomationPreviewFrameRenderer renderer;
    struct Case {
        const char* name;
        double time;
        int maxWidth;
        int red;
    };
    const Case cases[] = {
        { "first frame, full size", 0, 512, 20 },
        { "a later frame, halved", 0.35, 32, 80 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto frame = renderer.renderVideoFrame(project, ExportPreset::automatic, testCase.time, testCase.maxWidth, {});
        ASSERT_TRUE(frame);
        expectOutputFormat(*frame);
        EXPECT_LE(std::max(frame->width(), frame->height()), std::min(testCase.maxWidth, 64));
        EXPECT_NEAR(qRed(frame->pixel(frame->width() / 2, frame->height() / 2)), testCase.red, 3);
    }
    // Past the last frame there is nothing to compose, and a stopped render gives nothing either.
    EXPECT_FALSE(renderer.renderVideoFrame(project, ExportPreset::automatic, 5, 512, {}));
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(renderer.renderVideoFrame(project, ExportPreset::automatic, 0, 512, stopped.get_token()));
}

TEST(AutomationPreviewFrameRenderer, AScreenshotRendersWithinTheWidth)
{
    QImage source(400, 200, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    Project project = test::plainProject();
    project.mediaKind = MediaKind::screenshot;
    const AutomationPreviewFrameRenderer renderer;
    auto frame = renderer.renderScreenshotFrame({ project, source, {}, 12, MosaicStyle::pixelate, ExportPreset::automatic }, 100);
    ASSERT_TRUE(frame);
    expectOutputFormat(*frame);
    EXPECT_LE(std::max(frame->width(), frame->height()), 100);
    EXPECT_FALSE(renderer.renderScreenshotFrame({ project, QImage(), {}, 12, MosaicStyle::pixelate, ExportPreset::automatic }, 100));
}

}
}
