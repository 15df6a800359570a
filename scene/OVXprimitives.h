#pragma once

#include "scene/OVXgeometry.h"
#include "scene/OVXmaterial.h"

// Geometries built by their constructors. Every face gets the material(s)
// handed in, which belong to the faces from then on (each face holds a
// reference; the constructor keeps none). Each mesh is centred on its bounding
// box (OVXgeometry::endEdit). Counts of slices and stacks below 4 are raised to
// 4. All faces of sphere, cube, cylinder and cone wind counter-clockwise seen
// from outside. Angles are i * 360/slices (and k * 180/stacks) degrees.

// A rectangle of nx by ny quads (counts below 1 count as 1) in the XY (0), XZ
// (1) or YZ (2) plane, spanning -width/2..width/2 and -height/2..height/2;
// material a where (r*nx + c) mod 2 equals r mod 2, else b (a checkerboard for
// an even nx). The quads' face normal is the one their winding gives: (0, 0,
// -1) in XY, (0, 1, 0) in XZ, (-1, 0, 0) in YZ. Any other orientation leaves
// every vertex at the origin, with normal (0, 1, 0). Unnamed.
class OVXplane : public OVXgeometry {
public:
    OVXplane(int orientation, double width, double height, int nx, int ny, OVXmaterial* a,
             OVXmaterial* b);
};

// (stacks - 1) * slices ring vertices and two poles (vertex 0 north, 1 south),
// smooth-shaded; stacks * slices faces: quads, then the north and the south
// triangles. Named "OVXgeometry_sphere".
class OVXsphere : public OVXgeometry {
public:
    OVXsphere(int slices, int stacks, double radius, OVXmaterial* m);

protected:
    // The coarser sphere has at most coarseSlices slices and coarseStacks
    // stacks, so that its equator is the same polygon where it has as many
    // slices.
    bool remake(OVXmaterial* m, std::unique_ptr<OVXgeometry>& same,
                std::unique_ptr<OVXgeometry>& coarser) const override;

private:
    static constexpr int coarseSlices = 6;
    static constexpr int coarseStacks = 4;
    int m_slices;
    int m_stacks;
    double m_radius;
};

// Eight corners, six flat-shaded quads (+z, -y, -z, +y, +x, -x). Named
// "OVXgeometry_cube".
class OVXcube : public OVXgeometry {
public:
    OVXcube(const OVXp3& size, OVXmaterial* m);
};

// Axis along y; slices smooth side quads, then the flat bottom and top caps.
// Named "OVXgeometry_cylinder".
class OVXcylinder : public OVXgeometry {
public:
    OVXcylinder(int slices, double radius, double height, OVXmaterial* m);
};

// Axis along y, apex above the base; slices smooth side triangles, then the
// flat base. Its bounding box, not its axis, is centred (odd slice counts
// shift it along x). Named "OVXgeometry_cone".
class OVXcone : public OVXgeometry {
public:
    OVXcone(int slices, double radius, double height, OVXmaterial* m);
};
