#pragma once

// Angle constants and Euler angle conversions of the 3D scene library.
//
// The library's interface takes and returns angles in degrees. Every
// conversion between degrees and radians uses the twelve-digit constant below
// (not the full double value of pi), so that stored attribute values and the
// results of the conversions agree everywhere.
//
// The Euler conversions know one axis order only: rotations about the static
// X, Y and Z axes in that order (even parity, no repeated axis, static frame).
// The free functions work in radians. A 4x4 matrix is sixteen doubles read
// row-major, M[i][j] = m[4i + j]; the quaternion's toMatrix() writes the same
// convention, so a rotation survives the round trip through a matrix.

inline constexpr double OVX_PI = 3.14159265359;
inline constexpr double OVX_RAD_TO_DEG = 57.29577951307855;  // 180 / OVX_PI
inline constexpr double OVX_RIGHT_ANGLE = 1.570796326795;
// Below this cos(ay) the matrix-to-Euler conversion takes its gimbal branch.
inline constexpr double OVX_GIMBAL_EPSILON = 1.9073486328125e-06;  // 16 * FLT_EPSILON

inline double OVXdegToRad(double degrees) { return degrees * OVX_PI / 180.0; }
inline double OVXradToDeg(double radians) { return radians * 180.0 / OVX_PI; }

// Quaternion (x, y, z, w) of the rotation by ax, ay, az (radians); not normalised.
void OVXeulerToQuaternion(double ax, double ay, double az, double& x, double& y, double& z,
                          double& w);

// Euler angles (radians) of the quaternion (x, y, z, w), which need not be of
// unit length; the zero quaternion gives (0, 0, 0).
void OVXquaternionToEuler(double x, double y, double z, double w, double& ax, double& ay,
                          double& az);

// Euler angles (radians) of the rotation part of m (M[i][j] = m[4i + j]).
void OVXmatrixToEuler(const double m[16], double& ax, double& ay, double& az);

// The 4x4 matrix (M[i][j] = m[4i + j]) of the rotation by ax, ay, az (radians).
void OVXeulerToMatrix(double ax, double ay, double az, double m[16]);
