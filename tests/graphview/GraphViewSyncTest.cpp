// Keeping the scene in step after rewriting steps: what syncScene deletes,
// keeps and makes, the two hooks update and storeTransform, and the
// agreement of the walk over everything with the visit of what the noted
// steps touched.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>

#include "foundation/BlockPool.h"
#include "foundation/Random.h"
#include "support/ViewFixture.h"

namespace {

using namespace zxtest;
namespace EA = ElementAttributes;

// A step's rules. "grow" relabels an a and hangs a new c on it; "twin" adds a
// parallel edge each way beside an edge b -> c and a loop at b; "cut" deletes
// an edge b -> c; "paint" relabels and recolours a c, gives it a place and
// turns its edge; "drop" deletes an isolated d; "seed" (no left-hand side)
// adds an isolated d; "replace" deletes an e with every edge at it and joins
// a new f to its neighbours.
const char* const grow = R"(directed graphrule grow {
    left-hand side { vertex 1 { label a } }
    interface { vertex 1 <-> 2 }
    right-hand side { vertex 2 { label b } vertex 3 { label c } edge 4 : 2 -> 3 edge 5 : 3 -> 2 { label back } }
})";
const char* const twin = R"(directed graphrule twin {
    left-hand side { vertex 1 { label b } vertex 2 { label c } edge 3 : 1 -> 2 }
    interface { vertex 1 <-> 4 vertex 2 <-> 5 edge 3 <-> 6 }
    right-hand side { vertex 4 { label * } vertex 5 { label * } edge 6 : 4 -> 5 { label * }
        edge 7 : 4 -> 5 { vector color = (0 0 1) } edge 8 : 5 -> 4 edge 9 : 4 -> 4 }
})";
const char* const cut = R"(directed graphrule cut {
    left-hand side { vertex 1 { label b } vertex 2 { label c } edge 3 : 1 -> 2 }
    interface { vertex 1 <-> 4 vertex 2 <-> 5 }
    right-hand side { vertex 4 { label * } vertex 5 { label * } }
})";
const char* const paint = R"(directed graphrule paint {
    left-hand side { vertex 1 { label c } vertex 2 { label * } edge 3 : 2 -> 1 }
    interface { vertex 1 <-> 4 vertex 2 <-> 5 edge 3 <-> 6 }
    right-hand side { vertex 4 { label e vector color = (0 1 0) vector position = (1 1 1) }
        vertex 5 { label * } edge 6 : 5 -> 4 { label painted vector scale = (2 2 2) vector color = (1 1 0) } }
})";
const char* const drop = R"(directed graphrule drop {
    left-hand side { vertex 1 { label d } }
    interface { }
    right-hand side { }
})";
const char* const seed = R"(directed graphrule seed {
    left-hand side { }
    interface { }
    right-hand side { vertex 1 { label d } }
})";
const char* const replace = R"(directed graphrule replace {
    left-hand side { vertex @ 1 { label e } }
    interface { }
    right-hand side { vertex 2 @ 1 { label f } }
})";

const char* const host = R"(directed graph H {
    vertex 1 { label a }
    vertex 2 { label a vector position = (2 0 0) }
    vertex 3 { label b }
    vertex 4 { label c }
    vertex 5 { label d }
    edge 3 -> 4
    edge 4 -> 1
    edge 1 -> 2 { label keep }
})";

class GraphViewSync : public ViewTest {
protected:
    // Applies the rule in the mode, the steps noted when tracking.
    int apply(const char* text, int mode, bool tracking, bool syncAtIntermediate = false)
    {
        auto r = rule(text);
        EXPECT_NE(r, nullptr) << text;
        StepTracker tracker(view.get());
        tracker.tracking = tracking;
        tracker.syncAtIntermediate = syncAtIntermediate;
        return graph().apply(r.get(), mode, &tracker);
    }
};

TEST_F(GraphViewSync, DeletedVertexTakesItsLinksAndLabels)
{
    for (bool tracking : {true, false}) {
        SCOPED_TRACE(tracking ? "steps noted" : "full walk");
        load(R"(directed graph H { vertex 1 { label a } vertex 2 { label b } vertex 3 { label c }
            vertex 4 { label d } edge 1 -> 2 { label x } edge 3 -> 1 edge 2 -> 3 })");
        std::vector<DirectedGraphVertex*> v = vertices();
        std::vector<OVXobject*> kept = {shapeOf(v[1]), shapeOf(v[2]), shapeOf(v[3]), linkOf(edges()[2])};
        OVXp3 where = kept[0]->getPosition(1);
        ASSERT_EQ(countLabels(world), 5);
        ASSERT_EQ(apply(R"(directed graphrule del {
            left-hand side { vertex 1 { label a } vertex 2 { label b } vertex 3 { label c }
                edge 4 : 1 -> 2 { label * } edge 5 : 3 -> 1 edge 6 : 2 -> 3 }
            interface { vertex 2 <-> 12 vertex 3 <-> 13 edge 6 <-> 16 }
            right-hand side { vertex 12 { label * } vertex 13 { label * } edge 16 : 12 -> 13 } })",
                        0, tracking),
                  0);
        view->syncScene();
        EXPECT_EQ(objects().size(), 4u);
        for (OVXobject* o : kept)
            EXPECT_TRUE(contains(objects(), o));
        EXPECT_TRUE(near(kept[0]->getPosition(1), where));
        EXPECT_EQ(countLabels(world), 3) << "the labels of a and of its edge went with them";
    }
}

