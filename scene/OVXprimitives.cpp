/*
 * Builds the plane, sphere, cube, cylinder and cone meshes. Each constructor works between
 * beginEdit and endEdit: it sizes and fills the vertex array, sizes the polygon array, then fills
 * every slot through addFace or addRunFace, which make an OVXpolygon over vertex numbers of the
 * geometry, give it a material reference and hand it to the geometry. Faces given a computed
 * normal shade flat; the rest shade from vertex normals.
 */
#include "scene/OVXprimitives.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "scene/OVXeuler.h"

namespace {

// One face with the given corners (vertex numbers of g) and material; a face
// normal when `flat` is set.
void addFace(OVXgeometry& g, int slot, std::initializer_list<int> corners, OVXattribute* a,
             bool flat)
{
    // Corners are pointers fetched from g, so each constructor fills its vertex array before
    // adding faces.
    OVXpolygon* p = new OVXpolygon(static_cast<int>(corners.size()));
    int j = 0;
    for (int v : corners)
        p->setVertex(j++, g.getVertex(v));
    p->setAttribute(a);
    // computeNormal uses only the first three corners, so the listed order decides which way a
    // flat face points.
    if (flat)
        p->setNormal(p->computeNormal());
    g.setPolygon(slot, p);
}

// A face over a run of vertex numbers: from, from + step, ... (count corners).
void addRunFace(OVXgeometry& g, int slot, int from, int step, int count, OVXattribute* a)
{
    OVXpolygon* p = new OVXpolygon(count);
    for (int j = 0; j < count; j++)
        p->setVertex(j, g.getVertex(from + j * step));
    p->setAttribute(a);
    p->setNormal(p->computeNormal());
    g.setPolygon(slot, p);
}

// cos and sin of a ring angle given in degrees.
double cosDeg(double a) { return std::cos(OVXdegToRad(a)); }
double sinDeg(double a) { return std::sin(OVXdegToRad(a)); }

}  // namespace

// ---- plane --------------------------------------------------------------------------

OVXplane::OVXplane(int orientation, double width, double height, int nx, int ny, OVXmaterial* a,
                   OVXmaterial* b)
{
    nx = std::max(nx, 1);
    ny = std::max(ny, 1);
    // Held while the quads take them, so one that no quad took (a single
    // quad never uses b) is deleted at the end instead of being lost.
    for (OVXmaterial* m : {a, b})
        if (m)
            m->AddRef();
    double dx = width / nx, dy = height / ny;
    beginEdit();
    setVertexCount((nx + 1) * (ny + 1));
    for (int r = 0; r <= ny; r++)
        for (int c = 0; c <= nx; c++) {
            double u = c * dx + width / 2, v = r * dy + height / 2;
            OVXp3 p = orientation == 0   ? OVXp3(u, v, 0)
                      : orientation == 1 ? OVXp3(u, 0, v)
                      : orientation == 2 ? OVXp3(0, u, v)
                                         : OVXp3();
            // Row-major grid: row r, column c is vertex (nx + 1) * r + c; nx = 2, ny = 1 gives 6
            // vertices, row 1 starting at 3.
            setVertex((nx + 1) * r + c, p, OVXp3());
        }
    OVXp3 normal = orientation == 0 ? OVXp3(0, 0, -1) : orientation == 2 ? OVXp3(-1, 0, 0) : OVXp3(0, 1, 0);
    setPolygonCount(nx * ny);
    auto at = [nx](int r, int c) { return (nx + 1) * r + c; };
    for (int r = 0; r < ny; r++)
        for (int c = 0; c < nx; c++) {
            // Quad k takes a when k and r share parity: nx = 2 gives rows a b / b a, a
            // checkerboard; nx = 3 gives a b a on both rows.
            int k = r * nx + c;
            addFace(*this, k, {at(r + 1, c), at(r + 1, c + 1), at(r, c + 1), at(r, c)},
                    k % 2 == r % 2 ? a : b, false);
            // Set rather than computed, so it holds even for an orientation outside 0..2, where
            // all corners sit at the origin and computeNormal would give (0, 0, 0).
            getPolygon(k)->setNormal(normal);
        }
    endEdit();
    for (OVXmaterial* m : {a, b})
        if (m && m->Release() == 0)
            delete m;
}

// ---- sphere -------------------------------------------------------------------------

OVXsphere::OVXsphere(int slices, int stacks, double radius, OVXmaterial* m)
    : OVXgeometry("OVXgeometry_sphere"),
      m_slices(std::max(slices, 4)),
      m_stacks(std::max(stacks, 4)),
      m_radius(radius)
{
    slices = m_slices;
    stacks = m_stacks;
    // rings leaves out the two poles: stacks = 4, slices = 4 gives rings = 3, R = 12 ring
    // vertices, 14 in all.
    int rings = stacks - 1, R = rings * slices;
    beginEdit();
    setVertexCount(R + 2);
    setVertex(0, OVXp3(0, radius, 0), OVXp3(0, 1, 0));
    setVertex(1, OVXp3(0, -radius, 0), OVXp3(0, -1, 0));
    for (int i = 0; i < slices; i++)
        for (int k = 1; k <= rings; k++) {
            // k runs 1..rings, so theta stays strictly between 0 and 180 (45, 90, 135 for stacks =
            // 4); the unit vector n is the normal and, times radius, the position.
            double phi = i * (360.0 / slices), theta = k * (180.0 / stacks);
            OVXp3 n(cosDeg(phi) * sinDeg(theta), cosDeg(theta), sinDeg(phi) * sinDeg(theta));
            setVertex(2 + rings * i + (k - 1), n * radius, n);
        }
    // V(i, j): column i mod slices, ring j + 1.
    auto V = [rings, R](int i, int j) { return 2 + (rings * i + j) % R; };
    // stacks - 2 quads and two pole triangles per slice fill exactly stacks * slices slots.
    setPolygonCount(stacks * slices);
    for (int i = 0; i < slices; i++) {
        // V wraps slice i + 1 = slices back to column 0: with rings = 3, R = 12, V(4, 0) = 2 + 12
        // % 12 = 2 = V(0, 0), closing the last column.
        for (int j = 0; j <= stacks - 3; j++)
            addFace(*this, (stacks - 2) * i + j, {V(i + 1, j), V(i + 1, j + 1), V(i, j + 1), V(i, j)},
                    m, false);
        addFace(*this, (stacks - 2) * slices + i, {0, V(i + 1, 0), V(i, 0)}, m, false);
        addFace(*this, (stacks - 1) * slices + i, {V(i, stacks - 2), V(i + 1, stacks - 2), 1}, m,
                false);
    }
    endEdit();
}

