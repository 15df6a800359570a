#pragma once

// Worlds for graph-view tests and benchmarks: one like a 3D window's canvas
// makes (a perspective camera at (0, -2, -5) turned 10 degrees about x), and
// the same registered on an off-screen GL context (Mesa's surfaceless EGL)
// with depth test, culling and one white light, as a shown canvas has them.

#include <GL/gl.h>

#include "scene/OVXcamera.h"
#include "scene/OVXcontext.h"
#include "scene/OVXlight.h"
#include "scene/OVXscene.h"
#include "support/EglContext.h"
#include "views/RenderLock.h"

namespace zxtest {

inline OVXscene* newWorld(int width = 64, int height = 64)
{
    return new OVXscene(new OVXperspectiveCamera(OVXp3(0, -2, -5), OVXquaternion(10.0, 0.0, 0.0), width, height));
}

class OffscreenWorld {
public:
    OffscreenWorld(int width, int height) : gl(width, height)
    {
        if (!gl.ok())
            return;
        world = newWorld(width, height);
        context = OVXregisterContext(world, makeCurrent, &gl);
        RenderLock lock(context);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        world->add(new OVXlight(GL_LIGHT0, OVXp3(10, 6, 10), OVXcolor(0, 0, 0), OVXcolor(1, 1, 1), OVXcolor(0, 0, 0)),
                   nullptr, 1);
        world->resize(width, height);
    }
    // Whatever else uses the world (a graph view) goes first.
    ~OffscreenWorld()
    {
        OVXunregisterContext(context);
        delete world;
    }
    OffscreenWorld(const OffscreenWorld&) = delete;
    OffscreenWorld& operator=(const OffscreenWorld&) = delete;

    EglContext gl;
    OVXscene* world = nullptr;
    OVXcontext* context = nullptr;

private:
    static int makeCurrent(OVXcontext* c)
    {
        static_cast<EglContext*>(OVXgetUserData(c))->makeCurrent();
        return 1;
    }
};

}  // namespace zxtest
