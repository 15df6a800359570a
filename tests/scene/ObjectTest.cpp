// The node tree without GL: ownership, searches, transforms in transform-only
// passes, world refreshes, serials and the reference count.

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "scene/OVXbounds.h"
#include "scene/OVXlink.h"
#include "scene/OVXnodePool.h"
#include "scene/OVXobject.h"
#include "scene/OVXserials.h"
#include "scene/OVXshape.h"
#include "scene/OVXshared.h"
#include "scene/OVXtext.h"

namespace {

// Counts live nodes, so ownership is visible.
int liveProbes = 0;

struct Probe : OVXobject {
    explicit Probe(const char* name, int type = 4, int subtype = 0) : OVXobject(type, subtype)
    {
        setName(name);
        liveProbes++;
    }
    ~Probe() override { liveProbes--; }
};

std::vector<OVXobject*> listOf(List<OVXobject*>& l)
{
    std::vector<OVXobject*> v;
    for (auto* n = l.headNode(); n; n = n->next)
        v.push_back(*n->item);
    return v;
}

void pass(OVXobject& root)
{
    OVXmatrixStack s;
    root.render(s, nullptr, 0);
}

void expectNear(const OVXp3& a, const OVXp3& b, double eps = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void expectSameRotation(const OVXquaternion& a, const OVXquaternion& b, double eps = 1e-9)
{
    double ma[16], mb[16];
    a.toMatrix(ma);
    b.toMatrix(mb);
    for (int k = 0; k < 16; k++)
        EXPECT_NEAR(ma[k], mb[k], eps) << k;
}

bool sameBits(const OVXp3& a, const OVXp3& b)
{
    const double p[] = {a.x, a.y, a.z}, q[] = {b.x, b.y, b.z};
    return std::memcmp(p, q, sizeof p) == 0;
}

class OVXobjectTest : public testing::Test {
protected:
    void SetUp() override { liveProbes = 0; }
    void TearDown() override { EXPECT_EQ(liveProbes, 0); }
};

}  // namespace

TEST_F(OVXobjectTest, NewestFirstAndRootTakesSiblings)
{
    {
        OVXobject root(OVX_ROOT);
        EXPECT_EQ(root.isMovable(), 0);
        root.setMovable(1);
        EXPECT_EQ(root.isMovable(), 0);
        Probe* a = new Probe("x");
        Probe* b = new Probe("x");
        root.attach(a, 0, 0);
        root.attach(b, 0, 0);
        EXPECT_TRUE(root.getChildren().isEmpty());
        EXPECT_EQ(listOf(root.getSiblings()), (std::vector<OVXobject*>{b, a}));
        EXPECT_EQ(root.findByName("x"), b);
        EXPECT_EQ(a->getParent(), &root);
        Probe* c = new Probe("c");
        Probe* d = new Probe("d");
        a->attach(c, 0, 0);
        a->attach(d, 1, 0);
        EXPECT_EQ(listOf(a->getChildren()), (std::vector<OVXobject*>{c}));
        EXPECT_EQ(listOf(a->getSiblings()), (std::vector<OVXobject*>{d}));
    }
    EXPECT_EQ(liveProbes, 0);  // the root deleted everything
}

TEST_F(OVXobjectTest, SearchesGoDepthFirstChildrenBeforeSiblings)
{
    Probe top("top", 1);
    Probe* a = new Probe("a");
    Probe* deep = new Probe("n");
    Probe* sibling = new Probe("n");
    top.attach(sibling, 1, 0);
    top.attach(a, 0, 0);
    a->attach(deep, 0, 0);
    EXPECT_EQ(top.findByName("n"), deep);
    EXPECT_EQ(top.findByName("top"), &top);
    EXPECT_EQ(top.findByName("none"), nullptr);
    EXPECT_EQ(top.detachByName("top"), nullptr);  // never the node itself
    OVXobject* got = top.detachByName("n");
    EXPECT_EQ(got, deep);
    EXPECT_EQ(got->getParent(), nullptr);
    EXPECT_TRUE(a->getChildren().isEmpty());
    EXPECT_EQ(top.findByName("n"), sibling);
    delete got;
}

TEST_F(OVXobjectTest, DetachHandsBackOnlyNodesBelow)
{
    Probe root("root", 1);
    Probe* a = new Probe("a");
    Probe* b = new Probe("b");
    root.attach(a, 0, 0);
    a->attach(b, 0, 0);
    Probe elsewhere("elsewhere");
    EXPECT_EQ(root.detach(&elsewhere), nullptr);
    EXPECT_EQ(root.detach(&root), nullptr);
    EXPECT_EQ(b->detach(a), nullptr);  // a is above b, not below
    EXPECT_EQ(root.detach(b), b);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_TRUE(a->getChildren().isEmpty());
    delete b;
}

TEST_F(OVXobjectTest, DeletingANodeDeletesBothLists)
{
    Probe root("root", 1);
    Probe* vertex = new Probe("vertex");
    root.attach(vertex, 0, 0);
    vertex->attach(new Probe("label"), 1, 0);
    vertex->attach(new Probe("child"), 0, 0);
    EXPECT_EQ(liveProbes, 4);
    delete vertex;  // unlinks itself from the root first
    EXPECT_EQ(liveProbes, 1);
    EXPECT_TRUE(root.getSiblings().isEmpty());
    root.attach(new Probe("x"), 0, 0);
    root.deleteChildren();
    EXPECT_EQ(liveProbes, 1);
}

TEST_F(OVXobjectTest, DeleteAllOfTypeAtEveryDepth)
{
    Probe root("root", 1);
    Probe* keep = new Probe("keep", 4, 0);
    Probe* tagged = new Probe("tagged", 4, -1);
    Probe* deepTagged = new Probe("deep", 4, -1);
    Probe* light = new Probe("light", 2);
    root.attach(keep, 0, 0);
    root.attach(tagged, 0, 0);
    keep->attach(deepTagged, 1, 0);
    keep->attach(light, 0, 0);
    light->attach(new Probe("under light", 4, -1), 0, 0);
    tagged->attach(new Probe("under tagged", 2), 0, 0);
    root.deleteAllOfType(4, -1);
    EXPECT_EQ(root.findByName("tagged"), nullptr);
    EXPECT_EQ(root.findByName("under tagged"), nullptr);  // with its subtree
    EXPECT_EQ(root.findByName("deep"), nullptr);
    EXPECT_EQ(root.findByName("under light"), nullptr);
    EXPECT_EQ(root.findByName("keep"), keep);
    EXPECT_EQ(root.findByName("light"), light);
    root.deleteAllOfType(2);
    EXPECT_EQ(root.findByName("light"), nullptr);
    EXPECT_EQ(liveProbes, 2);
}

// A chain 100,000 nodes deep, hanging alternately as child and as sibling,
// in a thread whose call stack holds 256 KiB: searching, refreshes, a
// transform pass, bounds, deleteAllOfType, detaching and deleting all walk it
// without recursion (a recursive walk needs tens of bytes per level at least).
TEST_F(OVXobjectTest, DeepTreesAreWalkedWithABoundedCallStack)
{
    bool done = false;
    auto work = [&] {
        const int depth = 100000;
        Probe root("root", OVX_ROOT);
        OVXobject* last = &root;
        std::vector<OVXobject*> chain;
        for (int k = 0; k < depth; k++) {
            Probe* p = new Probe(k == depth - 1 ? "deepest" : "link", k == depth / 2 ? 2 : 7);
            last->attach(p, k % 2, 0);
            chain.push_back(p);
            last = p;
        }
        chain[9]->setPosition(OVXp3(1, 0, 0));  // a refresh of everything below
        if (root.findByName("deepest") != last || !(last->getPosition(0) == OVXp3(1, 0, 0)))
            return;
        chain[9]->setMovable(0);
        chain[9]->setPivot(OVXp3());  // refreshes again
        pass(root);
        OVXobject* detached = root.detachByName("deepest");
        delete detached;
        if (liveProbes != depth)
            return;
        root.deleteAllOfType(2);  // the light halfway down goes with everything below it
        if (liveProbes != depth / 2 + 1)
            return;
        delete chain[depth / 4];
        if (liveProbes != depth / 4 + 1)
            return;
        // Bounds walk shapes only: a chain of shapes, each 0.00001 further right.
        OVXshape* shapes = new OVXshape();
        OVXobject* end = shapes;
        for (int k = 0; k < depth; k++) {
            OVXshape* s = new OVXshape();
            s->setPosition(OVXp3(0.00001, 0, 0));
            end->attach(s, k % 2, 0);
            end = s;
        }
        root.attach(shapes, 0, 0);
        pass(root);
        OVXp3 min, max;
        OVXgetBounds(&root, min, max, 1);
        if (std::fabs(max.x - 0.5) > 1e-6 || min.x != 0)  // a sibling shares its parent's frame
            return;
        done = true;
    };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto run = [](void* w) -> void* {
        (*static_cast<decltype(work)*>(w))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(done);
}

TEST_F(OVXobjectTest, PivotTurnsAboutItsPoint)
{
    Probe root("root", 1);
    Probe* n = new Probe("n");
    root.attach(n, 0, 0);
    n->setPivot(OVXp3(1, 0, 0));
    OVXquaternion q(OVXp3(0, 0, 1), 90);
    n->setOrientation(q);
    pass(root);
    expectNear(n->getPosition(0), OVXp3(1, 0, 0) - OVXp3(1, 0, 0).rotate(q));
    expectNear(n->getPosition(0), OVXp3(1, 1, 0));
    expectNear(n->getPosition(1), OVXp3(0, 0, 0));
}

TEST_F(OVXobjectTest, UnmovableNodesIgnoreSettersButTakeAPivot)
{
    Probe grid("grid");
    grid.setMovable(0);
    grid.setPosition(OVXp3(1, 2, 3));
    grid.translate(OVXp3(1, 0, 0));
    grid.setOrientation(OVXp3(0, 90, 0));
    grid.rotate(OVXp3(0, 90, 0));
    expectNear(grid.getPosition(1), OVXp3(0, 0, 0));
    expectNear(grid.getPosition(0), OVXp3(0, 0, 0));
    EXPECT_EQ(grid.getOrientation(1).w, 1.0);
    grid.setPivot(OVXp3(0, 1, 0));
    expectNear(grid.getPivot(), OVXp3(0, 1, 0));
}

TEST_F(OVXobjectTest, SettersRefreshTheWorldValues)
{
    Probe root("root", 1);
    Probe* parent = new Probe("parent");
    Probe* child = new Probe("child");
    root.attach(parent, 0, 0);
    parent->attach(child, 0, 0);
    parent->setPosition(OVXp3(10, 0, 0));  // refreshes parent and child
    expectNear(child->getPosition(0), OVXp3(10, 0, 0));
    child->translate(OVXp3(0, 2, 0));
    expectNear(child->getPosition(0), OVXp3(10, 2, 0));
    parent->rotate(OVXquaternion(OVXp3(0, 0, 1), 90));
    expectNear(child->getPosition(0), OVXp3(10, 0, 0) + OVXp3(0, 2, 0).rotate(parent->getOrientation(1)));
}

// A label made at the origin, unturned, skips its world refresh: its local and
// world values must be those a refresh gives, and any other placement (a -0,
// the identity turn written with w = -1) is still refreshed.
TEST_F(OVXobjectTest, NewLabelsHaveTheWorldValuesOfTheirPlacement)
{
    struct Case {
        OVXp3 position;
        OVXquaternion orientation;
    };
    const Case cases[] = {
        {OVXp3(0, 0, 0), OVXquaternion()},
        {OVXp3(-0.0, 0, 0), OVXquaternion()},
        {OVXp3(0, 0, 0), OVXquaternion(0, 0, 0, -1)},
        {OVXp3(0.5, 0.5, 0.5), OVXquaternion()},
        {OVXp3(0, 0, 0), OVXquaternion(OVXp3(0, 0, 1), 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << " " << c.orientation.w);
        OVXtextLabel made(nullptr, "a", 0.5, OVXcolor(1, 0.5, 0), c.position, c.orientation);
        OVXtextLabel placed(nullptr, "a", 0.5, OVXcolor(1, 0.5, 0), OVXp3(3, 4, 5), OVXquaternion(10, 20, 30));
        placed.setPlacement(&c.position, &c.orientation);
        EXPECT_EQ(std::memcmp(made.getWorld().matrix(), placed.getWorld().matrix(), 16 * sizeof(double)), 0);
        for (int local : {0, 1}) {
            const OVXp3 a = made.getPosition(local), b = placed.getPosition(local);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "local " << local;
            const OVXquaternion p = made.getOrientation(local), q = placed.getOrientation(local);
            EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.w == q.w) << "local " << local;
        }
        EXPECT_EQ(std::signbit(made.getPosition(1).x), std::signbit(c.position.x));
    }
}

// A node that no pass or refresh has reached has the identity as its world
// frame, even in the memory of a node whose world values were written before
// (the node pool hands that block to the next node of its size). Passes never
// write the world values of a root or a link (drawn in world coordinates), so
// theirs stay the identity whatever their own placement.
TEST_F(OVXobjectTest, WorldValuesNoPassWroteAreTheIdentity)
{
    auto expectIdentity = [](const OVXobject& n) {
        const OVXmatrixStack identity;
        EXPECT_EQ(std::memcmp(n.getWorld().matrix(), identity.matrix(), 16 * sizeof(double)), 0);
        EXPECT_TRUE(sameBits(n.getPosition(0), OVXp3()));
        const OVXquaternion q = n.getOrientation(0);
        const double turn[] = {q.x, q.y, q.z, q.w}, unturned[] = {0, 0, 0, 1};
        EXPECT_EQ(std::memcmp(turn, unturned, sizeof turn), 0);
    };
    const OVXp3 position(1, -2, 3), pivot(0.5, 0, 0);
    const OVXquaternion orientation(10, 20, 30);
    for (int type : {OVX_ROOT, OVX_LIGHT, OVX_SHAPE, OVX_TEXTLABEL}) {
        SCOPED_TRACE(type);
        Probe* before = new Probe("before", OVX_LIGHT);
        before->setPlacement(&position, &orientation, pivot);
        before->getOrientation(0);
        delete before;
        Probe fresh("fresh", type);
        expectIdentity(fresh);
        fresh.setPivot(pivot);
        if (type == OVX_ROOT)
            expectIdentity(fresh);
    }
    OVXobject a(OVX_SHAPE), b(OVX_SHAPE);
    auto* link = new OVXlink(&a, &b, 1.0f, OVXcolor(1, 0, 0), 1);
    link->setPlacement(&position, &orientation, pivot);
    expectIdentity(*link);
    Probe root("root", 1);
    root.attach(link, 0, 0);
    pass(root);
    expectIdentity(*link);
    expectIdentity(root);
}

// A shape or label that hangs nowhere leaves its refresh until its world
// values are read: they must be those of a refresh at once (a twin hanging
// at the top of a root, whose frame is the identity too), whether they are
// read directly, by a node that hangs below it, or by an attach that keeps
// the world transform; and a later attach does not change them.
TEST_F(OVXobjectTest, PendingWorldValuesAreThoseOfTheRefresh)
{
    struct Case {
        int type;
        OVXp3 position;
        OVXquaternion orientation;
        OVXp3 pivot;
    };
    const Case cases[] = {
        {OVX_SHAPE, OVXp3(1, -2, 3), OVXquaternion(10, 20, 30), OVXp3()},
        {OVX_SHAPE, OVXp3(-0.0, 0.5, 0), OVXquaternion(0, 0, 0, -1), OVXp3(0.25, 0, -0.0)},
        {OVX_TEXTLABEL, OVXp3(0.5, 0.5, 0.5), OVXquaternion(), OVXp3(-0.2, 0, 0)},
        {OVX_TEXTLABEL, OVXp3(0.1, 0.7, -0.3), OVXquaternion(-15, 60, 5), OVXp3(-0.2, 0.1, 0)},
    };
    auto sameWorld = [](const OVXobject& a, const OVXobject& b) {
        EXPECT_EQ(std::memcmp(a.getWorld().matrix(), b.getWorld().matrix(), 16 * sizeof(double)), 0);
        EXPECT_TRUE(sameBits(a.getPosition(0), b.getPosition(0)));
        const OVXquaternion r = a.getOrientation(0), s = b.getOrientation(0);
        EXPECT_TRUE(r.x == s.x && r.y == s.y && r.z == s.z && r.w == s.w);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.position.y);
        Probe root("root", 1);
        Probe* twin = new Probe("twin", c.type);
        root.attach(twin, 0, 0);
        twin->setPlacement(&c.position, &c.orientation, c.pivot);
        const OVXp3 childAt(0, 1, 0);

        {
            SCOPED_TRACE("read directly, after an attach");
            Probe* pending = new Probe("pending", c.type);
            pending->setPlacement(&c.position, &c.orientation, c.pivot);
            root.attach(pending, 0, 0);
            sameWorld(*pending, *twin);
        }
        {
            SCOPED_TRACE("read by a child's refresh");
            Probe* pending = new Probe("pending", c.type);
            pending->setPlacement(&c.position, &c.orientation, c.pivot);
            Probe* child = new Probe("child"), *twinChild = new Probe("twin child");
            pending->attach(child, 0, 0);
            twin->attach(twinChild, 0, 0);
            child->setPosition(childAt);
            twinChild->setPosition(childAt);
            sameWorld(*child, *twinChild);
            delete pending;
            delete twin->detach(twinChild);
        }
        {
            SCOPED_TRACE("read by an attach that keeps the world transform");
            Probe holder("holder"), twinHolder("twin holder");
            const OVXp3 at(4, 0, -1);
            holder.setPosition(at);
            twinHolder.setPosition(at);
            Probe* pending = new Probe("pending", c.type);
            pending->setPlacement(&c.position, &c.orientation, c.pivot);
            Probe* settled = new Probe("settled", c.type);
            root.attach(settled, 0, 0);
            settled->setPlacement(&c.position, &c.orientation, c.pivot);
            root.detach(settled);
            holder.attach(pending, 0, 1);
            twinHolder.attach(settled, 0, 1);
            EXPECT_TRUE(sameBits(pending->getPosition(1), settled->getPosition(1)));
        }
    }
}

// Placement and pivot in one refresh leave a node as the two setters do one
// after the other, movable or not.
TEST_F(OVXobjectTest, PlacementWithPivotIsBothSetters)
{
    for (int movable : {1, 0}) {
        SCOPED_TRACE(movable);
        Probe root("root", 1), a("a"), b("b");
        for (Probe* n : {&a, &b}) {
            root.attach(n, 1, 0);
            n->setMovable(movable);
        }
        const OVXp3 at(0.5, 0.5, 0.5), pivot(-0.2, 0, 0);
        const OVXquaternion turn(10, 20, 30);
        a.setPlacement(&at, &turn);
        a.setPivot(pivot);
        b.setPlacement(&at, &turn, pivot);
        EXPECT_EQ(std::memcmp(a.getWorld().matrix(), b.getWorld().matrix(), 16 * sizeof(double)), 0);
        for (int local : {0, 1}) {
            const OVXp3 p = a.getPosition(local), q = b.getPosition(local);
            EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0) << "local " << local;
        }
        const OVXquaternion p = a.getOrientation(1), q = b.getOrientation(1);
        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.w == q.w);
        const OVXp3 pa = a.getPivot(), pb = b.getPivot();
        EXPECT_EQ(std::memcmp(&pa, &pb, sizeof pa), 0);
        for (Probe* n : {&a, &b})
            root.detach(n);
    }
}

