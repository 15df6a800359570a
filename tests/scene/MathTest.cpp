// Points, colours, quaternions and the Euler conversions, against worked values.

#include <gtest/gtest.h>

#include <cmath>

#include "scene/OVXcolor.h"
#include "scene/OVXeuler.h"
#include "scene/OVXp3.h"
#include "scene/OVXquaternion.h"

namespace {

// Compares each coordinate within an absolute tolerance; the default 1e-9 suits values built from
// exact inputs.
void expectNear(const OVXp3& a, const OVXp3& b, double eps = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Compares component by component, so q and -q fail here even though they are one rotation;
// expectSameRotation handles that case.
void expectNear(const OVXquaternion& a, const OVXquaternion& b, double eps = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

// Two quaternions are the same rotation when they are equal or opposite.
void expectSameRotation(const OVXquaternion& a, const OVXquaternion& b, double eps = 1e-9)
{
    // The sign of the four-component dot product decides whether b or -b is compared. For example,
    // a = (0,0,0,1) and b = (0,0,0,-1) give a dot product of -1, so a is checked against (0,0,0,1)
    // and passes.
    double s = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0 ? -1 : 1;
    expectNear(a, OVXquaternion(s * b.x, s * b.y, s * b.z, s * b.w), eps);
}

}  // namespace

TEST(OVXp3, ArithmeticAndLengths)
{
    // sqrt(25) is exact in floating point, so an exact comparison holds here.
    EXPECT_EQ(OVXp3(3, 4, 0).length(), 5.0);
    OVXp3 zero;
    // Normalising a zero-length vector leaves it at zero rather than dividing by zero.
    zero.normalize();
    EXPECT_TRUE(zero == OVXp3(0, 0, 0));
    OVXp3 n(0, 3, 4);
    n.normalize();
    expectNear(n, OVXp3(0, 0.6, 0.8));
    EXPECT_TRUE(OVXp3(1, 2, 3) / 0.0 == OVXp3(0, 0, 0));
    EXPECT_TRUE(OVXp3(1, 2, 3) / 2.0 == OVXp3(0.5, 1, 1.5));
    EXPECT_TRUE(OVXp3(1, 0, 0).cross(OVXp3(0, 1, 0)) == OVXp3(0, 0, 1));
    EXPECT_EQ(OVXp3(1, 2, 3).dot(OVXp3(4, 5, 6)), 32.0);
    EXPECT_TRUE(OVXp3(1, 2, 3) + 1.0 == OVXp3(2, 3, 4));
    EXPECT_TRUE(OVXp3(1, 2, 3) - OVXp3(1, 1, 1) == OVXp3(0, 1, 2));
    EXPECT_TRUE(-OVXp3(1, -2, 3) == OVXp3(-1, 2, -3));
    OVXp3 p(1, 2, 3);
    // (1,2,3) doubled is (2,4,6); subtracting the scalar 1 from each component gives (1,3,5).
    p *= 2;
    p -= 1;
    EXPECT_TRUE(p == OVXp3(1, 3, 5));
    // At tolerance 0.1, a gap of 0.05 is accepted and 1.1 against 1 is not.
    EXPECT_TRUE(OVXp3(1, 2, 3).nearlyEquals(OVXp3(1.05, 2, 3), 0.1));
    EXPECT_FALSE(OVXp3(1, 2, 3).nearlyEquals(OVXp3(1.1, 2, 3), 0.1));
    p[2] = 7;
    EXPECT_EQ(p[2], 7.0);
    // data() exposes x, y and z in that order, so d[2] sees the write made through p[2].
    const double* d = p.data();
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(d[2], 7.0);
    EXPECT_TRUE(OVXp3::zero == OVXp3(0, 0, 0));
    EXPECT_TRUE(OVXp3::one == OVXp3(1, 1, 1));
}

TEST(OVXp3DeathTest, IndexOutOfRangeAsserts)
{
    OVXp3 p;
    // Index 3 is outside 0..2 and trips the assertion; the escaped parentheses match its condition
    // text literally.
    EXPECT_DEATH(p[3] = 1, "\\(c >= 0\\) && \\(c < 3\\)");
}

TEST(OVXp3, RotationsTurnTheLibrarysWay)
{
    // Axis indices 0, 1 and 2 are x, y and z. A positive angle turns the opposite way to the
    // right-hand rule: about x, +y goes to -z.
    expectNear(OVXp3(0, 1, 0).rotateAxis(0, 90), OVXp3(0, 0, -1), 1e-11);
    expectNear(OVXp3(0, 0, 1).rotateAxis(1, 90), OVXp3(-1, 0, 0), 1e-11);
    expectNear(OVXp3(1, 0, 0).rotateAxis(2, 90), OVXp3(0, -1, 0), 1e-11);
    // An axis index outside 0..2 yields the zero vector instead of asserting.
    EXPECT_TRUE(OVXp3(1, 2, 3).rotateAxis(3, 90) == OVXp3(0, 0, 0));
    // z first, then y, then x.
    OVXp3 p(1, 2, 3);
    expectNear(p.rotate(10, 20, 30), p.rotateAxis(2, 30).rotateAxis(1, 20).rotateAxis(0, 10));
    // The quaternion turn agrees with the axis turn of the same sense.
    expectNear(OVXp3(1, 0, 0).rotate(OVXquaternion(OVXp3(0, 0, 1), 90)), OVXp3(0, -1, 0), 1e-11);
}

TEST(OVXp3, DirectionAngles)
{
    struct {
        OVXp3 d;
        OVXp3 angles;
    } cases[] = {
        {{1, 0, 0}, {0, 0, 0}},   {{0, 0, 1}, {0, 90, 0}},   {{0, 1, 0}, {-90, 0, 0}},
        {{-1, 0, 0}, {0, 180, 0}}, {{0, 0, -1}, {0, -90, 0}}, {{0, -1, 0}, {90, 0, 0}},
        {{-1, 0, 1}, {0, 135, 0}}, {{-1, 0, -1}, {0, -135, 0}}, {{1, 1, 0}, {-45, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d.x << ' ' << c.d.y << ' ' << c.d.z);
        // The receiver sits at offset d from (5,6,7), so only the offset decides the angles. An
        // offset along +z gives 90 about y, and one along +y gives -90 about x.
        expectNear((c.d + OVXp3(5, 6, 7)).directionAngles(OVXp3(5, 6, 7)), c.angles, 1e-9);
    }
}

TEST(OVXcolor, ConstructionAndFloats)
{
    // Colours are opaque by default: the three-argument constructor also sets alpha to 1.
    EXPECT_TRUE(OVXcolor() == OVXcolor(0, 0, 0, 1));
    EXPECT_EQ(OVXcolor(0.2, 0.3, 0.4).a, 1.0);
    OVXcolor c(0.5, 0.25, 1, 1);
    const float* f = c.data();
    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[1], 0.25f);
    EXPECT_EQ(f[2], 1.0f);
    EXPECT_EQ(f[3], 1.0f);
    EXPECT_TRUE(OVXcolor::yellow == OVXcolor(1, 1, 0, 1));
    EXPECT_TRUE(OVXcolor::magenta == OVXcolor(1, 0, 1, 1));
    EXPECT_TRUE(OVXcolor::cyan == OVXcolor(0, 1, 1, 1));
    EXPECT_TRUE(OVXcolor::black == OVXcolor(0, 0, 0, 1));
    // Equality includes alpha, so red at half opacity differs from OVXcolor::red.
    EXPECT_FALSE(OVXcolor::red == OVXcolor(1, 0, 0, 0.5));
}

TEST(OVXquaternion, ConstructionNormalises)
{
    // An all-zero quaternion cannot be normalised and becomes the identity.
    expectNear(OVXquaternion(0, 0, 0, 0), OVXquaternion());
    OVXquaternion q(0, 0, 2, 0);
    EXPECT_EQ(q.z, 1.0);
    EXPECT_EQ(q.w, 0.0);
    double v[4] = {0, 3, 0, 4};
    expectNear(OVXquaternion(v), OVXquaternion(0, 0.6, 0, 0.8));
    // Axis-angle does not normalise the axis: (0, 0, 2) and 90 degrees is a turn of ~126.87.
    OVXquaternion a(OVXp3(0, 0, 2), 90);
    // The half angle is 45 degrees, so s = c ≈ 0.7071. The raw (0, 0, 2s, c) has norm sqrt(2.5) ≈
    // 1.581, so w ≈ 0.4472, and 2·acos(0.4472) ≈ 126.87 degrees.
    double s = std::sin(OVX_PI / 4), c = std::cos(OVX_PI / 4), n = std::sqrt(4 * s * s + c * c);
    expectNear(a, OVXquaternion(0, 0, 2 * s / n, c / n));
    OVXp3 axis;
    double degrees;
    // The axis comes back with unit length, so (0,0,2) returns as (0,0,1).
    a.toAxisAngle(axis, degrees);
    EXPECT_NEAR(degrees, 126.86989764584, 1e-6);
    expectNear(axis, OVXp3(0, 0, 1), 1e-9);
}

TEST(OVXquaternion, CopyAndProductInPlaceKeepTheValues)
{
    OVXquaternion raw;
    raw.x = 3;  // not a unit quaternion
    // The copy constructor keeps the raw components; only assignment normalises.
    OVXquaternion copy(raw);
    EXPECT_EQ(copy.x, 3.0);
    OVXquaternion assigned;
    assigned = raw;
    EXPECT_NEAR(assigned.norm(), 1.0, 1e-15);
    OVXquaternion p;
    p.x = 2;
    p *= OVXquaternion();
    EXPECT_EQ(p.x, 2.0);  // *= does not normalise
}

TEST(OVXquaternion, HamiltonProduct)
{
    OVXquaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    // Swapping i and j flips the sign of k, which shows the product does not commute.
    expectNear(i * j, k);
    expectNear(j * i, OVXquaternion(0, 0, -1, 0));
    expectNear(j * k, i);
    expectNear(k * i, j);
    OVXquaternion a(0.1, 0.2, 0.3, 0.9), b(-0.4, 0.5, 0.1, 0.7);
    OVXquaternion ab = a * b;
    // Worked by hand from the product rule, then normalised.
    double x = a.x * b.w + a.w * b.x + a.y * b.z - a.z * b.y;
    double y = a.y * b.w + a.w * b.y + a.z * b.x - a.x * b.z;
    double z = a.z * b.w + a.w * b.z + a.x * b.y - a.y * b.x;
    double w = a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z);
    expectNear(ab, OVXquaternion(x, y, z, w));
    expectNear(a * a.inverse(), OVXquaternion());
    expectNear(a.conjugate(), OVXquaternion(-a.x, -a.y, -a.z, a.w));
    OVXquaternion zero;
    zero.w = 0;
    expectNear(zero.inverse(), OVXquaternion());  // a zero norm counts as 1, then normalised
}

TEST(OVXquaternion, EulerRoundTrip)
{
    // The three-double constructor takes Euler angles in degrees. The case with y = 80 sits close
    // to the gimbal branch and gets a looser tolerance.
    expectNear(OVXquaternion(10, 20, 30).getEuler(), OVXp3(10, 20, 30), 1e-9);
    expectNear(OVXquaternion(OVXp3(-50, 80, 170)).getEuler(), OVXp3(-50, 80, 170), 1e-8);
    expectNear(OVXquaternion(0, 0, 90).getEuler(), OVXp3(0, 0, 90), 1e-9);
}

TEST(OVXquaternion, GimbalBranchGivesZeroZ)
{
    // With y at 90 degrees, the x and z turns share one axis. getEuler then fixes z at 0, so the
    // angles differ from (10, 90, 30) yet name the same rotation up to sign.
    OVXquaternion q(10, 90, 30);
    OVXp3 e = q.getEuler();
    EXPECT_EQ(e.z, 0.0);
    EXPECT_NEAR(e.y, 90.0, 1e-6);
    // Still the same rotation.
    expectSameRotation(OVXquaternion(e), q, 1e-6);
}

TEST(OVXquaternion, MatrixAgreesWithTheEulerMatrix)
{
    double fromQ[16], fromE[16];
    OVXquaternion(25, -40, 70).toMatrix(fromQ);
    // OVXeulerToMatrix takes radians, so each angle is converted before the two matrices are
    // compared element by element.
    OVXeulerToMatrix(OVXdegToRad(25), OVXdegToRad(-40), OVXdegToRad(70), fromE);
    for (int k = 0; k < 16; k++)
        EXPECT_NEAR(fromQ[k], fromE[k], 1e-12) << k;
    double ax, ay, az;
    OVXmatrixToEuler(fromE, ax, ay, az);
    EXPECT_NEAR(OVXradToDeg(ax), 25, 1e-9);
    EXPECT_NEAR(OVXradToDeg(ay), -40, 1e-9);
    EXPECT_NEAR(OVXradToDeg(az), 70, 1e-9);
}

TEST(OVXquaternion, AxisAngleClampsW)
{
    OVXquaternion q;
    // This is the next double above 1. acos of it would be NaN, so toAxisAngle must clamp w to
    // reach 0 degrees and a finite axis.
    q.w = 1.0000000000000002;  // a rounding step above 1, kept by the copy
    OVXp3 axis;
    double degrees = -1;
    q.toAxisAngle(axis, degrees);
    EXPECT_EQ(degrees, 0.0);
    EXPECT_FALSE(std::isnan(axis.x) || std::isnan(axis.y) || std::isnan(axis.z));
    OVXquaternion(OVXp3(0, 1, 0), 60).toAxisAngle(axis, degrees);
    EXPECT_NEAR(degrees, 60, 1e-9);
    expectNear(axis, OVXp3(0, 1, 0));
}

TEST(OVXquaternionDeathTest, IndexOutOfRangeAsserts)
{
    OVXquaternion q;
    EXPECT_DEATH(q[4] = 1, "\\(c >= 0\\) && \\(c < 4\\)");
}

TEST(OVXeuler, ConstantsAreTheTwelveDigitOnes)
{
    // The constants are exact twelve-digit literals rather than the library pi, so exact equality
    // holds. The conversions are checked to within four ulps.
    EXPECT_EQ(OVX_PI, 3.14159265359);
    EXPECT_EQ(OVX_RAD_TO_DEG, 57.29577951307855);
    EXPECT_EQ(OVX_RIGHT_ANGLE, 1.570796326795);
    EXPECT_DOUBLE_EQ(OVXdegToRad(180), 3.14159265359);
    EXPECT_DOUBLE_EQ(OVXradToDeg(1.570796326795), 90.0);
}
