// Building a graph view's scene from its graph, the system attributes, labels,
// parallel links, cameras, and loading, saving and replacing the graph.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "scene/OVXtexture.h"
#include "support/ImageFiles.h"
#include "support/ViewFixture.h"

namespace {

using namespace zxtest;
namespace EA = ElementAttributes;

// Vertex 1 carries every system attribute and a label, vertex 2 has none, and vertex 3 has only a
// label. Two 1 -> 2 edges and one 2 -> 1 edge put three links between one pair of vertices, and 3
// -> 3 is a loop with no parallels. The tests index vertices() and edges() in this order.
const char* const sample = R"(directed graph G
{
	vertex 1 {
		label a
		vector position = (1 2 3)
		vector orientation = (0 45 0)
		vector scale = (2 2 2)
		vector color = (1 0 0)
		string representation = "cube"
	}
	vertex 2
	vertex 3 { label c }
	edge 1 -> 2 { label e vector color = (0 1 0) }
	edge 1 -> 2
	edge 2 -> 1
	edge 3 -> 3
}
)";

// Collects attribute names in list order by following next pointers from headNode. This lets tests
// check the order in which the view appends defaults.
std::vector<std::string> attributeNames(AttributedObject* element)
{
    std::vector<std::string> names;
    for (auto* n = element->getAttributes()->headNode(); n; n = n->next)
        names.push_back((*n->item)->name().cstr());
    return names;
}

// An empty fixture: view, world, dir and the load and lookup helpers come from ViewTest and the
// support headers.
class GraphViewBuild : public ViewTest {};

