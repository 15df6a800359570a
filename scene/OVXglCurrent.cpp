#include "scene/OVXglCurrent.h"

#include <EGL/egl.h>
#include <GL/glx.h>

bool OVXglContextIsCurrent() { return OVXglCurrentHandle() != nullptr; }

void* OVXglCurrentHandle()
{
    EGLContext e = eglGetCurrentContext();
    if (e != EGL_NO_CONTEXT)
        return e;
    return glXGetCurrentContext();
}

OVXglBinding OVXglCurrentBinding()
{
    OVXglBinding b;
    EGLContext e = eglGetCurrentContext();
    if (e != EGL_NO_CONTEXT) {
        b.api = OVXglBinding::egl;
        b.display = eglGetCurrentDisplay();
        b.draw = reinterpret_cast<std::uintptr_t>(eglGetCurrentSurface(EGL_DRAW));
        b.read = reinterpret_cast<std::uintptr_t>(eglGetCurrentSurface(EGL_READ));
        b.context = e;
        return b;
    }
    GLXContext g = glXGetCurrentContext();
    if (g) {
        b.api = OVXglBinding::glx;
        b.display = glXGetCurrentDisplay();
        b.draw = glXGetCurrentDrawable();
        b.read = glXGetCurrentReadDrawable();
        b.context = g;
    }
    return b;
}

void OVXglReleaseCurrent()
{
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (glXGetCurrentContext())
        glXMakeContextCurrent(glXGetCurrentDisplay(), None, None, nullptr);
}

bool OVXglRestoreBinding(const OVXglBinding& b)
{
    if (OVXglCurrentBinding() == b)
        return true;
    OVXglReleaseCurrent();
    switch (b.api) {
    case OVXglBinding::egl:
        return eglMakeCurrent(static_cast<EGLDisplay>(b.display), reinterpret_cast<EGLSurface>(b.draw),
                              reinterpret_cast<EGLSurface>(b.read),
                              static_cast<EGLContext>(b.context)) == EGL_TRUE;
    case OVXglBinding::glx:
        return glXMakeContextCurrent(static_cast<Display*>(b.display), b.draw, b.read,
                                     static_cast<GLXContext>(b.context)) == True;
    default:
        return true;
    }
}
