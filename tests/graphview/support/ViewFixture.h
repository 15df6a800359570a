#pragma once

// A graph view over a world like a 3D window's (a perspective camera at
// (0, -2, -5) turned 10 degrees about x), without a GL context; helpers to
// read the view's scene objects and to describe a whole scene as text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graph/DirectedGraph.h"
#include "graph/DirectedGraphRule.h"
#include "graph/GraphObserver.h"
#include "scene/OVXcamera.h"
#include "scene/OVXlink.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXpolygon.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "scene/OVXtext.h"
#include "support/Worlds.h"
#include "tests/graph/support/RuleTestSupport.h"
#include "views/ElementAttributes.h"
#include "views/GraphView.h"
#include "views/SceneNavigator.h"

namespace zxtest {

// The view's objects at the top level of the world (shapes and links of
// subtype -1), in list order.
inline std::vector<OVXobject*> viewObjects(OVXscene* world)
{
    std::vector<OVXobject*> out;
    for (auto* n = world->getRoot()->getSiblings().headNode(); n; n = n->next)
        if ((*n->item)->getSubtype() == -1)
            out.push_back(*n->item);
    return out;
}

inline bool contains(const std::vector<OVXobject*>& objects, const OVXobject* o)
{
    return std::find(objects.begin(), objects.end(), o) != objects.end();
}

// The label nodes anywhere in the world.
inline int countLabels(OVXobject* node)
{
    int n = node->name() == "__label__" ? 1 : 0;
    for (auto* c = node->getChildren().headNode(); c; c = c->next)
        n += countLabels(*c->item);
    for (auto* c = node->getSiblings().headNode(); c; c = c->next)
        n += countLabels(*c->item);
    return n;
}
inline int countLabels(OVXscene* world) { return countLabels(world->getRoot()); }

inline OVXtextLabel* labelOf(OVXobject* object)
{
    OVXobject* l = object->findByName("__label__");
    return l && l->getType() == OVX_TEXTLABEL ? static_cast<OVXtextLabel*>(l) : nullptr;
}

// The material of a shape's first face.
inline OVXmaterial* materialOf(OVXshape* s)
{
    OVXgeometry* g = s->getGeometry();
    return g && g->getPolygon(0) ? dynamic_cast<OVXmaterial*>(g->getPolygon(0)->getAttribute()) : nullptr;
}

inline std::string num(double d)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", std::fabs(d) < 5e-5 ? 0.0 : d);
    return b;
}

inline std::string point(const OVXp3& p) { return "(" + num(p.x) + " " + num(p.y) + " " + num(p.z) + ")"; }
inline std::string colour(const OVXcolor& c) { return "(" + num(c.r) + " " + num(c.g) + " " + num(c.b) + ")"; }

inline ::testing::AssertionResult near(const OVXp3& got, const OVXp3& want, double eps = 1e-9)
{
    if (got.nearlyEquals(want, eps))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << point(got) << " instead of " << point(want);
}

// Everything a view's scene shows, as text: each view object in list order
// (type, transform, geometry and colour, link ends by place, curve, label),
// then which object each vertex and edge links to, and the graph's file text.
inline std::string describeScene(GraphView& view, const TempDir& dir)
{
    std::vector<OVXobject*> objects = viewObjects(view.getWorld());
    auto placeOf = [&](const OVXobject* o) {
        for (std::size_t i = 0; i < objects.size(); i++)
            if (objects[i] == o)
                return static_cast<int>(i);
        return -1;
    };
    std::ostringstream s;
    for (OVXobject* o : objects) {
        if (o->getType() == OVX_SHAPE) {
            auto* shape = static_cast<OVXshape*>(o);
            OVXmaterial* m = materialOf(shape);
            s << "shape " << point(o->getPosition(1)) << " " << point(o->getOrientation(1).getEuler()) << " "
              << point(shape->getScale()) << " " << shape->getGeometry()->getName().cstr() << " "
              << (m ? colour(m->getDiffuse()) : "-");
        } else {
            auto* link = static_cast<OVXlink*>(o);
            s << "link " << placeOf(link->getFrom()) << "->" << placeOf(link->getTo()) << " "
              << colour(link->getColor()) << " " << point(link->getArrowScale()) << " curved " << link->isCurved()
              << " " << point(link->getCurveOffset());
        }
        if (OVXtextLabel* l = labelOf(o))
            s << " label '" << l->getText().cstr() << "' " << num(l->getSize());
        s << "\n";
    }
    for (auto* n = view.getGraph()->getVertices()->headNode(); n; n = n->next)
        s << "v" << placeOf(view.objectOf(*n->item)) << " ";
    for (auto* n = view.getGraph()->getEdges()->headNode(); n; n = n->next)
        s << "e" << placeOf(view.objectOf(*n->item)) << " ";
    s << "\n" << dgText(dir, *view.getGraph()) << "modified " << view.isModified() << "\n";
    return s.str();
}

// Forwards a rewriting step's events to a view, as the interpreter window does.
// Two vertices left and right of the origin joined by an edge, and a third
// one above, as the picking and window tests click at them.
inline const char* const clickScene = R"(directed graph G {
    vertex 1 { label a vector position = (-1.5 0 0) }
    vertex 2 { label b vector position = (1.5 0 0) }
    vertex 3 { vector position = (0 1.2 0) }
    edge 1 -> 2
})";

// Without tracking it only synchronises where asked to.
class StepTracker : public GraphObserver {
public:
    explicit StepTracker(GraphView* v) : view(v) {}
    void notify(int event, void* d1, void* d2, void*, void*) override
    {
        if (tracking)
            view->trackStep(event, d1, d2);
        if (event == IntermediateGraph && syncAtIntermediate)
            view->syncScene();
    }
    GraphView* view;
    bool tracking = true;
    bool syncAtIntermediate = false;
};

// A view over a world like a 3D window's; the view goes before the world.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override { view = std::make_unique<GraphView>(new DirectedGraph, world, nullptr); }
    void TearDown() override
    {
        view.reset();
        delete world;
    }

    DirectedGraph& graph() { return *view->getGraph(); }
    void load(const std::string& dgText)
    {
        ASSERT_TRUE(view->load(dir.write("view.dg", dgText).c_str()));
    }
    std::vector<OVXobject*> objects() { return viewObjects(world); }
    OVXshape* shapeOf(AttributedObject* v) { return static_cast<OVXshape*>(view->objectOf(v)); }
    OVXlink* linkOf(AttributedObject* e) { return static_cast<OVXlink*>(view->objectOf(e)); }
    std::vector<DirectedGraphVertex*> vertices() { return zxtest::vertices(graph()); }
    std::vector<DirectedGraphEdge*> edges() { return zxtest::edges(graph()); }
    std::unique_ptr<DirectedGraphRule> rule(const std::string& text) { return ruleFrom(dir, text); }

    TempDir dir;
    OVXscene* world = newWorld();
    std::unique_ptr<GraphView> view;
};

}  // namespace zxtest
