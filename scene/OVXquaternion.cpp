/*
 * Implements the quaternion rotation value: every constructor and assignment ends in normalize,
 * both products go through one Hamilton helper, and conversions go out to a GL matrix, Euler
 * degrees and axis-angle. The Euler conversions themselves come from OVXeuler, wrapped here with
 * degree-radian changes.
 */
#include "scene/OVXquaternion.h"

#include <algorithm>
#include <cmath>

#include "foundation/Assert.h"
#include "scene/OVXeuler.h"

OVXquaternion::OVXquaternion(double x_, double y_, double z_, double w_)
    : x(x_), y(y_), z(z_), w(w_)
{
    normalize();
}

OVXquaternion::OVXquaternion(const double v[4]) : x(v[0]), y(v[1]), z(v[2]), w(v[3])
{
    normalize();
}

OVXquaternion::OVXquaternion(double ax, double ay, double az)
{
    OVXeulerToQuaternion(OVXdegToRad(ax), OVXdegToRad(ay), OVXdegToRad(az), x, y, z, w);
    normalize();
}

OVXquaternion::OVXquaternion(const OVXp3& e) : OVXquaternion(e.x, e.y, e.z) {}

OVXquaternion::OVXquaternion(const OVXp3& axis, double degrees)
{
    // Half the angle goes in: 90 degrees about (0, 0, 1) gives about (0, 0, 0.7071, 0.7071).
    double h = OVXdegToRad(degrees / 2);
    double s = std::sin(h);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(h);
    normalize();
}

OVXquaternion& OVXquaternion::operator=(const OVXquaternion& q)
{
    for (int c = 0; c < 4; c++)
        (*this)[c] = q[c];
    normalize();
    return *this;
}

static void hamilton(const OVXquaternion& a, const OVXquaternion& b, double out[4])
{
    out[0] = a.x * b.w + a.w * b.x + a.y * b.z - a.z * b.y;
    out[1] = a.y * b.w + a.w * b.y + a.z * b.x - a.x * b.z;
    out[2] = a.z * b.w + a.w * b.z + a.x * b.y - a.y * b.x;
    out[3] = a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z);
}

OVXquaternion OVXquaternion::operator*(const OVXquaternion& b) const
{
    double v[4];
    hamilton(*this, b, v);
    return OVXquaternion(v);
}

OVXquaternion& OVXquaternion::operator*=(const OVXquaternion& b)
{
    double v[4];
    hamilton(*this, b, v);
    x = v[0];
    y = v[1];
    z = v[2];
    w = v[3];
    return *this;
}

OVXquaternion OVXquaternion::conjugate() const { return OVXquaternion(-x, -y, -z, w); }

OVXquaternion OVXquaternion::inverse() const
{
    // The constructor normalises the result, so dividing by n leaves it equal to conjugate(); a
    // zero quaternion ends as the identity.
    double n = norm();
    if (n == 0.0)
        n = 1.0;
    return OVXquaternion(-x / n, -y / n, -z / n, w / n);
}

double OVXquaternion::norm() const { return std::sqrt(x * x + y * y + z * z + w * w); }

void OVXquaternion::normalize()
{
    double n = norm();
    if (n == 0.0) {
        setIdentity();
        return;
    }
    x /= n;
    y /= n;
    z /= n;
    w /= n;
}

double& OVXquaternion::operator[](int c)
{
    ZX_ASSERT((c >= 0) && (c < 4));
    return c == 0 ? x : (c == 1 ? y : (c == 2 ? z : w));
}

double OVXquaternion::operator[](int c) const
{
    ZX_ASSERT((c >= 0) && (c < 4));
    return c == 0 ? x : (c == 1 ? y : (c == 2 ? z : w));
}

void OVXquaternion::toMatrix(double m[16]) const
{
    // The identity gives the identity matrix; for 90 degrees about z (z = w = 0.7071), m[0] = m[5]
    // = 0, m[1] = -1, m[4] = 1.
    m[0] = 1 - 2 * y * y - 2 * z * z;
    m[1] = 2 * x * y - 2 * w * z;
    m[2] = 2 * x * z + 2 * w * y;
    m[3] = 0;
    m[4] = 2 * x * y + 2 * w * z;
    m[5] = 1 - 2 * x * x - 2 * z * z;
    m[6] = 2 * y * z - 2 * w * x;
    m[7] = 0;
    m[8] = 2 * x * z - 2 * w * y;
    m[9] = 2 * y * z + 2 * w * x;
    m[10] = 1 - 2 * x * x - 2 * y * y;
    m[11] = 0;
    m[12] = m[13] = m[14] = 0;
    m[15] = 1;
}

OVXp3 OVXquaternion::getEuler() const
{
    double ax, ay, az;
    OVXquaternionToEuler(x, y, z, w, ax, ay, az);
    return OVXp3(OVXradToDeg(ax), OVXradToDeg(ay), OVXradToDeg(az));
}

void OVXquaternion::toAxisAngle(OVXp3& axis, double& degrees) const
{
    // A normalised quaternion can still carry |w| a rounding step above 1.
    double cw = std::clamp(w, -1.0, 1.0);
    // acos gives the half angle in radians, so times 360/pi is the full turn in degrees: w =
    // 0.7071 gives 90.
    degrees = std::acos(cw) * 360.0 / OVX_PI;
    double s = std::sqrt(1.0 - cw * cw);
    // s is the sine of the half angle; below 0.0005, a turn within about 0.06 degrees of 0 or 360,
    // dividing would blow the axis up, so it stays undivided.
    if (std::fabs(s) <= 0.0005)
        s = 1.0;
    axis = OVXp3(x / s, y / s, z / s);
}
