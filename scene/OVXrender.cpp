/*
 * Clears and draws a context's scene, either queuing the GL commands or also waiting for them to
 * finish, and picks the scene's node under a window rectangle while holding the render lock.
 */
#include <GL/gl.h>

#include "scene/OVXbatch.h"
#include "scene/OVXcontext.h"
#include "scene/OVXscene.h"

int OVXrenderNoWait(OVXcontext* c)
{
    if (!c)
        return 0;
    OVXbatchRest::spoilCurrent();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (c->scene)
        c->scene->render();
    glFlush();
    return 1;
}

int OVXrender(OVXcontext* c)
{
    if (!OVXrenderNoWait(c))
        return 0;
    // glFinish blocks until every queued command has run, whereas OVXrenderNoWait only flushes.
    glFinish();
    return 1;
}

OVXobject* OVXpick(OVXcontext* c, int x, int y, int w, int h)
{
    if (!c)
        return nullptr;
    OVXlock(c);
    // The pass clears the back buffer.
    OVXbatchRest::spoilCurrent();
    OVXobject* hit = c->scene ? c->scene->pick(x, y, w, h) : nullptr;
    OVXunlock();
    return hit;
}
