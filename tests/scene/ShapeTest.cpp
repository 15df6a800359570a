// Shapes and their bounding boxes without GL: geometry references, scale,
// size and the box child.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scene/OVXprimitives.h"
#include "scene/OVXshape.h"

namespace {

// Counts its own destruction in the caller's int, so a test sees when the last reference to the
// geometry goes; that int must outlive the cube.
struct TracedCube : OVXcube {
    TracedCube(int& deleted) : OVXcube(OVXp3(2, 2, 2), new OVXmaterial(OVXcolor::red)), d(deleted) {}
    ~TracedCube() override { d++; }
    int& d;
};

}  // namespace

TEST(OVXshape, DefaultShapeDrawsNothingUntilScaled)
{
    OVXshape s;
    EXPECT_EQ(s.getType(), OVX_SHAPE);
    EXPECT_EQ(s.getDrawMode(), OVX_HIDDEN);
    EXPECT_EQ(s.getCulling(), 1);
    EXPECT_EQ(s.getDash(), 0xf0f0);
    EXPECT_TRUE(s.getSize() == OVXp3(0, 0, 0));
    int deleted = 0;
    // Geometry makes the shape solid, yet the default scale is zero, so its size stays zero.
    s.setGeometry(new TracedCube(deleted));
    EXPECT_EQ(s.getDrawMode(), OVX_SOLID);
    EXPECT_TRUE(s.getScale() == OVXp3(0, 0, 0));
    EXPECT_TRUE(s.getSize() == OVXp3(0, 0, 0));
    // Dropping the only reference deletes the cube, which the counter shows.
    s.setGeometry(nullptr);
    EXPECT_EQ(s.getDrawMode(), OVX_HIDDEN);
    EXPECT_EQ(deleted, 1);
}

TEST(OVXshape, SharedGeometryOutlivesOneHolder)
{
    int deleted = 0;
    TracedCube* cube = new TracedCube(deleted);
    OVXshape* a = new OVXshape(cube, OVXp3(1, 2, 3), OVXquaternion(0, 90, 0), OVXp3(1, 1, 1));
    OVXshape* b = new OVXshape(cube, OVXp3(), OVXquaternion(), OVXp3(1, 1, 1));
    EXPECT_EQ(cube->getReferenceCount(), 2);
    EXPECT_TRUE(a->getPosition(1) == OVXp3(1, 2, 3));
    EXPECT_NEAR(a->getPosition(0).y, 2.0, 1e-12);  // refreshed by the setters
    // Deleting a takes the count from 2 to 1; b still holds the cube.
    delete a;
    EXPECT_EQ(deleted, 0);
    b->setGeometry(cube);  // the same again keeps it
    EXPECT_EQ(deleted, 0);
    // b held the last reference, so the cube goes with it.
    delete b;
    EXPECT_EQ(deleted, 1);
}

TEST(OVXshape, ScaleAndSize)
{
    OVXshape s(new OVXcube(OVXp3(2, 2, 2), new OVXmaterial(OVXcolor::red)), OVXp3(), OVXquaternion(),
               OVXp3(1, 2, 3));
    // Size is extent times scale per axis: (2,2,2) by (1,2,3) gives (2,4,6).
    EXPECT_TRUE(s.getSize() == OVXp3(2, 4, 6));
    // Axes outside 0..2 are ignored, as the unchanged scale shows.
    s.scaleAxis(3, 2.0);
    s.scaleAxis(-1, 2.0);
    EXPECT_TRUE(s.getScale() == OVXp3(1, 2, 3));
    // scaleAxis multiplies: axis 1 goes from 2 to 1.
    s.scaleAxis(1, 0.5);
    EXPECT_TRUE(s.getScale() == OVXp3(1, 1, 3));
    // scale multiplies every axis, so (1,1,3) becomes (2,2,6), while setScale below replaces the
    // scale.
    s.scale(2.0);
    EXPECT_TRUE(s.getScale() == OVXp3(2, 2, 6));
    s.setScale(OVXp3(1, 1, 1));
    EXPECT_TRUE(s.getSize() == OVXp3(2, 2, 2));
}

