#include "platform/image/ZoomBlur.h"

#include "ImageKernelTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

namespace zoomBlurTests {

using namespace kestrovane;

TEST(ZoomBlur, StreaksAwayFromTheCentreAlongTheRay)
{
    // The dot lies 30 pixels right of the centre; the farthest corner is about 71 pixels away, so a
    // 20-pixel streak there is some 8 pixels long at the dot.
    QImage blurred = zoomBlurred(dotImage(101, 101, 80, 50), QPointF(50.5, 50.5), 20);
    ASSERT_EQ(blurred.size(), QSize(101, 101));
    EXPECT_GT(qAlpha(blurred.pixel(80, 50)), 0);
    EXPECT_LT(qAlpha(blurred.pixel(80, 50)), 255);
    EXPECT_GT(qAlpha(blurred.pixel(83, 50)), 0);
    EXPECT_EQ(qAlpha(blurred.pixel(76, 50)), 0);
    EXPECT_EQ(qAlpha(blurred.pixel(83, 55)), 0);
    EXPECT_EQ(qAlpha(blurred.pixel(95, 50)), 0);

    QImage outward = zoomBlurred(dotImage(101, 101, 80, 50), QPointF(50.5, 50.5), -20);
    EXPECT_GT(qAlpha(outward.pixel(77, 50)), 0);
    EXPECT_EQ(qAlpha(outward.pixel(84, 50)), 0);
}

TEST(ZoomBlur, KeepsAFlatImageFlatAndTheCentreItself)
{
    const QRgb colour = qRgba(200, 100, 50, 255);
    EXPECT_TRUE(isUniform(zoomBlurred(filledTestImage(60, 40, colour), QPointF(10, 35), 20), colour));
    QImage centred = zoomBlurred(dotImage(41, 41, 20, 20), QPointF(20.5, 20.5), 20);
    EXPECT_EQ(qAlpha(centred.pixel(20, 20)), 255);
}

TEST(ZoomBlur, LeavesThePixelsForTinyOrNonFiniteAmounts)
{
    const QImage dot = dotImage(9, 9, 2, 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(zoomBlurred(dot, QPointF(4, 4), 0.3), dot);
    EXPECT_EQ(zoomBlurred(dot, QPointF(4, 4), nan), dot);
    EXPECT_EQ(zoomBlurred(dot, QPointF(nan, 4), 20), dot);
    EXPECT_TRUE(zoomBlurred(QImage(), QPointF(4, 4), 20).isNull());
}

}