TEST_F(OVXobjectTest, RotateMultipliesOnTheLeft)
{
    Probe n("n");
    OVXquaternion a(10, 0, 0), b(0, 30, 0);
    n.setOrientation(a);
    n.rotate(b);
    expectSameRotation(n.getOrientation(1), b * a);
}

TEST_F(OVXobjectTest, WorldOrientationIsChildTimesParent)
{
    Probe root("root", 1);
    Probe* parent = new Probe("parent");
    Probe* child = new Probe("child");
    root.attach(parent, 0, 0);
    parent->attach(child, 0, 0);
    OVXquaternion P(20, -35, 50), L(-15, 60, 5);
    parent->setOrientation(P);
    child->setOrientation(L);
    pass(root);
    expectSameRotation(child->getOrientation(0), L * P);
}

TEST_F(OVXobjectTest, SiblingRefreshUsesTheFrameItIsDrawnIn)
{
    Probe root("root", 1);
    Probe* holder = new Probe("holder");
    Probe* vertex = new Probe("vertex");
    Probe* label = new Probe("label");
    root.attach(holder, 0, 0);
    holder->attach(vertex, 0, 0);
    vertex->attach(label, 1, 0);
    holder->setPosition(OVXp3(0, 0, -3));
    holder->setOrientation(OVXp3(0, 40, 0));
    vertex->setPivot(OVXp3(0.5, 0, 0));
    vertex->setPosition(OVXp3(5, 1, 0));
    vertex->setOrientation(OVXp3(30, 0, 60));
    pass(root);
    label->setPosition(OVXp3(2, 2, 2));  // refresh between passes
    OVXp3 refreshed = label->getPosition(0);
    OVXquaternion refreshedTurn = label->getOrientation(0);
    pass(root);
    expectNear(refreshed, label->getPosition(0));
    expectSameRotation(refreshedTurn, label->getOrientation(0));
}

