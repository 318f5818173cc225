#include "app/model/look/WindowScreenshotGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace windowScreenshotGeometryTests {

using namespace kestrovane;

namespace {

WindowCaptureSurface surface(bool resolved, std::optional<CodableRect> rect, std::optional<double> ratio)
{
    return { .isResolved = resolved, .rect = rect, .cornerRadiusRatio = ratio };
}

void expectSurface(const WindowCaptureSurface& actual, const WindowCaptureSurface& expected)
{
    EXPECT_EQ(actual.isResolved, expected.isResolved);
    ASSERT_EQ(actual.rect.has_value(), expected.rect.has_value());
    if (expected.rect) {
        EXPECT_NEAR(actual.rect->x, expected.rect->x, 1e-12);
        EXPECT_NEAR(actual.rect->y, expected.rect->y, 1e-12);
        EXPECT_NEAR(actual.rect->width, expected.rect->width, 1e-12);
        EXPECT_NEAR(actual.rect->height, expected.rect->height, 1e-12);
    }
    ASSERT_EQ(actual.cornerRadiusRatio.has_value(), expected.cornerRadiusRatio.has_value());
    if (expected.cornerRadiusRatio)
        EXPECT_NEAR(*actual.cornerRadiusRatio, *expected.cornerRadiusRatio, 1e-12);
}

}

// A stored resolved surface is cleaned up without looking at the picture; an unresolved one is detected,
// and no detection result is a resolved surface with nothing in it.
TEST(WindowScreenshotGeometry, ResolvedSurface)
{
    const WindowCaptureSurface detected = surface(true, CodableRect { 0.1, 0.2, 0.5, 0.6 }, 0.08);
    struct Case {
        const char* name;
        WindowCaptureSurface stored;
        std::optional<WindowCaptureSurface> detection;
        bool hasDetection;
        WindowCaptureSurface expected;
        int detections;
    };
    const Case cases[] = {
        { "stored and valid", surface(true, CodableRect { 0.2, 0.1, 0.5, 0.5 }, 0.1), detected, true,
            surface(true, CodableRect { 0.2, 0.1, 0.5, 0.5 }, 0.1), 0 },
        { "stored, cut to the picture", surface(true, CodableRect { 0.8, 0.1, 0.4, 0.5 }, 0.5), detected, true,
            surface(true, CodableRect { 0.8, 0.1, 0.2, 0.5 }, 0.5), 0 },
        { "stored ratio out of range", surface(true, CodableRect { 0.2, 0.1, 0.5, 0.5 }, 0.51), detected, true,
            surface(true, CodableRect { 0.2, 0.1, 0.5, 0.5 }, std::nullopt), 0 },
        { "stored whole picture", surface(true, CodableRect { 0, 0, 1, 1 }, 0.1), detected, true,
            surface(true, std::nullopt, 0.1), 0 },
        { "unresolved, detected", surface(false, std::nullopt, std::nullopt), detected, true, detected, 1 },
        { "unresolved, nothing found", surface(false, CodableRect { 0.2, 0.1, 0.5, 0.5 }, 0.1), std::nullopt, true,
            surface(true, std::nullopt, std::nullopt), 1 },
        { "unresolved, no detection", surface(false, std::nullopt, std::nullopt), std::nullopt, false,
            surface(true, std::nullopt, std::nullopt), 0 },
    };
    const QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        int detections = 0;
        WindowScreenshotGeometry::SurfaceDetection detect;
        if (testCase.hasDetection) {
            detect = [&](const QImage& image) {
                ++detections;
                EXPECT_EQ(image.size(), picture.size());
                return testCase.detection;
            };
        }
        expectSurface(WindowScreenshotGeometry::resolvedSurface(testCase.stored, picture, detect), testCase.expected);
        EXPECT_EQ(detections, testCase.detections);
    }
}

