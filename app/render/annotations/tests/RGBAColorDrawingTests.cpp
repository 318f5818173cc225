#include "app/render/annotations/RGBAColorDrawing.h"

#include <gtest/gtest.h>
#include <limits>

namespace rGBAColorDrawingTests {

using namespace kestrovane;

TEST(RGBAColorDrawing, DrawsTheNormalisedColourInSRGB)
{
    QColor drawn = cgColor({ 1, 0.5, 0, 0.25 });
    EXPECT_EQ(drawn.spec(), QColor::Rgb);
    EXPECT_EQ(drawn.red(), 255);
    EXPECT_EQ(drawn.green(), 128);
    EXPECT_EQ(drawn.blue(), 0);
    EXPECT_EQ(drawn.alpha(), 64);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QColor clamped = cgColor({ 3, -1, nan, nan });
    EXPECT_EQ(clamped, QColor(255, 0, 0, 255));
}

}
