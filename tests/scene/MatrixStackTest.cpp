// The matrix stack in GL order, without GL (loadGL/multGL are checked against
// GL itself in the rendering tests).

#include <gtest/gtest.h>

#include "scene/OVXmatrixStack.h"

namespace {

void expectTranslation(const OVXmatrixStack& s, const OVXp3& t, double eps = 1e-12)
{
    // The translation lives in elements 12 to 14, as in GL's column-major layout.
    EXPECT_NEAR(s.matrix()[12], t.x, eps);
    EXPECT_NEAR(s.matrix()[13], t.y, eps);
    EXPECT_NEAR(s.matrix()[14], t.z, eps);
}

// By the quaternion convention, this turn takes x to -y.
const OVXquaternion turnZ90(OVXp3(0, 0, 1), 90);

}  // namespace

TEST(OVXmatrixStack, StartsAtIdentity)
{
    OVXmatrixStack s;
    for (int k = 0; k < 16; k++)
        EXPECT_EQ(s.matrix()[k], (k % 5 == 0) ? 1.0 : 0.0) << k;
}

TEST(OVXmatrixStack, LaterTransformsActFirst)
{
    OVXmatrixStack a;
    a.translate(OVXp3(1, 0, 0));
    // The rotation multiplies on the right, so the translation set before it keeps its column
    // unchanged.
    a.rotate(turnZ90);
    expectTranslation(a, OVXp3(1, 0, 0));
    OVXmatrixStack b;
    b.rotate(turnZ90);
    b.translate(OVXp3(1, 0, 0));
    // Translating after rotating moves along the turned axis: (1,0,0) becomes (0,-1,0).
    expectTranslation(b, OVXp3(1, 0, 0).rotate(turnZ90));
    expectTranslation(b, OVXp3(0, -1, 0));
    // A point drawn under a: first turned, then moved.
    OVXp3 p = a.transformPoint(OVXp3(2, 0, 0));
    EXPECT_NEAR(p.x, 1, 1e-12);
    EXPECT_NEAR(p.y, -2, 1e-12);
}

TEST(OVXmatrixStack, ProductIsPostMultiplication)
{
    // element(i, j) is column i, row j: R[4i + j] = sum B[4i + k] * A[4k + j].
    double a[16], b[16];
    // Distinct, non-symmetric integer entries make any transposed or swapped product differ, and
    // keep exact comparison valid.
    for (int k = 0; k < 16; k++) {
        a[k] = k + 1;
        b[k] = 2 * k - 7;
    }
    OVXmatrixStack s(a);
    s.multiply(OVXmatrixStack(b));
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            double r = 0;
            for (int k = 0; k < 4; k++)
                r += b[4 * i + k] * a[4 * k + j];
            EXPECT_EQ(s.element(i, j), r);
        }
}

TEST(OVXmatrixStack, PushAndPop)
{
    OVXmatrixStack s;
    s.translate(OVXp3(1, 2, 3));
    double before[16];
    s.get(before);
    s.push();
    s.translate(OVXp3(5, 5, 5));
    s.rotate(turnZ90);
    s.pop();
    for (int k = 0; k < 16; k++)
        EXPECT_EQ(s.matrix()[k], before[k]);
    s.pop();  // nothing saved: nothing changes
    for (int k = 0; k < 16; k++)
        EXPECT_EQ(s.matrix()[k], before[k]);
    s.push();
    s.push();
    EXPECT_EQ(s.depth(), 2);
    // reset empties the saved list and restores the identity.
    s.reset();
    EXPECT_EQ(s.depth(), 0);
    expectTranslation(s, OVXp3(0, 0, 0));
}

TEST(OVXmatrixStack, CopiesCarryNothingSaved)
{
    OVXmatrixStack s;
    s.push();
    s.translate(OVXp3(4, 0, 0));
    // The copy constructor takes the matrix only, so popping the copy has nothing to restore and
    // leaves (4,0,0).
    OVXmatrixStack copy(s);
    EXPECT_EQ(copy.depth(), 0);
    copy.pop();
    expectTranslation(copy, OVXp3(4, 0, 0));
    OVXmatrixStack assigned;
    assigned.push();
    assigned = s;
    EXPECT_EQ(assigned.depth(), 1);  // assignment copies m only, its own saved list stays
    expectTranslation(assigned, OVXp3(4, 0, 0));
}

TEST(OVXmatrixStack, ScaleAndConstructors)
{
    OVXmatrixStack s;
    s.scale(OVXp3(2, 3, 4));
    EXPECT_EQ(s.matrix()[0], 2.0);
    EXPECT_EQ(s.matrix()[5], 3.0);
    EXPECT_EQ(s.matrix()[10], 4.0);
    EXPECT_EQ(s.matrix()[15], 1.0);
    // Constructing from a translation and a quaternion equals translating and then rotating, bit
    // for bit.
    OVXmatrixStack tq(OVXp3(1, 2, 3), turnZ90);
    OVXmatrixStack manual;
    manual.translate(OVXp3(1, 2, 3));
    manual.rotate(turnZ90);
    for (int k = 0; k < 16; k++)
        EXPECT_EQ(tq.matrix()[k], manual.matrix()[k]);
}

TEST(OVXmatrixStack, TransformPointDividesByW)
{
    // Column-major with w in the last entry: (2,4,6,1) gives w = 2, so the divide yields (1,2,3).
    // A w of 0 yields the zero vector.
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};
    OVXmatrixStack s(m);
    OVXp3 p = s.transformPoint(OVXp3(2, 4, 6));
    EXPECT_TRUE(p == OVXp3(1, 2, 3));
    m[15] = 0;
    EXPECT_TRUE(OVXmatrixStack(m).transformPoint(OVXp3(2, 4, 6)) == OVXp3(0, 0, 0));
}