TEST_F(GraphViewSync, NewVertexWithoutPositionLandsInTheCubeAndStays)
{
    load(host);
    for (int i = 0; i < 20; i++) {
        ASSERT_EQ(apply(seed, 0, i % 2 == 0), 0);
        view->syncScene();
    }
    for (DirectedGraphVertex* v : vertices()) {
        OVXp3 p;
        ASSERT_TRUE(EA::readPoint(v, "position", p));
        for (int axis = 0; axis < 3; axis++) {
            EXPECT_LE(std::fabs(p[axis]), 2.5);
        }
        EXPECT_TRUE(near(shapeOf(v)->getPosition(1), p));
    }
    std::string before = describeScene(*view, dir);
    view->syncScene();
    EXPECT_EQ(describeScene(*view, dir), before);
}

TEST_F(GraphViewSync, LabelsFollowTheRun)
{
    for (bool tracking : {true, false}) {
        SCOPED_TRACE(tracking ? "steps noted" : "full walk");
        load(R"(directed graph H { vertex 1 { label a } vertex 2 vertex 3 { label x } })");
        DirectedGraphVertex* unlabelled = vertices()[1];
        ASSERT_EQ(apply(R"(directed graphrule name {
            left-hand side { vertex 1 { label a } vertex 2 vertex 3 { label x } }
            interface { vertex 1 <-> 4 vertex 2 <-> 5 vertex 3 <-> 6 }
            right-hand side { vertex 4 vertex 5 { label named } vertex 6 { label * } vertex 7 { label fresh } } })",
                        0, tracking),
                  0);
        view->syncScene();
        std::vector<DirectedGraphVertex*> v = vertices();
        EXPECT_EQ(labelOf(shapeOf(v[0])), nullptr) << "a label that became empty goes";
        ASSERT_NE(labelOf(shapeOf(unlabelled)), nullptr);
        EXPECT_DOUBLE_EQ(labelOf(shapeOf(unlabelled))->getSize(), 0.4) << "a label gained during the run";
        EXPECT_DOUBLE_EQ(labelOf(shapeOf(v[3]))->getSize(), 0.5) << "the label of a vertex made in the run";

        v[2]->setLabel("");
        view->update(nullptr);
        EXPECT_EQ(labelOf(shapeOf(v[2]))->getText(), "x") << "update of every vertex keeps an emptied label";
    }
}

// A step that keeps a vertex where its object stands leaves the object
// alone; one that moves or turns it, or finds its object moved in the scene,
// places it again: world values always follow the vertex's own.
TEST_F(GraphViewSync, ObjectsOfKeptVerticesStandWhereTheirVerticesSay)
{
    const char* const turn = R"(directed graphrule turn {
        left-hand side { vertex 1 { label c } }
        interface { vertex 1 <-> 2 }
        right-hand side { vertex 2 { label c vector orientation = (0 90 0) } } })";
    const char* const keep = R"(directed graphrule keep {
        left-hand side { vertex 1 { label a } }
        interface { vertex 1 <-> 2 }
        right-hand side { vertex 2 { label kept } } })";
    auto worldMatchesLocal = [](OVXobject* o) {
        EXPECT_TRUE(near(o->getPosition(0), o->getPosition(1), 1e-9));
        EXPECT_TRUE(near(o->getOrientation(0).getEuler(), o->getOrientation(1).getEuler(), 1e-6));
    };
    for (bool tracking : {true, false}) {
        SCOPED_TRACE(tracking ? "steps noted" : "full walk");
        load(host);
        DirectedGraphVertex* a2 = vertices()[1];  // label a, at (2 0 0)
        DirectedGraphVertex* c = vertices()[3];
        OVXobject* cObject = shapeOf(c);
        cObject->setPosition(OVXp3(9, 9, 9));  // moved in the scene only
        ASSERT_EQ(apply(turn, 0, tracking), 0);
        ASSERT_EQ(apply(keep, 0, tracking), 0);
        ASSERT_EQ(apply(keep, 0, tracking), 0);
        view->syncScene();
        OVXp3 cPosition(1, 2, 3);
        ASSERT_TRUE(ElementAttributes::readPoint(c, "position", cPosition));
        EXPECT_TRUE(near(cObject->getPosition(1), cPosition));
        const OVXquaternion turned(OVXp3(0, 90, 0)), q = cObject->getOrientation(1);
        EXPECT_NEAR(std::fabs(q.x * turned.x + q.y * turned.y + q.z * turned.z + q.w * turned.w), 1.0, 1e-9);
        EXPECT_TRUE(near(shapeOf(a2)->getPosition(0), OVXp3(2, 0, 0)));
        EXPECT_EQ(labelOf(shapeOf(a2))->getText(), "kept");
        for (DirectedGraphVertex* v : vertices())
            worldMatchesLocal(shapeOf(v));
        // The position written into the vertex moves the object at the next step.
        ElementAttributes::writePoint(a2, "position", OVXp3(-3, 1, 0));
        a2->setLabel("a");
        ASSERT_EQ(apply(keep, 0, tracking), 0);
        view->syncScene();
        EXPECT_TRUE(near(shapeOf(a2)->getPosition(0), OVXp3(-3, 1, 0)));
        worldMatchesLocal(shapeOf(a2));
    }
}

