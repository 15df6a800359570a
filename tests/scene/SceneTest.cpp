// Scenes, cameras and controllers without a GL context: the tree, ownership,
// controller bookkeeping and camera parameters.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "scene/OVXscene.h"
#include "scene/OVXshape.h"

namespace {

// Counts the destructions of the nodes and controllers it is handed.
struct Deaths {
    // Incremented by the destructors of both CountedNode and CountedCamera, so a single total
    // covers tree nodes and cameras alike.
    int nodes = 0;
    // Incremented only by the destructor of Accepting.
    int controllers = 0;
    // Incremented by Accepting::onRemove, so it shows whether the scene asked a controller to
    // leave before deleting it.
    int removes = 0;
};

// A plain node of the given type, OVX_SHAPE unless told otherwise, that reports its destruction;
// it keeps a reference, so the Deaths it is handed must outlive it.
struct CountedNode : OVXobject {
    CountedNode(Deaths& d, int type = OVX_SHAPE) : OVXobject(type), deaths(d) {}
    ~CountedNode() override { deaths.nodes++; }
    Deaths& deaths;
};

// A perspective camera at the origin with no turn and a 4 by 3 size whose destruction also counts
// in nodes, so a camera deleted twice or not at all shows up in the same total as the tree.
struct CountedCamera : OVXperspectiveCamera {
    explicit CountedCamera(Deaths& d)
        : OVXperspectiveCamera(OVXp3(), OVXquaternion(), 4, 3), deaths(d)
    {
    }
    ~CountedCamera() override { deaths.nodes++; }
    Deaths& deaths;
};

// A controller that the scene accepts.
struct Accepting : OVXcontroller {
    // The mode defaults to relative; the absolute case is chosen in
    // BaseStepMovesOrPlacesTheTargets.
    Accepting(Deaths& d, int mode = relative) : OVXcontroller(mode), deaths(d) {}
    ~Accepting() override { deaths.controllers++; }
    // Returning 1 is what lets addController keep it; the base class returns 0 and is refused, as
    // OnlyControllersThatAgreeAreAdded checks.
    int onAdd() override { return 1; }
    // Counts the call and agrees to leave; DestructionDeletesCameraControllersAndTree expects
    // exactly one such call when the scene is destroyed.
    int onRemove() override
    {
        deaths.removes++;
        return 1;
    }
    // Sets the protected step that preRender applies to each target: added on every frame in
    // relative mode, set as the pose in absolute mode.
    void move(const OVXp3& t, const OVXquaternion& r)
    {
        m_translation = t;
        m_rotation = r;
    }
    Deaths& deaths;
};

}  // namespace

TEST(Scene, AddPutsTopLevelNodesIntoTheRootsSiblings)
{
    OVXscene s(nullptr);
    EXPECT_EQ(s.getRoot()->getType(), OVX_ROOT);
    OVXobject* a = new OVXobject(OVX_SHAPE);
    OVXobject* b = new OVXobject(OVX_SHAPE);
    OVXobject* c = new OVXobject(OVX_SHAPE);
    s.add(a, nullptr, 0);
    // Flag 0 hangs b among a's children, flag 1 below hangs c among a's siblings; neither reaches
    // the root's own lists, which therefore hold only a.
    s.add(b, a, 0);
    s.add(c, a, 1);
    EXPECT_EQ(s.getRoot()->getSiblings().count(), 1);
    EXPECT_EQ(s.getRoot()->getChildren().count(), 0);
    EXPECT_EQ(*a->getChildren().first(), b);
    EXPECT_EQ(*a->getSiblings().first(), c);
    c->setName("c");
    EXPECT_EQ(s.findByName("c"), c);
    // Removal takes a away together with b and c but deletes nothing, so the test still owns a and
    // deletes it at the end.
    EXPECT_EQ(s.remove(a), 1);  // with b and c, not deleted
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(s.findByName("c"), nullptr);
    // A node that hangs in no scene is not found again, and 0 is returned.
    EXPECT_EQ(s.remove(a), 0);
    delete a;
}

