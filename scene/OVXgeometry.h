#pragma once

#include <GL/gl.h>

#include <memory>

#include "scene/OVXcolor.h"
#include "scene/OVXglLists.h"
#include "scene/OVXmatrixStack.h"
#include "scene/OVXnamed.h"
#include "scene/OVXp3.h"
#include "scene/OVXpolygon.h"
#include "scene/OVXshared.h"

class OVXattribute;
class OVXbatchMesh;
class OVXmaterial;
class OVXtransparentList;

// Draw modes of geometries and shapes.
enum {
    OVX_HIDDEN = 0,     // nothing is drawn
    OVX_OUTLINES = 1,   // each polygon as a line loop
    OVX_WIREFRAME = 2,  // filled polygons rasterised as lines
    OVX_SOLID = 3,      // filled polygons
};

// The polygon mesh of the scene library, shared by the shapes that draw it
// (OVXshared: each holder takes one reference, the last release deletes it).
//
// Edit protocol, the only way to fill a mesh: beginEdit(); setVertexCount(n);
// setVertex() for each record; setPolygonCount(k); for each face a new
// OVXpolygon with its corners from getVertex(), an attribute and optionally a
// face normal, handed over with setPolygon(); endEdit(), which centres the mesh
// on its bounding box and computes the extent. The setters work only between
// beginEdit() and endEdit() and report misuse by returning 0. Afterwards the
// mesh is read-only.
//
// Display lists (after useDisplayLists()) are compiled at the first drawing in
// each mode and never rebuilt. Inside a scene frame (OVXbatch) solid opaque
// drawing goes to the frame's batch instead, from a triangle copy of the mesh
// made at the first such drawing and made again when the polygons' attributes
// or (after another edit) the vertices changed; the solid list is still
// compiled at the first drawing, for drawing outside frames. They belong to the GL context of the first
// compilation (see OVXglLists): drawn in another context, the geometry draws
// without them. Drawing runs under the render lock.
class OVXgeometry : public OVXnamed, public OVXshared {
public:
    OVXgeometry();
    explicit OVXgeometry(const String& name);
    // Frees the vertices and every polygon; the compiled lists are deleted in
    // their own GL context (or only forgotten when it is gone, OVXglLists).
    ~OVXgeometry() override;
    OVXgeometry(const OVXgeometry&) = delete;
    OVXgeometry& operator=(const OVXgeometry&) = delete;

    void beginEdit();
    int isEditing() const { return m_editing; }
    // Only while editing and only once: n fresh vertex records. 1, or 0 when
    // not editing, already set, n < 0 or out of memory.
    int setVertexCount(int n);
    // Only while editing and for 0 <= i < getVertexCount(). 1 or 0.
    int setVertex(int i, const OVXp3& position, const OVXp3& normal);
    // Record i, or 0 when out of range; at any time.
    OVXvertex* getVertex(int i) const;
    int getVertexCount() const { return m_nrVertices; }
    OVXvertex* getVertices() const { return m_vertices; }

    // Only while editing. The first call allocates n empty slots; a later call
    // only grows the slot array, keeping the polygons. 1 or 0.
    int setPolygonCount(int n);
    // Only while editing and for 0 <= i < getPolygonCount(): the geometry owns
    // p from now on (a polygon already in the slot is not deleted). 1 or 0.
    int setPolygon(int i, OVXpolygon* p);
    // Slot i (may be empty), or 0 when out of range.
    OVXpolygon* getPolygon(int i) const;
    int getPolygonCount() const { return m_nrPolygons; }
    OVXpolygon** getPolygons() const { return m_polygons; }

    // Ends editing: centres the vertex positions on their bounding box and
    // sets the extent (the box's size; (-2e39, -2e39, -2e39) without vertices).
    void endEdit();
    OVXp3 getExtent() const { return m_extent; }

    // The attribute for every polygon.
    void setAttribute(OVXattribute* a);
    // One new material of colour c for every polygon.
    void setColor(const OVXcolor& c);
    void useDisplayLists() { m_useLists = 1; }
    int usesDisplayLists() const { return m_useLists; }
    // The list compiled for mode 1, 2 or 3, or 0.
    GLuint getList(int mode) const { return m_lists.get(mode - 1); }

    // Draws the mesh in the frame on top of stack, stretched by *scale, in draw
    // mode `mode` (OVX_HIDDEN..OVX_SOLID). Without display lists, translucent
    // polygons go to `transparent` (drawn in place when it is 0); with lists
    // they are drawn in place, blended. Mode 0 touches neither stack nor GL.
    virtual void render(OVXmatrixStack& stack, OVXtransparentList* transparent, int mode,
                        const OVXp3* scale);

    // The triangle copy for frame batches, checked once per batch frame
    // (frame: OVXbatch's number for it): 0 while editing or when a polygon
    // is translucent or has no material. Shared with the frames that draw it.
    // *first, when given, tells whether this was the frame's first call.
    const std::shared_ptr<OVXbatchMesh>& batchMesh(unsigned frame, bool* first = nullptr);
    // A coarser triangle copy of the same surface, for instances that cover
    // a few pixels (OVXbatch::coarseBelow), made with the triangle copy;
    // valid while batchMesh(frame) answers one. 0 unless the geometry is still
    // the one its constructor made with one material for every face and that
    // constructor can make it coarser (see remake).
    const std::shared_ptr<OVXbatchMesh>& coarseBatchMesh() const { return m_coarseMesh; }

protected:
    // For a geometry its constructor makes from a few numbers: the geometry
    // those numbers make with material m on every face (same), and the same
    // surface in fewer corners and faces (coarser), both new. False, leaving
    // both empty, when there is nothing coarser.
    virtual bool remake(OVXmaterial* m, std::unique_ptr<OVXgeometry>& same,
                        std::unique_ptr<OVXgeometry>& coarser) const;

private:
    void drawImmediate(const OVXmatrixStack& stack, OVXtransparentList* transparent, int mode);
    void drawPolygon(OVXpolygon* p, int mode);
    void drawForPick();
    void compileList(int mode, GLuint name, GLenum how);
    bool drawBatched(OVXmatrixStack& stack, const OVXp3* scale);
    bool opaqueMaterials() const;
    std::shared_ptr<OVXbatchMesh> makeCoarseMesh() const;
    void deletePolygons();

    int m_editing = 0;
    int m_useLists = 0;
    int m_nrVertices = 0;
    int m_nrPolygons = 0;
    OVXvertex* m_vertices = nullptr;
    OVXpolygon** m_polygons = nullptr;
    OVXp3 m_extent;
    OVXglLists m_lists{3};  // slot mode - 1
    std::shared_ptr<OVXbatchMesh> m_batchMesh;
    std::shared_ptr<OVXbatchMesh> m_coarseMesh;
    unsigned m_batchFrame = 0;  // the batch frame of the last check
    bool m_batchUsable = false;  // its outcome
};
