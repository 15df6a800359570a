#pragma once

// A registered "window" for tests: a surfaceless EGL context with a pbuffer,
// a scene shown in it, and its OVXcontext registration whose make-current
// callback binds the pbuffer context on the calling thread (what a 3D view's
// canvas does with its own GL context). The context is left current on no
// thread: the render lock makes it current.
//
// The scene gets a perspective camera at (0, 0, -5) looking down -z (the
// world origin 5 units ahead) sized like the pbuffer; set up() gives the
// context depth test, culling off and a white ambient light so that a
// polygon shows exactly its material's ambient colour.
//
// Destruction: unregistered first (its lists go with its context current),
// then the scene, then the context.
//
// Link the test with zxscene, OpenGL::EGL and OpenGL::GL.

#include <EGL/egl.h>
#include <GL/gl.h>

#include <atomic>

#include "scene/OVXcontext.h"
#include "scene/OVXscene.h"
#include "support/EglContext.h"

class EglWindow {
public:
    explicit EglWindow(int width = 64, int height = 64) : gl(width, height)
    {
        scene = new OVXscene(new OVXperspectiveCamera(OVXp3(0, 0, -5), OVXquaternion(), width,
                                                      height));
        context = OVXregisterContext(scene, &EglWindow::makeCurrent, this);
        gl.release();
        if (gl.ok() && context)
            setUp();
    }

    ~EglWindow()
    {
        OVXunregisterContext(context);
        delete scene;
    }

    EglWindow(const EglWindow&) = delete;
    EglWindow& operator=(const EglWindow&) = delete;

    bool ok() const { return gl.ok() && context; }

    // What OVXCanvas::OnPaint does, without the swap: lock, render, unlock.
    void paint()
    {
        OVXlock(context);
        OVXrender(context);
        OVXunlock();
    }

    // The pixel at GL window coordinates (x, y) of the last frame, read under
    // the render lock.
    EglContext::Rgba pixel(int x, int y)
    {
        OVXlock(context);
        EglContext::Rgba p = gl.pixel(x, y);
        OVXunlock();
        return p;
    }

    static int makeCurrent(OVXcontext* c)
    {
        EglWindow* w = static_cast<EglWindow*>(OVXgetUserData(c));
        w->calls++;
        eglBindAPI(EGL_OPENGL_API);  // per thread: a new thread starts with GL ES
        if (!w->gl.makeCurrent()) {
            w->failures++;
            return 0;
        }
        return 1;
    }

    EglContext gl;
    OVXscene* scene = nullptr;
    OVXcontext* context = nullptr;
    std::atomic<int> calls{0};
    std::atomic<int> failures{0};  // make-current calls that EGL refused

    // The GL state the tests' windows start with, set in the current context.
    static void setUpState(int width, int height)
    {
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_LIGHTING);
        const GLfloat ambient[4] = {1, 1, 1, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    }

private:
    void setUp()
    {
        OVXlock(context);
        setUpState(gl.width(), gl.height());
        OVXunlock();
    }
};
