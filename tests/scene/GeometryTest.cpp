// The mesh edit protocol, polygons and primitive meshes, without GL.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "scene/OVXgeometry.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXprimitives.h"

namespace {

// Compares the three coordinates one at a time against an absolute tolerance, 1e-9 unless given,
// so each axis fails on its own line.
void expectNear(const OVXp3& a, const OVXp3& b, double eps = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A material whose destruction is seen.
struct TracedMaterial : OVXmaterial {
    // Keeps a reference to the caller's counter, which must outlive the material; the base
    // material is made red.
    explicit TracedMaterial(int& deleted) : OVXmaterial(OVXcolor::red), d(deleted) {}
    // The counter goes up once per destruction, so a test can tell whether dropping the last
    // polygon reference freed the material.
    ~TracedMaterial() override { d++; }
    int& d;
};

// Returns the mean of the polygon's corner positions; expectOutwardWinding uses it as the vector
// from the origin to the face.
OVXp3 centroid(const OVXpolygon* p)
{
    OVXp3 c;
    for (int j = 0; j < p->getVertexCount(); j++)
        c += p->getVertex(j)->position;
    return c / p->getVertexCount();
}

// Every face of a convex mesh centred inside itself winds counter-clockwise
// seen from outside: its computed normal points away from the centre.
void expectOutwardWinding(const OVXgeometry& g)
{
    for (int i = 0; i < g.getPolygonCount(); i++) {
        const OVXpolygon* p = g.getPolygon(i);
        ASSERT_NE(p, nullptr) << i;
        // The positive dot product only means "outward" because endEdit centres each mesh on its
        // box, which puts the origin inside every convex primitive tested here.
        EXPECT_GT(p->computeNormal().dot(centroid(p)), 1e-9) << "face " << i;
        // A stored normal must equal the computed one to 1e-9, so primitives must store unit
        // normals that agree with their winding.
        if (p->hasNormal())
            expectNear(p->getNormal(), p->computeNormal());
    }
}

int distinctPositions(const OVXgeometry& g)
{
    // Positions are rounded to a 1e-6 grid before comparison, so vertices that coincide up to
    // rounding noise, such as a repeated seam, count once.
    std::set<std::tuple<long, long, long>> seen;
    for (int i = 0; i < g.getVertexCount(); i++) {
        const OVXp3& p = g.getVertex(i)->position;
        seen.insert({std::lround(p.x * 1e6), std::lround(p.y * 1e6), std::lround(p.z * 1e6)});
    }
    return static_cast<int>(seen.size());
}

void destroy(OVXgeometry* g)
{
    // One reference is taken and then dropped; g is deleted only when Release reports that no
    // references remain.
    g->AddRef();
    if (g->Release() == 0)
        delete g;
}

}  // namespace

TEST(OVXgeometry, EndEditCentresOnTheBox)
{
    OVXgeometry g("mesh");
    g.beginEdit();
    // Each setter reports 1 on success and 0 on refusal.
    ASSERT_EQ(g.setVertexCount(3), 1);
    g.setVertex(0, OVXp3(10, 10, 10), OVXp3(0, 0, 1));
    g.setVertex(1, OVXp3(12, 10, 10), OVXp3(0, 0, 1));
    g.setVertex(2, OVXp3(12, 14, 10), OVXp3(0, 0, 1));
    // Vertices span x 10..12, y 10..14, z 10, so the box centre (11, 12, 10) is subtracted, e.g.
    // (10, 10, 10) becomes (-1, -2, 0); normals are not moved.
    g.endEdit();
    expectNear(g.getVertex(0)->position, OVXp3(-1, -2, 0));
    expectNear(g.getVertex(2)->position, OVXp3(1, 2, 0));
    expectNear(g.getVertex(2)->normal, OVXp3(0, 0, 1));
    // The extent is the full box size, not half of it.
    expectNear(g.getExtent(), OVXp3(2, 4, 0));
    EXPECT_EQ(g.getName(), String("mesh"));
    OVXgeometry empty;
    empty.beginEdit();
    empty.endEdit();
    // An edit with no vertices leaves the extent at -2e39 on each axis.
    EXPECT_TRUE(empty.getExtent() == OVXp3(-2e39, -2e39, -2e39));
}

TEST(OVXgeometry, SettersWorkOnlyWhileEditing)
{
    OVXgeometry g;
    EXPECT_EQ(g.setVertexCount(4), 0);
    EXPECT_EQ(g.setPolygonCount(1), 0);
    g.beginEdit();
    EXPECT_EQ(g.setVertexCount(-1), 0);
    EXPECT_EQ(g.setVertexCount(4), 1);
    OVXvertex* first = g.getVertices();
    // A second vertex count in the same edit is refused, and the first array and count stay.
    EXPECT_EQ(g.setVertexCount(8), 0);
    EXPECT_EQ(g.getVertices(), first);
    EXPECT_EQ(g.getVertexCount(), 4);
    EXPECT_EQ(g.setVertex(4, OVXp3(), OVXp3()), 0);
    EXPECT_EQ(g.getVertex(4), nullptr);
    EXPECT_EQ(g.getVertex(-1), nullptr);
    EXPECT_EQ(g.setPolygonCount(6), 1);
    OVXpolygon* kept = new OVXpolygon(3);
    EXPECT_EQ(g.setPolygon(2, kept), 1);
    EXPECT_EQ(g.setPolygon(6, kept), 0);
    // Shrinking the polygon count is refused, while growing it keeps the existing slots and leaves
    // the new ones null.
    EXPECT_EQ(g.setPolygonCount(4), 0);
    EXPECT_EQ(g.getPolygonCount(), 6);
    EXPECT_EQ(g.setPolygonCount(8), 1);
    EXPECT_EQ(g.getPolygonCount(), 8);
    EXPECT_EQ(g.getPolygon(2), kept);
    EXPECT_EQ(g.getPolygon(7), nullptr);
    EXPECT_EQ(g.getPolygon(8), nullptr);
    g.endEdit();
    // After endEdit the setters refuse again, as they did before beginEdit.
    EXPECT_EQ(g.setVertex(0, OVXp3(1, 1, 1), OVXp3()), 0);
    EXPECT_EQ(g.setPolygon(0, nullptr), 0);
}

TEST(OVXgeometry, MaterialsLiveAsLongAsTheirPolygons)
{
    int deleted = 0;
    OVXgeometry* g = new OVXgeometry;
    g->beginEdit();
    g->setVertexCount(3);
    g->setPolygonCount(2);
    TracedMaterial* m = new TracedMaterial(deleted);
    for (int i = 0; i < 2; i++) {
        OVXpolygon* p = new OVXpolygon(3);
        for (int j = 0; j < 3; j++)
            p->setVertex(j, g->getVertex(j));
        p->setAttribute(m);
        g->setPolygon(i, p);
    }
    g->endEdit();
    // Each polygon holding the material counts once, so two polygons give a count of 2.
    EXPECT_EQ(m->getReferenceCount(), 2);
    g->getPolygon(0)->setAttribute(m);  // the same again keeps it
    EXPECT_EQ(m->getReferenceCount(), 2);
    // The old material loses both references and is destroyed once; the new one is shared by both
    // polygons.
    g->setColor(OVXcolor::blue);  // replaces it on both polygons
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(g->getPolygon(0)->getAttribute(), g->getPolygon(1)->getAttribute());
    EXPECT_EQ(g->getPolygon(0)->getAttribute()->getReferenceCount(), 2);
    destroy(g);
}

TEST(OVXpolygon, NormalsAndCorners)
{
    OVXvertex v[3];
    v[1].position = OVXp3(1, 0, 0);
    v[2].position = OVXp3(0, 1, 0);
    OVXpolygon p(3);
    EXPECT_EQ(p.computeNormal().length(), 0.0);  // corners not set yet
    for (int j = 0; j < 3; j++)
        p.setVertex(j, &v[j]);
    // Corners (0,0,0), (1,0,0), (0,1,0) run counter-clockwise in the xy plane, so the computed
    // normal is +z.
    EXPECT_TRUE(p.computeNormal() == OVXp3(0, 0, 1));
    p.setNormal(OVXp3(0, 2, 0));
    EXPECT_EQ(p.hasNormal(), 1);
    EXPECT_TRUE(p.getNormal() == OVXp3(0, 2, 0));  // not normalised
    // A zero vector clears the stored normal instead of storing it.
    p.setNormal(OVXp3(0, 0, 0));
    EXPECT_EQ(p.hasNormal(), 0);
    // Reading past the corner count yields null, while writing past it asserts, as the death test
    // below shows.
    EXPECT_EQ(p.getVertex(3), nullptr);
    EXPECT_EQ(p.getVertex(1), &v[1]);
    EXPECT_EQ(p.getAttribute(), nullptr);
    OVXpolygon two(2);
    two.setVertex(0, &v[0]);
    two.setVertex(1, &v[1]);
    EXPECT_EQ(two.computeNormal().length(), 0.0);
}

TEST(OVXpolygonDeathTest, CallerErrorsAssert)
{
    EXPECT_DEATH(OVXpolygon(0), "nrVertex > 0");
    OVXpolygon p(3);
    EXPECT_DEATH(p.setVertex(3, nullptr), "index >= 0 && index < m_nrVertex");
}

TEST(OVXmaterial, AlphaDecidesTranslucency)
{
    OVXmaterial m(OVXcolor(1, 0, 0, 0.5));
    // The alpha of the constructor colour stays in the diffuse colour only; getAlpha still reports
    // 1.
    EXPECT_EQ(m.getAlpha(), 1.0);
    EXPECT_EQ(m.getDiffuse().a, 0.5);
    EXPECT_TRUE(m.getSpecular() == OVXcolor::white);
    EXPECT_TRUE(m.getEmission() == OVXcolor::black);
    EXPECT_EQ(m.getShininess(), 50.0);
    EXPECT_EQ(m.getKind(), OVX_MATERIAL);
    m.setAlpha(1.5);
    // Values outside 0..1 are ignored, so both calls leave alpha at 1.
    m.setAlpha(-0.1);
    EXPECT_EQ(m.getAlpha(), 1.0);
    m.setAlpha(0.25);
    EXPECT_EQ(m.getAlpha(), 0.25);
    // A valid alpha is copied into the alpha of the ambient, specular and emission colours.
    EXPECT_EQ(m.getAmbient().a, 0.25);
    EXPECT_EQ(m.getSpecular().a, 0.25);
    EXPECT_EQ(m.getEmission().a, 0.25);
    OVXmaterial full(OVXcolor::red, OVXcolor::green, OVXcolor::blue, OVXcolor::yellow, 7);
    EXPECT_TRUE(full.getAmbient() == OVXcolor::red);
    EXPECT_TRUE(full.getEmission() == OVXcolor::yellow);
    EXPECT_EQ(full.getShininess(), 7.0);
    EXPECT_EQ(full.getAlpha(), 1.0);
}

// ---- primitives ----------------------------------------------------------------------

TEST(OVXprimitives, SphereCountsRaiseToFour)
{
    // Counts below four are raised to four, so (2, 2) builds the same 3 x 4 + 2 = 14 vertices and
    // 4 x 4 = 16 faces as (4, 4).
    OVXsphere* small = new OVXsphere(2, 2, 1.0, new OVXmaterial(OVXcolor::red));
    OVXsphere* four = new OVXsphere(4, 4, 1.0, new OVXmaterial(OVXcolor::red));
    EXPECT_EQ(small->getVertexCount(), 14);
    EXPECT_EQ(small->getPolygonCount(), 16);
    for (int i = 0; i < 14; i++)
        expectNear(small->getVertex(i)->position, four->getVertex(i)->position);
    EXPECT_EQ(small->getName(), String("OVXgeometry_sphere"));
    destroy(small);
    destroy(four);
}

TEST(OVXprimitives, SphereRingsAreCompleteAndCapsClose)
{
    OVXsphere* s = new OVXsphere(13, 13, 1.0, new OVXmaterial(OVXcolor::red));
    EXPECT_EQ(s->getVertexCount(), 12 * 13 + 2);
    // All 158 positions differ, so no ring repeats its first vertex at the seam and the two poles
    // are single vertices.
    EXPECT_EQ(distinctPositions(*s), 158);
    EXPECT_EQ(s->getPolygonCount(), 13 * 13);
    expectOutwardWinding(*s);
    destroy(s);
    // With 8 segments and 5 rings the 40 faces split into 2 x 8 pole triangles and 3 x 8 quads.
    OVXsphere* t = new OVXsphere(8, 5, 2.0, new OVXmaterial(OVXcolor::red));
    EXPECT_EQ(t->getPolygonCount(), 40);
    int quads = 0, triangles = 0;
    for (int i = 0; i < 40; i++)
        (t->getPolygon(i)->getVertexCount() == 4 ? quads : triangles)++;
    EXPECT_EQ(quads, 24);
    EXPECT_EQ(triangles, 16);
    // The last ring sits 4 of 5 steps of 36 degrees from the north pole, at y = 2 cos 144 degrees,
    // which is about -1.618.
    double lowestRing = 2.0 * std::cos(4 * 36.0 * 3.14159265359 / 180);
    for (int i = 0; i < 8; i++) {
        const OVXpolygon* south = t->getPolygon(4 * 8 + i);
        // Each south cap triangle ends at vertex 1, the south pole, and has no stored normal.
        EXPECT_EQ(south->getVertex(2), t->getVertex(1));
        EXPECT_NEAR(south->getVertex(0)->position.y, lowestRing, 1e-9);
        EXPECT_NEAR(south->getVertex(1)->position.y, lowestRing, 1e-9);
        EXPECT_EQ(south->hasNormal(), 0);
    }
    expectOutwardWinding(*t);
    destroy(t);
}

TEST(OVXprimitives, Cube)
{
    OVXcube* c = new OVXcube(OVXp3(2, 4, 6), new OVXmaterial(OVXcolor::red));
    EXPECT_EQ(c->getVertexCount(), 8);
    EXPECT_EQ(c->getPolygonCount(), 6);
    expectNear(c->getExtent(), OVXp3(2, 4, 6));
    // Faces are ordered +z, -y, -z, +y, +x, -x; face 3, the top, lies at half the height of 4.
    const OVXpolygon* top = c->getPolygon(3);
    for (int j = 0; j < 4; j++)
        EXPECT_EQ(top->getVertex(j)->position.y, 2.0);
    expectNear(top->getNormal(), OVXp3(0, 1, 0));
    const OVXp3 facing[6] = {{0, 0, 1}, {0, -1, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}};
    for (int i = 0; i < 6; i++)
        expectNear(c->getPolygon(i)->getNormal(), facing[i]);
    expectOutwardWinding(*c);
    // All six faces share the one material.
    EXPECT_EQ(c->getPolygon(0)->getAttribute()->getReferenceCount(), 6);
    destroy(c);
}

TEST(OVXprimitives, Cylinder)
{
    OVXcylinder* c = new OVXcylinder(13, 1.0, 3.0, new OVXmaterial(OVXcolor::red));
    // Thirteen bottom and thirteen top vertices, with no centre vertices for the caps.
    EXPECT_EQ(c->getVertexCount(), 26);
    // The faces are 13 sides, then the bottom cap at 13 and the top cap at 14; the sides carry no
    // stored normal.
    EXPECT_EQ(c->getPolygonCount(), 15);
    EXPECT_EQ(distinctPositions(*c), 26);
    for (int i = 13; i < 26; i++)
        EXPECT_NEAR(c->getVertex(i)->position.y, 1.5, 1e-12);
    expectNear(c->getPolygon(13)->getNormal(), OVXp3(0, -1, 0));
    expectNear(c->getPolygon(14)->getNormal(), OVXp3(0, 1, 0));
    EXPECT_EQ(c->getPolygon(0)->hasNormal(), 0);
    expectOutwardWinding(*c);
    destroy(c);
}

TEST(OVXprimitives, ConeCentresItsBox)
{
    OVXcone* six = new OVXcone(6, 1.0, 2.0, new OVXmaterial(OVXcolor::red));
    EXPECT_EQ(six->getVertexCount(), 7);
    EXPECT_EQ(six->getPolygonCount(), 7);
    // Six base corners come first, and the apex is vertex 6, at half the height of 2.
    expectNear(six->getVertex(6)->position, OVXp3(0, 1, 0));
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(six->getVertex(i)->position.y, -1.0, 1e-12);
    expectNear(six->getPolygon(6)->getNormal(), OVXp3(0, -1, 0));
    expectOutwardWinding(*six);
    OVXcone* five = new OVXcone(5, 1.0, 2.0, new OVXmaterial(OVXcolor::red));
    // A pentagon's base spans x from cos 144 degrees to 1, so centring the box moves the apex by
    // minus half of (1 + cos 144 degrees), about -0.095.
    double shift = (1.0 + std::cos(144 * 3.14159265359 / 180)) / 2;
    expectNear(five->getVertex(5)->position, OVXp3(-shift, 1, 0));
    destroy(six);
    destroy(five);
    OVXcone* three = new OVXcone(3, 1.0, 1.0, new OVXmaterial(OVXcolor::red));
    // Asking for three sides gives five vertices rather than four.
    EXPECT_EQ(three->getVertexCount(), 5);
    destroy(three);
}

TEST(OVXprimitives, GroundPlaneCheckerboard)
{
    OVXmaterial* a = new OVXmaterial(OVXcolor::white);
    OVXmaterial* b = new OVXmaterial(OVXcolor::black);
    OVXplane* p = new OVXplane(1, 32.0, 32.0, 8, 8, a, b);
    // Eight by eight cells need 9 x 9 grid vertices; orientation 1 lays the grid in the y = 0
    // plane from -16 to 16.
    EXPECT_EQ(p->getVertexCount(), 81);
    EXPECT_EQ(p->getPolygonCount(), 64);
    expectNear(p->getVertex(0)->position, OVXp3(-16, 0, -16));
    expectNear(p->getVertex(80)->position, OVXp3(16, 0, 16));
    // Polygon k is row k / 8 and column k % 8, and cells whose row plus column is even get a, so a
    // holds 32 of the 64.
    EXPECT_EQ(p->getPolygon(0)->getAttribute(), a);
    EXPECT_EQ(p->getPolygon(1)->getAttribute(), b);
    EXPECT_EQ(p->getPolygon(8)->getAttribute(), b);
    EXPECT_EQ(p->getPolygon(9)->getAttribute(), a);
    EXPECT_EQ(a->getReferenceCount(), 32);
    EXPECT_TRUE(p->getName().isEmpty());
    destroy(p);
    OVXmaterial* c = new OVXmaterial(OVXcolor::white);
    OVXmaterial* d = new OVXmaterial(OVXcolor::black);
    OVXplane* stripes = new OVXplane(1, 3.0, 2.0, 3, 2, c, d);
    // Unlike the board above, row 1 here starts again with c.
    OVXattribute* expected[6] = {c, d, c, c, d, c};  // (0,0) (0,1) (0,2) (1,0) (1,1) (1,2)
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(stripes->getPolygon(k)->getAttribute(), expected[k]) << k;
    destroy(stripes);
}

TEST(OVXprimitives, PlaneNormalsFollowTheirWinding)
{
    for (int orientation = 0; orientation < 3; orientation++) {
        SCOPED_TRACE(orientation);
        OVXplane* p = new OVXplane(orientation, 2.0, 4.0, 2, 2, new OVXmaterial(OVXcolor::red),
                                   new OVXmaterial(OVXcolor::blue));
        for (int k = 0; k < 4; k++) {
            const OVXpolygon* q = p->getPolygon(k);
            // For each of the three orientations the stored normal is unit length and agrees with
            // the winding of the corners.
            expectNear(q->getNormal(), q->computeNormal());
            EXPECT_NEAR(q->getNormal().length(), 1.0, 1e-12);
        }
        destroy(p);
    }
    // An orientation out of range and non-positive divisions still build one polygon; its fourth
    // vertex lies at the origin.
    OVXplane* odd = new OVXplane(7, 2.0, 2.0, 0, -3, new OVXmaterial(OVXcolor::red),
                                 new OVXmaterial(OVXcolor::blue));
    EXPECT_EQ(odd->getPolygonCount(), 1);
    expectNear(odd->getVertex(3)->position, OVXp3(0, 0, 0));
    destroy(odd);
}
