// .3rd geometry files: the node trees they give, the placement, materials and
// normals, the all-or-nothing rule for bad files, and the scene's loaders.
// No GL context: texture faces get empty images.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "scene/OVX3rdReader.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "scene/OVXtexture.h"
#include "support/ImageFiles.h"

namespace {

// The smallest file the reader accepts: the version mark and one object with three vertices and
// one three-corner face, its colour given inline. Its box runs from (0, 0, 0) to (1, 1, 0), so the
// reader moves the vertices by half of that.
const char* const kTriangle =
    "3rd v1\n"
    "tri {\n"
    "  VERTICES 3\n"
    "    0 0 0\n"
    "    1 0 0\n"
    "    0 1 0\n"
    "  FACES 1\n"
    "    3 0 1 2 COLOR 1 0 0\n"
    "}\n";

// An object "name" with three vertices and one red triangle, after "head".
std::string object(const std::string& head)
{
    // The whole object sits on one line, so the format reads tokens and does not care about line
    // breaks. A head such as "b CHILD a" carries the relation along with the name.
    return head + " { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 3 0 1 2 COLOR 1 0 0 }\n";
}

// Objects from every read in one test pile up in `objects`, which owns them. So the second read of
// a test is found at objects[1], and TearDown frees them all.
class GeometryFile : public testing::Test {
protected:
    // Reads text with a fresh reader; the objects become the fixture's.
    bool read(const std::string& text)
    {
        // A new reader for each call, because a reader takes only one file (see
        // AReaderServesOneFile).
        OVX3rdReader r;
        bool ok = r.parseString(text.c_str());
        // Overwritten on each read, so it always describes the latest file.
        several = r.hasSeveralObjects();
        // The reader's list is walked with its own first/next cursor, in the order the reader
        // keeps, which puts the newest top-level object first. The cast assumes each object it
        // gives is an OVXshape.
        for (OVXobject** o = r.getObjects().first(); o; o = r.getObjects().next())
            objects.push_back(static_cast<OVXshape*>(*o));
        // A failed read is expected to hand over no objects at all, and the strict tests below
        // check that `objects` stays empty.
        return ok;
    }
    void TearDown() override
    {
        // Only the top-level objects collected by read() are deleted here. Tests that delete by
        // hand clear `objects` first, so nothing is deleted twice.
        for (OVXobject* o : objects)
            delete o;
    }
    // Records a failure unless exactly one object was read. On an empty list it returns nullptr
    // instead of indexing past the end.
    OVXshape* only()
    {
        EXPECT_EQ(objects.size(), 1u);
        return objects.empty() ? nullptr : objects[0];
    }
    std::vector<OVXshape*> objects;
    int several = 0;
};

// Gives null for a null polygon, a polygon with no attribute, or one whose attribute is another
// kind, such as OVX_TEXTURE. Callers can then test against nullptr before they dereference.
OVXmaterial* materialOf(OVXpolygon* p)
{
    return p && p->getAttribute() && p->getAttribute()->getKind() == OVX_MATERIAL
               ? static_cast<OVXmaterial*>(p->getAttribute())
               : nullptr;
}

}  // namespace

TEST_F(GeometryFile, SmallestUsefulFile)
{
    ASSERT_TRUE(read(kTriangle));
    OVXshape* s = only();
    EXPECT_EQ(s->getName(), String("tri"));
    EXPECT_EQ(s->getDrawMode(), OVX_SOLID);
    EXPECT_TRUE(s->getScale() == OVXp3(1, 1, 1));  // no SCALE: visible at its own size
    OVXgeometry* g = s->getGeometry();
    ASSERT_EQ(g->getVertexCount(), 3);
    ASSERT_EQ(g->getPolygonCount(), 1);
    EXPECT_FALSE(g->isEditing());
    // Centred on its bounding box.
    EXPECT_TRUE(g->getVertex(0)->position == OVXp3(-0.5, -0.5, 0));
    // The extent is the box size before any scale: max minus min, (1, 1, 0).
    EXPECT_TRUE(g->getExtent() == OVXp3(1, 1, 0));
    OVXpolygon* p = g->getPolygon(0);
    EXPECT_EQ(p->getVertexCount(), 3);
    // The face holds the geometry's own vertex objects, so comparing pointers works.
    EXPECT_EQ(p->getVertex(1), g->getVertex(1));
    EXPECT_TRUE(p->hasNormal());
    // Corners 0, 1, 2 run counter-clockwise seen from +z, which gives a face normal of +z.
    EXPECT_TRUE(p->getNormal() == OVXp3(0, 0, 1));
    ASSERT_NE(materialOf(p), nullptr);
    EXPECT_TRUE(materialOf(p)->getDiffuse() == OVXcolor(1, 0, 0));
    EXPECT_EQ(several, 0);
}

