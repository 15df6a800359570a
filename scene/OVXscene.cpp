#include "scene/OVXscene.h"

#include <GL/glu.h>

#include "scene/OVXbatch.h"
#include "scene/OVXglCurrent.h"
#include "scene/OVXglLists.h"

OVXscene::OVXscene(OVXcamera* camera) : OVXscene(String(), camera) {}

OVXscene::OVXscene(const String& name, OVXcamera* camera)
    : OVXnamed(name), m_root(new Root), m_camera(camera)
{
}

OVXscene::~OVXscene()
{
    // A camera that hangs in the tree unlinks itself first, so the tree does
    // not delete it again.
    delete m_camera;
    for (OVXcontroller** c = m_controllers.first(); c; c = m_controllers.next()) {
        (*c)->onRemove();
        delete *c;
    }
    m_controllers.clear();
    m_root->deleteChildren();
    delete m_root;
}

// ---- the tree ---------------------------------------------------------------------------

void OVXscene::add(OVXobject* obj, OVXobject* parent, int asSibling)
{
    if (!obj)
        return;
    if (parent)
        parent->attach(obj, asSibling, 0);
    else
        m_root->attach(obj, 1, 0);
}

int OVXscene::remove(OVXobject* obj) { return m_root->detach(obj) ? 1 : 0; }

OVXobject* OVXscene::detachByName(const String& name) { return m_root->detachByName(name); }

OVXobject* OVXscene::findByName(const String& name) { return m_root->findByName(name); }

void OVXscene::deleteAllOfType(int type) { m_root->deleteAllOfType(type); }

void OVXscene::deleteAllOfType(int type, int subtype) { m_root->deleteAllOfType(type, subtype); }

void OVXscene::clear() { m_root->deleteChildren(); }

int OVXscene::addController(OVXcontroller* c)
{
    if (!c || !c->onAdd())
        return 0;
    if (!m_controllers.prepend(c))
        return 0;
    c->setScene(this);
    changed();
    return 1;
}

// ---- changes ----------------------------------------------------------------------------

OVXscene::Version OVXscene::version() const
{
    Version v;
    v.tree = m_root->changes();
    v.camera = m_camera;
    v.cameraChanges = m_camera ? m_camera->changes() : 0;
    v.somewhere = OVXobject::changesSomewhere();
    return v;
}

void OVXscene::changed() { m_root->count(); }

// ---- GL state ---------------------------------------------------------------------------

void OVXscene::setBackgroundColor(const OVXcolor& c)
{
    glClearColor(static_cast<GLfloat>(c.r), static_cast<GLfloat>(c.g), static_cast<GLfloat>(c.b),
                 static_cast<GLfloat>(c.a));
    changed();
}

void OVXscene::setFog(GLenum mode, float a, float b, const OVXcolor& c)
{
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, static_cast<GLint>(mode));
    glFogfv(GL_FOG_COLOR, c.data());
    if (mode == GL_LINEAR) {
        glFogf(GL_FOG_START, a);
        glFogf(GL_FOG_END, b);
    } else {
        glFogf(GL_FOG_DENSITY, a);
    }
    changed();
}

void OVXscene::disableFog()
{
    glDisable(GL_FOG);
    changed();
}

// ---- frames -------------------------------------------------------------------------------

void OVXscene::render()
{
    OVXglFrameScope scope;
    OVXmatrixStack stack;
    for (auto* n = m_controllers.headNode(); n; n = n->next)
        (*n->item)->preRender();
    if (m_camera)
        m_camera->applyProjection();
    m_transparent.clear();
    OVXbatchFrame batch;
    m_root->render(stack, &m_transparent, 1);
    // The batch is the frame's last drawing unless translucent polygons follow.
    batch.flush(m_transparent.count() == 0);
    m_transparent.draw();
    for (auto* n = m_controllers.headNode(); n; n = n->next)
        (*n->item)->postRender();
}

void OVXscene::resize(int w, int h)
{
    if (m_camera)
        m_camera->resize(w, h);
}

OVXobject* OVXscene::pick(int x, int y, int w, int h)
{
    if (!m_camera)
        return nullptr;
    OVXglFrameScope scope;
    OVXglPickPass pass;
    OVXmatrixStack stack;
    glSelectBuffer(selectBufferSize, m_selectBuffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(OVX_NO_NAME);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Windows count rows down from the top, GL up from the bottom.
    gluPickMatrix(x, m_camera->getHeight() - y, w, h, viewport);
    m_camera->applyPickProjection();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_transparent.clear();
    m_root->render(stack, &m_transparent, 1);
    m_transparent.draw();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // -1 when the buffer overflowed: the records are then incomplete.
    GLint n = glRenderMode(GL_RENDER);
    return n > 0 ? nearestHit(n) : nullptr;
}

// A hit record: the number k of names, the minimum and maximum depth (as
// unsigned integers: a signed comparison would put far hits first), then the
// k names, the innermost last. Records whose name is no node's (the name
// pushed before any node drew, or a node deleted since) do not count.
OVXobject* OVXscene::nearestHit(int n) const
{
    const GLuint* p = m_selectBuffer;
    const GLuint* end = m_selectBuffer + selectBufferSize;
    OVXobject* best = nullptr;
    GLuint bestDepth = 0;
    for (int i = 0; i < n && end - p >= 3; i++) {
        GLuint k = p[0];
        GLuint depth = p[1];
        const GLuint* names = p + 3;
        if (k > static_cast<GLuint>(end - names))
            break;
        if (k > 0 && names[k - 1] != OVX_NO_NAME && (!best || depth < bestDepth)) {
            if (OVXobject* node = OVXobject::findBySerial(names[k - 1])) {
                best = node;
                bestDepth = depth;
            }
        }
        p = names + k;
    }
    return best;
}
