#include "app/model/look/DeviceFrameColorway.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/look/DeviceFrameSourceGeometry.h"
#include "app/model/look/WindowScreenshotGeometry.h"
#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/ProjectTestSupport.h"
#include "tests/support/NonFiniteNumbers.h"

#include <cmath>
#include <limits>

namespace deviceFrameTests {

using namespace kestrovane;
using Style = DeviceFrameStyle;
using Orientation = DeviceFrameOrientation;
using Colorway = DeviceFrameColorway;

namespace {

using test::notANumber;

void expectNear(const std::optional<Rect>& actual, const Rect& expected)
{
    ASSERT_TRUE(actual);
    EXPECT_NEAR(actual->x, expected.x, 1e-12);
    EXPECT_NEAR(actual->y, expected.y, 1e-12);
    EXPECT_NEAR(actual->width, expected.width, 1e-12);
    EXPECT_NEAR(actual->height, expected.height, 1e-12);
}

}

TEST(DeviceFrameModel, StandaloneReadingFallsBackForEveryFrameEnumeration)
{
    EXPECT_EQ(decodeEnum<Style>(parseJson(R"("vision")"), {}), Style::none);
    EXPECT_EQ(decodeEnum<Orientation>(parseJson(R"("sideways")"), {}), Orientation::automatic);
    EXPECT_EQ(decodeEnum<DeviceFrameContentFit>(parseJson(R"("fit")"), {}), DeviceFrameContentFit::fit);
    EXPECT_EQ(decodeEnum<DeviceFrameContentFit>(parseJson(R"("stretch")"), {}), DeviceFrameContentFit::fill);
    EXPECT_EQ(decodeEnum<Colorway>(parseJson(R"("titanium")"), {}), Colorway::unknown);
    EXPECT_EQ(decodeEnum<DeviceFrameTilt>(parseJson(R"("up")"), {}), DeviceFrameTilt::none);
    EXPECT_EQ(decodeEnum<DeviceFrameTilt>(parseJson(R"("left")"), {}), DeviceFrameTilt::left);
    EXPECT_TRUE(codingFailure([] { decodeEnum<Style>(parseJson("1"), {}); }));
    EXPECT_TRUE(codingFailure([] { decodeEnum<DeviceFrameTilt>(parseJson("null"), {}); }));
    EXPECT_TRUE(codingFailure([] { decodeEnum<ContentBorderStyle>(parseJson(R"("double")"), {}); }));
}

TEST(DeviceFrameModel, MetricsFollowStyleOrientationAndContent)
{
    auto tablet = deviceFrameMetrics(Style::iPad, { 1920, 1080 }, Orientation::automatic);
    ASSERT_TRUE(tablet);
    EXPECT_EQ(tablet->frameSize, (Size { 2620, 1900 }));
    EXPECT_EQ(tablet->screenRect, Rect(128, 128, 2364, 1644));
    EXPECT_EQ(resolvedOrientation(Orientation::automatic, Style::iPad, { 1080, 1920 }), Orientation::portrait);
    EXPECT_EQ(resolvedOrientation(Orientation::automatic, Style::iPhone, { 1920, 1080 }), Orientation::portrait);
    EXPECT_EQ(resolvedOrientation(Orientation::automatic, Style::iPadFlat, { notANumber, 1080 }), Orientation::portrait);

    auto browser = deviceFrameMetrics(Style::browserLight, { 1600, 900 }, Orientation::landscape);
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->frameSize, (Size { 1000, 606.5 }));
    EXPECT_EQ(browser->screenRect, Rect(0, 44, 1000, 562.5));
    EXPECT_EQ(browser->screenCorners, DeviceFrameScreenCorners::bottomOnly);
    EXPECT_EQ(browser->screenCornerRadius, 14);
    EXPECT_FALSE(deviceFrameMetrics(Style::browserLight, { 0, 900 }, Orientation::automatic));
    EXPECT_FALSE(deviceFrameMetrics(Style::desktopDark, { notANumber, 900 }, Orientation::automatic));
    EXPECT_FALSE(deviceFrameMetrics(Style::none, { 100, 100 }, Orientation::automatic));

    auto phone = deviceFrameMetrics(Style::iPhoneFlat, { 100, 50 }, Orientation::landscape);
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->frameSize, (Size { 892, 425 }));
    EXPECT_EQ(phone->screenRect, Rect(8, 10.5, 876, 404));
    EXPECT_EQ(deviceFrameMetrics(Style::iPhone, { 100, 50 }, Orientation::landscape)->screenRect, Rect(15, 18, 858, 401));
}

