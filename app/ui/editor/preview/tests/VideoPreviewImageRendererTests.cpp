#include "app/ui/editor/preview/VideoPreviewImageRenderer.h"

#include "platform/image/BilinearScaling.h"
#include "tests/support/ScreenshotFolder.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace kestrovane::VideoPreviewImageRendererTests {

using namespace VideoPreviewImageRenderer;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// A picture whose four quarters differ, as its rows run from the top: red top-left, green top-right,
// blue bottom-left, yellow bottom-right.
std::shared_ptr<const QImage> quarters(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return std::make_shared<const QImage>(image);
}

QImage drawn(const PreviewFrameImage& image, QSize size)
{
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    BilinearScalingBuffers buffers;
    image.drawInto(target, buffers);
    return target;
}

void save(const QImage& image, const std::string& name)
{
    const auto folder = test::screenshotFolder() / "preview";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(image.save(QString::fromStdString((folder / (name + ".png")).string())));
}

// Every pixel of the picture is the colour.
bool isEverywhere(const QImage& image, QColor colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != colour)
                return false;
    return true;
}

TEST(VideoPreviewImageRendererTest, CropRectanglesAreFlippedIntoTheImageAndCutToIt)
{
    const Rect hd { 0, 0, 1920, 1080 };
    EXPECT_EQ(ciCropRect(hd, { 0, 0, 0.5, 0.5 }), (Rect { 0, 540, 960, 540 }));
    EXPECT_EQ(ciCropRect(hd, { 0.5, 0.5, 0.5, 0.5 }), (Rect { 960, 0, 960, 540 }));
    // At least one pixel each way, then cut to the extent.
    const Rect corner = ciCropRect(hd, { 0.9999, 0, 0.00001, 0.00001 });
    EXPECT_NEAR(corner.x, 1919.808, 1e-9);
    EXPECT_NEAR(corner.y, 1079.9892, 1e-9);
    EXPECT_NEAR(corner.maxX(), 1920, 1e-9);
    EXPECT_NEAR(corner.maxY(), 1080, 1e-9);
}