TEST_F(GeometryFile, PlacementIsAppliedInItsOrder)
{
    // Lines starting with '*' are comments. The last one may end the file without a newline.
    ASSERT_TRUE(read("3rd v1\n"
                     "* a comment line\n"
                     "box { POSITION 1 2 3 ORIENTATION 0 90 0 SCALE 2 2 2 PIVOT 0.5 0 0\n"
                     "  VERTICES 3 -1 0 0 1 0 0 0 4 0 FACES 1 3 0 1 2 COLOR 0 1 0 }\n"
                     "* trailing comment"));
    OVXshape* s = only();
    EXPECT_TRUE(s->getPosition(1) == OVXp3(1, 2, 3));
    // ORIENTATION is given as Euler angles in degrees and reads back the same way.
    EXPECT_NEAR(s->getOrientation(1).getEuler().y, 90, 1e-9);
    EXPECT_TRUE(s->getScale() == OVXp3(2, 2, 2));
    EXPECT_TRUE(s->getPivot() == OVXp3(0.5, 0, 0));
    // Size is extent times scale. x runs from -1 to 1 and y from 0 to 4, an extent of (2, 4, 0);
    // times 2 that is (4, 8, 0).
    EXPECT_TRUE(s->getSize() == OVXp3(4, 8, 0));
}

TEST_F(GeometryFile, ClockwiseFacesAreTurnedRound)
{
    // CW marks corners listed clockwise, so the reader stores them in reverse.
    ASSERT_TRUE(read("3rd v1 sq { VERTICES 4 0 0 0 1 0 0 1 1 0 0 1 0 "
                     "FACES 1 4 0 1 2 3 CW COLOR 1 1 1 }"));
    OVXgeometry* g = only()->getGeometry();
    OVXpolygon* p = g->getPolygon(0);
    // Corners 0, 1, 2, 3 become geometry vertices 3, 2, 1, 0.
    for (int j = 0; j < 4; j++)
        EXPECT_EQ(p->getVertex(j), g->getVertex(3 - j)) << j;
    // In the reversed order the square faces -z.
    EXPECT_TRUE(p->getNormal() == OVXp3(0, 0, -1));
}

TEST_F(GeometryFile, MaterialDefinitionsAreSharedAndTheNewestNameWins)
{
    // "red" is defined twice, and the second definition, 0.5, is the one faces get. "unused" shows
    // that lower-case keywords are accepted. SHNININESS is the format's own spelling; the strict
    // test shows SHININESS fails.
    ASSERT_TRUE(read("3rd v1\n"
                     "MATERIAL red { COLOR 1 0 0 }\n"
                     "MATERIAL red { COLOR 0.5 0 0 }\n"
                     "material unused { color 0 0 1 }\n"
                     "MATERIAL shiny { AMBIENT 0.1 0.2 0.3 DIFFUSE 0.4 0.5 0.6 SPECULAR 1 1 1 "
                     "EMISSION 0 0 0.5 SHNININESS 20 }\n"
                     "m { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 3\n"
                     "  3 0 1 2 MATERIAL red 3 0 2 1 MATERIAL red 3 1 2 0 material shiny }"));
    OVXgeometry* g = only()->getGeometry();
    OVXmaterial* a = materialOf(g->getPolygon(0));
    ASSERT_NE(a, nullptr);
    // Both faces naming "red" point to one shared material object.
    EXPECT_EQ(a, materialOf(g->getPolygon(1)));
    EXPECT_EQ(a->getReferenceCount(), 2);  // the reader's reference is gone
    EXPECT_TRUE(a->getDiffuse() == OVXcolor(0.5, 0, 0));
    OVXmaterial* shiny = materialOf(g->getPolygon(2));
    ASSERT_NE(shiny, nullptr);
    EXPECT_TRUE(shiny->getAmbient() == OVXcolor(0.1, 0.2, 0.3));
    EXPECT_TRUE(shiny->getSpecular() == OVXcolor(1, 1, 1));
    EXPECT_TRUE(shiny->getEmission() == OVXcolor(0, 0, 0.5));
    EXPECT_EQ(shiny->getShininess(), 20.0);
}

