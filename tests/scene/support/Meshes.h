#pragma once

// Small meshes and shapes for drawing tests.

#include "scene/OVXgeometry.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXshape.h"

// A square of side 2 * half in the plane z = 0, facing +z (corners
// counter-clockwise seen from +z), flat-shaded, with one attribute on its face.
inline OVXgeometry* squareMesh(OVXattribute* a, double half)
{
    OVXgeometry* g = new OVXgeometry("square");
    g->beginEdit();
    g->setVertexCount(4);
    const OVXp3 corners[4] = {{half, half, 0}, {-half, half, 0}, {-half, -half, 0}, {half, -half, 0}};
    for (int i = 0; i < 4; i++)
        g->setVertex(i, corners[i], OVXp3(0, 0, 1));
    g->setPolygonCount(1);
    OVXpolygon* p = new OVXpolygon(4);
    for (int j = 0; j < 4; j++)
        p->setVertex(j, g->getVertex(j));
    p->setAttribute(a);
    p->setNormal(p->computeNormal());
    g->setPolygon(0, p);
    g->endEdit();
    return g;
}

// A shape of scale (1, 1, 1) drawing a square of colour c at position p.
inline OVXshape* squareShape(const OVXcolor& c, double half, const OVXp3& p = OVXp3())
{
    return new OVXshape(squareMesh(new OVXmaterial(c), half), p, OVXquaternion(), OVXp3::one);
}