TEST_F(GraphViewBuild, GraphBecomesShapesLinksAndLabels)
{
    load(sample);
    std::vector<DirectedGraphVertex*> v = vertices();
    std::vector<DirectedGraphEdge*> e = edges();
    // Three vertex shapes plus four edge links make seven. The labels of a, c and e are not
    // counted by objects().
    ASSERT_EQ(objects().size(), 7u);

    OVXshape* a = shapeOf(v[0]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getType(), OVX_SHAPE);
    EXPECT_TRUE(near(a->getPosition(1), OVXp3(1, 2, 3)));
    // The orientation comes back as a quaternion, so the Euler angles are compared within a
    // tolerance rather than exactly.
    EXPECT_TRUE(near(a->getOrientation(1).getEuler(), OVXp3(0, 45, 0), 1e-6));
    EXPECT_TRUE(near(a->getScale(), OVXp3(2, 2, 2)));
    EXPECT_EQ(a->getGeometry()->getName(), "OVXgeometry_cube");
    // The size is checked apart from the scale: with a scale of 2 the cube still reports 1.4 on
    // each axis.
    EXPECT_TRUE(near(a->getSize(), OVXp3(1.4, 1.4, 1.4), 1e-9));
    EXPECT_EQ(colour(materialOf(a)->getDiffuse()), colour(OVXcolor(1, 0, 0)));
    // List 3 is 0 until a first draw compiles it, while the geometry is already marked for display
    // lists when the scene is built.
    EXPECT_EQ(a->getGeometry()->getList(3), 0u) << "nothing is compiled before the first drawing";
    EXPECT_TRUE(a->getGeometry()->usesDisplayLists());

    OVXshape* b = shapeOf(v[1]);
    EXPECT_EQ(b->getGeometry()->getName(), "OVXgeometry_sphere");
    // An uncoloured vertex takes GraphView::vertexColor, and its specular comes from that colour
    // by the rule tested below (each channel times 1.1, clamped to 1).
    EXPECT_EQ(colour(materialOf(b)->getDiffuse()), colour(GraphView::vertexColor));
    EXPECT_EQ(colour(materialOf(b)->getSpecular()), colour(OVXcolor(0, 0.55, 1)));
    EXPECT_EQ(labelOf(b), nullptr);
    // Vertices 2 and 3 are both default spheres in the default colour, so their shapes point at
    // one geometry object.
    EXPECT_EQ(b->getGeometry(), shapeOf(v[2])->getGeometry()) << "same representation and colour share a geometry";

    ASSERT_NE(labelOf(a), nullptr);
    EXPECT_EQ(labelOf(a)->getText(), "a");
    // Vertex labels are 0.5 in size. Edge labels (below) are 0.4 and are pivoted by (-0.2, 0, 0).
    EXPECT_DOUBLE_EQ(labelOf(a)->getSize(), 0.5);
    EXPECT_EQ(colour(labelOf(a)->getColor()), colour(GraphView::labelColor));
    EXPECT_EQ(labelOf(a)->getParent(), a) << "labels hang beside their objects";

    OVXlink* first = linkOf(e[0]);
    ASSERT_NE(first, nullptr);
    // The view builds every object with subtype -1; the loop at the end checks this for all seven.
    EXPECT_EQ(first->getSubtype(), -1);
    EXPECT_EQ(first->getFrom(), a);
    EXPECT_EQ(first->getTo(), b);
    EXPECT_EQ(first->getArrows(), 1);
    EXPECT_FLOAT_EQ(first->getWidth(), 2.0f);
    // The edge's own color attribute sets the link colour.
    EXPECT_EQ(colour(first->getColor()), colour(OVXcolor(0, 1, 0)));
    // The second 1 -> 2 edge has no color attribute and comes out as (1, 0, 0), not the green of
    // its sibling: colour is read per edge.
    EXPECT_EQ(colour(linkOf(e[1])->getColor()), colour(OVXcolor(1, 0, 0)));
    EXPECT_TRUE(near(first->getArrowScale(), OVXp3(1, 1, 1)));
    ASSERT_NE(labelOf(first), nullptr);
    EXPECT_DOUBLE_EQ(labelOf(first)->getSize(), 0.4);
    EXPECT_TRUE(near(labelOf(first)->getPivot(), OVXp3(-0.2, 0, 0)));
    // The 3 -> 3 loop is the only edge on its vertex pair, so its count is 1 and its link is not
    // curved.
    EXPECT_EQ(linkOf(e[3])->isCurved(), 0) << "a lone loop is straight";

    // "__link__" is the serial of the element's object.
    std::uint32_t serial = 0;
    // readLink parses the "__link__" attribute that building the scene writes onto every vertex
    // and edge.
    ASSERT_TRUE(EA::readLink(v[2], serial));
    EXPECT_EQ(serial, shapeOf(v[2])->getSerial());
    ASSERT_TRUE(EA::readLink(e[2], serial));
    EXPECT_EQ(serial, linkOf(e[2])->getSerial());
    for (OVXobject* o : objects())
        EXPECT_EQ(o->getSubtype(), -1);
}

TEST_F(GraphViewBuild, BareVertexGainsDefaultsInOrderAndNoColour)
{
    load(sample);
    DirectedGraphVertex* bare = vertices()[1];
    // After a load, a bare vertex gains exactly these defaults in this order, with no color. A
    // bare edge gains only "__link__".
    EXPECT_EQ(attributeNames(bare),
              (std::vector<std::string>{"representation", "position", "orientation", "scale", "__link__"}));
    OVXp3 p;
    ASSERT_TRUE(EA::readPoint(bare, "scale", p));
    EXPECT_TRUE(near(p, OVXp3(1, 1, 1)));
    EXPECT_EQ(attributeNames(edges()[1]), (std::vector<std::string>{"__link__"}));
    // Loading alone sets the flag, so a save is needed before the flag reads 0 (see
    // FailedLoadChangesNothing).
    EXPECT_EQ(view->isModified(), 1) << "a successful load counts as a change";
}