TEST_F(GeometryFile, ChildrenAndSiblingsHangBelowTheirParents)
{
    // Lower-case "sibling" is accepted like CHILD. c hangs as a sibling of b and d as a child of
    // c.
    ASSERT_TRUE(read("3rd v1\n" + object("a") + object("b CHILD a") + object("c sibling b") +
                     object("d CHILD c")));
    // Only a is top-level; b, c and d all hang below it.
    OVXshape* a = only();
    EXPECT_EQ(a->getName(), String("a"));
    OVXobject* b = a->findByName("b");
    OVXobject* c = a->findByName("c");
    OVXobject* d = a->findByName("d");
    ASSERT_TRUE(b && c && d);
    EXPECT_EQ(b->getParent(), a);
    EXPECT_EQ(*a->getChildren().first(), b);
    // A sibling reports the object it was hung on as its parent.
    EXPECT_EQ(c->getParent(), b);
    EXPECT_EQ(*b->getSiblings().first(), c);
    EXPECT_EQ(d->getParent(), c);
    EXPECT_EQ(static_cast<OVXshape*>(d)->getScale().x, 1.0);  // nested objects are visible too
    EXPECT_EQ(several, 0);
}

TEST_F(GeometryFile, TheNewestObjectOfANameIsTheParent)
{
    // Two top-level objects are both called x. k CHILD x goes below the newer one, which the
    // reader lists first.
    ASSERT_TRUE(read("3rd v1\n" + object("x") + object("x") + object("k CHILD x")));
    ASSERT_EQ(objects.size(), 2u);
    // Two top-level objects, so the file counts as having several.
    EXPECT_EQ(several, 1);
    EXPECT_EQ(objects[0]->getChildren().count(), 1);  // the second x, listed first
    EXPECT_EQ(objects[1]->getChildren().count(), 0);
}

// The parent a name gives is the object the format's search meets first (the
// top-level objects newest first, each searched depth first, children before
// siblings), checked against a model of the trees over random files whose
// objects share a few names and hang as children and siblings at any depth.
TEST_F(GeometryFile, ParentsAreTheObjectsTheSearchMeetsFirst)
{
    // A node of the expected tree. Both lists are kept newest first, because each new entry is put
    // at the front.
    struct Node {
        std::string name;
        std::vector<Node*> children, siblings;  // newest first
    };
    // A deque, so that pointers to earlier nodes stay valid as emplace_back adds more.
    struct Model {
        std::deque<Node> nodes;
        std::vector<Node*> top;  // newest first
        // Preorder: the node itself, then its children depth first, then its siblings. The first
        // match is returned.
        Node* search(Node* n, const std::string& name)
        {
            if (n->name == name)
                return n;
            for (auto* list : {&n->children, &n->siblings})
                for (Node* e : *list)
                    if (Node* hit = search(e, name))
                        return hit;
            return nullptr;
        }
        // Top-level trees are searched newest first. The first match is the object that a relation
        // naming `name` hangs on.
        Node* parent(const std::string& name)
        {
            for (Node* t : top)
                if (Node* hit = search(t, name))
                    return hit;
            return nullptr;
        }
    };
    // Compares a read object with a model node recursively: name, list sizes, then each child and
    // sibling in order. The sizes are checked first, so the two list walks below never run past
    // the end of the reader's lists.
    std::function<bool(OVXobject*, Node*)> same = [&](OVXobject* o, Node* n) {
        if (o->getName() != String(n->name.c_str()) || o->getChildren().count() != int(n->children.size()) ||
            o->getSiblings().count() != int(n->siblings.size()))
            return false;
        auto* c = o->getChildren().headNode();
        for (Node* e : n->children) {
            if (!same(*c->item, e))
                return false;
            c = c->next;
        }
        auto* s = o->getSiblings().headNode();
        for (Node* e : n->siblings) {
            if (!same(*s->item, e))
                return false;
            s = s->next;
        }
        return true;
    };
    // A fixed seed makes every run build the same files, so a failure can be reproduced.
    std::mt19937 random(45);
    // The last files are long and mostly hang each object below the one
    // before, so that places run out and are spread out again many times.
    for (int file = 0; file < 306; file++) {
        // A fresh model and text for each file.
        Model model;
        std::string text = "3rd v1\n";
        // The last six files are chains: 3000 objects using 40 names.
        bool chain = file >= 300;
        // The other files have 1 to 80 objects using only four names, so names repeat and the
        // first-match rule matters often.
        int count = chain ? 3000 : 1 + int(random() % 80);
        for (int k = 0; k < count; k++) {
            // Names look like "n0" to "n3", or "n0" to "n39" in chains.
            std::string name = "n" + std::to_string(random() % (chain ? 40 : 4));
            Node* made = &model.nodes.emplace_back(Node{name, {}, {}});
            // 0 means top-level, 1 a child, 2 a sibling. The first object must be top-level
            // because nothing can be its parent yet. After that roughly one in five is top-level
            // and the rest split between child and sibling. The short-circuit uses no random
            // number for the first object.
            int relation = model.nodes.size() == 1 || random() % 5 == 0 ? 0 : 1 + int(random() % 2);
            if (relation == 0) {
                // Put at the front, matching the reader's newest-first order.
                model.top.insert(model.top.begin(), made);
                text += object(name);
                continue;
            }
            // `older` is the index of the node just made, so indices below it are earlier objects.
            std::size_t older = model.nodes.size() - 1;
            // In chains, seven times in eight (random() % 8 nonzero) the parent name is that of
            // the object just before; otherwise any earlier object. The name always belongs to an
            // object already written, so the file never refers ahead.
            const std::string& parentName =
                model.nodes[chain && random() % 8 ? older - 1 : random() % older].name;
            // Never null: each node is reachable from some top-level tree and the name belongs to
            // an existing node. It may still resolve to a different node of the same name, which
            // is the rule under test.
            Node* parent = model.parent(parentName);
            auto& list = relation == 1 ? parent->children : parent->siblings;
            list.insert(list.begin(), made);
            text += object(name + (relation == 1 ? " CHILD " : " SIBLING ") + parentName);
        }
        // On failure the whole file text is printed, so the case can be replayed.
        ASSERT_TRUE(read(text)) << text;
        ASSERT_EQ(objects.size(), model.top.size());
        for (std::size_t t = 0; t < objects.size(); t++)
            ASSERT_TRUE(same(objects[t], model.top[t])) << text;
        // Freed and cleared for each file, so 306 files don't pile up and TearDown finds nothing
        // left to delete.
        for (OVXobject* o : objects)
            delete o;
        objects.clear();
    }
}