TEST(WindowScreenshotGeometry, SurfaceAfterCropping)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const WindowCaptureSurface window = surface(true, CodableRect { 0.2, 0.2, 0.5, 0.5 }, 0.1);
    struct Case {
        const char* name;
        WindowCaptureSurface surface;
        Rect crop;
        Size pixels;
        WindowCaptureSurface expected;
    };
    const Case cases[] = {
        { "unresolved stays so", surface(false, CodableRect { 0.2, 0.2, 0.5, 0.5 }, 0.1), Rect { 0.1, 0.1, 0.8, 0.8 },
            Size { 1000, 800 }, surface(false, std::nullopt, std::nullopt) },
        { "crop around the window moves it", window, Rect { 0.1, 0.1, 0.8, 0.8 }, Size { 1000, 800 },
            surface(true, CodableRect { 0.125, 0.125, 0.625, 0.625 }, 0.1) },
        { "containment within 1e-5", window, Rect { 0.200005, 0.1, 0.7, 0.8 }, Size { 1000, 800 },
            surface(true, CodableRect { 0, 0.125, (0.7 - 0.200005) / 0.7, 0.625 }, 0.1) },
        { "crop cuts into the window", window, Rect { 0.3, 0.1, 0.6, 0.8 }, Size { 1000, 800 },
            surface(true, std::nullopt, std::nullopt) },
        { "crop equal to the window", window, Rect { 0.2, 0.2, 0.5, 0.5 }, Size { 1000, 800 }, surface(true, std::nullopt, 0.1) },
        { "crop equal to the window, unknown size", window, Rect { 0.2, 0.2, 0.5, 0.5 }, Size { 0, 800 },
            surface(true, std::nullopt, std::nullopt) },
        { "whole-picture surface, whole crop", surface(true, std::nullopt, 0.2), Rect { 0, 0, 1, 1 }, Size { 1000, 800 },
            surface(true, std::nullopt, 0.2) },
        { "whole-picture surface, smaller crop", surface(true, std::nullopt, 0.2), Rect { 0, 0, 0.5, 1 }, Size { 1000, 800 },
            surface(true, std::nullopt, std::nullopt) },
        { "crop outside the picture", window, Rect { 1.5, 0, 0.5, 1 }, Size { 1000, 800 }, surface(true, std::nullopt, 0.1) },
        { "crop not a number", window, Rect { nan, 0, 0.5, 1 }, Size { 1000, 800 }, surface(true, std::nullopt, 0.1) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        expectSurface(WindowScreenshotGeometry::surfaceRect(testCase.surface, testCase.crop, testCase.pixels), testCase.expected);
    }
}

// The ratio of a usable surface scales with the rectangle's shorter side; otherwise the fallback, held to
// half that side, and never a negative or non-finite radius.
TEST(WindowScreenshotGeometry, CornerRadius)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::optional<double> ratio;
        Rect rect;
        double fallback;
        double expected;
    };
    const Case cases[] = {
        { "ratio of the shorter side", 0.1, { 0, 0, 200, 100 }, 30, 10 },
        { "ratio at the limit", 0.5, { 5, 5, 40, 80 }, 3, 20 },
        { "ratio above the limit takes the fallback", 0.6, { 0, 0, 200, 100 }, 30, 30 },
        { "non-finite ratio takes the fallback", nan, { 0, 0, 200, 100 }, 12, 12 },
        { "no ratio, fallback held to half the side", std::nullopt, { 0, 0, 200, 40 }, 50, 20 },
        { "negative fallback", std::nullopt, { 0, 0, 200, 100 }, -4, 0 },
        { "NaN fallback", std::nullopt, { 0, 0, 200, 100 }, nan, 0 },
        { "NaN rectangle", 0.1, { 0, 0, nan, 100 }, 8, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const WindowCaptureSurface stored = surface(true, std::nullopt, testCase.ratio);
        EXPECT_DOUBLE_EQ(WindowScreenshotGeometry::cornerRadius(stored, testCase.rect, testCase.fallback), testCase.expected);
    }
}

// A window with transparent margins is found from its opaque pixels; pictures without margins or
// without alpha show no window.
TEST(WindowScreenshotGeometry, SurfaceFromAlpha)
{
    auto picture = [](QImage::Format format, QRect opaque, int marginAlpha) {
        QImage image(100, 50, format);
        image.fill(QColor(0, 0, 0, marginAlpha));
        for (int y = opaque.top(); y <= opaque.bottom(); ++y)
            for (int x = opaque.left(); x <= opaque.right(); ++x)
                image.setPixelColor(x, y, QColor(200, 10, 10, 255));
        return image;
    };
    const auto found = WindowScreenshotGeometry::surfaceFromAlpha(picture(QImage::Format_ARGB32_Premultiplied, QRect(10, 5, 60, 40), 100));
    ASSERT_TRUE(found.has_value());
    expectSurface(*found, surface(true, CodableRect { 0.1, 0.1, 0.6, 0.8 }, std::nullopt));

    EXPECT_FALSE(WindowScreenshotGeometry::surfaceFromAlpha(picture(QImage::Format_RGB32, QRect(10, 5, 60, 40), 255)));
    EXPECT_FALSE(WindowScreenshotGeometry::surfaceFromAlpha(picture(QImage::Format_ARGB32, QRect(0, 0, 100, 50), 0)));
    EXPECT_FALSE(WindowScreenshotGeometry::surfaceFromAlpha(picture(QImage::Format_ARGB32, QRect(0, 0, -1, -1), 0)));
    EXPECT_FALSE(WindowScreenshotGeometry::surfaceFromAlpha(QImage()));
}

}