// Every name the view writes, and any other, comes out as its own text; two
// attributes of one name share that text.
TEST(ElementAttributes, NewAttributesCarryTheirNamesOneSharedText)
{
    // "weight" is not a system name; it shows that names outside the view's set are handled the
    // same way.
    const String other("weight");
    for (const String* name : {&EA::position, &EA::orientation, &EA::scale, &EA::color, &EA::representation,
                               &EA::link, &EA::mark, &EA::variable, &EA::number, &other}) {
        std::unique_ptr<Attribute> point(EA::newPoint(*name, OVXp3(1, 2, 3)));
        std::unique_ptr<Attribute> number(EA::newInteger(*name, 4));
        std::unique_ptr<Attribute> text(EA::newString(*name, "t"));
        for (const Attribute* a : {point.get(), number.get(), text.get()}) {
            EXPECT_EQ(std::string(a->name().cstr()), name->cstr());
            // This compares pointers, not text: all three attributes of one name must hand out the
            // same character buffer as the point attribute.
            EXPECT_EQ(a->name().cstr(), point->name().cstr()) << name->cstr();
        }
    }
}

// collect finds the first attribute of each name whether its name is the
// shared text or a copy of its own, and passes over names that differ only
// after the characters it looks at first.
TEST(ElementAttributes, CollectTakesTheFirstOfEachNameSharedOrNot)
{
    DirectedGraphVertex v;
    List<Attribute*>* list = v.getAttributes();
    // These attributes are appended to the vertex's own attribute list.
    auto own = [&](const char* name) {
        // A name given to the constructor is a copy of its own.
        auto* a = new IntegerAttribute(name, 0);
        list->append(a);
        return a;
    };
    auto shared = [&](const String& name) {
        Attribute* a = EA::newInteger(name, 0);
        list->append(a);
        return a;
    };
    // Near misses are prefixes, extensions and names that differ late. collect must match none of
    // them.
    for (const char* miss :
         {"pos", "positions", "__links__", "__mar", "__var__x", "colour", "scales", "repr", "orient", "_"})
        own(miss);
    // Each system name appears with its expected winner first: an own copy before the shared text
    // (position, __mark__), the shared text before an own copy (__link__), or a single entry (the
    // rest).
    Attribute* position = own("position");
    shared(EA::position);
    Attribute* link = shared(EA::link);
    own("__link__");
    Attribute* mark = own("__mark__");
    shared(EA::mark);
    Attribute* variable = shared(EA::variable);
    Attribute* colour = own("color");
    Attribute* scale = shared(EA::scale);
    Attribute* orientation = own("orientation");
    Attribute* representation = shared(EA::representation);

    // Found holds one pointer per system name, each the first match in list order.
    const EA::Found found = EA::collect(&v);
    const struct {
        const char* name;
        Attribute* found;
        Attribute* expected;
    } cases[] = {
        {"position", found.position, position},
        {"orientation", found.orientation, orientation},
        {"scale", found.scale, scale},
        {"color", found.color, colour},
        {"representation", found.representation, representation},
        {"__link__", found.link, link},
        {"__mark__", found.mark, mark},
        {"__var__", found.variable, variable},
    };
    // The name is streamed so that a failure shows which slot collected the wrong attribute.
    for (const auto& c : cases)
        EXPECT_EQ(c.found, c.expected) << c.name;
    const DirectedGraphVertex bare;
    // An element without attributes yields null slots.
    EXPECT_EQ(EA::collect(&bare).position, nullptr);
}

