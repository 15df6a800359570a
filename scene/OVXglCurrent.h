#pragma once

#include <cstdint>

// The GL context current on the calling thread, whichever window-system
// binding made it current: EGL (Mesa's surfaceless and Wayland platforms) or
// GLX (X11, also what the GUI library's GL canvas uses there).

// Whether a GL context is current on the calling thread. Code that must issue
// no GL call without a context asks this first.
bool OVXglContextIsCurrent();

// An opaque identity of the GL context current on the calling thread (the EGL
// or GLX context handle), null when none is. Display-list names are only
// meaningful in the context that made them, so GL objects remember it.
// Inside an OVXglFrameScope the answer is the one found when the scope began.
void* OVXglCurrentHandle();

// For the life of the object (one frame or pick of a scene), the calling
// thread's current context is taken to stay the same, so that each drawn
// geometry does not ask the window system again (every such question costs
// about a microsecond). The library's own context changes (OVXmakeCurrent,
// OVXglRestoreBinding, OVXglReleaseCurrent) update the remembered answer;
// code drawn inside a scope must not change the current context otherwise.
class OVXglFrameScope {
public:
    OVXglFrameScope();
    ~OVXglFrameScope();
    OVXglFrameScope(const OVXglFrameScope&) = delete;
    OVXglFrameScope& operator=(const OVXglFrameScope&) = delete;
};
// Asks the window system again inside a scope (after a make-current callback).
void OVXglRefreshFrameScope();

// Everything that makes one context current on a thread: enough to make it
// current again later. api 0 means no context.
struct OVXglBinding {
    enum { none = 0, egl = 1, glx = 2 };
    int api = none;
    void* display = nullptr;
    std::uintptr_t draw = 0;  // EGLSurface or GLXDrawable
    std::uintptr_t read = 0;
    void* context = nullptr;

    bool operator==(const OVXglBinding& o) const
    {
        return api == o.api && display == o.display && draw == o.draw && read == o.read &&
               context == o.context;
    }
    bool operator!=(const OVXglBinding& o) const { return !(*this == o); }
};

// What is current on the calling thread now.
OVXglBinding OVXglCurrentBinding();
// Makes b current on the calling thread (releasing what is current first when
// it differs); an empty b leaves the thread without a context. True when it
// worked.
bool OVXglRestoreBinding(const OVXglBinding& b);
// Leaves the calling thread without a current context (GL flushes the context
// it releases). Nothing happens when none is current.
void OVXglReleaseCurrent();
