#include "scene/OVXp3.h"

#include <cmath>

#include "foundation/Assert.h"
#include "scene/OVXeuler.h"
#include "scene/OVXquaternion.h"

// Constant-initialised, so that they are ready before any static constructor
// of another file uses them.
constinit const OVXp3 OVXp3::zero(0, 0, 0);
constinit const OVXp3 OVXp3::one(1, 1, 1);

double OVXp3::length() const { return std::sqrt(x * x + y * y + z * z); }

void OVXp3::normalize()
{
    double l = length();
    if (l == 0.0)
        return;
    x /= l;
    y /= l;
    z /= l;
}

OVXp3 OVXp3::operator/(double d) const
{
    if (d == 0.0)
        return OVXp3();
    return OVXp3(x / d, y / d, z / d);
}

int OVXp3::nearlyEquals(const OVXp3& b, double eps) const
{
    return std::fabs(x - b.x) < eps && std::fabs(y - b.y) < eps && std::fabs(z - b.z) < eps;
}

double& OVXp3::operator[](int c)
{
    ZX_ASSERT((c >= 0) && (c < 3));
    return c == 0 ? x : (c == 1 ? y : z);
}

double OVXp3::operator[](int c) const
{
    ZX_ASSERT((c >= 0) && (c < 3));
    return c == 0 ? x : (c == 1 ? y : z);
}

const double* OVXp3::data() const
{
    m_data[0] = x;
    m_data[1] = y;
    m_data[2] = z;
    return m_data;
}

// Positive angles turn clockwise when seen from the positive end of the axis;
// links, bounds and the camera rely on this sense.
OVXp3 OVXp3::rotateAxis(int axis, double degrees) const
{
    double a = OVXdegToRad(degrees);
    double c = std::cos(a), s = std::sin(a);
    switch (axis) {
    case 0:
        return OVXp3(x, y * c + z * s, z * c - y * s);
    case 1:
        return OVXp3(x * c - z * s, y, z * c + x * s);
    case 2:
        return OVXp3(x * c + y * s, y * c - x * s, z);
    default:
        return OVXp3();
    }
}

OVXp3 OVXp3::rotate(double ax, double ay, double az) const
{
    return rotateAxis(2, az).rotateAxis(1, ay).rotateAxis(0, ax);
}

OVXp3 OVXp3::rotate(const OVXquaternion& q) const
{
    double m[16];
    q.toMatrix(m);
    return OVXp3(m[0] * x + m[4] * y + m[8] * z, m[1] * x + m[5] * y + m[9] * z,
                 m[2] * x + m[6] * y + m[10] * z);
}

// atan2 spelled out by cases so that the axis directions give the exact
// multiples of the twelve-digit right angle.
static double headingOf(const OVXp3& d)
{
    if (d.z == 0.0)
        return d.x >= 0.0 ? 0.0 : OVX_PI;
    if (d.x == 0.0)
        return d.z >= 0.0 ? OVX_RIGHT_ANGLE : -OVX_RIGHT_ANGLE;
    double h = std::atan(d.z / d.x);
    if (d.x < 0.0 && d.z > 0.0)
        h += OVX_PI;
    else if (d.x < 0.0 && d.z < 0.0)
        h -= OVX_PI;
    return h;
}

static double elevationOf(const OVXp3& d)
{
    double h = std::sqrt(d.x * d.x + d.z * d.z);
    if (d.y == 0.0)
        return 0.0;
    if (h == 0.0)
        return d.y >= 0.0 ? -OVX_RIGHT_ANGLE : OVX_RIGHT_ANGLE;
    return -std::atan(d.y / h);
}

OVXp3 OVXp3::directionAngles(const OVXp3& other) const
{
    OVXp3 d = *this - other;
    return OVXp3(elevationOf(d), headingOf(d), 0.0) * 180.0 / OVX_PI;
}