TEST(VideoPreviewImageRendererTest, CropsBelowTheTolerancesLeaveThePictureAlone)
{
    const PreviewFrameImage image = PreviewFrameImage::of(quarters(1920, 1080));
    const struct {
        const char* name;
        std::optional<Rect> crop;
        Rect extent;
    } cases[] = {
        { "none", std::nullopt, { 0, 0, 1920, 1080 } },
        { "the whole frame", Rect { 0, 0, 1, 1 }, { 0, 0, 1920, 1080 } },
        { "nearly the whole frame", Rect { 0.0005, 0.0005, 0.9995, 0.9995 }, { 0, 0, 1920, 1080 } },
        { "the top-left quarter", Rect { 0, 0, 0.5, 0.5 }, { 0, 0, 960, 540 } },
        { "partly outside", Rect { -0.5, 0, 1, 0.5 }, { 0, 0, 960, 540 } },
        { "wholly outside", Rect { 2, 2, 1, 1 }, { 0, 0, 1920, 1080 } },
        { "thinner than 0.001", Rect { 0.2, 0, 0.0009, 1 }, { 0, 0, 1920, 1080 } },
        { "reversed", Rect { 0.5, 0.5, -0.5, -0.5 }, { 0, 0, 960, 540 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(croppedSourceImage(image, testCase.crop).extent, testCase.extent);
    }
    EXPECT_EQ(croppedSourceImage(image, Rect { 0, 0, 1, 1 }), image) << "the input itself";
    // The top-left quarter is the red one.
    EXPECT_TRUE(isEverywhere(drawn(croppedSourceImage(image, Rect { 0, 0, 0.5, 0.5 }), { 960, 540 }), QColor(Qt::red)));
}

TEST(VideoPreviewImageRendererTest, AQuarterTurnMovesTheExtentToTheOriginWithTheSidesSwapped)
{
    const auto turned = normalizedPreviewImage(quarters(64, 32), { 0, 1, -1, 0, 0, 0 });
    EXPECT_EQ(turned.extent, (Rect { 0, 0, 32, 64 }));
    EXPECT_EQ(turned.pixels->size(), QSize(32, 64));
    const auto upright = quarters(64, 32);
    EXPECT_EQ(normalizedPreviewImage(upright, {}).pixels, upright) << "the identity keeps the decoded picture";
    EXPECT_TRUE(normalizedPreviewImage(nullptr, {}).isNull());
}

TEST(VideoPreviewImageRendererTest, TheZoomWindowFollowsTheOffsetsFlippedIntoTheImage)
{
    const Rect source { 0, 0, 1920, 1080 };
    // At the offset limit of a zoom of 2 the window is against an edge.
    EXPECT_EQ(visibleSourceCropRect(source, { 2, 0.5, 0.5 }, { 1920, 1080 }), (Rect { 960, 0, 960, 540 }));
    EXPECT_EQ(visibleSourceCropRect(source, { 2, -0.5, -0.5 }, { 1920, 1080 }), (Rect { 0, 540, 960, 540 }));
    EXPECT_EQ(visibleSourceCropRect(source, { 1, 0, 0 }, { 960, 540 }), source);
    // A drawable of another aspect: the source fills it; not held within the extent.
    EXPECT_EQ(visibleSourceCropRect(source, { 1, 0, 0 }, { 1000, 1000 }), (Rect { 420, 0, 1080, 1080 }));
    // Degenerate sizes divide by floors, never by zero.
    const Rect degenerate = visibleSourceCropRect({ 0, 0, 0, 0 }, { 2, 0, 0 }, { 0, 0 });
    EXPECT_TRUE(std::isfinite(degenerate.x) && std::isfinite(degenerate.width));
}

TEST(VideoPreviewImageRendererTest, ScalesGuardAgainstBadFactorsAndTakeLanczosOnlyAtRest)
{
    const PreviewFrameImage image = PreviewFrameImage::of(quarters(64, 32));
    for (const double scale : { 0.0, -2.0, nan, infinity, 1.0009, 0.9991 }) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(scaledPreviewImage(image, scale, PreviewQualityMode::idle), image);
    }
    EXPECT_EQ(scaledPreviewImage(image, 2, PreviewQualityMode::idle).resampling, PreviewResampling::lanczos);
    EXPECT_EQ(scaledPreviewImage(image, 2, PreviewQualityMode::idle).extent, (Rect { 0, 0, 128, 64 }));
    for (const auto quality : { PreviewQualityMode::playback, PreviewQualityMode::scrubbing, PreviewQualityMode::editing })
        EXPECT_EQ(scaledPreviewImage(image, 2, quality).resampling, PreviewResampling::affine);

    // The drawable's picture: Lanczos for a zoom at rest, never for the unzoomed frame.
    EXPECT_EQ(drawableImage(image, std::nullopt, { 2, 0, 0 }, PreviewQualityMode::idle, { 128, 64 }).resampling, PreviewResampling::lanczos);
    EXPECT_EQ(drawableImage(image, std::nullopt, { 2, 0, 0 }, PreviewQualityMode::playback, { 128, 64 }).resampling, PreviewResampling::affine);
    EXPECT_EQ(drawableImage(image, std::nullopt, {}, PreviewQualityMode::idle, { 128, 64 }).resampling, PreviewResampling::affine);
    // An empty drawable takes the source as it is.
    EXPECT_EQ(drawableImage(image, Rect { 0, 0, 0.5, 0.5 }, { 2, 0, 0 }, PreviewQualityMode::idle, { 0, 0 }), image);
}

TEST(VideoPreviewImageRendererTest, AnExtremeZoomAtRestDrawsWithoutAnEnlargementBeyondTheDrawable)
{
    // A window of about two source pixels enlarged a thousand times: Lanczos would first make a
    // picture of 8,000 × 7,000 pixels.
    const PreviewFrameImage source = PreviewFrameImage::of(quarters(1920, 1080));
    const PreviewFrameImage zoomed = drawableImage(source, std::nullopt, { 1000, 0.5, 0.5 }, PreviewQualityMode::idle, { 1920, 1080 });
    ASSERT_EQ(zoomed.resampling, PreviewResampling::lanczos);
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    BilinearScalingBuffers buffers;
    EXPECT_TRUE(zoomed.drawInto(target, buffers));
    EXPECT_TRUE(isEverywhere(target, QColor(Qt::yellow)));
}

TEST(VideoPreviewImageRendererTest, CropAndZoomShowTheRegionTheProjectNamesUpright)
{
    const PreviewFrameImage source = PreviewFrameImage::of(quarters(64, 32));
    const struct {
        const char* name;
        std::optional<Rect> crop;
        ZoomTransform zoom;
        QColor shown;
    } cases[] = {
        { "crop of the top-right quarter", Rect { 0.5, 0, 0.5, 0.5 }, {}, Qt::green },
        { "crop of the bottom-left quarter", Rect { 0, 0.5, 0.5, 0.5 }, {}, Qt::blue },
        { "zoom into the bottom-right", std::nullopt, { 2, 0.5, 0.5 }, Qt::yellow },
        { "zoom into the top-left", std::nullopt, { 2, -0.5, -0.5 }, Qt::red },
        { "crop of the left half, zoom into its top", Rect { 0, 0, 0.5, 1 }, { 2, 0.5, -0.5 }, Qt::red },
        { "crop of the bottom half, zoom into its right", Rect { 0, 0.5, 1, 0.5 }, { 2, 0.5, 0.5 }, Qt::yellow },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        for (const auto quality : { PreviewQualityMode::playback, PreviewQualityMode::idle }) {
            const QImage picture = drawn(drawableImage(source, testCase.crop, testCase.zoom, quality, { 40, 20 }), { 40, 20 });
            save(picture, std::string("renderer-") + testCase.name + (quality == PreviewQualityMode::idle ? "-idle" : ""));
            EXPECT_TRUE(isEverywhere(picture, testCase.shown));
        }
    }
    // Unzoomed and uncropped, the quarters stand where they are, the right side up.
    const QImage whole = drawn(drawableImage(source, std::nullopt, {}, PreviewQualityMode::playback, { 128, 64 }), { 128, 64 });
    save(whole, "renderer-whole");
    EXPECT_EQ(whole.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(whole.pixelColor(118, 10), QColor(Qt::green));
    EXPECT_EQ(whole.pixelColor(10, 54), QColor(Qt::blue));
    EXPECT_EQ(whole.pixelColor(118, 54), QColor(Qt::yellow));
    // A zoom of 1.0005 draws the unzoomed frame.
    EXPECT_EQ(drawn(drawableImage(source, std::nullopt, { 1.0005, 0.0004, 0.0004 }, PreviewQualityMode::playback, { 128, 64 }), { 128, 64 }), whole);
}

TEST(VideoPreviewImageRendererTest, OneSamplingOfThePlacementEqualsDrawingStepByStep)
{
    // A smooth picture, so that a sampling error shows.
    QImage gradient(160, 90, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixelColor(x, y, QColor(x * 255 / 159, y * 255 / 89, (x + y) % 256));
    const PreviewFrameImage source = PreviewFrameImage::of(std::make_shared<const QImage>(gradient));
    const Size drawable { 320, 180 };
    const Rect crop { 0.25, 0.2, 0.5, 0.5 };
    const ZoomTransform zoom { 2, 0.25, -0.25 };

    // Each step drawn into a picture of its own before the next one takes it.
    BilinearScalingBuffers buffers;
    const auto materialised = [&](const PreviewFrameImage& image) {
        auto pixels = std::make_shared<QImage>(QSize(static_cast<int>(std::lround(image.extent.width)), static_cast<int>(std::lround(image.extent.height))),
            QImage::Format_ARGB32_Premultiplied);
        image.drawInto(*pixels, buffers);
        return PreviewFrameImage::of(pixels);
    };
    const PreviewFrameImage cropped = materialised(croppedSourceImage(source, crop));
    const Rect window = visibleSourceCropRect(cropped.extent, zoom, drawable);
    const PreviewFrameImage windowed = materialised(cropped.cropped(window).translated(-window.minX(), -window.minY()));
    const double scale = std::max(drawable.width / window.width, drawable.height / window.height);
    const PreviewFrameImage scaled = scaledPreviewImage(windowed, scale, PreviewQualityMode::playback);
    const PreviewFrameImage centred = scaled.translated(drawable.width / 2 - scaled.extent.midX(), drawable.height / 2 - scaled.extent.midY());
    const QImage stepByStep = drawn(centred, { 320, 180 });

    const QImage once = drawn(drawableImage(source, crop, zoom, PreviewQualityMode::playback, drawable), { 320, 180 });
    save(once, "renderer-one-sampling");
    int largest = 0;
    for (int y = 0; y < once.height(); ++y)
        for (int x = 0; x < once.width(); ++x) {
            const QColor a = once.pixelColor(x, y);
            const QColor b = stepByStep.pixelColor(x, y);
            largest = std::max({ largest, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
        }
    // The window lies at a fractional place, so drawing it on its own samples the picture once more.
    EXPECT_LE(largest, 2);
}

TEST(VideoPreviewImageRendererTest, TheContentRectCoversTheWholeFrameUnderCropAndZoom)
{
    const Rect extent { 0, 0, 1920, 1080 };
    const Rect bounds { 0, 0, 960, 540 };
    EXPECT_EQ(effectiveContentRect(extent, {}, { 1920, 1080 }, bounds, std::nullopt), bounds);
    EXPECT_EQ(effectiveContentRect(extent, { 1.001, 0, 0 }, { 1920, 1080 }, bounds, std::nullopt), bounds);
    // The left half cropped, unzoomed: the whole frame twice as wide, from the overlay's left edge.
    EXPECT_EQ(effectiveContentRect(extent, {}, { 960, 1080 }, { 0, 0, 480, 540 }, Rect { 0, 0, 0.5, 1 }), (Rect { 0, 0, 960, 540 }));
    // Zoomed into the bottom-right quarter: the frame twice the overlay, reaching out to the left and
    // upwards (y up) from it.
    EXPECT_EQ(effectiveContentRect(extent, { 2, 0.5, 0.5 }, { 1920, 1080 }, bounds, std::nullopt), (Rect { -960, 0, 1920, 1080 }));
    // A crop at the tolerances counts as none.
    EXPECT_EQ(effectiveContentRect(extent, {}, { 1920, 1080 }, bounds, Rect { 0, 0, 1, 1 }), bounds);
}

}