TEST_F(GraphViewSync, NewParallelLinksCurveByTheirSignedPlace)
{
    for (bool tracking : {true, false}) {
        SCOPED_TRACE(tracking ? "steps noted" : "full walk");
        load(R"(directed graph H { vertex 1 { label b } vertex 2 { label c } edge 1 -> 2 })");
        OVXlink* old = linkOf(edges()[0]);
        ASSERT_EQ(apply(twin, 0, tracking), 0);
        view->syncScene();
        std::vector<DirectedGraphEdge*> e = edges();
        ASSERT_EQ(e.size(), 4u);
        EXPECT_EQ(linkOf(e[0]), old);
        EXPECT_EQ(old->isCurved(), 0) << "links already there keep their curve";
        EXPECT_TRUE(near(linkOf(e[1])->getCurveOffset(), OVXp3(0, 0.4330127, -0.25), 1e-6));
        EXPECT_TRUE(near(linkOf(e[2])->getCurveOffset(), OVXp3(0, 0, -0.5), 1e-6));
        EXPECT_EQ(linkOf(e[3])->isCurved(), 0) << "a lone loop";
        EXPECT_EQ(colour(linkOf(e[1])->getColor()), colour(OVXcolor(0, 0, 1)));
    }
}

// The same runs with and without the steps noted give the same scenes, step by
// step, through every kind of change; the random positions of new vertices
// included (the generator is seeded alike before each synchronisation).
TEST_F(GraphViewSync, NotedStepsAndFullWalkAgree)
{
    const char* const rules[] = {grow, twin, cut, paint, drop, seed, replace};
    for (int run = 0; run < 6; run++) {
        std::mt19937 pick(static_cast<unsigned>(run));
        std::vector<std::string> scenes[2];
        for (int tracking = 0; tracking < 2; tracking++) {
            std::mt19937 choices(static_cast<unsigned>(run));
            load(host);
            zx::setRandomizeFrozen(true);
            for (int step = 0; step < 30; step++) {
                int r = static_cast<int>(choices() % 7);
                int mode = static_cast<int>(choices() % 3);
                bool intermediate = choices() % 4 == 0;
                bool syncNow = choices() % 3 != 0;
                zx::randomSeed(static_cast<std::uint32_t>(step));
                apply(rules[r], mode, tracking == 1, intermediate);
                if (!syncNow)
                    continue;
                zx::randomSeed(static_cast<std::uint32_t>(1000 + step));
                view->syncScene();
                scenes[tracking].push_back(describeScene(*view, dir));
            }
            zx::setRandomizeFrozen(false);
        }
        ASSERT_EQ(scenes[0].size(), scenes[1].size());
        for (std::size_t i = 0; i < scenes[0].size(); i++)
            ASSERT_EQ(scenes[1][i], scenes[0][i]) << "run " << run << ", synchronisation " << i;
        EXPECT_GT(graph().vertexCount(), 3) << "run " << run;
    }
}