TEST_F(GeometryFile, NormalsSwitchTheWholeObjectToSmoothShading)
{
    // Only vertex 0 has a NORMAL, yet one given normal is enough to switch every face of the
    // object to vertex normals.
    ASSERT_TRUE(read("3rd v1 n { VERTICES 3 0 0 0 NORMAL 0 0 1 1 0 0 0 1 0 "
                     "FACES 2 3 0 1 2 COLOR 1 0 0 3 2 1 0 COLOR 1 0 0 }"));
    OVXgeometry* g = only()->getGeometry();
    EXPECT_FALSE(g->getPolygon(0)->hasNormal());
    // With smooth shading no face keeps a face normal, not even the second face, which is wound
    // the other way.
    EXPECT_FALSE(g->getPolygon(1)->hasNormal());
    EXPECT_TRUE(g->getVertex(0)->normal == OVXp3(0, 0, 1));
    // A vertex with no NORMAL in the file gets (0, 0, 0).
    EXPECT_TRUE(g->getVertex(1)->normal == OVXp3(0, 0, 0));
}

TEST_F(GeometryFile, CountsSizeTheArrays)
{
    // Five vertices for four slots, two faces for three slots.
    ASSERT_TRUE(read("3rd v1 c { VERTICES 4 0 0 0 1 0 0 0 1 0 9 9 9 5 5 5 "
                     "FACES 3 3 0 1 2 COLOR 1 0 0 3 0 1 3 COLOR 0 1 0 }"));
    OVXgeometry* g = only()->getGeometry();
    EXPECT_EQ(g->getVertexCount(), 4);
    // The array is sized by the FACES count of 3, though only two faces are written.
    EXPECT_EQ(g->getPolygonCount(), 3);
    EXPECT_NE(g->getPolygon(1), nullptr);
    // The slot with no face stays null.
    EXPECT_EQ(g->getPolygon(2), nullptr);
    // The box of the four kept vertices runs from (0, 0, 0) to (9, 9, 9). Its centre (4.5, 4.5,
    // 4.5) is subtracted, so (9, 9, 9) becomes (4.5, 4.5, 4.5).
    EXPECT_TRUE(g->getVertex(3)->position == OVXp3(4.5, 4.5, 4.5));  // (9, 9, 9) centred; 5 5 5 dropped
    // A vertex the file does not give stays at (0, 0, 0).
    ASSERT_TRUE(read("3rd v1 d { VERTICES 4 0 0 0 1 0 0 0 1 0 FACES 1 3 0 1 2 COLOR 1 0 0 }"));
    // This second read adds its object at objects[1]. The missing fourth vertex stays at the
    // origin, inside the box of the other three, centred at (0.5, 0.5, 0), so it moves to (-0.5,
    // -0.5, 0).
    EXPECT_TRUE(objects[1]->getGeometry()->getVertex(3)->position == OVXp3(-0.5, -0.5, 0));
}