// count, signed place and curve offset of each edge, rebuilt from scratch.
TEST_F(GraphViewBuild, ParallelLinksSpreadOverTheCircle)
{
    // The offsets lie on a circle of radius 0.5 across the link. Two links sit at z = ∓0.5. Three
    // links are 120° apart, e.g. y = 0.5·sin 60° ≈ 0.4330127 and z = -0.5·cos 60° = -0.25.
    struct Case {
        const char* edges;
        std::vector<OVXp3> offsets;  // (0, 0, 0) means straight
    } cases[] = {
        {"edge 1 -> 2 edge 1 -> 2", {OVXp3(0, 0, -0.5), OVXp3(0, 0, 0.5)}},
        {"edge 1 -> 2 edge 2 -> 1", {OVXp3(0, 0, -0.5), OVXp3(0, 0, -0.5)}},
        {"edge 1 -> 2 edge 1 -> 2 edge 2 -> 1",
         {OVXp3(0, 0.4330127, -0.25), OVXp3(0, -0.4330127, -0.25), OVXp3(0, 0, -0.5)}},
        {"edge 1 -> 1 edge 1 -> 1 edge 1 -> 2", {OVXp3(0, 0, -0.5), OVXp3(0, 0, 0.5), OVXp3()}},
    };
    for (const Case& c : cases) {
        // Each case loads a fresh graph, so no curve state carries over from the previous case.
        load(std::string("directed graph G { vertex 1 vertex 2 ") + c.edges + " }");
        std::vector<DirectedGraphEdge*> e = edges();
        ASSERT_EQ(e.size(), c.offsets.size()) << c.edges;
        for (std::size_t i = 0; i < e.size(); i++) {
            OVXlink* link = linkOf(e[i]);
            // A zero offset in the table stands for a straight link; for those only isCurved is
            // checked.
            bool straight = c.offsets[i] == OVXp3();
            EXPECT_EQ(link->isCurved(), straight ? 0 : 1) << c.edges << " edge " << i;
            if (!straight) {
                EXPECT_TRUE(near(link->getCurveOffset(), c.offsets[i], 1e-6)) << c.edges << " edge " << i;
            }
        }
    }
}

TEST_F(GraphViewBuild, CountParallelEdgesKeepsTheCursor)
{
    load("directed graph G { vertex 1 vertex 2 edge 1 -> 2 edge 2 -> 1 edge 2 -> 2 edge 1 -> 2 }");
    std::vector<DirectedGraphEdge*> e = edges();
    List<DirectedGraphEdge*>* list = graph().getEdges();
    // The cursor is parked on the second edge so the test can show that counting leaves it there.
    list->first();
    list->next();
    int count = 0, index = 0;
    // Both directions count between 1 and 2, so e[3] is the third of three parallel edges: the
    // call returns 3 and sets its place to 3.
    EXPECT_EQ(view->countParallelEdges(e[3], count, index), 3);
    EXPECT_EQ(index, 3);
    // The scan over the edge list must leave the caller's cursor on e[1].
    EXPECT_EQ(*list->current(), e[1]);
    view->countParallelEdges(e[1], count, index);
    // e[1] runs 2 -> 1 and is second of the three, and its place comes back negated as -2.
    EXPECT_EQ(index, -2);
    view->countParallelEdges(e[2], count, index);
    // The loop 2 -> 2 has no company, so its count and place are both 1.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(index, 1);
}

TEST_F(GraphViewBuild, LabelTextJoinsMarkLabelAndVariable)
{
    // The text is laid out as mark, space, label, then the variable in parentheses. An absent
    // attribute drops its separators, but an empty one keeps them: ("", "", "") gives " ()".
    struct Case {
        const char* label;
        const char* mark;
        const char* variable;
        const char* text;
    } cases[] = {
        {"a", "2", "x", "2 a(x)"},
        {"v", nullptr, "x", "v(x)"},
        {"", "1", nullptr, "1 "},
        {"", nullptr, nullptr, ""},
        {"", "", "", " ()"},
    };
    for (const Case& c : cases) {
        // The fixture's graph starts with no vertices, so vertices()[k] is the vertex added for
        // case k.
        DirectedGraphVertex* v = graph().addVertex();
        v->setLabel(c.label);
        if (c.mark)
            v->addAttribute(new StringAttribute("__mark__", c.mark));
        if (c.variable)
            v->addAttribute(new StringAttribute("__var__", c.variable));
        EXPECT_EQ(std::string(view->labelText(v).cstr()), c.text);
    }
    // Labels are made only when the scene is built, after every case's attributes are in place.
    view->buildScene();
    // Case 3 yields empty text, so its shape gets no label object. Case 2 yields "1 " and keeps
    // its trailing space.
    EXPECT_EQ(labelOf(shapeOf(vertices()[3])), nullptr) << "no label object for an empty text";
    EXPECT_EQ(labelOf(shapeOf(vertices()[2]))->getText(), "1 ");
}