// One synchronisation after many steps (as a run leaves them between its
// synchronisations) visits dozens of changed, deleted and new elements, far enough apart
// for the memory of the later ones to be asked for ahead: the same scene as
// the full walk. (The steps take their first matches: random ones may write a
// new vertex order, and the two walks then make objects in different orders.)
TEST_F(GraphViewSync, ManyStepsInOneSynchronisationAgreeWithTheFullWalk)
{
    const char* const rules[] = {grow, twin, paint, drop, seed, replace};
    for (int run = 0; run < 3; run++) {
        std::string scenes[2];
        for (int tracking = 0; tracking < 2; tracking++) {
            std::mt19937 choices(static_cast<unsigned>(run));
            load(host);
            zx::setRandomizeFrozen(true);
            for (int step = 0; step < 60; step++) {
                zx::randomSeed(static_cast<std::uint32_t>(step));
                apply(rules[choices() % 6], 0, tracking == 1);
                view->completeNewVertices();  // as the interpreter window does between synchronisations
            }
            zx::randomSeed(static_cast<std::uint32_t>(run));
            view->syncScene();
            zx::setRandomizeFrozen(false);
            scenes[tracking] = describeScene(*view, dir);
        }
        EXPECT_EQ(scenes[1], scenes[0]) << "run " << run;
        EXPECT_GT(graph().vertexCount() + graph().edgeCount(), 20) << "run " << run;
    }
}

// A kept vertex's shape takes the scale its vertex has now, bit for bit (a
// -0 is a scale of its own), a missing component reading as 1; the scale it
// already has stays as it is.
TEST_F(GraphViewSync, KeptVertexTakesItsScale)
{
    const char* const keep = R"(directed graphrule keep {
        left-hand side { vertex 1 { label a } }
        interface { vertex 1 <-> 2 }
        right-hand side { vertex 2 { label b } } })";
    const struct {
        const char* before;
        std::vector<double> scale;
        OVXp3 want;
    } cases[] = {
        {"(1 1 1)", {2, 3, 4}, OVXp3(2, 3, 4)},
        {"(2 2 2)", {2, 2, 2}, OVXp3(2, 2, 2)},
        {"(0 1 0)", {-0.0, 1, -0.0}, OVXp3(-0.0, 1, -0.0)},
        {"(1 1 1)", {5, 6}, OVXp3(5, 6, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(point(c.want));
        load(std::string("directed graph H { vertex 1 { label a vector scale = ") + c.before + " } }");
        DirectedGraphVertex* v = vertices()[0];
        Vector<double> value(static_cast<int>(c.scale.size()));
        for (std::size_t i = 0; i < c.scale.size(); i++)
            value[static_cast<int>(i)] = c.scale[i];
        v->removeAttribute("scale");
        v->addAttribute(new VectorAttribute("scale", value));
        ASSERT_EQ(apply(keep, 0, true), 0);
        view->syncScene();
        EXPECT_EQ(labelOf(shapeOf(v))->getText(), "b");
        const OVXp3 got = shapeOf(v)->getScale();
        for (auto component : {&OVXp3::x, &OVXp3::y, &OVXp3::z})
            EXPECT_EQ(std::memcmp(&(got.*component), &(c.want.*component), sizeof(double)), 0) << point(got);
    }
}

// A batch whose first steps keep (relabel) every vertex and whose later steps
// delete most of them again: the kept ones are noted without their objects,
// and the visit asks ahead for their attributes only while they are still in
// the graph (the address sanitizer sees a read of a deleted one). The scene
// is the full walk's.
TEST_F(GraphViewSync, KeptVerticesDeletedLaterInTheBatchAgreeWithTheFullWalk)
{
    const char* const mark = R"(directed graphrule mark {
        left-hand side { vertex 1 { label a } }
        interface { vertex 1 <-> 2 }
        right-hand side { vertex 2 { label d } }
    })";
    constexpr int count = 40;
    std::string many = "directed graph M {\n";
    for (int i = 1; i <= count; i++)
        many += "vertex " + std::to_string(i) + " { label a vector position = (" + std::to_string(i) + " 0 0) }\n";
    many += "}\n";
    std::string scenes[2];
    for (int tracking = 0; tracking < 2; tracking++) {
        load(many);
        for (int i = 0; i < count; i++)
            ASSERT_EQ(apply(mark, 0, tracking == 1), 0) << "step " << i;
        for (int i = 0; i < count - 6; i++)
            ASSERT_EQ(apply(drop, 0, tracking == 1), 0) << "step " << i;
        view->syncScene();
        scenes[tracking] = describeScene(*view, dir);
        EXPECT_EQ(graph().vertexCount(), 6);
        EXPECT_EQ(objects().size(), 6u);
        for (DirectedGraphVertex* v : vertices()) {
            OVXtextLabel* label = labelOf(view->objectOf(v));
            ASSERT_NE(label, nullptr);
            EXPECT_STREQ(label->getText().cstr(), "d");
        }
    }
    EXPECT_EQ(scenes[1], scenes[0]);
}

