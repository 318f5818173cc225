#include "platform/geometry/Transform3D.h"

#include <array>
#include <cmath>

namespace kestrovane {

namespace {

using Matrix = std::array<std::array<double, 4>, 4>;

Matrix rows(const Transform3D& t)
{
    return { { { t.m11, t.m12, t.m13, t.m14 }, { t.m21, t.m22, t.m23, t.m24 }, { t.m31, t.m32, t.m33, t.m34 },
        { t.m41, t.m42, t.m43, t.m44 } } };
}

Transform3D fromRows(const Matrix& m)
{
    return { m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3], m[2][0], m[2][1], m[2][2], m[2][3],
        m[3][0], m[3][1], m[3][2], m[3][3] };
}

}

Transform3D Transform3D::scale(double sx, double sy, double sz)
{
    Transform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

Transform3D Transform3D::rotation(double angle, double x, double y, double z)
{
    double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0))
        return {};
    x /= length;
    y /= length;
    z /= length;
    double c = std::cos(angle);
    double s = std::sin(angle);
    double k = 1 - c;
    Transform3D t;
    t.m11 = x * x * k + c;
    t.m12 = x * y * k + z * s;
    t.m13 = x * z * k - y * s;
    t.m21 = y * x * k - z * s;
    t.m22 = y * y * k + c;
    t.m23 = y * z * k + x * s;
    t.m31 = z * x * k + y * s;
    t.m32 = z * y * k - x * s;
    t.m33 = z * z * k + c;
    return t;
}

Transform3D Transform3D::rotated(double angle, double x, double y, double z) const
{
    return concat(rotation(angle, x, y, z), *this);
}

Transform3D concat(const Transform3D& a, const Transform3D& b)
{
    Matrix left = rows(a);
    Matrix right = rows(b);
    Matrix product {};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += left[row][k] * right[k][column];
            product[row][column] = sum;
        }
    }
    return fromRows(product);
}

}
