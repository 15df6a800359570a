/*
 * Finds the GL context current on the calling thread, asking EGL first and then GLX, and keeps
 * that answer per thread while an OVXglFrameScope is open. Scopes nest by a depth counter and only
 * the outermost one asks the window system. The library's own context changes (release, restore,
 * refresh) overwrite the kept handle, so it stays correct inside a scope. A binding records
 * display, surfaces and context, and OVXglRestoreBinding uses it to make that context current
 * again.
 */
#include "scene/OVXglCurrent.h"

#include <EGL/egl.h>
#include <GL/glx.h>

namespace {

// With no EGL context the GLX answer is returned, which is null when no GLX context is current
// either.
void* askCurrentHandle()
{
    EGLContext e = eglGetCurrentContext();
    if (e != EGL_NO_CONTEXT)
        return e;
    return glXGetCurrentContext();
}

// Per thread, like current contexts themselves: the nesting depth of frame scopes and the handle
// found when the outermost began.
thread_local int t_scopeDepth = 0;
thread_local void* t_scopeHandle = nullptr;

}  // namespace

OVXglFrameScope::OVXglFrameScope()
{
    // Post-increment: only the scope that raises the depth from 0 asks; inner scopes reuse that
    // answer.
    if (t_scopeDepth++ == 0)
        t_scopeHandle = askCurrentHandle();
}

OVXglFrameScope::~OVXglFrameScope() { t_scopeDepth--; }

void OVXglRefreshFrameScope()
{
    // Outside any scope nothing is kept, so there is nothing to refresh.
    if (t_scopeDepth > 0)
        t_scopeHandle = askCurrentHandle();
}

bool OVXglContextIsCurrent() { return OVXglCurrentHandle() != nullptr; }

void* OVXglCurrentHandle() { return t_scopeDepth > 0 ? t_scopeHandle : askCurrentHandle(); }

OVXglBinding OVXglCurrentBinding()
{
    // Left in its default state (api none, null handles) when neither API has a current context.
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
    // Each API is released on its own, since the thread may have either one current.
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (glXGetCurrentContext())
        glXMakeContextCurrent(glXGetCurrentDisplay(), None, None, nullptr);
    // Keeps an open scope's answer in step: no context is current after this.
    if (t_scopeDepth > 0)
        t_scopeHandle = nullptr;
}

static bool makeBindingCurrent(const OVXglBinding& b)
{
    switch (b.api) {
    case OVXglBinding::egl:
        return eglMakeCurrent(static_cast<EGLDisplay>(b.display), reinterpret_cast<EGLSurface>(b.draw),
                              reinterpret_cast<EGLSurface>(b.read),
                              static_cast<EGLContext>(b.context)) == EGL_TRUE;
    case OVXglBinding::glx:
        return glXMakeContextCurrent(static_cast<Display*>(b.display), b.draw, b.read,
                                     static_cast<GLXContext>(b.context)) == True;
    // An empty binding has nothing to make current and counts as success, so restoring it just
    // leaves the thread released.
    default:
        return true;
    }
}

bool OVXglRestoreBinding(const OVXglBinding& b)
{
    // An identical binding skips the release and rebind, which would flush and switch the context
    // for nothing.
    if (OVXglCurrentBinding() == b)
        return true;
    OVXglReleaseCurrent();
    bool ok = makeBindingCurrent(b);
    // Refreshed even when making current failed, so the kept answer matches whatever is current
    // now.
    OVXglRefreshFrameScope();
    return ok;
}