TEST_F(OVXobjectTest, AttachKeepingTheWorldTransform)
{
    Probe root("root", 1);
    Probe* obj = new Probe("obj");
    Probe* target = new Probe("target");
    root.attach(obj, 0, 0);
    root.attach(target, 0, 0);
    obj->setPivot(OVXp3(0.25, 0, 0));
    obj->setPosition(OVXp3(1, 2, 3));
    obj->setOrientation(OVXp3(10, 20, 30));
    target->setPosition(OVXp3(-4, 1, 0));
    target->setOrientation(OVXp3(0, 0, 90));
    pass(root);
    OVXp3 where = obj->getPosition(0);
    OVXquaternion turn = obj->getOrientation(0);
    for (int asSibling = 0; asSibling < 2; asSibling++) {
        SCOPED_TRACE(asSibling);
        ASSERT_EQ(obj->getParent()->detach(obj), obj);
        EXPECT_EQ(target->attach(obj, asSibling, 1), 1);
        pass(root);
        expectNear(obj->getPosition(0), where);
        expectSameRotation(obj->getOrientation(0), turn);
    }
}

TEST_F(OVXobjectTest, BehavioursAreOwnedAndSkippedInTransformPasses)
{
    struct Counting : OVXbehaviour {
        Counting(OVXobject* t, int& runs, int& deleted) : OVXbehaviour(t), r(runs), d(deleted) {}
        ~Counting() override { d++; }
        void update() override { r++; }
        int& r;
        int& d;
    };
    int runs = 0, deleted = 0;
    {
        Probe n("n");
        n.setBehaviour(new Counting(&n, runs, deleted));
        EXPECT_EQ(n.getBehaviour()->getTarget(), &n);
        pass(n);
        n.setPosition(OVXp3(1, 0, 0));
        EXPECT_EQ(runs, 0);
        n.setBehaviour(new Counting(&n, runs, deleted));
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2);
}

