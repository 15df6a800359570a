#pragma once

// A GL context without a window, for tests: Mesa's EGL "surfaceless" platform
// with a pbuffer of the given size and a compatibility-profile context, so the
// legacy fixed-function API (display lists, selection mode, line stipple) is
// there. Rendering goes into the pbuffer and is read back with glReadPixels.
//
// Usage:
//     EglContext gl(64, 64);
//     ASSERT_TRUE(gl.ok()) << gl.error();
//     ... draw ...
//     EglContext::Rgba p = gl.pixel(10, 20);   // GL window coordinates, y up
//
// The context is current on the constructing thread until release() or the
// destructor. Several contexts may exist at once (makeCurrent() switches).
// Link the test with OpenGL::EGL and OpenGL::GL.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <string>
#include <vector>

class EglContext {
public:
    struct Rgba {
        unsigned char r, g, b, a;
        bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    };

    explicit EglContext(int width = 64, int height = 64) : m_width(width), m_height(height)
    {
        m_display = display();
        if (m_display == EGL_NO_DISPLAY) {
            m_error = "no EGL surfaceless display";
            return;
        }
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8,
                                        EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                        EGL_DEPTH_SIZE, 24, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                        EGL_NONE};
        EGLConfig config;
        EGLint n = 0;
        if (!eglChooseConfig(m_display, configAttribs, &config, 1, &n) || n < 1) {
            m_error = "no EGL config with RGBA8, depth 24 and desktop GL";
            return;
        }
        eglBindAPI(EGL_OPENGL_API);
        const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                         EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttribs);
        const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        m_surface = eglCreatePbufferSurface(m_display, config, surfaceAttribs);
        if (m_context == EGL_NO_CONTEXT || m_surface == EGL_NO_SURFACE) {
            m_error = "cannot create the EGL context or pbuffer";
            return;
        }
        if (!makeCurrent()) {
            m_error = "eglMakeCurrent failed";
            return;
        }
        glViewport(0, 0, width, height);
    }

    ~EglContext()
    {
        if (m_display == EGL_NO_DISPLAY)
            return;
        if (eglGetCurrentContext() == m_context)
            release();
        if (m_surface != EGL_NO_SURFACE)
            eglDestroySurface(m_display, m_surface);
        if (m_context != EGL_NO_CONTEXT)
            eglDestroyContext(m_display, m_context);
    }

    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    EGLContext context() const { return m_context; }

    bool makeCurrent()
    {
        return eglMakeCurrent(m_display, m_surface, m_surface, m_context) == EGL_TRUE;
    }
    // Leaves the calling thread without a current context.
    void release() { eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

    // The pixel at GL window coordinates (x, y), y counted upwards. Finishes
    // the drawing first.
    Rgba pixel(int x, int y) const
    {
        glFinish();
        Rgba p{0, 0, 0, 0};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
        return p;
    }

    // The row y (width RGBA pixels).
    std::vector<Rgba> row(int y) const
    {
        glFinish();
        std::vector<Rgba> out(m_width);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, y, m_width, 1, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    // The process's one surfaceless display, initialised at first use and
    // kept until exit (terminating it would end every other test context).
    static EGLDisplay display()
    {
        static EGLDisplay d = [] {
            auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                eglGetProcAddress("eglGetPlatformDisplayEXT"));
            if (!getPlatformDisplay)
                return EGL_NO_DISPLAY;
            EGLDisplay dpy =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr))
                return EGL_NO_DISPLAY;
            return dpy;
        }();
        return d;
    }

private:
    int m_width, m_height;
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    EGLSurface m_surface = EGL_NO_SURFACE;
    std::string m_error;
};
