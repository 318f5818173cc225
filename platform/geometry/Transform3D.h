#pragma once

namespace kestrovane {

// A 4×4 transform for row vectors: a point is the row (x, y, z, 1) multiplied by the matrix on the
// left, so m41, m42, m43 translate and m14, m24, m34, m44 form the homogeneous column.
struct Transform3D {
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

    static Transform3D identity() { return {}; }
    static Transform3D scale(double sx, double sy, double sz);
    // A rotation by `angle` radians about the axis (x, y, z); a zero axis gives the identity.
    static Transform3D rotation(double angle, double x, double y, double z);

    // The rotation applied first: rotation(angle, axis) · this.
    Transform3D rotated(double angle, double x, double y, double z) const;

    bool operator==(const Transform3D&) const = default;
};

// a · b: a point goes through a first, then through b.
Transform3D concat(const Transform3D& a, const Transform3D& b);

}
