#pragma once

#include "scene/OVXp3.h"

// A rotation as a quaternion (x, y, z, w): the vector part first, w last; the
// identity is (0, 0, 0, 1). A plain copyable value.
//
// Every operation that builds or assigns a quaternion from numbers normalises
// it; only the copy constructor and operator*= store without normalising.
// Euler angles are in degrees (static X, then Y, then Z; see OVXeuler.h).
class OVXquaternion {
public:
    constexpr OVXquaternion() : x(0), y(0), z(0), w(1) {}
    constexpr OVXquaternion(const OVXquaternion& q) : x(q.x), y(q.y), z(q.z), w(q.w) {}
    OVXquaternion(double x_, double y_, double z_, double w_);
    // x, y, z, w from v (used to return products).
    explicit OVXquaternion(const double v[4]);
    // From Euler angles in degrees.
    OVXquaternion(double ax, double ay, double az);
    OVXquaternion(const OVXp3& eulerDegrees);
    // A turn by `degrees` about `axis`; the axis is not normalised first, so the
    // angle is exact only for a unit axis.
    OVXquaternion(const OVXp3& axis, double degrees);

    // Copies, then normalises.
    OVXquaternion& operator=(const OVXquaternion& q);

    // The Hamilton product this * b, normalised.
    OVXquaternion operator*(const OVXquaternion& b) const;
    // The same product stored in place, not normalised.
    OVXquaternion& operator*=(const OVXquaternion& b);

    OVXquaternion conjugate() const;
    // (-x/n, -y/n, -z/n, w/n) with n = norm() (0 counts as 1), normalised.
    OVXquaternion inverse() const;
    double norm() const;
    // Divides by the norm; a norm of exactly 0 gives the identity.
    void normalize();
    void setIdentity() { x = y = z = 0, w = 1; }

    // c = 0..3 gives x, y, z, w; any other index fails an assertion.
    double& operator[](int c);
    double operator[](int c) const;

    // The 4x4 rotation matrix, used as a GL matrix (row r, column c at 4c + r).
    void toMatrix(double m[16]) const;
    // Euler angles in degrees.
    OVXp3 getEuler() const;
    // The turn as an axis and an angle in degrees. w is clamped to -1..1 first,
    // so rounding never yields NaN; a turn of about 0 gives the axis (x, y, z).
    void toAxisAngle(OVXp3& axis, double& degrees) const;

    double x, y, z, w;
};