TEST_F(GraphViewBuild, UnreadableRepresentationIsASphereWithAMessage)
{
    ConsoleCapture console;
    // Built-in names are matched case-sensitively, so "Sphere" falls back like an empty name or a
    // missing file: a sphere plus a console line.
    for (const char* name : {"Sphere", "", "/nonexistent/shape.3rd"}) {
        console.lines.clear();
        OVXshape* s = view->createShape(name, OVXp3(1, 0, 0), OVXp3(), OVXp3(1, 1, 1), OVXcolor(0, 0, 1));
        EXPECT_EQ(s->getGeometry()->getName(), "OVXgeometry_sphere");
        EXPECT_EQ(s->getSubtype(), -1);
        ASSERT_FALSE(console.lines.empty());
        // The message is compared character for character with what the view prints.
        EXPECT_EQ(console.lines.back(), std::string("Could not load gometry '") + name + "' !!!");
    }
}

TEST_F(GraphViewBuild, GeometryFileGivesItsOwnShape)
{
    ConsoleCapture console;
    // ZX_EXAMPLE_SHAPES is the directory of example shape files given to the test build.
    std::string file = std::string(ZX_EXAMPLE_SHAPES) + "/pyramid.3rd";
    OVXshape* s = view->createShape(file.c_str(), OVXp3(1, 2, 3), OVXp3(), OVXp3(1, 1, 1), OVXcolor(1, 0, 0));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(console.lines.empty());
    EXPECT_EQ(s->getSubtype(), -1);
    EXPECT_TRUE(s->getGeometry()->usesDisplayLists());
    EXPECT_TRUE(near(s->getPosition(1), OVXp3(1, 2, 3)));
    // A vertex shape hangs directly under the world's root.
    EXPECT_EQ(s->getParent(), world->getRoot());
}

// Vertices shown by different shape files that name one image, under two
// spellings of its path, share one texture: the image is decoded once for
// the whole world.
TEST_F(GraphViewBuild, ShapeFilesOfTheWorldShareTheirTextureImages)
{
    ScratchDir dir;
    // One small image that both shape files point at.
    std::string image = dir.write("wall.ppm", pnm(coordinatePicture(4, 4), false, true));
    OVXattribute* seen[2] = {};
    for (int k = 0; k < 2; k++) {
        // The second file names the same image through "./", a different spelling of one path.
        std::string name = k == 0 ? image : dir.path("./wall.ppm");
        std::string file = dir.write("v" + std::to_string(k) + ".3rd",
                                     text("3rd v1 wall { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 3 0 1 2 TEXTURE \"" +
                                          name + "\" }"));
        OVXshape* s = view->createShape(file.c_str(), OVXp3(k, 0, 0), OVXp3(), OVXp3(1, 1, 1), OVXcolor(1, 0, 0));
        // The shape takes its name from the file's own shape declaration, "wall".
        ASSERT_EQ(s->getName(), String("wall")) << "the file's own shape";
        seen[k] = s->getGeometry()->getPolygon(0)->getAttribute();
    }
    ASSERT_EQ(seen[0]->getKind(), OVX_TEXTURE);
    EXPECT_EQ(seen[1], seen[0]);
    // Both polygons hold the same texture attribute, and the world's cache decoded the image once.
    EXPECT_EQ(world->getTextureCache()->decodes(), 1);
}

TEST_F(GraphViewBuild, SpecularIsTheColourRaisedByATenthAndClamped)
{
    OVXshape* s = view->createShape("cone", OVXp3(), OVXp3(), OVXp3(1, 1, 1), OVXcolor(0.95, 0.5, 0));
    // The channels are multiplied by 1.1 and clamped: 0.95 → 1.045 → 1.0, 0.5 → 0.55, and 0 stays
    // 0.
    EXPECT_EQ(colour(materialOf(s)->getSpecular()), colour(OVXcolor(1.0, 0.55, 0)));
    EXPECT_EQ(s->getGeometry()->getName(), "OVXgeometry_cone");
}