bool OVXsphere::remake(OVXmaterial* m, std::unique_ptr<OVXgeometry>& same,
                       std::unique_ptr<OVXgeometry>& coarser) const
{
    // stacks is always 4, as m_stacks is at least 4. Example: 16 by 8 gives a rebuilt 16 by 8
    // sphere plus a 6 by 4 one; a sphere already within 6 by 4 returns false, leaving both
    // pointers untouched.
    const int slices = std::min(m_slices, coarseSlices), stacks = std::min(m_stacks, coarseStacks);
    if (slices == m_slices && stacks == m_stacks)
        return false;
    same = std::make_unique<OVXsphere>(m_slices, m_stacks, m_radius, m);
    coarser = std::make_unique<OVXsphere>(slices, stacks, m_radius, m);
    return true;
}

// ---- cube -----------------------------------------------------------------------------

OVXcube::OVXcube(const OVXp3& size, OVXmaterial* m) : OVXgeometry("OVXgeometry_cube")
{
    double hx = size.x / 2, hy = size.y / 2, hz = size.z / 2;
    const OVXp3 corners[8] = {{-hx, hy, hz},  {hx, hy, hz},  {hx, hy, -hz},  {-hx, hy, -hz},
                              {-hx, -hy, hz}, {hx, -hy, hz}, {hx, -hy, -hz}, {-hx, -hy, -hz}};
    beginEdit();
    setVertexCount(8);
    for (int i = 0; i < 8; i++)
        setVertex(i, corners[i], OVXp3());
    setPolygonCount(6);
    // For +z, (p5 - p4) x (p1 - p4) = (2hx, 0, 0) x (2hx, 2hy, 0) = (0, 0, 4hx*hy), normalised to
    // (0, 0, 1) for positive sizes.
    addFace(*this, 0, {4, 5, 1, 0}, m, true);  // +z
    addFace(*this, 1, {4, 7, 6, 5}, m, true);  // -y
    addFace(*this, 2, {7, 3, 2, 6}, m, true);  // -z
    addFace(*this, 3, {3, 0, 1, 2}, m, true);  // +y
    addFace(*this, 4, {1, 5, 6, 2}, m, true);  // +x
    addFace(*this, 5, {0, 3, 7, 4}, m, true);  // -x
    endEdit();
}

// ---- cylinder -------------------------------------------------------------------------

OVXcylinder::OVXcylinder(int slices, double radius, double height, OVXmaterial* m)
    : OVXgeometry("OVXgeometry_cylinder")
{
    slices = std::max(slices, 4);
    beginEdit();
    // Bottom ring 0..slices-1 at y = -height/2, top ring slices..2*slices-1 straight above,
    // sharing the outward horizontal normal.
    setVertexCount(2 * slices);
    for (int i = 0; i < slices; i++) {
        double phi = i * (360.0 / slices);
        OVXp3 n(cosDeg(phi), 0, sinDeg(phi));
        setVertex(i, OVXp3(radius * n.x, -height / 2, radius * n.z), n);
        setVertex(slices + i, OVXp3(radius * n.x, height / 2, radius * n.z), n);
    }
    setPolygonCount(slices + 2);
    for (int i = 0; i < slices; i++)
        addFace(*this, i, {slices + i, slices + (i + 1) % slices, (i + 1) % slices, i}, m, false);
    // For slices = 4 the bottom corners (r,0,0), (0,0,r), (-r,0,0) give a y component of -2r², so
    // the normal is (0, -1, 0); walking the top ring backwards gives +y.
    addRunFace(*this, slices, 0, 1, slices, m);                   // bottom, -y
    addRunFace(*this, slices + 1, 2 * slices - 1, -1, slices, m);  // top, +y
    endEdit();
}

// ---- cone -------------------------------------------------------------------------------

OVXcone::OVXcone(int slices, double radius, double height, OVXmaterial* m)
    : OVXgeometry("OVXgeometry_cone")
{
    slices = std::max(slices, 4);
    beginEdit();
    setVertexCount(slices + 1);
    for (int i = 0; i < slices; i++) {
        double phi = i * (360.0 / slices);
        OVXp3 n(cosDeg(phi), 0, sinDeg(phi));
        setVertex(i, n * radius, n);
    }
    setVertex(slices, OVXp3(0, height, 0), OVXp3(0, 1, 0));
    setPolygonCount(slices + 1);
    for (int i = 0; i < slices; i++)
        addFace(*this, i, {slices, (i + 1) % slices, i}, m, false);
    addRunFace(*this, slices, 0, 1, slices, m);  // base, -y
    endEdit();
}