TEST_F(GeometryFile, SurplusFacesAreDropped)
{
    // Two faces for one slot; the second is freed (the sanitizer build sees leaks).
    ASSERT_TRUE(read("3rd v1 c { VERTICES 3 0 0 0 1 0 0 0 1 0 "
                     "FACES 1 3 0 1 2 COLOR 1 0 0 3 2 1 0 COLOR 0 1 0 }"));
    OVXgeometry* g = only()->getGeometry();
    ASSERT_EQ(g->getPolygonCount(), 1);
    // The face that is kept is the first one written, the red one.
    EXPECT_TRUE(materialOf(g->getPolygon(0))->getDiffuse() == OVXcolor(1, 0, 0));
}

TEST_F(GeometryFile, TextureFacesGetTheirFileAsWritten)
{
    ASSERT_TRUE(read("3rd v1 t { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 "
                     "3 0 1 2 TEXTURE \"dir\\\\x.ppm\" }"));
    OVXpolygon* p = only()->getGeometry()->getPolygon(0);
    ASSERT_EQ(p->getAttribute()->getKind(), OVX_TEXTURE);
    OVXtexture* t = static_cast<OVXtexture*>(p->getAttribute());
    EXPECT_EQ(t->getFileName(), String("dir\\\\x.ppm"));  // quotes gone, backslashes kept
    EXPECT_EQ(t->getFlags(), 5);                           // clamped, linear, decal
    // With no GL context the texture gets an empty image.
    EXPECT_EQ(t->getImage()->getWidth(), 0);
    ASSERT_TRUE(read("3rd v1 q { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 "
                     "3 0 1 2 TEXTURE \"a\\\"b.ppm\" }"));
    t = static_cast<OVXtexture*>(objects[1]->getGeometry()->getPolygon(0)->getAttribute());
    EXPECT_EQ(t->getFileName(), String("a\\\"b.ppm"));  // an escaped quote stays escaped
}

// 64 faces and a material definition naming one image share one texture:
// the image is decoded once for the whole file, not once per face.
TEST_F(GeometryFile, FacesNamingOneImageShareOneTexture)
{
    ScratchDir dir;
    // Two distinct images, 8 by 8 and 4 by 4, so their widths show which texture a face has.
    std::string image = dir.write("wall.ppm", pnm(coordinatePicture(8, 8), false, true));
    std::string other = dir.write("floor.ppm", pnm(coordinatePicture(4, 4), false, true));
    std::string faces;
    for (int k = 0; k < 64; k++)
        faces += " 3 0 1 2 TEXTURE \"" + image + "\"";
    // 66 faces: 64 naming wall directly, one through material w, and one naming floor.
    ASSERT_TRUE(read("3rd v1 MATERIAL w { TEXTURE \"" + image + "\" } t { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 66" +
                     faces + " 3 2 1 0 MATERIAL w 3 0 2 1 TEXTURE \"" + other + "\" }"));
    OVXgeometry* g = only()->getGeometry();
    OVXattribute* shared = g->getPolygon(0)->getAttribute();
    ASSERT_EQ(shared->getKind(), OVX_TEXTURE);
    EXPECT_EQ(static_cast<OVXtexture*>(shared)->getImage()->getWidth(), 8);
    // Faces 0 to 63 name the image directly and face 64 goes through material w; all 65 share one
    // texture.
    for (int k = 0; k < 65; k++)
        EXPECT_EQ(g->getPolygon(k)->getAttribute(), shared) << "face " << k;
    EXPECT_EQ(shared->getReferenceCount(), 65) << "one per face; the reader has let go";
    OVXattribute* second = g->getPolygon(65)->getAttribute();
    EXPECT_NE(second, shared);
    // A different file gives its own texture, with its own 4-pixel-wide image.
    EXPECT_EQ(static_cast<OVXtexture*>(second)->getImage()->getWidth(), 4);
    EXPECT_EQ(second->getReferenceCount(), 1);
}