// Vertices made between synchronisations get the view's attributes at once,
// with a "__link__" that names no object, and are known as new by that walk:
// one of them deleted by a later step (a new vertex then mostly takes its
// memory) is new all the same. After one synchronisation every vertex has
// one object of its own, its "__link__" names it after the other attributes
// the view gives, and the scene is the full walk's.
TEST_F(GraphViewSync, VerticesMadeBetweenSynchronisationsGetOneObjectEach)
{
    const char* const sequence[] = {seed, seed, drop, seed, drop, seed, drop, seed, seed, drop, seed};
    std::string scenes[2];
    int reused = 0;
    for (int tracking = 0; tracking < 2; tracking++) {
        load(host);
        zx::setRandomizeFrozen(true);
        // Two rounds: the second starts from the vertices the first linked.
        for (int round = 0; round < 2; round++) {
            std::vector<const DirectedGraphVertex*> madeBefore;
            for (std::size_t i = 0; i < std::size(sequence); i++) {
                zx::randomSeed(static_cast<std::uint32_t>(100 * round + i));
                ASSERT_EQ(apply(sequence[i], 0, tracking == 1), 0);
                view->completeNewVertices();
                for (DirectedGraphVertex* v : vertices()) {
                    if (view->objectOf(v))
                        continue;
                    std::uint32_t serial = 1;
                    ASSERT_TRUE(EA::readLink(v, serial)) << "step " << i;
                    EXPECT_EQ(serial, OVX_NO_SERIAL) << "step " << i;
                    if (std::find(madeBefore.begin(), madeBefore.end(), v) != madeBefore.end() &&
                        sequence[i] == seed && v == vertices().back())
                        reused++;
                    madeBefore.push_back(v);
                }
            }
            zx::randomSeed(static_cast<std::uint32_t>(99 + round));
            view->syncScene();
            std::vector<OVXobject*> seen;
            for (DirectedGraphVertex* v : vertices()) {
                OVXobject* o = view->objectOf(v);
                ASSERT_NE(o, nullptr);
                EXPECT_FALSE(contains(seen, o));
                seen.push_back(o);
                std::uint32_t serial = 0;
                ASSERT_TRUE(EA::readLink(v, serial));
                EXPECT_EQ(serial, o->getSerial());
                ASSERT_GE(v->getAttributes()->count(), 5);
                EXPECT_EQ((*v->getAttributes()->tailNode()->item)->name(), EA::link);
            }
            EXPECT_EQ(objects().size(), static_cast<std::size_t>(graph().vertexCount() + graph().edgeCount()));
        }
        zx::setRandomizeFrozen(false);
        scenes[tracking] = describeScene(*view, dir);
    }
    EXPECT_EQ(scenes[1], scenes[0]);
    if (zx::BlockPool::pooling()) {
        EXPECT_GT(reused, 0) << "a new vertex took the memory of one deleted before the synchronisation";
    }
}

// Between synchronisations most steps create no vertex, and the view tells so
// without reading one. A step that deletes a vertex and creates one leaves
// the count as it was: its vertex is completed at once all the same, with
// the position the full walk draws for it.
TEST_F(GraphViewSync, VertexReplacingAnotherIsCompletedAtItsStep)
{
    const char* const swapDG = R"(directed graphrule swapDG {
        left-hand side { vertex 1 { label d } }
        interface { }
        right-hand side { vertex 2 { label g } }
    })";
    const char* const swapGD = R"(directed graphrule swapGD {
        left-hand side { vertex 1 { label g } }
        interface { }
        right-hand side { vertex 2 { label d } }
    })";
    const char* const keep = R"(directed graphrule keep {
        left-hand side { vertex 1 { label a } }
        interface { vertex 1 <-> 2 }
        right-hand side { vertex 2 { label a } }
    })";
    std::string scenes[2];
    for (int tracking = 0; tracking < 2; tracking++) {
        load(host);
        zx::setRandomizeFrozen(true);
        for (int i = 0; i < 6; i++) {
            // A step that creates nothing first.
            ASSERT_EQ(apply(keep, 0, tracking == 1), 0);
            view->completeNewVertices();
            zx::randomSeed(static_cast<std::uint32_t>(10 + i));
            ASSERT_EQ(apply(i % 2 ? swapGD : swapDG, 0, tracking == 1), 0);
            view->completeNewVertices();
            DirectedGraphVertex* made = vertices().back();
            std::uint32_t serial = 1;
            ASSERT_TRUE(EA::readLink(made, serial)) << "step " << i;
            EXPECT_EQ(serial, OVX_NO_SERIAL) << "step " << i;
            EXPECT_NE(made->findAttribute(EA::position), nullptr) << "step " << i;
        }
        zx::randomSeed(99);
        view->syncScene();
        zx::setRandomizeFrozen(false);
        scenes[tracking] = describeScene(*view, dir);
    }
    EXPECT_EQ(scenes[1], scenes[0]);
}

