#include "platform/capture/X11ScreenStill.h"

#include "platform/capture/CaptureStreamError.h"

#include <gtest/gtest.h>

#include <memory>

// Last, as it brings Xlib's macros.
#include "platform/capture/tests/X11PaintingFixture.h"

namespace x11ScreenStillTests {

using namespace kestrovane;

namespace {

constexpr QRgb red = 0xFFCC2211;
constexpr QRgb blue = 0xFF1133DD;

class X11ScreenStillTests : public test::X11PaintingFixture {
protected:
    static std::int64_t errorNumber(const std::function<void()>& grab)
    {
        try {
            grab();
        } catch (const CaptureStreamError& error) {
            return error.number();
        }
        return 0;
    }
};

}

TEST_F(X11ScreenStillTests, ARootRectangleKeepsItsSizeWithTransparencyOffTheScreen)
{
    paintWindow(100, 100, 80, 60, red);
    const QImage inside = X11ScreenStill::rootRectangle({ 110, 110, 40, 30 });
    ASSERT_EQ(inside.size(), QSize(40, 30));
    EXPECT_EQ(inside.pixel(0, 0), red);
    EXPECT_EQ(inside.pixel(39, 29), red);

    // Half of it lies left of the screen.
    const QImage straddling = X11ScreenStill::rootRectangle({ -20, 100, 40, 10 });
    ASSERT_EQ(straddling.size(), QSize(40, 10));
    EXPECT_EQ(qAlpha(straddling.pixel(5, 5)), 0);
    EXPECT_EQ(qAlpha(straddling.pixel(25, 5)), 255);

    EXPECT_EQ(errorNumber([] { X11ScreenStill::rootRectangle({ 900, 700, 10, 10 }); }), CaptureStreamError::invalidParameter);
    EXPECT_EQ(errorNumber([] { X11ScreenStill::rootRectangle({ 0, 0, 0, 10 }); }), CaptureStreamError::invalidParameter);
    EXPECT_EQ(errorNumber([] { X11ScreenStill::rootRectangle({ 0, 0, 20000, 10 }); }), CaptureStreamError::invalidParameter);
}

TEST_F(X11ScreenStillTests, AWindowIsReadAloneEvenWhereAnotherCoversIt)
{
    const Window covered = paintWindow(50, 50, 120, 90, red);
    paintWindow(60, 60, 200, 200, blue);
    const QImage picture = X11ScreenStill::window(static_cast<std::uint32_t>(covered), std::chrono::milliseconds(2000));
    ASSERT_EQ(picture.size(), QSize(120, 90));
    EXPECT_EQ(picture.pixel(0, 0), red);
    EXPECT_EQ(picture.pixel(60, 45), red);
    EXPECT_EQ(picture.pixel(119, 89), red);
}

TEST_F(X11ScreenStillTests, AWindowThatIsNoLiveTopLevelOneFails)
{
    const Window window = paintWindow(10, 10, 20, 20, red);
    XUnmapWindow(display, window);
    XSync(display, False);
    EXPECT_EQ(errorNumber([&] { X11ScreenStill::window(static_cast<std::uint32_t>(window), std::chrono::milliseconds(100)); }),
        CaptureStreamError::invalidParameter);
    XDestroyWindow(display, window);
    XSync(display, False);
    EXPECT_EQ(errorNumber([&] { X11ScreenStill::window(static_cast<std::uint32_t>(window), std::chrono::milliseconds(100)); }),
        CaptureStreamError::invalidParameter);
    EXPECT_EQ(errorNumber([] { X11ScreenStill::window(0, std::chrono::milliseconds(100)); }), CaptureStreamError::invalidParameter);
}

}
