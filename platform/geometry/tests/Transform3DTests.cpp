#include "platform/geometry/Transform3D.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace transform3DTests {

using namespace kestrovane;

namespace {

// (x, y, 0, 1) through the transform, as a row vector.
std::array<double, 2> project(const Transform3D& t, double x, double y)
{
    double w = x * t.m14 + y * t.m24 + t.m44;
    return { (x * t.m11 + y * t.m21 + t.m41) / w, (x * t.m12 + y * t.m22 + t.m42) / w };
}

}

TEST(Transform3D, RotationAboutTheVerticalAxisUsesRowVectors)
{
    auto t = Transform3D::rotation(M_PI / 2, 0, 1, 0);
    EXPECT_NEAR(t.m11, 0, 1e-15);
    EXPECT_NEAR(t.m13, -1, 1e-15);
    EXPECT_NEAR(t.m31, 1, 1e-15);
    EXPECT_EQ(Transform3D::rotation(1, 0, 0, 0), Transform3D::identity());
}

TEST(Transform3D, RotatedMultipliesTheRotationOnTheLeft)
{
    Transform3D perspective;
    perspective.m34 = -0.001;
    auto rotation = Transform3D::rotation(0.3, 0, 1, 0);
    EXPECT_EQ(perspective.rotated(0.3, 0, 1, 0), concat(rotation, perspective));
    EXPECT_NE(concat(rotation, perspective), concat(perspective, rotation));
}

TEST(Transform3D, ConcatAppliesTheFirstTransformFirst)
{
    Transform3D translate;
    translate.m41 = 5;
    auto scale = Transform3D::scale(2, 3, 1);
    auto point = project(concat(translate, scale), 1, 1);
    EXPECT_EQ(point[0], 12);
    EXPECT_EQ(point[1], 3);
}

}