TEST_F(OVXobjectTest, SerialsAreUniqueAndFindTheirNode)
{
    Probe a("a"), b("b");
    EXPECT_NE(a.getSerial(), b.getSerial());
    EXPECT_EQ(OVXobject::findBySerial(a.getSerial()), &a);
    std::uint32_t gone;
    {
        Probe c("c");
        gone = c.getSerial();
        EXPECT_EQ(OVXobject::findBySerial(gone), &c);
    }
    EXPECT_EQ(OVXobject::findBySerial(gone), nullptr);
    EXPECT_EQ(OVXobject::findBySerial(OVX_NO_SERIAL), nullptr);
    EXPECT_EQ(OVXobject::findBySerial(OVX_NO_NAME), nullptr);
}

TEST_F(OVXobjectTest, SerialsWrapPastReservedAndLiveValues)
{
    Probe live("live");
    OVXserials::setNext(0xFFFFFFFEu);
    Probe a("a"), b("b");
    EXPECT_EQ(a.getSerial(), 0xFFFFFFFEu);
    EXPECT_EQ(b.getSerial(), 1u == live.getSerial() ? 2u : 1u);  // skips 0xFFFFFFFF and 0
    OVXserials::setNext(live.getSerial());
    Probe c("c");
    EXPECT_NE(c.getSerial(), live.getSerial());
    EXPECT_EQ(OVXobject::findBySerial(live.getSerial()), &live);
    OVXserials::setNext(1000000);
}

