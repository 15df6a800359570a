// The graph view's editing operations: new, connected, copied, marked and
// deleted vertices and edges, with their scene objects and parallel links.

#include <gtest/gtest.h>

#include "support/ViewFixture.h"

namespace {

using namespace zxtest;
namespace EA = ElementAttributes;

class GraphViewEdit : public ViewTest {
protected:
    OVXobject* newVertex(const OVXp3& at = OVXp3())
    {
        // Sphere at the given point with zero orientation, unit scale and the default vertex
        // colour; the scene object is returned because connect and the delete calls take objects.
        return view->objectOf(view->addVertex("sphere", at, OVXp3(), OVXp3(1, 1, 1), GraphView::vertexColor));
    }
    // Saving brings isModified back to 0, so a later 1 shows a change made after it; a failed save
    // stops the test.
    void unmodify() { ASSERT_TRUE(view->save(dir.path("saved.dg").c_str())); }
};

TEST_F(GraphViewEdit, NewVertexCarriesItsAttributesInOrder)
{
    DirectedGraphVertex* v = view->addVertex("cube", OVXp3(1, 2, 3), OVXp3(0, 30, 0), OVXp3(2, 2, 2), OVXcolor(1, 0, 0));
    EXPECT_EQ(view->isModified(), 1);
    std::vector<std::string> names;
    for (auto* n = v->getAttributes()->headNode(); n; n = n->next)
        names.push_back((*n->item)->name().cstr());
    // The five attributes come in the order addVertex takes them, with __link__ added last.
    EXPECT_EQ(names, (std::vector<std::string>{"position", "orientation", "scale", "color", "representation", "__link__"}));
    OVXshape* s = shapeOf(v);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(view->findVertex(s), v);
    EXPECT_EQ(view->findEdge(s), nullptr);
    EXPECT_TRUE(near(s->getPosition(1), OVXp3(1, 2, 3)));
    EXPECT_EQ(labelOf(s), nullptr);
    EXPECT_TRUE(v->getLabel().isEmpty());
}

TEST_F(GraphViewEdit, ConnectingRespreadsTheLinksBetweenTwoVertices)
{
    OVXobject* a = newVertex();
    OVXobject* b = newVertex(OVXp3(2, 0, 0));
    DirectedGraphEdge* ab = view->connect(a, b);
    ASSERT_NE(ab, nullptr);
    // A lone edge between two vertices is straight and drawn red, and no colour attribute is
    // written into the edge.
    EXPECT_EQ(linkOf(ab)->isCurved(), 0);
    EXPECT_EQ(colour(linkOf(ab)->getColor()), colour(OVXcolor(1, 0, 0)));
    EXPECT_EQ(ab->findAttribute("color"), nullptr);
    EXPECT_EQ(view->findEdge(linkOf(ab)), ab);

    // b -> a beside a -> b: n = 2, a -> b at angle 0, b -> a at 2pi - pi.
    DirectedGraphEdge* ba = view->connect(b, a);
    // The second edge respreads the first one too: ab, straight before, now has the same offset as
    // ba.
    EXPECT_TRUE(near(linkOf(ab)->getCurveOffset(), OVXp3(0, 0, 0.5), 1e-9));
    EXPECT_TRUE(near(linkOf(ba)->getCurveOffset(), OVXp3(0, 0, 0.5), 1e-9));
    EXPECT_EQ(linkOf(ba)->isCurved(), 1);

    DirectedGraphEdge* ab2 = view->connect(a, b);
    // With three links the new offset still has length 0.5 (0.4330127² + 0.25² = 0.25), turned 120
    // degrees from +z towards +y in the y-z plane.
    EXPECT_TRUE(near(linkOf(ab2)->getCurveOffset(), OVXp3(0, 0.4330127, -0.25), 1e-6));

    // Deleting down to one edge straightens it; deleting the last changes nothing.
    view->deleteEdge(linkOf(ab2));
    view->deleteEdge(linkOf(ba));
    EXPECT_EQ(linkOf(ab)->isCurved(), 0);
    EXPECT_EQ(graph().edgeCount(), 1);
    view->deleteEdge(linkOf(ab));
    EXPECT_EQ(graph().edgeCount(), 0);
    // Only the two vertex shapes remain; every link went with its edge.
    EXPECT_EQ(objects().size(), 2u);
}

TEST_F(GraphViewEdit, ConnectToSomethingElseChangesNothing)
{
    OVXobject* a = newVertex();
    // A world object that is neither vertex nor edge, used as an end and as a target of edits.
    auto* ground = new OVXshape();
    ground->setName("__GRID__");
    world->add(ground, nullptr, 1);
    unmodify();
    EXPECT_EQ(view->connect(a, ground), nullptr);
    EXPECT_EQ(view->connect(ground, a), nullptr);
    // A null end is refused like a foreign object, and none of these calls sets the modified flag.
    EXPECT_EQ(view->connect(a, nullptr), nullptr);
    EXPECT_EQ(view->isModified(), 0);
    view->deleteVertex(ground);
    view->deleteEdge(ground);
    view->setMark(ground, "1");
    view->storeTransform(ground);
    EXPECT_EQ(view->isModified(), 0);
    EXPECT_EQ(graph().edgeCount(), 0);
}

TEST_F(GraphViewEdit, ConnectingAVertexToItselfMakesALoop)
{
    OVXobject* a = newVertex();
    DirectedGraphEdge* loop = view->connect(a, a);
    ASSERT_NE(loop, nullptr);
    // Both ends of the loop are the same vertex.
    EXPECT_EQ(loop->getSource(), loop->getTarget());
    // One loop counts twice and takes its second offset: 2pi - pi, mirrored.
    EXPECT_EQ(linkOf(loop)->isCurved(), 1);
    EXPECT_TRUE(near(linkOf(loop)->getCurveOffset(), OVXp3(0, 0, 0.5), 1e-9));
}

TEST_F(GraphViewEdit, DeletingAVertexTakesItsEdgesAndALoopOnce)
{
    load(R"(directed graph G { vertex 1 { label a } vertex 2 vertex 3
        edge 1 -> 1 { label loop } edge 1 -> 2 { label out } edge 3 -> 1 edge 2 -> 3 })");
    // edges()[3] is 2 -> 3, the only edge that does not touch vertex 1.
    OVXobject* kept = linkOf(edges()[3]);
    unmodify();
    view->deleteVertex(shapeOf(vertices()[0]));
    EXPECT_EQ(view->isModified(), 1);
    EXPECT_EQ(graph().vertexCount(), 2);
    EXPECT_EQ(graph().edgeCount(), 1);
    // Two vertex shapes and the one link left; the loop, met at both of its ends, is removed only
    // once.
    EXPECT_EQ(objects().size(), 3u);
    EXPECT_TRUE(contains(objects(), kept));
    // The labels of vertex 1, the loop and the out edge are all gone, and no other label remains.
    EXPECT_EQ(countLabels(world), 0);
}

