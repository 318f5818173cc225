#include "app/ui/editor/canvas/PreviewScreenshotStackPicture.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace kestrovane::previewScreenshotStackPictureTests {

// A window capture with a glass border and its shadow, on a picture with detail to resample.
PreviewScreenshotStack::Inputs windowStack()
{
    QImage picture(QSize(360, 240), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 360, 240);
    gradient.setColorAt(0, QColor(30, 120, 200));
    gradient.setColorAt(1, QColor(240, 200, 40));
    painter.fillRect(picture.rect(), gradient);
    for (int x = 0; x < 360; x += 12)
        painter.fillRect(x, 0, 3, 240, QColor(255, 255, 255, 90));
    painter.end();
    PreviewScreenshotStack::Inputs inputs;
    inputs.image = picture;
    inputs.contentSize = { 300, 200 };
    inputs.recipe = ContentBorderRecipe::make(ContentBorderStyle::glass, 6, { 1, 1, 1, 0.5 }, true);
    inputs.isWindowCapture = true;
    inputs.surface = { true, CodableRect { 0.05, 0.05, 0.9, 0.9 }, 0.03 };
    inputs.previewCornerRadius = 10;
    inputs.cornerStyle = PreviewCanvasLayout::CornerStyle::circular;
    inputs.shadow = { true, 0.4, 12, 5 };
    return inputs;
}

// A target with a background, a clip and the stack placed as the canvas places it.
struct Target {
    qreal ratio = 2;
    QTransform placement = QTransform::fromTranslate(40.25, 30).scale(1.1, 1.1);
    QImage image;

    QImage paint(const PreviewScreenshotStack::Inputs& inputs, PreviewScreenshotStackPicture* picture)
    {
        image = QImage(QSize(420, 320) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(40, 42, 48));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath card;
        card.addRoundedRect(QRectF(10, 10, 400, 300), 16, 16);
        painter.setClipPath(card);
        painter.setWorldTransform(placement);
        const auto stack = PreviewScreenshotStack::make(inputs);
        if (picture)
            picture->paint(painter, inputs, stack);
        else
            stack.paint(painter);
        painter.end();
        return image;
    }
};

// The largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b)
{
    EXPECT_EQ(a.size(), b.size());
    int largest = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                std::abs(qAlpha(p) - qAlpha(q)) });
        }
    }
    return largest;
}

TEST(PreviewScreenshotStackPictureTests, AnUnchangedRepaintFillsThePictureAndLooksAsADirectPaint)
{
    const auto inputs = windowStack();
    Target direct;
    const QImage expected = direct.paint(inputs, nullptr);
    PreviewScreenshotStackPicture picture;
    Target through;
    EXPECT_LE(largestDifference(through.paint(inputs, &picture), expected), 2);
    EXPECT_FALSE(picture.holdsPicture());
    EXPECT_LE(largestDifference(through.paint(inputs, &picture), expected), 2);
    EXPECT_TRUE(picture.holdsPicture());
    EXPECT_LE(largestDifference(through.paint(inputs, &picture), expected), 2);
    EXPECT_EQ(picture.picturesMade(), 1);
    // The shadow reaches past the canvas, and the picture holds it.
    EXPECT_NE(expected.pixel(expected.width() / 2, static_cast<int>((30 + 1.1 * 200 + 20) * 2)), QColor(40, 42, 48).rgb());
}

TEST(PreviewScreenshotStackPictureTests, EveryChangeOfWhatTheStackShowsOrWhereItLandsPaintsItAnew)
{
    using Change = std::function<void(PreviewScreenshotStack::Inputs&, Target&)>;
    struct Case {
        const char* name;
        Change change;
    };
    const std::vector<Case> cases {
        { "another picture", [](auto& inputs, auto&) { inputs.image = inputs.image.mirrored(true, false); } },
        { "the pixelated copy arrives", [](auto& inputs, auto&) {
             inputs.mosaicRegions = { Rect { 0.2, 0.2, 0.3, 0.3 } };
             inputs.pixelatedImage = inputs.image.scaled(18, 12).scaled(360, 240);
         } },
        { "mosaic regions", [](auto& inputs, auto&) { inputs.mosaicRegions = { Rect { 0.5, 0.5, 0.4, 0.4 } }; } },
        { "content size", [](auto& inputs, auto&) { inputs.contentSize = { 280, 190 }; } },
        { "border", [](auto& inputs, auto&) { inputs.recipe = ContentBorderRecipe::make(ContentBorderStyle::outline, 6, { 1, 0, 0, 1 }, true); } },
        { "no longer a window", [](auto& inputs, auto&) { inputs.isWindowCapture = false; } },
        { "surface", [](auto& inputs, auto&) { inputs.surface.rect = CodableRect { 0.1, 0.1, 0.8, 0.8 }; } },
        { "preview corner radius", [](auto& inputs, auto&) {
             inputs.isWindowCapture = false;
             inputs.previewCornerRadius = 30;
         } },
        { "corner style", [](auto& inputs, auto&) { inputs.cornerStyle = PreviewCanvasLayout::CornerStyle::continuous; } },
        { "shadow", [](auto& inputs, auto&) { inputs.shadow.radius = 20; } },
        { "crop tool", [](auto& inputs, auto&) { inputs.isCropActive = true; } },
        { "moved", [](auto&, auto& target) { target.placement = target.placement * QTransform::fromTranslate(3, 0); } },
        { "pixel ratio", [](auto&, auto& target) { target.ratio = 1; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto inputs = windowStack();
        Target target;
        PreviewScreenshotStackPicture picture;
        target.paint(inputs, &picture);
        target.paint(inputs, &picture);
        ASSERT_TRUE(picture.holdsPicture());
        c.change(inputs, target);
        const QImage changed = target.paint(inputs, &picture);
        EXPECT_FALSE(picture.holdsPicture());
        Target direct = target;
        EXPECT_LE(largestDifference(changed, direct.paint(inputs, nullptr)), 0);
        EXPECT_LE(largestDifference(target.paint(inputs, &picture), changed), 2);
        EXPECT_EQ(picture.picturesMade(), 2);
    }
}

TEST(PreviewScreenshotStackPictureTests, ARotatedTargetNeverUsesThePicture)
{
    const auto inputs = windowStack();
    Target target;
    target.placement = QTransform::fromTranslate(200, 60).rotate(8);
    PreviewScreenshotStackPicture picture;
    Target direct = target;
    const QImage expected = direct.paint(inputs, nullptr);
    for (int paint = 0; paint < 3; ++paint)
        EXPECT_EQ(target.paint(inputs, &picture), expected);
    EXPECT_EQ(picture.picturesMade(), 0);
    EXPECT_FALSE(picture.holdsPicture());
}

}