TEST_F(GraphViewBuild, SystemVectorsOfAnyLengthAreRead)
{
    // Vectors may be short or long. Missing position parts become 0 and missing scale parts 1, as
    // shown below. Extra values are ignored: colour uses the first three, and five orientation
    // values still load.
    load(R"(directed graph G {
        vertex 1 { vector position = (1 2) vector scale = (3) vector color = (1 0 0 5) vector orientation = (1 2 3 4 5) }
        vertex 2
        edge 1 -> 2 { vector scale = (2) vector color = (0.5) }
    })");
    DirectedGraphVertex* v = vertices()[0];
    EXPECT_TRUE(near(shapeOf(v)->getPosition(1), OVXp3(1, 2, 0)));
    EXPECT_TRUE(near(shapeOf(v)->getScale(), OVXp3(3, 1, 1)));
    EXPECT_EQ(colour(materialOf(shapeOf(v))->getDiffuse()), colour(OVXcolor(1, 0, 0)));
    // update on one edge rereads its attributes into its link. Scale (2) gives an arrow scale of
    // (2, 1, 1), and colour (0.5) gives (0.5, 0, 0).
    view->update(edges()[0]);
    EXPECT_TRUE(near(linkOf(edges()[0])->getArrowScale(), OVXp3(2, 1, 1)));
    EXPECT_EQ(colour(linkOf(edges()[0])->getColor()), colour(OVXcolor(0.5, 0, 0)));
    view->update(nullptr);
    // storeTransform writes the shape's transform back into the vertex, and the short position
    // comes back as a full three-part vector.
    view->storeTransform(shapeOf(v));
    OVXp3 p;
    ASSERT_TRUE(EA::readPoint(v, "position", p));
    EXPECT_EQ(static_cast<VectorAttribute*>(v->findAttribute("position"))->value().size(), 3);
}

// Vertex objects are turned as each vertex's own angles give it (the turn
// made, then stored by assignment), bit for bit, whatever vertex came
// before: equal angles in a row, angles that differ in the sign of a zero
// alone, and an update that turns a vertex back.
TEST_F(GraphViewBuild, EveryVertexTakesTheTurnOfItsOwnAngles)
{
    load(R"(directed graph G {
        vertex 1 { vector orientation = (10 20 30) }
        vertex 2 { vector orientation = (10 20 30) }
        vertex 3 { vector orientation = (0 0 0) }
        vertex 4 { vector orientation = (-0 0 0) }
        vertex 5 { vector orientation = (0 0 0) }
    })");
    // The expected quaternion is built from the angles and then assigned, matching how the view
    // stores it, so memcmp can demand identical bits.
    auto expectTurn = [&](DirectedGraphVertex* v, const OVXp3& euler) {
        const OVXquaternion made(euler);
        OVXquaternion stored;
        stored = made;
        const OVXquaternion q = shapeOf(v)->getOrientation(1);
        EXPECT_EQ(std::memcmp(&q, &stored, sizeof q), 0) << euler.x << " " << euler.y << " " << euler.z;
    };
    const std::vector<DirectedGraphVertex*> v = vertices();
    const OVXp3 angles[] = {OVXp3(10, 20, 30), OVXp3(10, 20, 30), OVXp3(0, 0, 0), OVXp3(-0.0, 0, 0), OVXp3(0, 0, 0)};
    // Equal angles in a row and alternating signed zeros would expose any reuse of the previous
    // vertex's turn.
    for (std::size_t i = 0; i < v.size(); i++)
        expectTurn(v[i], angles[i]);
    // The case is only a case while the signed zero turns otherwise.
    const OVXquaternion plus(angles[2]), minus(angles[3]);
    // Guards the test itself: +0 and -0 must produce different quaternion bits, or vertex 4 would
    // prove nothing.
    ASSERT_NE(std::memcmp(&plus, &minus, sizeof plus), 0);

    // Changing the attribute and calling update must turn the object back from (10, 20, 30) to
    // exactly the new angles.
    EA::writePoint(v[1], "orientation", OVXp3(-0.0, 0, 0));
    view->update(v[1]);
    expectTurn(v[1], OVXp3(-0.0, 0, 0));
    EA::writePoint(v[0], "orientation", OVXp3(0, 0, 0));
    view->update(v[0]);
    expectTurn(v[0], OVXp3(0, 0, 0));
}