// Noted steps are visited alone: an object the step did not touch is not put
// back where its vertex says (the full walk puts it back).
TEST_F(GraphViewSync, NotedStepsVisitOnlyWhatTheyTouched)
{
    for (bool tracking : {true, false}) {
        load(host);
        OVXobject* d = shapeOf(vertices()[4]);
        d->setPosition(OVXp3(9, 9, 9));
        ASSERT_EQ(apply(grow, 0, tracking), 0);
        view->syncScene();
        EXPECT_EQ(near(d->getPosition(1), OVXp3(9, 9, 9)).operator bool(), tracking);
        EXPECT_EQ(graph().vertexCount(), 6);
        EXPECT_EQ(objects().size(), 6u + 5u);
    }
}

TEST_F(GraphViewSync, ChangesOutsideTheStepsFallBackToTheFullWalk)
{
    load(host);
    DirectedGraphVertex* d = vertices()[4];
    std::uint32_t serial = shapeOf(d)->getSerial();
    graph().removeVertex(d);  // not a rewriting step
    ASSERT_EQ(apply(grow, 0, true), 0);
    view->syncScene();
    EXPECT_EQ(OVXobject::findBySerial(serial), nullptr);
    EXPECT_EQ(objects().size(), 5u + 5u);

    view->buildScene();
    DirectedGraphVertex* added = graph().addVertex();  // nothing noted at all: everything is walked
    view->syncScene();
    EXPECT_NE(shapeOf(added), nullptr);
    EXPECT_EQ(objects().size(), 6u + 5u);
}

TEST_F(GraphViewSync, UpdateAppliesAttributesToOneElement)
{
    load(R"(directed graph H { vertex 1 { label a } vertex 2 edge 1 -> 2 edge 1 -> 2 })");
    DirectedGraphEdge* e = edges()[1];
    OVXlink* link = linkOf(e);
    OVXp3 curve = link->getCurveOffset();
    e->addAttribute(new VectorAttribute("color", SceneDocument::pointToVector(OVXp3(0, 1, 1))));
    e->addAttribute(new VectorAttribute("scale", SceneDocument::pointToVector(OVXp3(2, 3, 4))));
    e->setLabel("fast");
    view->save(dir.path("x.dg").c_str());
    view->update(e);
    EXPECT_EQ(view->isModified(), 1);
    EXPECT_EQ(colour(link->getColor()), colour(OVXcolor(0, 1, 1)));
    EXPECT_TRUE(near(link->getArrowScale(), OVXp3(2, 3, 4)));
    EXPECT_EQ(labelOf(link)->getText(), "fast");
    EXPECT_TRUE(near(link->getCurveOffset(), curve));
    e->setLabel("");
    view->update(e);
    EXPECT_EQ(labelOf(link), nullptr);

    // Every vertex: transform and label, never colour or edges.
    DirectedGraphVertex* v = vertices()[0];
    EA::writePoint(v, "position", OVXp3(4, 5, 6));
    EA::writePoint(v, "color", OVXp3(1, 1, 1));
    view->update(nullptr);
    EXPECT_TRUE(near(shapeOf(v)->getPosition(1), OVXp3(4, 5, 6)));
    EXPECT_EQ(colour(materialOf(shapeOf(v))->getDiffuse()), colour(GraphView::vertexColor));
}

TEST_F(GraphViewSync, StoreTransformWritesTheWorldTransform)
{
    load(R"(directed graph H { vertex 1 vertex 2 edge 1 -> 2 })");
    view->save(dir.path("x.dg").c_str());
    view->storeTransform(linkOf(edges()[0]));
    view->storeTransform(world->getCamera());
    EXPECT_EQ(view->isModified(), 0) << "a node of no vertex";
    OVXshape* s = shapeOf(vertices()[1]);
    s->setPosition(OVXp3(1, -2, 3));
    s->setOrientation(OVXp3(10, 20, 30));
    s->setScale(OVXp3(2, 1, 0.5));
    view->storeTransform(s);
    EXPECT_EQ(view->isModified(), 1);
    OVXp3 p;
    ASSERT_TRUE(EA::readPoint(vertices()[1], "position", p));
    EXPECT_TRUE(near(p, OVXp3(1, -2, 3)));
    ASSERT_TRUE(EA::readPoint(vertices()[1], "orientation", p));
    EXPECT_TRUE(near(p, OVXp3(10, 20, 30), 1e-6));
    ASSERT_TRUE(EA::readPoint(vertices()[1], "scale", p));
    EXPECT_TRUE(near(p, OVXp3(2, 1, 0.5)));
}

