#pragma once

#include "scene/OVXp3.h"

class OVXattribute;

// One vertex of a geometry: position and normal, both (0, 0, 0) when made.
struct OVXvertex {
    OVXp3 position;
    OVXp3 normal;
};

// One face of a geometry: its corners (pointers into the vertex array of the
// geometry that holds the polygon), an optional face normal and one shared
// render attribute, of which the polygon holds a reference.
class OVXpolygon {
public:
    // nrVertex below 1 fails the assertion "nrVertex > 0".
    explicit OVXpolygon(int nrVertex);
    // Releases the attribute (deleting it at count 0); the vertices belong to
    // the geometry.
    ~OVXpolygon();
    OVXpolygon(const OVXpolygon&) = delete;
    OVXpolygon& operator=(const OVXpolygon&) = delete;

    // An index outside 0..getVertexCount()-1 fails the assertion
    // "index >= 0 && index < m_nrVertex".
    void setVertex(int index, OVXvertex* v);
    // Slot index, or 0 when out of range or never set.
    OVXvertex* getVertex(int index) const;
    int getVertexCount() const { return m_nrVertex; }

    // Takes one reference to a (not 0), then releases the previous attribute.
    void setAttribute(OVXattribute* a);
    OVXattribute* getAttribute() const { return m_attribute; }

    // (0, 0, 0), compared exactly, clears the face normal (smooth shading from
    // the vertex normals); anything else is stored unchanged (flat shading).
    void setNormal(const OVXp3& n);
    OVXp3 getNormal() const { return m_normal; }
    int hasNormal() const { return m_hasNormal; }
    // The normalised (p1 - p0) x (p2 - p0) of the first three corners: outward
    // for corners counter-clockwise seen from outside. (0, 0, 0) for fewer than
    // three set corners.
    OVXp3 computeNormal() const;

    // The attribute's hooks; nothing without an attribute.
    void apply();
    void unapply();
    // The corners' GL calls between the caller's glBegin and glEnd; corners
    // never set are skipped.
    void emit() const;
    // The primitive for solid drawing: GL_TRIANGLES for 3 corners, else GL_POLYGON.
    unsigned int solidPrimitive() const;
    // 1 when the polygon must wait for the transparent pass: its attribute is a
    // material whose alpha is not exactly 1.0.
    int isTranslucent() const;

private:
    int m_hasNormal = 0;
    OVXp3 m_normal;
    OVXattribute* m_attribute = nullptr;
    int m_nrVertex;
    OVXvertex** m_vertices;
};