TEST_F(GeometryFile, KeywordsAndOrderAreStrict)
{
    struct Case {
        const char* why;
        std::string text;
        bool ok;
    } cases[] = {
        {"lower-case keywords", "3rd v1 a { vertices 3 0 0 0 1 0 0 0 1 0 faces 1 3 0 1 2 color 1 0 0 }",
         true},
        {"SHNININESS", "3rd v1 MATERIAL m { AMBIENT 0 0 0 DIFFUSE 0 0 0 SPECULAR 0 0 0 EMISSION 0 0 0 "
                       "SHNININESS 5 }" + object("a"), true},
        {"SHININESS upper case", "3rd v1 MATERIAL m { AMBIENT 0 0 0 DIFFUSE 0 0 0 SPECULAR 0 0 0 "
                                 "EMISSION 0 0 0 SHININESS 5 }" + object("a"), false},
        {"no version mark", object("a"), false},
        {"mixed-case keyword", "3rd v1 a { Vertices 3 0 0 0 1 0 0 0 1 0 FACES 1 3 0 1 2 COLOR 1 0 0 }",
         false},
        {"no objects", "3rd v1 MATERIAL m { COLOR 1 0 0 }", false},
        {"POSITION after SCALE", "3rd v1 a { SCALE 1 1 1 POSITION 0 0 0 VERTICES 3 0 0 0 1 0 0 0 1 0 "
                                 "FACES 1 3 0 1 2 COLOR 1 0 0 }", false},
        {"material definition after an object", "3rd v1 " + object("a") + "MATERIAL m { COLOR 1 0 0 }",
         false},
        {"name read as a keyword", "3rd v1 " + object("a") + object("colorful"), false},
        {"stray word at the end", "3rd v1 " + object("a") + "}", false},
        {"undefined material", "3rd v1 a { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 3 0 1 2 MATERIAL m }",
         false},
        {"parent defined later", "3rd v1 " + object("b SIBLING a") + object("a"), false},
        {"parent never defined", "3rd v1 " + object("a") + object("b CHILD z"), false},
        // The walk leaves a repetition or option whose rule failed part-way,
        // keeping what it read: none of that may vanish unnoticed.
        {"a vertex cut short", "3rd v1 a { VERTICES 3 0 0 0 1 0 0 0 1 FACES 1 3 0 1 2 COLOR 1 0 0 }",
         false},
        {"NORMAL without its point", "3rd v1 a { VERTICES 1 0 0 0 NORMAL FACES 0 }", false},
        {"a face cut short", "3rd v1 a { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 2 3 0 1 2 COLOR 1 0 0 "
                             "3 0 1 }", false},
        {"a colour cut short", "3rd v1 a { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 3 0 1 2 COLOR 1 0 }",
         false},
        {"an empty material definition", "3rd v1 MATERIAL m { }" + object("a"), false},
        {"a material definition without its brace", "3rd v1 MATERIAL m { COLOR 1 0 0 " + object("a"),
         false},
        {"a stray keyword in a material", "3rd v1 MATERIAL m { COLOR AMBIENT 0 0 0 DIFFUSE 0 0 0 "
                                          "SPECULAR 0 0 0 EMISSION 0 0 0 SHNININESS 1 }" + object("a"),
         false},
        {"an object cut short", "3rd v1 " + object("a") + "b { VERTICES 3 0 0 0 }", false},
        {"number with an exponent", "3rd v1 a { VERTICES 3 0 0 0 1e2 0 0 0 1 0 FACES 1 3 0 1 2 "
                                    "COLOR 1 0 0 }", false},
    };
    for (const Case& c : cases) {
        // Each failure is labelled with the case's reason.
        SCOPED_TRACE(c.why);
        // Cleared before each case because read() appends, and the emptiness check must see only
        // this case's objects.
        for (OVXobject* o : objects)
            delete o;
        objects.clear();
        EXPECT_EQ(read(c.text), c.ok);
        if (!c.ok) {
            // A rejected file must hand over nothing, even objects it fully read before the
            // failing part.
            EXPECT_TRUE(objects.empty());
        }
    }
}