TEST_F(GraphViewEdit, AMarkStaysOnceGiven)
{
    load("directed graph G { vertex 1 { label a } vertex 2 edge 1 -> 2 { label e } }");
    OVXobject* a = shapeOf(vertices()[0]);
    OVXobject* e = linkOf(edges()[0]);
    unmodify();
    view->setMark(a, "1");
    // The mark comes before the label text with a space, and the label size is 0.5.
    EXPECT_EQ(labelOf(a)->getText(), "1 a");
    EXPECT_DOUBLE_EQ(labelOf(a)->getSize(), 0.5);
    unmodify();
    view->setMark(a, "2");
    // A vertex keeps its first mark; the second call changes no text but still sets the modified
    // flag.
    EXPECT_EQ(labelOf(a)->getText(), "1 a");
    EXPECT_EQ(view->isModified(), 1);
    view->setMark(e, "3");
    EXPECT_EQ(labelOf(e)->getText(), "3 e");
    view->setMark(shapeOf(vertices()[1]), "4");
    ASSERT_NE(labelOf(shapeOf(vertices()[1])), nullptr);
    // A vertex without a label text still gets a label when it is marked.
    EXPECT_DOUBLE_EQ(labelOf(shapeOf(vertices()[1]))->getSize(), 0.4) << "a label made by update of one vertex";
}

TEST_F(GraphViewEdit, CopyStandsBesideTheOriginalInTheDefaultColour)
{
    DirectedGraphVertex* red = view->addVertex("cube", OVXp3(1, 0, 0), OVXp3(0, 0, 30), OVXp3(2, 2, 2), OVXcolor(1, 0, 0));
    red->setLabel("r");
    view->copyVertex(red);
    ASSERT_EQ(graph().vertexCount(), 2);
    DirectedGraphVertex* copy = vertices()[1];
    OVXshape* s = shapeOf(copy);
    // The copy stands 0.7 along x beside the original at x = 1, keeping its scale and turn.
    EXPECT_TRUE(near(s->getPosition(1), OVXp3(1.7, 0, 0), 1e-9));
    EXPECT_TRUE(near(s->getScale(), OVXp3(2, 2, 2)));
    EXPECT_TRUE(near(s->getOrientation(1).getEuler(), OVXp3(0, 0, 30), 1e-6));
    EXPECT_EQ(s->getGeometry()->getName(), "OVXgeometry_cube");
    OVXcolor c;
    ASSERT_TRUE(EA::readColor(copy, "color", c));
    // The copy's colour attribute and its material both take the default vertex colour, not the
    // original's red.
    EXPECT_EQ(colour(c), colour(GraphView::vertexColor));
    EXPECT_EQ(colour(materialOf(s)->getDiffuse()), colour(GraphView::vertexColor));
    EXPECT_TRUE(copy->getLabel().isEmpty());
    EXPECT_EQ(labelOf(s), nullptr);
}

TEST_F(GraphViewEdit, ElementsOfDeletedObjectsAreNotFound)
{
    OVXobject* a = newVertex();
    OVXobject* b = newVertex();
    DirectedGraphEdge* e = view->connect(a, b);
    OVXobject* link = linkOf(e);
    // A link is found as no vertex and a vertex shape as no edge.
    EXPECT_EQ(view->findVertex(link), nullptr);
    EXPECT_EQ(view->findEdge(a), nullptr);
    view->deleteVertex(b);
    EXPECT_EQ(view->findVertex(a), vertices()[0]);
    // Deleting b took the edge between a and b, and a is still found.
    EXPECT_EQ(graph().edgeCount(), 0);
}

}  // namespace