// A page of serials that empties is kept as the spare for the next page: a
// node made at a serial of the emptied page again, and one made in a page
// after it, are both found, each under its own serial.
TEST_F(OVXobjectTest, SerialsOfAnEmptiedPageAreIssuedAndFoundAgain)
{
    const std::uint32_t page = 0x7F000000u, later = 0x7F100000u;
    OVXserials::setNext(page + 7);
    delete new Probe("gone");
    EXPECT_EQ(OVXobject::findBySerial(page + 7), nullptr);
    OVXserials::setNext(page + 7);
    Probe again("again");
    ASSERT_EQ(again.getSerial(), page + 7);
    OVXserials::setNext(later + 7);
    Probe next("next");
    ASSERT_EQ(next.getSerial(), later + 7);
    EXPECT_EQ(OVXobject::findBySerial(page + 7), &again);
    EXPECT_EQ(OVXobject::findBySerial(later + 7), &next);
    EXPECT_EQ(OVXobject::findBySerial(page + 8), nullptr);
    OVXserials::setNext(1000000);
}

// Pages that empty are kept for the pages needed next, several at a time:
// new nodes in other pages are found under their own serials, and nothing
// is found any more under the serials of the pages that went.
TEST_F(OVXobjectTest, SerialsOfSeveralEmptiedPagesAreNotFoundInTheirNextPages)
{
    const std::uint32_t first = 0x7E000000u, pageSize = 1024;
    std::vector<std::uint32_t> gone;
    for (std::uint32_t p = 0; p < 12; p++) {
        OVXserials::setNext(first + p * pageSize + 5);
        Probe* a = new Probe("a");
        Probe* b = new Probe("b");
        gone.push_back(a->getSerial());
        gone.push_back(b->getSerial());
        delete a;
        delete b;
    }
    std::vector<std::unique_ptr<Probe>> made;
    for (std::uint32_t p = 0; p < 12; p++) {
        OVXserials::setNext(first + (20 + p) * pageSize + 5);
        made.push_back(std::make_unique<Probe>("c"));
        made.push_back(std::make_unique<Probe>("d"));
    }
    for (std::uint32_t serial : gone)
        EXPECT_EQ(OVXobject::findBySerial(serial), nullptr) << serial;
    for (std::uint32_t i = 0; i < made.size(); i++) {
        EXPECT_EQ(made[i]->getSerial(), first + (20 + i / 2) * pageSize + 5 + i % 2);
        EXPECT_EQ(OVXobject::findBySerial(made[i]->getSerial()), made[i].get());
    }
    OVXserials::setNext(1000000);
}