TEST_F(GraphViewBuild, EmptyGraphLeavesOtherObjects)
{
    auto* ground = new OVXshape();
    ground->setName("__GRID__");
    // An object that is not part of the graph, added before the graph is loaded.
    world->add(ground, nullptr, 1);
    load(sample);
    // clear empties the graph and removes only the objects that belong to the graph.
    view->clear();
    EXPECT_EQ(graph().vertexCount(), 0);
    EXPECT_TRUE(objects().empty());
    // Only the grid remains at the root level, and it is the same object.
    EXPECT_EQ(world->getRoot()->getSiblings().count(), 1);
    EXPECT_EQ(world->findByName("__GRID__"), ground);
}

TEST_F(GraphViewBuild, LabelsUseTheFontTheEnvironmentNames)
{
    // The font path is read from the environment each time labels are built; setenv changes it for
    // the whole test process.
    setenv("ZentabrixFont", "/some/font.ttf", 1);
    load("directed graph G { vertex 1 { label a } }");
    EXPECT_EQ(labelOf(shapeOf(vertices()[0]))->getFontFile(), "/some/font.ttf");
    unsetenv("ZentabrixFont");
    // With the variable removed, a rebuild leaves the label with no font file.
    view->buildScene();
    EXPECT_TRUE(labelOf(shapeOf(vertices()[0]))->getFontFile().isEmpty());
}

// ---- loading, saving, replacing -------------------------------------------------------------------

TEST_F(GraphViewBuild, FailedLoadChangesNothing)
{
    load(sample);
    // A successful save resets the flag to 0, giving a clean state to compare against.
    ASSERT_TRUE(view->save(dir.path("saved.dg").c_str()));
    ASSERT_EQ(view->isModified(), 0);
    std::string before = describeScene(*view, dir);
    std::vector<OVXobject*> objectsBefore = objects();
    ConsoleCapture console;
    // A truncated file and a missing file must both fail without touching the graph, the scene or
    // the flag.
    EXPECT_FALSE(view->load(dir.write("broken.dg", "directed graph G { vertex 1 vertex 2 edge 1 -> ").c_str()));
    EXPECT_FALSE(view->load(dir.path("missing.dg").c_str()));
    // Compares object pointers, not just descriptions, so the very same objects must remain.
    EXPECT_EQ(objects(), objectsBefore);
    EXPECT_EQ(describeScene(*view, dir), before);
    EXPECT_EQ(view->isModified(), 0);
}

TEST_F(GraphViewBuild, SavedFileHasNoSystemAttributes)
{
    load(sample);
    vertices()[0]->addAttribute(new StringAttribute("__mark__", "1"));
    std::string path = dir.path("out.dg");
    ASSERT_TRUE(view->save(path.c_str()));
    EXPECT_EQ(view->isModified(), 0);
    std::string text = readFile(path);
    // Nothing starting with "__" may reach the file, whether written by the view (__link__) or
    // added by hand (__mark__). The representation default is an ordinary attribute and is saved.
    EXPECT_EQ(text.find("__"), std::string::npos) << text;
    EXPECT_NE(text.find("representation"), std::string::npos);

    view->update(nullptr);
    // Saving into a directory that does not exist fails and leaves the flag at 1.
    EXPECT_FALSE(view->save(dir.path("no/such/dir/out.dg").c_str()));
    EXPECT_EQ(view->isModified(), 1);
}

TEST_F(GraphViewBuild, SetGraphKeepsTheModifiedFlag)
{
    load(sample);
    auto* other = new DirectedGraph;
    vertex(*other, "x");
    // The new graph replaces the loaded one and has one vertex, so one object. The flag set by the
    // load survives.
    view->setGraph(other);
    EXPECT_EQ(view->getGraph(), other);
    EXPECT_EQ(view->isModified(), 1);
    EXPECT_EQ(objects().size(), 1u);
    view->save(dir.path("x.dg").c_str());
    // Passing the current graph again rebuilds the scene. The flag stays 0 from the save just
    // before.
    view->setGraph(other);  // the same graph: rebuilt, not deleted
    EXPECT_EQ(view->isModified(), 0);
    EXPECT_EQ(objects().size(), 1u);
}

