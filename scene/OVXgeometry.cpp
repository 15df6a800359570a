#include "scene/OVXgeometry.h"

#include <algorithm>
#include <new>

#include "scene/OVXbatch.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXobject.h"
#include "scene/OVXtransparentList.h"

OVXgeometry::OVXgeometry() = default;

OVXgeometry::OVXgeometry(const String& name) : OVXnamed(name) {}

OVXgeometry::~OVXgeometry()
{
    delete[] m_vertices;
    deletePolygons();
}

void OVXgeometry::deletePolygons()
{
    for (int i = 0; i < m_nrPolygons; i++)
        delete m_polygons[i];
    delete[] m_polygons;
    m_polygons = nullptr;
}

void OVXgeometry::beginEdit()
{
    m_editing = 1;
    m_batchMesh.reset();
    m_coarseMesh.reset();
    m_batchFrame = 0;
}

int OVXgeometry::setVertexCount(int n)
{
    if (!m_editing || m_nrVertices != 0 || n < 0)
        return 0;
    m_vertices = new (std::nothrow) OVXvertex[n];
    if (!m_vertices)
        return 0;
    m_nrVertices = n;
    return 1;
}

int OVXgeometry::setVertex(int i, const OVXp3& position, const OVXp3& normal)
{
    if (!m_editing || i < 0 || i >= m_nrVertices)
        return 0;
    m_vertices[i].position = position;
    m_vertices[i].normal = normal;
    return 1;
}

OVXvertex* OVXgeometry::getVertex(int i) const
{
    if (i < 0 || i >= m_nrVertices)
        return nullptr;
    return &m_vertices[i];
}

int OVXgeometry::setPolygonCount(int n)
{
    if (!m_editing || n < 0 || (m_polygons && n <= m_nrPolygons))
        return 0;
    OVXpolygon** slots = new (std::nothrow) OVXpolygon*[n ? n : 1]();
    if (!slots)
        return 0;  // the slots so far stay as they are
    std::copy(m_polygons, m_polygons + m_nrPolygons, slots);
    delete[] m_polygons;
    m_polygons = slots;
    m_nrPolygons = n;
    return 1;
}

int OVXgeometry::setPolygon(int i, OVXpolygon* p)
{
    if (!m_editing || i < 0 || i >= m_nrPolygons)
        return 0;
    m_polygons[i] = p;
    return 1;
}

OVXpolygon* OVXgeometry::getPolygon(int i) const
{
    if (i < 0 || i >= m_nrPolygons)
        return nullptr;
    return m_polygons[i];
}

void OVXgeometry::endEdit()
{
    m_editing = 0;
    // Only a geometry that shapes hold shows the edit.
    if (getReferenceCount() > 0)
        OVXobject::changedSomewhere();
    OVXp3 lo(1e39, 1e39, 1e39), hi(-1e39, -1e39, -1e39);
    for (int i = 0; i < m_nrVertices; i++) {
        const OVXp3& p = m_vertices[i].position;
        for (int c = 0; c < 3; c++) {
            lo[c] = std::min(lo[c], p[c]);
            hi[c] = std::max(hi[c], p[c]);
        }
    }
    OVXp3 centre = (lo + hi) / 2.0;
    m_extent = hi - lo;
    for (int i = 0; i < m_nrVertices; i++)
        m_vertices[i].position -= centre;
}

void OVXgeometry::setAttribute(OVXattribute* a)
{
    for (int i = 0; i < m_nrPolygons; i++)
        if (m_polygons[i])
            m_polygons[i]->setAttribute(a);
    // A geometry knows none of the shapes that draw it (while none holds
    // it, the change shows nowhere yet).
    if (getReferenceCount() > 0)
        OVXobject::changedSomewhere();
}

void OVXgeometry::setColor(const OVXcolor& c)
{
    OVXmaterial* m = new OVXmaterial(c);
    m->AddRef();  // keeps it alive while it is handed round
    setAttribute(m);
    if (m->Release() == 0)
        delete m;  // no polygon took it
}

void OVXgeometry::render(OVXmatrixStack& stack, OVXtransparentList* transparent, int mode,
                         const OVXp3* scale)
{
    if (mode == OVX_HIDDEN)
        return;
    if (mode == OVX_SOLID && drawBatched(stack, scale))
        return;
    stack.push();
    if (scale)
        stack.scale(*scale);
    stack.loadGL(GL_MODELVIEW);
    bool drawn = false;
    if (mode == OVX_SOLID && OVXglInPickPass()) {
        drawForPick();
        stack.pop();
        return;
    }
    if (m_useLists && mode >= OVX_OUTLINES && mode <= OVX_SOLID && !OVXglInPickPass() && m_lists.usable()) {
        drawn = true;
        if (GLuint list = m_lists.get(mode - 1))
            glCallList(list);
        else if (GLuint made = m_lists.make(mode - 1))
            compileList(mode, made, GL_COMPILE_AND_EXECUTE);
        else
            drawn = false;
    }
    if (!drawn)
        drawImmediate(stack, transparent, mode);
    stack.pop();
}