TEST(Scene, DestructionDeletesCameraControllersAndTree)
{
    Deaths d;
    CountedCamera kept(d);
    {
        CountedCamera* held = new CountedCamera(d);
        OVXscene s(held);
        // The stack camera kept is swapped back out before the scene ends, since the scene deletes
        // whichever camera it holds when destroyed.
        s.setCamera(&kept);  // the scene deletes only the camera it holds at the end
        s.setCamera(held);
        OVXobject* top = new CountedNode(d);
        s.add(top, nullptr, 0);
        s.add(new CountedNode(d), top, 0);
        EXPECT_EQ(s.addController(new Accepting(d)), 1);
        // held is now both the scene's camera and a node in the tree, yet the total of three below
        // counts it once, beside top and its child; kept dies only after the checks.
        s.add(held, top, 1);  // a camera hung in the tree is deleted once
        EXPECT_EQ(d.nodes, 0);
    }
    EXPECT_EQ(d.nodes, 3);
    EXPECT_EQ(d.removes, 1);
    EXPECT_EQ(d.controllers, 1);
}

TEST(Scene, TreeOperationsReachTheWholeTree)
{
    Deaths d;
    OVXscene s(nullptr);
    OVXobject* a = new CountedNode(d);
    s.add(a, nullptr, 0);
    OVXobject* light = new CountedNode(d, OVX_LIGHT);
    s.add(light, a, 0);
    OVXobject* tagged = new CountedNode(d);
    tagged->setSubtype(-1);
    tagged->setName("v");
    s.add(tagged, light, 1);
    // Only nodes of type OVX_SHAPE with subtype -1 go, which here is tagged alone: a is a shape
    // with another subtype and light has another type.
    s.deleteAllOfType(OVX_SHAPE, -1);
    EXPECT_EQ(d.nodes, 1);
    OVXobject* named = new CountedNode(d);
    named->setName("n");
    s.add(named, light, 0);
    // The node is returned unparented and not deleted, so the test deletes it itself, making the
    // count 2.
    EXPECT_EQ(s.detachByName("n"), named);
    EXPECT_EQ(named->getParent(), nullptr);
    delete named;
    // With no subtype given the light is deleted, which is the third death; clear then deletes a,
    // the fourth, and leaves the root with no siblings.
    s.deleteAllOfType(OVX_LIGHT);
    EXPECT_EQ(d.nodes, 3);
    s.clear();
    EXPECT_EQ(d.nodes, 4);
    EXPECT_TRUE(s.getRoot()->getSiblings().isEmpty());
}

TEST(Scene, OnlyControllersThatAgreeAreAdded)
{
    Deaths d;
    OVXscene s(nullptr);
    // A base controller on the stack: it is refused, so the scene never takes it over, and no
    // scene is set on it.
    OVXcontroller base(OVXcontroller::relative);
    EXPECT_EQ(base.onAdd(), 0);
    EXPECT_EQ(s.addController(&base), 0);
    EXPECT_TRUE(s.getControllers().isEmpty());
    EXPECT_EQ(base.getScene(), nullptr);
    Accepting* first = new Accepting(d);
    Accepting* second = new Accepting(d);
    s.addController(first);
    s.addController(second);
    ASSERT_EQ(s.getControllers().count(), 2);
    EXPECT_EQ(*s.getControllers().first(), second);  // newest first
    EXPECT_EQ(first->getScene(), &s);
}

