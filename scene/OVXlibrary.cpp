#include "scene/OVXlibrary.h"

#include <GL/gl.h>

#include "scene/OVXfontCache.h"
#include "scene/OVXglCurrent.h"
#include "scene/OVXregistry.h"

void OVXinit()
{
    OVXresetCurrentContext();
    // No GL call while no context is current.
    if (!OVXglContextIsCurrent())
        return;
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

void OVXexit()
{
    // Every window, and with it every GL context, is gone by now: the
    // records' display lists are only forgotten, the fonts' among them, so
    // that deleting the fonts afterwards makes no GL call.
    OVXdropAllContexts();
    OVXreleaseAllFonts();
}
