/*
 * Implements the camera's GL side. The base camera stores the viewport size, copies GL's
 * model-view and projection matrices back after a frame's projection is loaded, and maps points
 * between window and world with those stored copies. The perspective camera builds its whole view
 * onto the projection matrix through multiplyView, resets the model-view, and then lets the base
 * read both matrices back. For picking it multiplies the same view onto the caller's pick matrix
 * and reads nothing back, so the stored matrices stay those of the last drawn frame.
 */
#include "scene/OVXcamera.h"

#include <GL/gl.h>
#include <GL/glu.h>

// ---- camera -------------------------------------------------------------------------------

OVXcamera::OVXcamera(int width, int height)
    : OVXobject(OVX_CAMERA), m_width(width), m_height(height)
{
    // Both stored matrices start as a fresh matrix stack's top, so unProject and project have
    // defined input before the first applyProjection.
    OVXmatrixStack identity;
    identity.get(m_modelview);
    identity.get(m_projection);
}

void OVXcamera::resize(int w, int h)
{
    // A change is counted only when the size really differs, so repeated resizes to the same size
    // leave changes() as it was.
    if (w != m_width || h != m_height)
        changed();
    m_width = w;
    m_height = h;
    // For a zero or negative height the size is still stored, but no viewport is set.
    if (h > 0)
        glViewport(0, 0, w, h);
}

void OVXcamera::applyProjection() { readMatrices(); }

void OVXcamera::applyPickProjection() { glLoadIdentity(); }

void OVXcamera::readMatrices()
{
    glGetDoublev(GL_MODELVIEW_MATRIX, m_modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, m_projection);
}

OVXp3 OVXcamera::unProject(double x, double y) const
{
    // The viewport comes from the stored size, unlike project, which asks GL for it.
    const GLint viewport[4] = {0, 0, m_width, m_height};
    OVXp3 p;
    gluUnProject(x, y, 0.0, m_modelview, m_projection, viewport, &p.x, &p.y, &p.z);
    return p;
}

OVXp3 OVXcamera::project(const OVXp3& p) const
{
    GLint viewport[4];
    // The result depends on the last glViewport of the context that is current at the call.
    glGetIntegerv(GL_VIEWPORT, viewport);
    OVXp3 w;
    gluProject(p.x, p.y, p.z, m_modelview, m_projection, viewport, &w.x, &w.y, &w.z);
    return w;
}

// ---- perspective camera ----------------------------------------------------------------

OVXperspectiveCamera::OVXperspectiveCamera(const OVXp3& position, const OVXquaternion& orientation,
                                           int width, int height)
    : OVXcamera(width, height),
      m_aspect(height != 0 ? static_cast<double>(width) / static_cast<double>(height) : 1.0)
{
    setPosition(position);
    setOrientation(orientation);
}

void OVXperspectiveCamera::resize(int w, int h)
{
    OVXcamera::resize(w, h);
    // This uses the same guard as the base, so a non-positive height keeps the old aspect and
    // avoids a division by zero; for example, 800 x 600 gives 1.333.
    if (h > 0)
        m_aspect = static_cast<double>(w) / static_cast<double>(h);
}

void OVXperspectiveCamera::multiplyView() const
{
    OVXp3 e = getOrientation(1).getEuler();
    OVXp3 p = getPosition(1);
    // GL post-multiplies, so a vertex is first translated, then turned about z, y and x, and only
    // then projected.
    gluPerspective(m_fovy, m_aspect, m_near, m_far);
    glRotated(e.x, 1, 0, 0);
    glRotated(e.y, 0, 1, 0);
    glRotated(e.z, 0, 0, 1);
    glTranslated(p.x, p.y, p.z);
}

void OVXperspectiveCamera::applyProjection()
{
    glMatrixMode(GL_PROJECTION);
    // The view is built on the identity in projection mode, and the model-view is then reset so
    // that nodes can load their world matrices onto it.
    glLoadIdentity();
    multiplyView();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The matrices are read back only after both are set, so the stored copies match this frame.
    OVXcamera::applyProjection();
}

void OVXperspectiveCamera::applyPickProjection()
{
    // The pick matrix already in GL's current matrix is kept and the view is multiplied onto it.
    multiplyView();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