// Steps on another graph (a copy carrying the same "__link__" values) reach
// the view's record as well: the scene stays as the full walk leaves it,
// which takes no notice of them, and the view's own step after them is
// followed alike.
TEST_F(GraphViewSync, StepsOnAnotherGraphLeaveTheSceneAlone)
{
    std::string scenes[2];
    for (int tracking = 0; tracking < 2; tracking++) {
        load(host);
        std::unique_ptr<Graph> copy(graph().clone());
        auto* other = static_cast<DirectedGraph*>(copy.get());
        StepTracker tracker(view.get());
        tracker.tracking = tracking == 1;
        for (const char* text : {drop, paint, replace}) {
            auto r = rule(text);
            ASSERT_EQ(other->apply(r.get(), 0, &tracker), 0) << text;
        }
        ASSERT_EQ(other->vertexCount(), 4);
        ASSERT_EQ(apply(grow, 0, tracking == 1), 0);
        zx::setRandomizeFrozen(true);
        zx::randomSeed(7);
        view->syncScene();
        zx::setRandomizeFrozen(false);
        scenes[tracking] = describeScene(*view, dir);
        EXPECT_EQ(objects().size(), 6u + 5u) << "the host and a grown c with two edges";
        for (DirectedGraphVertex* v : vertices())
            EXPECT_NE(shapeOf(v), nullptr);
        for (DirectedGraphEdge* e : edges())
            EXPECT_NE(linkOf(e), nullptr);
    }
    EXPECT_EQ(scenes[1], scenes[0]);
}

// Labels decorated with "__mark__" and "__var__", several in one
// synchronisation, each with its own text.
TEST_F(GraphViewSync, DecoratedLabelsOfOneSynchronisationKeepTheirTexts)
{
    load(R"(directed graph H { vertex 1 { label a } vertex 2 { label a } vertex 3 { label c } edge 1 -> 3 { label e } })");
    std::vector<DirectedGraphVertex*> v = vertices();
    v[0]->addAttribute(new StringAttribute("__mark__", "1"));
    v[0]->addAttribute(new StringAttribute("__var__", "x"));
    v[1]->addAttribute(new StringAttribute("__var__", "y"));
    edges()[0]->addAttribute(new StringAttribute("__mark__", "2"));
    ASSERT_EQ(apply(R"(directed graphrule both {
        left-hand side { vertex 1 { label a } vertex 2 { label a } vertex 3 { label c } edge 4 : 1 -> 3 { label e } }
        interface { vertex 1 <-> 5 vertex 2 <-> 6 vertex 3 <-> 7 edge 4 <-> 8 }
        right-hand side { vertex 5 { label p } vertex 6 { label q } vertex 7 { label * } edge 8 : 5 -> 7 { label f } } })",
                    0, true),
              0);
    view->syncScene();
    EXPECT_EQ(labelOf(shapeOf(v[0]))->getText(), "1 p(x)");
    EXPECT_EQ(labelOf(shapeOf(v[1]))->getText(), "q(y)");
    EXPECT_EQ(labelOf(shapeOf(v[2]))->getText(), "c");
    EXPECT_EQ(labelOf(linkOf(edges()[0]))->getText(), "2 f");
}

// A new edge label stands, until its first drawing, where a label placed at
// (0.5, 0.5, 0.5) and then given its follower's pivot stands.
TEST_F(GraphViewSync, NewEdgeLabelsTakeTheirFirstPlace)
{
    load(R"(directed graph H { vertex 1 vertex 2 edge 1 -> 2 { label x } })");
    ASSERT_EQ(apply(R"(directed graphrule link {
        left-hand side { vertex 1 vertex 2 edge 3 : 1 -> 2 { label x } }
        interface { vertex 1 <-> 4 vertex 2 <-> 5 edge 3 <-> 6 }
        right-hand side { vertex 4 vertex 5 edge 6 : 4 -> 5 { label * } edge 7 : 5 -> 4 { label y } } })",
                    0, true),
              0);
    view->syncScene();
    OVXtextLabel reference(nullptr, "x", 0.4, GraphView::labelColor, OVXp3(0.5, 0.5, 0.5), OVXquaternion());
    reference.setPivot(OVXp3(-0.2, 0, 0));
    for (DirectedGraphEdge* e : edges()) {
        OVXtextLabel* label = labelOf(linkOf(e));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(std::memcmp(label->getWorld().matrix(), reference.getWorld().matrix(), 16 * sizeof(double)), 0);
        const OVXp3 p = label->getPosition(1), q = reference.getPosition(1);
        EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0);
    }
}