// Into the frame's batch when there is one and the mesh can go there. The
// solid list is compiled all the same at the first drawing (without drawing
// it), so that drawing outside frames finds it as before.
bool OVXgeometry::drawBatched(OVXmatrixStack& stack, const OVXp3* scale)
{
    OVXbatch* batch = OVXbatch::active();
    if (!batch)
        return false;
    stack.push();
    if (scale)
        stack.scale(*scale);
    const bool batched = batch->addMesh(this, stack.matrix());
    stack.pop();
    if (batched && m_useLists && !m_lists.get(OVX_SOLID - 1) && m_lists.usable())
        if (GLuint made = m_lists.make(OVX_SOLID - 1))
            compileList(OVX_SOLID, made, GL_COMPILE);
    return batched;
}

bool OVXgeometry::opaqueMaterials() const
{
    for (int i = 0; i < m_nrPolygons; i++) {
        const OVXpolygon* p = m_polygons[i];
        if (p && (!p->getAttribute() || p->getAttribute()->getKind() != OVX_MATERIAL || p->isTranslucent()))
            return false;
    }
    return true;
}

const std::shared_ptr<OVXbatchMesh>& OVXgeometry::batchMesh(unsigned frame, bool* first)
{
    static const std::shared_ptr<OVXbatchMesh> none;
    if (first)
        *first = frame != m_batchFrame;
    if (frame != m_batchFrame) {
        m_batchFrame = frame;
        m_batchUsable = !m_editing && opaqueMaterials();
        if (m_batchUsable && (!m_batchMesh || !m_batchMesh->matches(*this))) {
            m_coarseMesh.reset();
            m_batchMesh = std::make_shared<OVXbatchMesh>(*this);
            m_coarseMesh = makeCoarseMesh();
        }
    }
    return m_batchUsable ? m_batchMesh : none;
}

bool OVXgeometry::remake(OVXmaterial*, std::unique_ptr<OVXgeometry>&, std::unique_ptr<OVXgeometry>&) const
{
    return false;
}

// Only for a mesh whose triangles are still the ones its constructor made:
// vertices moved in place since (getVertex) leave no coarser copy.
std::shared_ptr<OVXbatchMesh> OVXgeometry::makeCoarseMesh() const
{
    OVXattribute* a = m_nrPolygons > 0 && m_polygons[0] ? m_polygons[0]->getAttribute() : nullptr;
    if (!a || a->getKind() != OVX_MATERIAL)
        return nullptr;
    for (int i = 1; i < m_nrPolygons; i++)
        if (!m_polygons[i] || m_polygons[i]->getAttribute() != a)
            return nullptr;
    std::unique_ptr<OVXgeometry> same, coarser;
    if (!remake(static_cast<OVXmaterial*>(a), same, coarser) || !same || !coarser)
        return nullptr;
    if (!OVXbatchMesh(*same).sameTriangles(*m_batchMesh))
        return nullptr;
    return std::make_shared<OVXbatchMesh>(*coarser);
}

void OVXgeometry::drawImmediate(const OVXmatrixStack& stack, OVXtransparentList* transparent,
                                int mode)
{
    for (int i = 0; i < m_nrPolygons; i++) {
        OVXpolygon* p = m_polygons[i];
        if (!p)
            continue;
        if (transparent && p->isTranslucent())
            transparent->insert(p, stack.matrix());
        else
            drawPolygon(p, mode);
    }
}

// A pick pass asks only where the solid faces are: one batch of triangles,
// each polygon as a fan, without materials or normals (and without display
// lists, see OVXglPickPass).
void OVXgeometry::drawForPick()
{
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < m_nrPolygons; i++) {
        const OVXpolygon* p = m_polygons[i];
        int n = p ? p->getVertexCount() : 0;
        for (int j = 1; j + 1 < n; j++)
            for (int k : {0, j, j + 1})
                if (const OVXvertex* v = p->getVertex(k))
                    glVertex3d(v->position.x, v->position.y, v->position.z);
    }
    glEnd();
}

void OVXgeometry::drawPolygon(OVXpolygon* p, int mode)
{
    p->apply();
    if (mode == OVX_WIREFRAME)
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glBegin(mode == OVX_OUTLINES ? GL_LINE_LOOP : p->solidPrimitive());
    p->emit();
    glEnd();
    p->unapply();
    if (mode == OVX_WIREFRAME)
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Translucent polygons are compiled in place: a list cannot queue them.
// Polygons that follow each other with the same attribute share one apply
// and unapply (what a pair of them would leave is what one leaves), so that
// GL can merge their corners into few draws: a state change between two
// polygons ends a draw, and a frame of many small shapes would otherwise
// cost one draw per face.
void OVXgeometry::compileList(int mode, GLuint name, GLenum how)
{
    glNewList(name, how);
    glPushAttrib(GL_POLYGON_BIT);
    if (mode == OVX_WIREFRAME)
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    for (int i = 0; i < m_nrPolygons;) {
        OVXpolygon* first = m_polygons[i];
        if (!first) {
            i++;
            continue;
        }
        OVXattribute* attribute = first->getAttribute();
        first->apply();
        for (; i < m_nrPolygons && (!m_polygons[i] || m_polygons[i]->getAttribute() == attribute); i++) {
            if (OVXpolygon* p = m_polygons[i]) {
                glBegin(mode == OVX_OUTLINES ? GL_LINE_LOOP : p->solidPrimitive());
                p->emit();
                glEnd();
            }
        }
        first->unapply();
    }
    glPopAttrib();
    glEndList();
}