TEST(DeviceFrameModel, NativeFrameSizeShowsTheContentAtFullSize)
{
    auto size = nativeFrameSize(Style::iPhone, { 1206, 2622 }, Orientation::portrait);
    ASSERT_TRUE(size);
    EXPECT_NEAR(size->width, 1335.45, 0.01);
    EXPECT_NEAR(size->height, 2713.68, 0.01);
    EXPECT_FALSE(nativeFrameSize(Style::iPhone, { notANumber, 2622 }, Orientation::portrait));
    EXPECT_FALSE(nativeFrameSize(Style::iPhone, { 0, 0 }, Orientation::portrait));
    EXPECT_FALSE(nativeFrameSize(Style::none, { 100, 100 }, Orientation::portrait));
}

TEST(DeviceFrameModel, FitAndOffsetAvailability)
{
    EXPECT_EQ(DeviceFrameLayout::contentFitRect({ 0, 0 }, { 1, 2, 3, 4 }), Rect(1, 2, 3, 4));
    EXPECT_EQ(DeviceFrameLayout::contentFitRect({ 200, 100 }, { 0, 0, 100, 100 }), Rect(0, 25, 100, 50));
    // A 16:9 picture in the 4:3 opening of a laptop overflows sideways only.
    auto laptop = DeviceFrameLayout::contentOffsetAvailability(Style::macBook, { 1920, 1080 }, Orientation::automatic);
    EXPECT_TRUE(laptop.canOffsetX == false || laptop.canOffsetY == false);
    auto tablet = DeviceFrameLayout::contentOffsetAvailability(Style::iPad, { 1600, 900 }, Orientation::portrait);
    EXPECT_EQ(tablet, (DeviceFrameOffsetAvailability { true, false }));
    EXPECT_EQ(DeviceFrameLayout::contentOffsetAvailability(Style::iPad, { 2364, 1644 }, Orientation::landscape), DeviceFrameOffsetAvailability {});
    EXPECT_EQ(DeviceFrameLayout::contentOffsetAvailability(Style::none, { 100, 50 }, Orientation::portrait), DeviceFrameOffsetAvailability {});
}

TEST(DeviceFrameModel, FillPlacementClampsOffsets)
{
    DeviceFrameSourceGeometry wide { { 1600, 900 }, std::nullopt };
    Rect screen { 0, 0, 400, 400 };
    // 711.1 wide: 155.6 of overflow on each side.
    auto edge = wide.fillPlacement(screen, 1, 0);
    EXPECT_NEAR(edge.contentRect.maxX(), 400, 1e-9);
    EXPECT_EQ(wide.fillPlacement(screen, 5, 0), edge);
    EXPECT_NEAR(wide.fillPlacement(screen, -1, 0).contentRect.minX(), 0, 1e-9);
    EXPECT_EQ(wide.fillPlacement(screen, notANumber, 0), wide.fillPlacement(screen, -1, 0));
    EXPECT_NEAR(wide.fillPlacement(screen, 0, 0).contentRect.midX(), 200, 1e-9);
    EXPECT_FALSE(edge.usesVisibleSourceRect);
    EXPECT_EQ(DeviceFrameSourceGeometry({ 0, 900 }, std::nullopt).fillPlacement(screen, 0, 0).contentRect, screen);

    DeviceFrameSourceGeometry window { { 1000, 1000 }, Rect { 0.1, 0.2, 0.5, 0.5 } };
    auto placed = window.fillPlacement(screen, 0, 0);
    EXPECT_TRUE(placed.usesVisibleSourceRect);
    EXPECT_EQ(placed.visibleContentRect, screen);
    EXPECT_EQ(placed.contentRect, Rect(-80, -160, 800, 800));
}

TEST(DeviceFrameModel, VisibleRectanglesAreSanitized)
{
    EXPECT_FALSE(DeviceFrameSourceGeometry::sanitized(Rect { 0, 0, 1, 1 }));
    EXPECT_FALSE(DeviceFrameSourceGeometry::sanitized(Rect { -0.5, -0.5, 2, 2 }));
    EXPECT_FALSE(DeviceFrameSourceGeometry::sanitized(Rect { 2, 2, 1, 1 }));
    EXPECT_FALSE(DeviceFrameSourceGeometry::sanitized(Rect { notANumber, 0, 1, 1 }));
    EXPECT_FALSE(DeviceFrameSourceGeometry::sanitized(std::nullopt));
    EXPECT_EQ(DeviceFrameSourceGeometry::sanitized(Rect { 0.1, 0.05, 0.8, 0.9 }), Rect(0.1, 0.05, 0.8, 0.9));
    expectNear(DeviceFrameSourceGeometry::sanitized(Rect { 0.9, 0.95, -0.8, -0.9 }), Rect(0.1, 0.05, 0.8, 0.9));
    expectNear(DeviceFrameSourceGeometry::sanitized(Rect { 0.5, 0.5, 0.01, 0.01 }), Rect(0.5, 0.5, 0.01, 0.01));
    EXPECT_FALSE(WindowScreenshotGeometry::sanitizedSurfaceRect(Rect { 0.5, 0.5, 0.01, 0.01 }));
    EXPECT_FALSE(WindowScreenshotGeometry::sanitizedSurfaceRect(Rect { 0, 0, 1 + 1e-7, 1 }));
    expectNear(WindowScreenshotGeometry::sanitizedSurfaceRect(Rect { 0.9, 0.1, 0.3, 0.5 }), Rect(0.9, 0.1, 0.1, 0.5));
}