TEST_F(GraphViewBuild, LoadByClassUsesTheNameWithoutItsExtension)
{
    // The variable gives "dg" as the extension for this graph class.
    setenv("DirectedGraphEXTGRAPH", "dg", 1);
    std::string path = dir.write("classy.dg", "directed graph G { vertex 1 { label k } vertex 2 edge 1 -> 2 }");
    // loadByClass returns 1 on success and marks the view modified, as load does.
    ASSERT_EQ(view->loadByClass(path.c_str()), 1);
    EXPECT_EQ(graph().vertexCount(), 2);
    EXPECT_EQ(objects().size(), 3u);
    EXPECT_EQ(view->isModified(), 1);

    DirectedGraph* kept = view->getGraph();
    std::string before = describeScene(*view, dir);
    ConsoleCapture console;
    // A missing file and a name with no extension both return 0 and keep the current graph and
    // scene.
    EXPECT_EQ(view->loadByClass(dir.path("absent.dg").c_str()), 0);
    EXPECT_EQ(view->loadByClass("abc"), 0);
    EXPECT_EQ(view->getGraph(), kept);
    EXPECT_EQ(describeScene(*view, dir), before);
}

TEST_F(GraphViewBuild, ViewpointsChooseCamerasAndNavigatorModes)
{
    EXPECT_EQ(view->getCamera(0)->getName(), "perspective");
    struct Case {
        int index;
        const char* camera;
        OVXp3 position;
        int mode;
    } cases[] = {
        {2, "front", OVXp3(0, 0, -10), SceneNavigator::Ortho},
        {1, "top", OVXp3(0, -10, 0), SceneNavigator::Ortho},
        {3, "left", OVXp3(10, 0, 0), SceneNavigator::Ortho},
        {0, "perspective", OVXp3(0, -2, -5), SceneNavigator::Fly},
    };
    for (const Case& c : cases) {
        view->setViewpoint(c.index);
        EXPECT_EQ(world->getCamera()->getName(), c.camera);
        EXPECT_TRUE(near(world->getCamera()->getPosition(1), c.position));
        EXPECT_EQ(view->getNavigator()->getMode(), c.mode);
        EXPECT_EQ(view->getViewpoint(), c.index);
    }
    // The top camera is tilted 90° about x to look down.
    EXPECT_TRUE(near(view->getCamera(1)->getOrientation(1).getEuler(), OVXp3(90, 0, 0), 1e-6));
    // An index with no camera is still stored as given, while the world keeps showing the
    // perspective camera.
    view->setViewpoint(7);
    EXPECT_EQ(view->getViewpoint(), 7);
    EXPECT_EQ(world->getCamera()->getName(), "perspective");
}

// The world keeps (and deletes) the camera it shows; the view deletes the
// others, whichever of the two goes first (ASan checks both orders).
TEST(GraphViewLifetime, ViewAndWorldGoInEitherOrder)
{
    // Both deletion orders run in one test so that ASan sees both.
    for (int viewFirst = 0; viewFirst < 2; viewFirst++) {
        OVXscene* world = newWorld();
        auto* view = new GraphView(new DirectedGraph, world, nullptr);
        view->getGraph()->addVertex();
        view->buildScene();
        view->setViewpoint(2);
        if (viewFirst) {
            delete view;
            // The navigator stays in the world and no longer calls back into the view.
            OVXcontroller* navigator = *world->getControllers().first();
            // These calls must not reach the deleted view.
            navigator->preRender();
            navigator->postRender();
            delete world;
        } else {
            delete world;
            // Deleting the world clears the view's navigator pointer before the view itself is
            // deleted.
            EXPECT_EQ(view->getNavigator(), nullptr);
            delete view;
        }
    }
}

}  // namespace