TEST_F(GeometryFile, BadCountsAndIndicesFailBeforeAnythingIsAllocated)
{
    // Used only to ask for the count limit.
    OVX3rdReader probe;
    // One more than the limit, for each count that must be rejected.
    std::string tooMany = std::to_string(probe.getCountLimit() + 1);
    struct Case {
        const char* why;
        std::string text;
    } cases[] = {
        {"negative vertex count", "3rd v1 a { VERTICES -5 FACES 0 }"},
        {"vertex count over the limit", "3rd v1 a { VERTICES " + tooMany + " FACES 0 }"},
        {"vertex count past int", "3rd v1 a { VERTICES 99999999999999999999 FACES 0 }"},
        {"negative face count", "3rd v1 a { VERTICES 0 FACES -1 }"},
        {"face count over the limit", "3rd v1 a { VERTICES 0 FACES " + tooMany + " }"},
        {"corner count 0", "3rd v1 a { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 0 COLOR 1 0 0 }"},
        {"negative corner count", "3rd v1 a { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 -3 0 1 2 COLOR 1 0 0 }"},
        {"corner count over the limit",
         "3rd v1 a { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 " + tooMany + " 0 1 2 COLOR 1 0 0 }"},
        {"more indices than corners", "3rd v1 a { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 2 0 1 2 COLOR 1 0 0 }"},
        {"fewer indices than corners", "3rd v1 a { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 4 0 1 2 COLOR 1 0 0 }"},
        {"fewer indices, shared material", "3rd v1 MATERIAL m { COLOR 1 0 0 } a { VERTICES 3 0 0 0 1 0 0 "
                                           "0 1 0 FACES 1 4 0 1 2 MATERIAL m }"},
        {"vertices of all objects over the limit",
         "3rd v1 a { VERTICES " + std::to_string(probe.getCountLimit() / 2 + 1) + " FACES 0 }"
         "b { VERTICES " + std::to_string(probe.getCountLimit() / 2) + " FACES 0 }"},
        {"index equal to the vertex count", "3rd v1 a { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 3 0 1 3 COLOR 1 0 0 }"},
        {"negative index", "3rd v1 a { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 3 0 -1 2 COLOR 1 0 0 }"},
        {"index past int", "3rd v1 a { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 3 0 1 4294967296 COLOR 1 0 0 }"},
        {"bad face after good objects", "3rd v1 " + object("a") + object("b CHILD a") +
                                            "c { VERTICES 1 0 0 0 FACES 1 1 1 COLOR 1 0 0 }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // None of the cases clears `objects`, so the check relies on every earlier case also
        // handing over nothing.
        EXPECT_FALSE(read(c.text));
        EXPECT_TRUE(objects.empty());
    }
}

TEST_F(GeometryFile, FilesAreReadOnlyWhenRegularAndWithoutZeroBytes)
{
    ScratchDir dir;
    OVX3rdReader ok;
    // Read outside the fixture, so its objects are deleted by hand below.
    EXPECT_TRUE(ok.parseFile(dir.write("ok.3rd", text(kTriangle)).c_str()));
    for (OVXobject** o = ok.getObjects().first(); o; o = ok.getObjects().next())
        delete *o;
    Bytes withZero = text(kTriangle);
    // A zero byte followed by more text, so the file does not merely end in zero.
    withZero.push_back(0);
    withZero.push_back('x');
    EXPECT_FALSE(OVX3rdReader().parseFile(dir.write("zero.3rd", withZero).c_str()));
    // An empty name gives the scratch directory itself.
    EXPECT_FALSE(OVX3rdReader().parseFile(dir.path("").c_str()));  // a directory
    EXPECT_FALSE(OVX3rdReader().parseFile(dir.path("missing.3rd").c_str()));
    std::string fifo = dir.path("fifo.3rd");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(OVX3rdReader().parseFile(fifo.c_str()));  // returns at once
    // A texture named by a FIFO is not opened: the read goes on with an
    // empty texture.
    std::string fifoImage = dir.path("pipe.ppm");
    ASSERT_EQ(mkfifo(fifoImage.c_str(), 0600), 0);
    // The read still succeeds; only the texture's image is left empty.
    ASSERT_TRUE(read("3rd v1 t { VERTICES 3 0 0 0 1 0 0 0 1 0 FACES 1 3 0 1 2 TEXTURE \"" +
                     fifoImage + "\" }"));
    OVXtexture* t = static_cast<OVXtexture*>(only()->getGeometry()->getPolygon(0)->getAttribute());
    EXPECT_EQ(t->getImage()->getWidth(), 0);
}

TEST_F(GeometryFile, AReaderServesOneFile)
{
    OVX3rdReader r;
    ASSERT_TRUE(r.parseString(kTriangle));
    // A second parse on the same reader fails.
    EXPECT_FALSE(r.parseString(kTriangle));
    for (OVXobject** o = r.getObjects().first(); o; o = r.getObjects().next())
        delete *o;
}

// ---- the scene's loaders -------------------------------------------------------------------

TEST(SceneLoad, LoadAddsTheOneObjectWithItsPlacement)
{
    ScratchDir dir;
    std::string file = dir.write("one.3rd", text("3rd v1\n" + object("a") + object("b CHILD a")));
    // A scene with no GL needed; the tests use only its object tree.
    OVXscene s(nullptr);
    OVXobject* parent = new OVXobject(OVX_SHAPE);
    // Added under nothing, so it lands in the root's sibling list.
    s.add(parent, nullptr, 0);
    // With parent given and a final argument of 1, the loaded object goes into parent's sibling
    // list and reports parent as its parent.
    OVXshape* a = s.load(String(file.c_str()), OVXp3(1, 2, 3), OVXquaternion(0, 0, 45),
                         OVXp3(2, 2, 2), parent, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getParent(), parent);
    EXPECT_EQ(*parent->getSiblings().first(), a);
    EXPECT_TRUE(a->getPosition(1) == OVXp3(1, 2, 3));
    EXPECT_NEAR(a->getOrientation(1).getEuler().z, 45, 1e-9);
    EXPECT_TRUE(a->getScale() == OVXp3(2, 2, 2));
    // The child b from the file comes along and can be found through the scene.
    EXPECT_NE(s.findByName("b"), nullptr);
    // No placement given: the object keeps scale 1. With no parent it goes to the root's siblings.
    OVXshape* plain = s.load(String(file.c_str()), nullptr, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->getScale() == OVXp3(1, 1, 1));
    // Two there now: `parent` and `plain`. `a` hangs below `parent`.
    EXPECT_EQ(s.getRoot()->getSiblings().count(), 2);
}

TEST(SceneLoad, SeveralObjectsFailLoadAndGoToLoadAllNewestFirst)
{
    ScratchDir dir;
    std::string two = dir.write("two.3rd", text("3rd v1\n" + object("first") + object("second")));
    std::string bad = dir.write("bad.3rd", text("3rd v1\n" + object("first") + "junk"));
    OVXscene s(nullptr);
    // load takes only files with exactly one top-level object; it refuses this one and adds
    // nothing.
    EXPECT_EQ(s.load(String(two.c_str()), nullptr, 0), nullptr);
    EXPECT_TRUE(s.getRoot()->getSiblings().isEmpty());
    List<OVXobject*> all = s.loadAll(String(two.c_str()), nullptr, 0);
    ASSERT_EQ(all.count(), 2);
    // loadAll returns the objects newest first.
    EXPECT_EQ((*all.first())->getName(), String("second"));
    EXPECT_EQ((*all.next())->getName(), String("first"));
    EXPECT_EQ(s.getRoot()->getSiblings().count(), 2);
    // A file with a stray word fails both loaders, and the scene keeps its two objects.
    EXPECT_TRUE(s.loadAll(String(bad.c_str()), nullptr, 0).isEmpty());
    EXPECT_EQ(s.load(String(bad.c_str()), nullptr, 0), nullptr);
    EXPECT_EQ(s.getRoot()->getSiblings().count(), 2);
}

// ---- the example shapes ----------------------------------------------------------------------

TEST(Examples, EveryShapeFileLoads)
{
    struct Case {
        const char* file;
        int objects;
        // May be a nested node, such as the chimney, found by searching the whole scene.
        const char* named;  // a node of the file's tree
    } cases[] = {{"cube.3rd", 1, "cube"},       {"pyramid.3rd", 1, "pyramid"},
                 {"house.3rd", 1, "chimney"},   {"diamond.3rd", 1, "diamond"},
                 {"twins.3rd", 2, "left"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // ZX_EXAMPLE_SHAPES is the directory of example files, given when the tests are built.
        std::string path = std::string(ZX_EXAMPLE_SHAPES) + "/" + c.file;
        OVXscene s(nullptr);
        List<OVXobject*> all = s.loadAll(String(path.c_str()), nullptr, 0);
        EXPECT_EQ(all.count(), c.objects);
        EXPECT_NE(s.findByName(c.named), nullptr);
        // load is tried only for single-object files, since it refuses files with more than one.
        if (c.objects == 1) {
            OVXscene single(nullptr);
            EXPECT_NE(single.load(String(path.c_str()), nullptr, 0), nullptr);
        }
    }
}