TEST(DeviceFrameModel, WindowScreenshotsFillTheFrameWithTheirSurface)
{
    TestPreferences preferences;
    Project project = makeProject(preferences.defaults);
    project.mediaKind = MediaKind::screenshot;
    project.isWindowCapture = true;
    project.look.deviceFrameStyle = Style::iPhone;
    project.look.deviceFrameContentFit = DeviceFrameContentFit::fit;
    project.windowCaptureSurface = { true, CodableRect { 0.1, 0.1, 0.5, 0.8 }, 0.1 };
    EXPECT_FALSE(project.usesWindowCaptureSurfaceForDeviceFrameFill());
    EXPECT_EQ(project.deviceFrameLayoutSourceSize({ 1000, 500 }), (Size { 1000, 500 }));
    project.look.deviceFrameStyle = Style::desktopLight;
    EXPECT_TRUE(project.usesWindowCaptureSurfaceForDeviceFrameFill());
    EXPECT_EQ(project.deviceFrameLayoutSourceSize({ 1000, 500 }), (Size { 500, 400 }));
    project.windowCaptureSurface.isResolved = false;
    EXPECT_EQ(project.deviceFrameLayoutSourceSize({ 1000, 500 }), (Size { 1000, 500 }));
    project.windowCaptureSurface = { true, CodableRect { 0, 0, 1, 1 }, std::nullopt };
    EXPECT_EQ(project.deviceFrameLayoutSourceSize({ 1000, 500 }), (Size { 1000, 500 }));
    project.mediaKind = MediaKind::video;
    EXPECT_FALSE(project.usesWindowCaptureSurfaceForDeviceFrameFill());
}

TEST(DeviceFrameColorway, OfferedColourwaysSwatchesKeysAndChrome)
{
    EXPECT_EQ(availableColorways(Style::iPhone),
        (std::vector<Colorway> { Colorway::aluminumBlack, Colorway::aluminumWhite, Colorway::mistBlue, Colorway::sage, Colorway::lavender }));
    EXPECT_EQ(availableColorways(Style::desktopDark), std::vector<Colorway> { Colorway::standard });
    EXPECT_EQ(availableColorways(Style::iPadFlat).front(), Colorway::silver);

    EXPECT_EQ(swatchColor(Colorway::unknown, Style::iPhone).hexString(), "#353839");
    EXPECT_EQ(swatchColor(Colorway::standard, Style::macBook).hexString(), "#2E3642");
    EXPECT_EQ(swatchColor(Colorway::blue, Style::iPad).hexString(), "#D7E5E6");
    EXPECT_EQ(swatchColor(Colorway::standard, Style::none).hexString(), "#8E8B86");

    EXPECT_EQ(displayNameKey(Colorway::unknown, Style::iPhone), "deviceFrameColor.black");
    EXPECT_EQ(displayNameKey(Colorway::standard, Style::macBookFlat), "deviceFrameColor.midnight");
    EXPECT_EQ(displayNameKey(Colorway::standard, Style::iPad), "deviceFrameColor.spaceGray");
    EXPECT_EQ(displayNameKey(Colorway::standard, Style::iPhone), "deviceFrameColor.natural");
    EXPECT_EQ(displayNameKey(Colorway::aluminumWhite, Style::iPhone), "deviceFrameColor.white");

    EXPECT_EQ(chromeAssetName(Style::macBookFlat, Colorway::silver), "device_frame_macbook_flat");
    EXPECT_EQ(chromeAssetName(Style::iPhone, Colorway::aluminumBlack), "device_frame_iphone_black_aluminum");
    EXPECT_EQ(chromeAssetName(Style::iPhoneFlat, Colorway::sage), "device_frame_iphone_flat_sage");
    EXPECT_EQ(chromeAssetName(Style::macBook, Colorway::spaceGray), "device_frame_macbook_spacegray");
    for (auto style : { Style::none, Style::iPad, Style::iPadFlat, Style::browserLight, Style::desktopDark })
        EXPECT_EQ(chromeAssetName(style, Colorway::standard), std::nullopt);
    for (auto colorway : allCases<Colorway>())
        EXPECT_EQ(resolvedColorway(colorway, Style::browserDark), Colorway::standard);
}

}