// Blocks of mixed sizes never overlap and are aligned for any node; a freed
// block is handed out again only for a node of its own size class.
TEST(OVXnodePool, BlocksAreDistinctAlignedAndReusedBySize)
{
    const std::size_t sizes[] = {8, 48, 200, 688, 800, 4096, 5000, 100000};
    std::vector<std::pair<char*, std::size_t>> blocks;
    for (int round = 0; round < 50; round++)
        for (std::size_t size : sizes) {
            auto* b = static_cast<char*>(OVXnodePool::allocate(size));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
            std::memset(b, static_cast<int>(blocks.size() & 0xFF), size);
            blocks.emplace_back(b, size);
        }
    for (std::size_t i = 0; i < blocks.size(); i++)
        for (std::size_t j = 0; j < blocks[i].second; j += 97)
            ASSERT_EQ(static_cast<unsigned char>(blocks[i].first[j]), i & 0xFF) << "block " << i << " overwritten";
    void* link = blocks[4].first;  // 800 bytes
    OVXnodePool::release(link, 800);
    blocks.erase(blocks.begin() + 4);
    void* label = OVXnodePool::allocate(688);
    void* again = OVXnodePool::allocate(790);  // the same class as 800
    if (OVXnodePool::pooling()) {
        EXPECT_NE(label, link);
        EXPECT_EQ(again, link);
    }
    OVXnodePool::release(label, 688);
    OVXnodePool::release(again, 790);
    for (auto& [b, size] : blocks)
        OVXnodePool::release(b, size);
}