// The version a window compares before it draws again: every change of what
// the scene draws moves it, a value stored again does not, and neither does
// a change of a node that hangs in no scene until it is added.
TEST(Scene, VersionMovesWithEveryChangeOfWhatItDraws)
{
    OVXscene s(new OVXperspectiveCamera(OVXp3(), OVXquaternion(), 4, 3));
    auto* shape = new OVXshape(nullptr, OVXp3(1, 0, 0), OVXquaternion(), OVXp3(1, 1, 1));
    auto* child = new OVXobject(OVX_SHAPE);
    shape->attach(child, 0, 0);
    auto* loose = new OVXshape(nullptr, OVXp3(), OVXquaternion(), OVXp3(1, 1, 1));
    // A chain deeper than a change walks up: its changes count for every scene.
    std::vector<OVXobject*> chain{new OVXobject(OVX_SHAPE)};
    for (int i = 0; i < OVXobject::changeReach + 2; i++) {
        chain.push_back(new OVXobject(OVX_SHAPE));
        chain[chain.size() - 2]->attach(chain.back(), 0, 0);
    }
    // Each row names a change, makes it, and says whether the scene's version must move.
    const struct {
        const char* change;
        std::function<void()> make;
        bool moves;
    } changes[] = {
        {"a node added", [&] { s.add(shape, nullptr, 0); }, true},
        {"a node moved", [&] { shape->translate(OVXp3(0, 1, 0)); }, true},
        {"a node put where it is", [&] { shape->setPosition(shape->getPosition(1)); }, false},
        {"a node turned", [&] { shape->setOrientation(OVXp3(0, 30, 0)); }, true},
        {"a node turned as it is", [&] { shape->setOrientation(shape->getOrientation(1)); }, false},
        {"a child moved", [&] { child->setPivot(OVXp3(0, 0, 1)); }, true},
        {"a scale", [&] { shape->setScale(OVXp3(2, 2, 2)); }, true},
        {"the same scale", [&] { shape->scaleAxis(1, 1.0); }, false},
        {"a draw mode", [&] { shape->setDrawMode(OVX_OUTLINES); }, true},
        {"selected", [&] { shape->setSelected(1); }, true},
        {"selected again", [&] { shape->setSelected(1); }, false},
        {"a loose node moved", [&] { loose->translate(OVXp3(1, 0, 0)); }, false},
        {"the loose node added below a child", [&] { child->attach(loose, 1, 0); }, true},
        {"a node deleted", [&] { delete loose; }, true},
        {"the camera moved", [&] { s.getCamera()->translate(OVXp3(0, 0, -1)); }, true},
        {"the camera resized", [&] { s.getCamera()->resize(8, 6); }, true},
        {"the camera resized alike", [&] { s.getCamera()->resize(8, 6); }, false},
        {"a deep chain added", [&] { s.add(chain.front(), nullptr, 0); }, true},
        {"the chain's end moved", [&] { chain.back()->translate(OVXp3(1, 0, 0)); }, true},
        {"a node detached", [&] { s.remove(chain.front()); }, true},
        {"the tree cleared", [&] { s.clear(); }, true},
        {"an empty tree cleared", [&] { s.clear(); }, false},
    };
    // Each change is measured against the version just before it, so the rows depend on their
    // order: "selected again" and "an empty tree cleared" only hold after the rows above them.
    for (const auto& c : changes) {
        const OVXscene::Version before = s.version();
        c.make();
        EXPECT_EQ(s.version() != before, c.moves) << c.change;
    }
    // The chain's end counted where no scene is known: for every scene.
    OVXscene other(nullptr);
    const OVXscene::Version otherBefore = other.version();
    chain.back()->translate(OVXp3(1, 0, 0));
    EXPECT_NE(other.version(), otherBefore);
    // chain.front() was detached by remove before clear, so it is deleted here.
    delete chain.front();
}

TEST(Controller, StartsAsDocumentedAndKeepsItsSettings)
{
    OVXcontroller c(OVXcontroller::absolute);
    // absolute mode reads back as 1; a fresh controller has no constraints, a zero translation, an
    // identity rotation and unit speeds.
    EXPECT_EQ(c.getMode(), 1);
    EXPECT_EQ(c.getConstraints(), 0);
    EXPECT_TRUE(c.getTranslation() == OVXp3());
    EXPECT_EQ(c.getRotation().w, 1.0);
    EXPECT_EQ(c.getTranslationSpeed(), 1.0);
    EXPECT_EQ(c.getRotationSpeed(), 1.0);
    EXPECT_EQ(c.onRemove(), 0);
    // The settings are stored and read back unchanged.
    c.setConstraints(5);
    c.setTranslationSpeed(0.003);
    c.setRotationSpeed(0.01);
    EXPECT_EQ(c.getConstraints(), 5);
    EXPECT_EQ(c.getTranslationSpeed(), 0.003);
    EXPECT_EQ(c.getRotationSpeed(), 0.01);
}

