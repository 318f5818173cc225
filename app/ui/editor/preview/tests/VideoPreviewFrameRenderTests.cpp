// A frame's render says whether every pixel it left in the drawable is opaque: the compositor then
// leaves out what lies beneath the video.
#include "app/ui/editor/preview/VideoPreviewFrameRender.h"

#include <gtest/gtest.h>

#include <memory>

namespace kestrovane::videoPreviewFrameRenderTests {
namespace {

TEST(VideoPreviewFrameRenderTests, TheRenderSaysWhetherTheDrawableCameOutOpaque)
{
    QImage video(64, 36, QImage::Format_RGB32);
    video.fill(QColor(40, 90, 160));
    QImage translucent(64, 36, QImage::Format_ARGB32_Premultiplied);
    translucent.fill(QColor(40, 90, 160, 128));
    const struct {
        const char* name;
        QImage picture;
        QSize drawable;
        bool opaque;
    } cases[] = {
        { "an opaque picture over the whole drawable", video, { 64, 36 }, true },
        { "an opaque picture leaving a margin", video, { 80, 36 }, false },
        { "a translucent picture", translucent, { 64, 36 }, false },
        { "nothing to draw", QImage(), { 64, 36 }, false },
    };
    VideoPreviewFrameRender render;
    for (const auto& test : cases) {
        render.image = PreviewFrameImage::of(std::make_shared<const QImage>(test.picture));
        render.target = QImage(test.drawable, QImage::Format_ARGB32_Premultiplied);
        render.run();
        EXPECT_EQ(render.opaque, test.opaque) << test.name;
        EXPECT_EQ(render.drawn, !test.picture.isNull()) << test.name;
    }
}

}
}
