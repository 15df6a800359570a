// Manipulator widgets without GL: placement on the target, the scale clamp,
// applying in each mode, and switching modes.

#include <gtest/gtest.h>

#include "scene/OVXprimitives.h"
#include "scene/OVXwidget.h"

namespace {

// Compares each component within eps; the default 1e-9 absorbs rounding, while eps 0 demands exact
// equality, as the scale clamp checks use.
void expectNear(const OVXp3& got, const OVXp3& want, double eps = 1e-9)
{
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// A negative dot product means got is near -want, so want is negated before comparing; for
// example, got w = -1 against want w = 1 gives sign -1 and the two match.
void expectSameTurn(const OVXquaternion& got, const OVXquaternion& want)
{
    // q and -q are the same turn.
    double sign = got.x * want.x + got.y * want.y + got.z * want.z + got.w * want.w < 0 ? -1 : 1;
    EXPECT_NEAR(got.x, sign * want.x, 1e-9);
    EXPECT_NEAR(got.y, sign * want.y, 1e-9);
    EXPECT_NEAR(got.z, sign * want.z, 1e-9);
    EXPECT_NEAR(got.w, sign * want.w, 1e-9);
}

// A root with one cube shape hanging directly below it, as the graph views
// arrange vertex objects.
struct WidgetScene : testing::Test {
    WidgetScene()
    {
        // Cube of size (1, 2, 3), placed at (1, 2, 3), turned 30 degrees about y, with scale (2,
        // 1, 1); the tests below compare against these start values.
        target = new OVXshape(new OVXcube(OVXp3(1, 2, 3), new OVXmaterial(OVXcolor::red)),
                              OVXp3(1, 2, 3), OVXquaternion(OVXp3(0, 30, 0)), OVXp3(2, 1, 1));
        root.attach(target, 0, 0);
    }
    OVXobject root{OVX_ROOT};
    OVXshape* target;
};

}  // namespace

TEST_F(WidgetScene, AWidgetStartsOnItsTargetsWorldPlace)
{
    OVXwidget w(target, OVX_WIDGET_ROTATE);
    EXPECT_EQ(w.getType(), OVX_WIDGET);
    EXPECT_TRUE(w.name() == "__OVXwidget__");
    EXPECT_EQ(w.getMode(), OVX_WIDGET_ROTATE);
    EXPECT_EQ(w.getTarget(), target);
    EXPECT_TRUE(w.getScale() == OVXp3::one);
    expectNear(w.getPosition(1), OVXp3(1, 2, 3));
    expectSameTurn(w.getOrientation(1), OVXquaternion(OVXp3(0, 30, 0)));

    // Below a moved parent the target's world values count, not its local ones.
    OVXobject* parent = new OVXobject(OVX_SHAPE);
    root.attach(parent, 0, 0);
    OVXshape* child = new OVXshape(nullptr, OVXp3(1, 0, 0), OVXquaternion(), OVXp3::one);
    parent->attach(child, 0, 0);
    parent->setPosition(OVXp3(0, 5, 0));
    OVXwidget onChild(child, OVX_WIDGET_TRANSLATE);
    // The child's local (1, 0, 0) plus the parent's (0, 5, 0) gives (1, 5, 0).
    expectNear(onChild.getPosition(1), OVXp3(1, 5, 0));
}

TEST_F(WidgetScene, SetScaleRaisesSmallComponentsToATenth)
{
    OVXwidget w(target, OVX_WIDGET_SCALE);
    // Only the lower bound is enforced: 0.05 and -1 become 0.1 and 2 is kept, checked exactly with
    // eps 0.
    w.setScale(OVXp3(0.05, 2, -1));
    expectNear(w.getScale(), OVXp3(0.1, 2, 0.1), 0);
    // 0.1000001 lies just above the bound and is kept as is, while 0 is raised to 0.1.
    w.setScale(OVXp3(0.1, 0.1000001, 0));
    expectNear(w.getScale(), OVXp3(0.1, 0.1000001, 0.1), 0);
}

TEST_F(WidgetScene, ApplyWritesTheModesResultBackToTheTarget)
{
    // Translate: the widget's local position.
    OVXwidget move(target, OVX_WIDGET_TRANSLATE);
    root.attach(&move, 0, 0);
    move.translate(OVXp3(0.5, -1, 2));
    move.rotate(OVXp3(10, 0, 0));  // not this mode's business
    move.apply();
    // Start (1, 2, 3) plus (0.5, -1, 2) gives (1.5, 1, 5); the rotation is ignored.
    expectNear(target->getPosition(1), OVXp3(1.5, 1, 5));
    expectSameTurn(target->getOrientation(1), OVXquaternion(OVXp3(0, 30, 0)));
    root.detach(&move);

    // Rotate: the widget's local orientation.
    OVXwidget turn(target, OVX_WIDGET_ROTATE);
    turn.rotate(OVXp3(0, 0, 45));
    // The expected turn is taken before the translation, which this mode must not write back; the
    // position stays at the previous step's (1.5, 1, 5).
    OVXquaternion want = turn.getOrientation(1);
    turn.translate(OVXp3(9, 9, 9));
    turn.apply();
    expectSameTurn(target->getOrientation(1), want);
    expectNear(target->getPosition(1), OVXp3(1.5, 1, 5));

    // Scale: multiplied into the target's scale, once.
    OVXwidget grow(target, OVX_WIDGET_SCALE);
    grow.setScale(OVXp3(2, 0.5, 3));
    grow.apply();
    // (2, 1, 1) times (2, 0.5, 3) gives (4, 0.5, 3). The widget's scale is then reset to one, so
    // the second apply multiplies by one and changes nothing.
    expectNear(target->getScale(), OVXp3(4, 0.5, 3));
    EXPECT_TRUE(grow.getScale() == OVXp3::one);
    grow.apply();
    expectNear(target->getScale(), OVXp3(4, 0.5, 3));
}

TEST_F(WidgetScene, AnUnknownModeAppliesNothing)
{
    // 7 is none of the three modes, so apply leaves the target and the widget's own scale (3, 3,
    // 3) untouched.
    OVXwidget w(target, 7);
    w.translate(OVXp3(1, 1, 1));
    w.rotate(OVXp3(0, 0, 90));
    w.setScale(OVXp3(3, 3, 3));
    w.apply();
    expectNear(target->getPosition(1), OVXp3(1, 2, 3));
    expectNear(target->getScale(), OVXp3(2, 1, 1));
    expectSameTurn(target->getOrientation(1), OVXquaternion(OVXp3(0, 30, 0)));
    expectNear(w.getScale(), OVXp3(3, 3, 3));
}

TEST_F(WidgetScene, SetModeSnapsBackOntoTheTarget)
{
    OVXwidget w(target, OVX_WIDGET_TRANSLATE);
    w.translate(OVXp3(4, 0, 0));
    w.rotate(OVXp3(0, 0, 45));
    target->setPosition(OVXp3(-1, 0, 0));
    // The target is moved after the widget was made. Switching modes re-reads it, dropping the
    // widget's offset and its 45 degree turn.
    w.setMode(OVX_WIDGET_SCALE);
    EXPECT_EQ(w.getMode(), OVX_WIDGET_SCALE);
    expectNear(w.getPosition(1), OVXp3(-1, 0, 0));
    expectSameTurn(w.getOrientation(1), OVXquaternion(OVXp3(0, 30, 0)));
}
