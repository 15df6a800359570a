/*
 * Holds one face: a fixed number of corner slots pointing at vertices owned by the geometry, an
 * optional face normal, and a reference-counted attribute whose hooks run around drawing. emit
 * turns the face into GL normal and vertex calls, while solidPrimitive and isTranslucent tell the
 * caller which primitive and which pass to use.
 */
#include "scene/OVXpolygon.h"

#include <GL/gl.h>

#include "foundation/Assert.h"
#include "scene/OVXmaterial.h"

OVXpolygon::OVXpolygon(int nrVertex) : m_nrVertex(nrVertex)
{
    ZX_ASSERT(nrVertex > 0);
    // The trailing () zero-fills the slots, so getVertex and emit see null for corners never set.
    m_vertices = new OVXvertex*[nrVertex]();
}

OVXpolygon::~OVXpolygon()
{
    // Release returns the count left; the attribute is deleted only when this polygon held the
    // last reference.
    if (m_attribute && m_attribute->Release() == 0)
        delete m_attribute;
    delete[] m_vertices;
}

void OVXpolygon::setVertex(int index, OVXvertex* v)
{
    ZX_ASSERT(index >= 0 && index < m_nrVertex);
    m_vertices[index] = v;
}

OVXvertex* OVXpolygon::getVertex(int index) const
{
    if (index < 0 || index >= m_nrVertex)
        return nullptr;
    return m_vertices[index];
}

void OVXpolygon::setAttribute(OVXattribute* a)
{
    // The new reference first, so that setting the same attribute again never
    // deletes it on the way.
    if (a)
        a->AddRef();
    if (m_attribute && m_attribute->Release() == 0)
        delete m_attribute;
    m_attribute = a;
}

void OVXpolygon::setNormal(const OVXp3& n)
{
    m_hasNormal = !(n == OVXp3(0, 0, 0));
    m_normal = m_hasNormal ? n : OVXp3();
}

OVXp3 OVXpolygon::computeNormal() const
{
    if (m_nrVertex < 3 || !m_vertices[0] || !m_vertices[1] || !m_vertices[2])
        return OVXp3();
    const OVXp3& p0 = m_vertices[0]->position;
    // Example: p0 (0,0,0), p1 (1,0,0), p2 (0,1,0) gives (1,0,0) x (0,1,0) = (0,0,1).
    OVXp3 n = (m_vertices[1]->position - p0).cross(m_vertices[2]->position - p0);
    n.normalize();
    return n;
}

void OVXpolygon::apply()
{
    if (m_attribute)
        m_attribute->apply();
}

void OVXpolygon::unapply()
{
    if (m_attribute)
        m_attribute->unapply();
}

void OVXpolygon::emit() const
{
    // A face normal is sent once and stays current for every corner; without one, each corner
    // sends its own normal before its position, since GL attaches the current normal to the next
    // vertex.
    if (m_hasNormal)
        glNormal3d(m_normal.x, m_normal.y, m_normal.z);
    for (int j = 0; j < m_nrVertex; j++) {
        const OVXvertex* v = m_vertices[j];
        if (!v)
            continue;
        if (m_attribute)
            m_attribute->vertex(j);
        if (!m_hasNormal)
            glNormal3d(v->normal.x, v->normal.y, v->normal.z);
        glVertex3d(v->position.x, v->position.y, v->position.z);
    }
}

unsigned int OVXpolygon::solidPrimitive() const
{
    return m_nrVertex == 3 ? GL_TRIANGLES : GL_POLYGON;
}

int OVXpolygon::isTranslucent() const
{
    return m_attribute && m_attribute->getKind() == OVX_MATERIAL &&
           static_cast<const OVXmaterial*>(m_attribute)->getAlpha() != 1.0;
}