TEST(OVXshared, CountsHolders)
{
    struct Resource : OVXshared {};
    Resource r;
    r.AddRef();
    EXPECT_EQ(r.Release(), 0);
    r.AddRef();
    r.AddRef();
    EXPECT_EQ(r.getReferenceCount(), 2);
    EXPECT_EQ(r.Release(), 1);
    EXPECT_DEATH(
        {
            r.Release();
            r.Release();
        },
        "m_NrReferences >= 0");
}

// A lasting name is the caller's text itself, never copied or freed: searches
// find it, and a later name of either kind, a copy, an empty name and the
// destructor leave the text alone (a free of it would corrupt the heap, which
// the address-sanitizer build reports).
TEST_F(OVXobjectTest, LastingNamesPointToTheirTextAndAreNeverFreed)
{
    static char text[] = "__label__";
    static char other[] = "other";
    struct Case {
        const char* step;  // lasting: "L:text", "L:other", "L:" (empty), "L0" (null); else a copy of that name
        const char* expected;
    };
    const Case sequences[][4] = {
        {{"L:text", "__label__"}, {"plain", "plain"}, {"L:other", "other"}, {"L:text", "__label__"}},
        {{"plain", "plain"}, {"L:text", "__label__"}, {"L:", ""}, {"again", "again"}},
        {{"L:text", "__label__"}, {"L0", ""}, {"L:other", "other"}, {"", ""}},
    };
    for (const auto& sequence : sequences) {
        Probe* root = new Probe("root", 1);
        Probe* node = new Probe("start");
        root->attach(node, 1, 0);
        for (const Case& c : sequence) {
            SCOPED_TRACE(c.step);
            if (!std::strcmp(c.step, "L:text"))
                node->setLastingName(text);
            else if (!std::strcmp(c.step, "L:other"))
                node->setLastingName(other);
            else if (!std::strcmp(c.step, "L:"))
                node->setLastingName("");
            else if (!std::strcmp(c.step, "L0"))
                node->setLastingName(nullptr);
            else
                node->setName(c.step);
            EXPECT_STREQ(node->name().cstr(), c.expected);
            EXPECT_EQ(node->name().length(), static_cast<int>(std::strlen(c.expected)));
            const bool lasting = !std::strncmp(c.step, "L:", 2) && *c.expected;
            EXPECT_EQ(static_cast<const char*>(node->name()) == text || static_cast<const char*>(node->name()) == other,
                      lasting);
            if (*c.expected) {
                EXPECT_EQ(root->findByName(c.expected), node);
            }
            // A copy owns a copy of the name.
            OVXnamed copy(*node);
            EXPECT_STREQ(copy.name().cstr(), c.expected);
            if (*c.expected) {
                EXPECT_NE(static_cast<const char*>(copy.name()), static_cast<const char*>(node->name()));
            }
            copy = *node;
            EXPECT_STREQ(copy.getName().cstr(), c.expected);
        }
        node->setLastingName(text);
        EXPECT_EQ(root->detachByName(String("__label__")), node);
        delete node;
        delete root;
        EXPECT_STREQ(text, "__label__");
        EXPECT_STREQ(other, "other");
    }
}
