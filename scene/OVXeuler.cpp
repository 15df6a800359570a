/*
 * Converts between static XYZ Euler angles in radians, quaternions and row-major 4x4 rotation
 * matrices. A quaternion becomes Euler angles by way of its rotation matrix, scaled so that a
 * quaternion of any non-zero length gives the same rotation.
 */
#include "scene/OVXeuler.h"

#include <cmath>

// Shoemake's method (Graphics Gems IV) specialised to the static XYZ order.

void OVXeulerToQuaternion(double ax, double ay, double az, double& x, double& y, double& z,
                          double& w)
{
    double ci = std::cos(ax / 2), si = std::sin(ax / 2);
    double cj = std::cos(ay / 2), sj = std::sin(ay / 2);
    double ch = std::cos(az / 2), sh = std::sin(az / 2);
    // These are products of the half-angle cosines and sines; for ax = pi and ay = az = 0 the
    // result is (1, 0, 0, 0), a half turn about x.
    double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    x = cj * sc - sj * cs;
    y = cj * ss + sj * cc;
    z = cj * cs - sj * sc;
    w = cj * cc + sj * ss;
}

void OVXquaternionToEuler(double x, double y, double z, double w, double& ax, double& ay,
                          double& az)
{
    double n = x * x + y * y + z * z + w * w;
    // Scaling by 2 / |q|^2 keeps the matrix a pure rotation for any non-zero length of q; the zero
    // quaternion gives s = 0, the identity matrix and so the angles (0, 0, 0).
    double s = n > 0.0 ? 2.0 / n : 0.0;
    double xs = x * s, ys = y * s, zs = z * s;
    double wx = w * xs, wy = w * ys, wz = w * zs;
    double xx = x * xs, xy = x * ys, xz = x * zs;
    double yy = y * ys, yz = y * zs, zz = z * zs;
    double m[16] = {1.0 - (yy + zz), xy - wz, xz + wy, 0,
                    xy + wz, 1.0 - (xx + zz), yz - wx, 0,
                    xz - wy, yz + wx, 1.0 - (xx + yy), 0,
                    0, 0, 0, 1};
    OVXmatrixToEuler(m, ax, ay, az);
}

void OVXmatrixToEuler(const double m[16], double& ax, double& ay, double& az)
{
    auto M = [m](int i, int j) { return m[4 * i + j]; };
    // The first column is (cj ch, cj sh, -sj), so cy is |cos(ay)| and ay comes out within -90..90
    // degrees.
    double cy = std::sqrt(M(0, 0) * M(0, 0) + M(1, 0) * M(1, 0));
    if (cy > OVX_GIMBAL_EPSILON) {
        ax = std::atan2(M(2, 1), M(2, 2));
        ay = std::atan2(-M(2, 0), cy);
        az = std::atan2(M(1, 0), M(0, 0));
    } else {
        ax = std::atan2(-M(1, 2), M(1, 1));
        ay = std::atan2(-M(2, 0), cy);
        az = 0.0;
    }
}

void OVXeulerToMatrix(double ax, double ay, double az, double m[16])
{
    double ci = std::cos(ax), si = std::sin(ax);
    double cj = std::cos(ay), sj = std::sin(ay);
    double ch = std::cos(az), sh = std::sin(az);
    double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    // The rows form Rz Ry Rx, so on a column vector the x turn acts first, then y, then z.
    double r[16] = {cj * ch, sj * sc - cs, sj * cc + ss, 0,
                    cj * sh, sj * ss + cc, sj * cs - sc, 0,
                    -sj, cj * si, cj * ci, 0,
                    0, 0, 0, 1};
    for (int k = 0; k < 16; k++)
        m[k] = r[k];
}