// The attributes the view gives its elements take the shared copies of their
// names; they read, get replaced by another kind, copy and write as any
// attribute does.
TEST_F(GraphViewSync, AttributesTheViewAddsShareTheirNames)
{
    load(R"(directed graph H { vertex 1 { label a } vertex 2 { label b } edge 1 -> 2 })");
    std::vector<DirectedGraphVertex*> v = vertices();
    for (const char* name : {"representation", "position", "orientation", "scale", "__link__"}) {
        Attribute* a = v[0]->findAttribute(name);
        Attribute* b = v[1]->findAttribute(name);
        ASSERT_TRUE(a && b) << name;
        EXPECT_STREQ(a->name().cstr(), name);
        EXPECT_EQ(a->name().cstr(), b->name().cstr()) << name << ": one text for both";
    }
    EXPECT_EQ(edges()[0]->findAttribute("__link__")->name().cstr(), v[0]->findAttribute("__link__")->name().cstr());

    // An "orientation" of another kind is replaced by a vector.
    ASSERT_TRUE(v[0]->removeAttribute("orientation"));
    v[0]->addAttribute(new StringAttribute("orientation", "up"));
    shapeOf(v[0])->setOrientation(OVXp3(0, 0, 90));
    view->storeTransform(shapeOf(v[0]));
    OVXp3 turn;
    ASSERT_TRUE(EA::readPoint(v[0], "orientation", turn));
    EXPECT_TRUE(near(turn, OVXp3(0, 0, 90), 1e-9));

    std::unique_ptr<Graph> copy(graph().clone());
    auto* other = static_cast<DirectedGraph*>(copy.get());
    EXPECT_EQ(dgText(dir, *other), dgText(dir, graph()));
    const std::string text = dgText(dir, graph());
    for (const char* name : {"representation", "position", "orientation", "scale"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
    EXPECT_EQ(text.find("__link__"), std::string::npos);
    copy.reset();
    // Dropped and given again.
    for (DirectedGraphVertex* x : v)
        x->clearAttributes();
    view->syncScene();
    EXPECT_NE(v[0]->findAttribute("__link__"), nullptr);
    EXPECT_EQ(objects().size(), 3u);
}

TEST_F(GraphViewSync, ForeignLinkIsReplacedByAnObjectOfTheView)
{
    load(host);
    DirectedGraphVertex* v = graph().addVertex();
    v->addAttribute(new IntegerAttribute("__link__", static_cast<int>(shapeOf(vertices()[0])->getSerial())));
    DirectedGraphVertex* w = graph().addVertex();
    w->addAttribute(new IntegerAttribute("__link__", 12345));
    view->syncScene();
    EXPECT_NE(shapeOf(v), nullptr);
    EXPECT_NE(shapeOf(v), shapeOf(vertices()[0]));
    EXPECT_NE(shapeOf(w), nullptr);
    EXPECT_EQ(objects().size(), 7u + 3u);
}

// A new text goes to the label a search by name finds first (the object's
// children before its siblings), whatever else hangs beside the object.
TEST_F(GraphViewSync, NewLabelTextGoesToTheLabelTheSearchFindsFirst)
{
    auto newLabel = [](const char* name, const char* text) {
        auto* l = new OVXtextLabel(nullptr, text, 1.0, OVXcolor(1, 1, 1, 1), OVXp3(0, 0, 0), OVXquaternion());
        l->setName(name);
        return l;
    };
    enum Extra { None, ChildLabel, SiblingInFront, CopiedNameInFront };
    for (Extra extra : {None, ChildLabel, SiblingInFront, CopiedNameInFront}) {
        SCOPED_TRACE(static_cast<int>(extra));
        load(R"(directed graph H { vertex 1 { label a } })");
        DirectedGraphVertex* v = vertices()[0];
        OVXshape* shape = shapeOf(v);
        OVXtextLabel* own = labelOf(shape);
        ASSERT_NE(own, nullptr);
        OVXtextLabel* other = nullptr;
        if (extra == ChildLabel)
            shape->attach(other = newLabel("__label__", "child"), 0, 0);
        else if (extra == SiblingInFront)
            shape->attach(other = newLabel("other", "front"), 1, 0);
        else if (extra == CopiedNameInFront)
            shape->attach(other = newLabel("__label__", "copy"), 1, 0);
        const int labels = countLabels(world);
        v->setLabel("b");
        view->update(v);
        EXPECT_EQ(countLabels(world), labels) << "no label is added";
        const bool otherTakesIt = extra == ChildLabel || extra == CopiedNameInFront;
        EXPECT_EQ(own->getText(), otherTakesIt ? "a" : "b");
        if (other) {
            EXPECT_EQ(other->getText(), otherTakesIt ? "b" : "front");
        }
    }
}

}  // namespace