TEST(OVXshape, BoundingBoxOnRequest)
{
    OVXshape s(new OVXcube(OVXp3(1, 1, 1), new OVXmaterial(OVXcolor::red)), OVXp3(), OVXquaternion(),
               OVXp3(1, 1, 1));
    s.showBoundingBox(1);
    // A second request adds no second box.
    s.showBoundingBox(1);
    ASSERT_EQ(s.getChildren().count(), 1);
    OVXboundingbox* box = static_cast<OVXboundingbox*>(s.findByName("__OVXboundingbox__"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getType(), OVX_BOUNDINGBOX);
    EXPECT_EQ(box->getTarget(), &s);
    // The box's geometry is held only by the box and has the cube's extent of (1,1,1).
    EXPECT_EQ(box->getGeometry()->getReferenceCount(), 1);
    EXPECT_TRUE(box->getGeometry()->getExtent() == OVXp3(1, 1, 1));
    const OVXmaterial* m = static_cast<const OVXmaterial*>(box->getGeometry()->getPolygon(0)->getAttribute());
    EXPECT_TRUE(const_cast<OVXmaterial*>(m)->getDiffuse() == OVXcolor(0.8, 0.9, 1.0));
    EXPECT_EQ(s.isBoundingBoxShown(), 1);
    s.showBoundingBox(0);
    EXPECT_EQ(s.getChildren().count(), 0);
    // Hiding an absent box changes nothing.
    s.showBoundingBox(0);
    s.showBoundingBox(1);  // the box is deleted with the shape
}

// A shape made with an orientation as assignment stores it keeps that value
// bit for bit, and stands as a shape made with the quaternion before
// assignment does (assignment normalises: made anew, the turn would be
// normalised twice).
TEST(OVXshape, StoredOrientationStandsAsTheAssignedOne)
{
    const OVXp3 position(1, -2, 3), scale(2, 1, 0.5);
    std::vector<OVXquaternion> turns = {OVXquaternion(OVXp3(0, 0, 0)), OVXquaternion(OVXp3(0, 45, 0)),
                                        OVXquaternion(OVXp3(-0.0, 89.99, 1e-9))};
    // Forty more turns are built from angle triples stepping by 7.3, -13.1 and 29.7.
    for (int i = 1; i <= 40; i++)
        turns.emplace_back(OVXp3(i * 7.3, i * -13.1, i * 29.7));
    // Unnormalised values whose normalised form changes when normalised again.
    using Raw = std::array<double, 4>;
    for (const Raw& raw : {Raw{-0.03, -0.3, 0.91, 1.73}, Raw{-2.44, -2.83, 2.01, -0.4}, Raw{1.57, -2.99, -0.33, 1.33}}) {
        // Setting the fields one by one keeps the raw values unnormalised.
        OVXquaternion q;
        q.x = raw[0];
        q.y = raw[1];
        q.z = raw[2];
        q.w = raw[3];
        turns.push_back(q);
    }
    for (const OVXquaternion& made : turns) {
        SCOPED_TRACE(testing::Message() << made.x << " " << made.y << " " << made.z << " " << made.w);
        OVXquaternion stored;
        // Assignment normalises, so stored holds the made turn normalised once.
        stored = made;
        OVXshape assigned(nullptr, position, made, scale);
        // Stored hands over an already assigned value, which must be kept as it is, while assigned
        // normalises made through the usual constructor.
        OVXshape taken(nullptr, position, OVXshape::Stored{stored}, scale);
        const OVXquaternion a = assigned.getOrientation(1), t = taken.getOrientation(1);
        const OVXquaternion aw = assigned.getOrientation(0), tw = taken.getOrientation(0);
        // Bit patterns tell -0.0 from 0.0, which a double == treats as equal.
        auto bits = [](double d) {
            std::uint64_t b;
            std::memcpy(&b, &d, sizeof b);
            return b;
        };
        for (int c = 0; c < 4; c++) {
            EXPECT_EQ(bits(t[c]), bits(stored[c])) << c;
            EXPECT_EQ(bits(t[c]), bits(a[c])) << c;
            // The orientations read with argument 0 must match as well.
            EXPECT_EQ(bits(tw[c]), bits(aw[c])) << c;
        }
        EXPECT_TRUE(taken.getPosition(0) == assigned.getPosition(0));
        EXPECT_TRUE(taken.getScale() == scale);
        // The world matrices, 16 doubles each, must agree byte for byte.
        EXPECT_EQ(std::memcmp(taken.getWorld().matrix(), assigned.getWorld().matrix(), 16 * sizeof(double)), 0);
    }
}
