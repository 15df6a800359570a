#include "scene/OVXglCurrent.h"

#include <EGL/egl.h>
#include <GL/glx.h>

bool OVXglContextIsCurrent()
{
    return eglGetCurrentContext() != EGL_NO_CONTEXT || glXGetCurrentContext() != nullptr;
}