TEST(Controller, TargetsAreUniqueAndNewestFirst)
{
    OVXcontroller c(OVXcontroller::relative);
    OVXobject a(OVX_SHAPE), b(OVX_SHAPE);
    b.setName("b");
    EXPECT_EQ(c.addTarget(&a), 1);
    // A target already held is refused with 0; the newest accepted target comes first.
    EXPECT_EQ(c.addTarget(&a), 0);
    EXPECT_EQ(c.addTarget(&b), 1);
    EXPECT_EQ(*c.getTargets().first(), &b);
    // Removal by a name no target carries returns 0, as does removing a target that is already
    // gone.
    EXPECT_EQ(c.removeTargetByName("x"), 0);
    EXPECT_EQ(c.removeTargetByName("b"), 1);
    EXPECT_EQ(c.removeTarget(&b), 0);
    EXPECT_EQ(c.removeTarget(&a), 1);
    EXPECT_TRUE(c.getTargets().isEmpty());
}

TEST(Controller, BaseStepMovesOrPlacesTheTargets)
{
    Deaths d;
    Accepting rel(d, OVXcontroller::relative), abs(d, OVXcontroller::absolute);
    OVXobject a(OVX_SHAPE), b(OVX_SHAPE);
    rel.addTarget(&a);
    abs.addTarget(&b);
    rel.move(OVXp3(0.5, 0, 0), OVXquaternion(0, 0, 10));
    abs.move(OVXp3(1, 2, 3), OVXquaternion(0, 0, 10));
    // Over two frames rel adds (0.5, 0, 0) and 10 degrees about z twice, reaching (1, 0, 0) and 20
    // degrees, while b is knocked to (9, 9, 9) and then put back at (1, 2, 3) with 10 degrees each
    // time.
    for (int frame = 0; frame < 2; frame++) {
        b.setPosition(OVXp3(9, 9, 9));
        rel.preRender();
        abs.preRender();
    }
    EXPECT_TRUE(a.getPosition(1).nearlyEquals(OVXp3(1, 0, 0), 1e-12));
    EXPECT_NEAR(a.getOrientation(1).getEuler().z, 20, 1e-9);
    EXPECT_TRUE(b.getPosition(1) == OVXp3(1, 2, 3));
    EXPECT_TRUE(b.getPosition(0) == OVXp3(1, 2, 3));  // world refreshed too
    EXPECT_NEAR(b.getOrientation(1).getEuler().z, 10, 1e-9);
}

TEST(Camera, PerspectiveDefaultsAndResize)
{
    OVXperspectiveCamera c(OVXp3(0, -2, -5), OVXquaternion(10, 0, 0), 400, 300);
    EXPECT_EQ(c.getType(), OVX_CAMERA);
    EXPECT_TRUE(c.getPosition(1) == OVXp3(0, -2, -5));
    EXPECT_NEAR(c.getOrientation(1).getEuler().x, 10, 1e-9);
    // The aspect is width over height: 400 / 300 gives 1.3333333333333333.
    EXPECT_EQ(c.getAspect(), 1.3333333333333333);
    EXPECT_EQ(c.getNear(), 0.1);
    EXPECT_EQ(c.getFar(), 1000.0);
    EXPECT_EQ(c.getFieldOfView(), 45.0);
    c.resize(200, 0);  // stored, but neither viewport nor aspect change
    EXPECT_EQ(c.getWidth(), 200);
    EXPECT_EQ(c.getHeight(), 0);
    EXPECT_EQ(c.getAspect(), 1.3333333333333333);
    OVXperspectiveCamera unsized(OVXp3(), OVXquaternion(), -1, -1);
    EXPECT_EQ(unsized.getAspect(), 1.0);
    // A height of 0 gives an aspect of 1.0 rather than a division by zero.
    OVXperspectiveCamera flat(OVXp3(), OVXquaternion(), 10, 0);
    EXPECT_EQ(flat.getAspect(), 1.0);
}
