/*
 * Draws one reference-counted geometry per shape node, stretched by the shape's own scale only at
 * render time, and manages an optional bounding-box child that outlines the shape's current size.
 * Setters call changed() only when a value really differs. While the shape is selected, each draw
 * shifts the dash pattern and calls changed() again, so the outline keeps moving.
 */
#include "scene/OVXshape.h"

#include <GL/gl.h>

#include "scene/OVXglLists.h"
#include "scene/OVXprimitives.h"

namespace {

const char* const kBoxName = "__OVXboundingbox__";

// Accepts null. The holder whose Release brings the count to 0 deletes the geometry.
void releaseGeometry(OVXgeometry* g)
{
    if (g && g->Release() == 0)
        delete g;
}

}  // namespace

// ---- shape ----------------------------------------------------------------------------

OVXshape::OVXshape() : OVXobject(OVX_SHAPE) {}

OVXshape::OVXshape(OVXgeometry* g, const OVXp3& position, const OVXquaternion& orientation,
                   const OVXp3& scale)
    : OVXobject(OVX_SHAPE), m_geometry(g), m_scale{scale.x, scale.y, scale.z}, m_drawMode(OVX_SOLID)
{
    if (g)
        g->AddRef();
    setPlacement(&position, &orientation);
}

OVXshape::OVXshape(OVXgeometry* g, const OVXp3& position, Stored orientation, const OVXp3& scale)
    : OVXobject(OVX_SHAPE), m_geometry(g), m_scale{scale.x, scale.y, scale.z}, m_drawMode(OVX_SOLID)
{
    if (g)
        g->AddRef();
    setPlacementAsStored(position, orientation.orientation);
}

OVXshape::~OVXshape() { releaseGeometry(m_geometry); }

void OVXshape::setGeometry(OVXgeometry* g)
{
    // The new reference is taken before the old one is released, so passing the current geometry
    // again never drops its count to 0 and deletes it midway.
    if (g)
        g->AddRef();
    releaseGeometry(m_geometry);
    m_geometry = g;
    m_drawMode = g ? OVX_SOLID : OVX_HIDDEN;
    changed();
}

void OVXshape::setDrawMode(int mode)
{
    if (mode == m_drawMode)
        return;
    m_drawMode = mode;
    changed();
}

void OVXshape::setScale(const OVXp3& s)
{
    const Triple before = m_scale;
    m_scale.set(s);
    if (m_scale != before)
        changed();
}

void OVXshape::setCulling(int culling)
{
    if (culling == m_culling)
        return;
    m_culling = culling;
    changed();
}

void OVXshape::scaleAxis(int axis, double f)
{
    // Axes outside 0..2 leave the scale alone instead of indexing past its three components.
    if (axis < 0 || axis > 2)
        return;
    OVXp3 s = m_scale.get();
    s[axis] *= f;
    setScale(s);
}

OVXp3 OVXshape::getSize() const
{
    if (!m_geometry)
        return OVXp3();
    OVXp3 e = m_geometry->getExtent();
    return OVXp3(e.x * m_scale.x, e.y * m_scale.y, e.z * m_scale.z);
}

void OVXshape::showBoundingBox(int on)
{
    // Only the 0-to-1 and 1-to-0 transitions attach or delete the child, so a repeated call
    // neither adds a second box nor deletes one twice. The box is found again by its fixed name.
    if (on == 1 && m_boxShown == 0) {
        attach(new OVXboundingbox(this), 0, 0);
    } else if (on == 0 && m_boxShown == 1) {
        delete detachByName(kBoxName);
    }
    m_boxShown = on;
}

void OVXshape::draw(OVXmatrixStack& stack, OVXtransparentList* transparent)
{
    if (!m_geometry)
        return;
    if (m_culling == 0)
        glDisable(GL_CULL_FACE);
    const OVXp3 scale = m_scale.get();
    if (isSelected() == 1 && OVXglInPickPass()) {
        // A click inside the outline is a click on the shape: picking sees
        // it filled, and the outline's dashes do not move for a frame
        // nobody sees.
        m_geometry->render(stack, transparent, OVX_SOLID, &scale);
    } else if (isSelected() == 1) {
        glEnable(GL_LINE_STIPPLE);
        // The moving outline: the next frame differs from this one.
        m_dash = static_cast<std::uint16_t>(m_dash << 1 | m_dash >> 15);
        changed();
        glLineStipple(1, m_dash);
        m_geometry->render(stack, transparent, OVX_WIREFRAME, &scale);
        glDisable(GL_LINE_STIPPLE);
    } else {
        m_geometry->render(stack, transparent, m_drawMode, &scale);
    }
    if (m_culling == 0)
        glEnable(GL_CULL_FACE);
}

// ---- bounding box -------------------------------------------------------------------

OVXboundingbox::OVXboundingbox(OVXshape* target)
    : OVXobject(OVX_BOUNDINGBOX),
      m_geometry(new OVXcube(OVXp3(1, 1, 1), new OVXmaterial(OVXcolor(0.8, 0.9, 1.0)))),
      m_target(target)
{
    setName(kBoxName);
    // The cube starts with no references; this one is dropped in the destructor, which deletes the
    // cube.
    m_geometry->AddRef();
    setPosition(OVXp3(0, 0, 0));
    setOrientation(OVXp3(0, 0, 0));
}

OVXboundingbox::~OVXboundingbox() { releaseGeometry(m_geometry); }

void OVXboundingbox::draw(OVXmatrixStack& stack, OVXtransparentList* transparent)
{
    // Read on every draw, so the outline follows any later scale or geometry change of the target.
    OVXp3 size = m_target->getSize();
    m_geometry->render(stack, transparent, OVX_OUTLINES, &size);
}
