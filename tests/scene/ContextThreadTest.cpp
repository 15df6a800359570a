// The render lock between two threads: the GUI thread paints a window, then a
// worker locks the same window's GL context, finds the picture there, changes
// the scene and draws, and the GUI thread finds the worker's picture, many
// times in a row. EGL refuses a context that is still current on another
// thread, so this only works when the outermost unlock releases it; GLX
// accepts silently, so there the test checks that no context stays current.
// OVXtryLock takes the lock only when no other thread holds it.

#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "scene/OVXcontext.h"
#include "scene/OVXglCurrent.h"
#include "scene/OVXscene.h"
#include "support/EglWindow.h"
#include "support/Meshes.h"

namespace {

constexpr int kSize = 32, kMid = 16;

struct Rgb {
    unsigned char r, g, b;
};

// The pixel at the window's centre, read with the window's context current.
Rgb centre()
{
    glFinish();
    unsigned char p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(kMid, kMid, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

bool shows(Rgb p, const OVXcolor& c)
{
    auto close = [](unsigned char v, double want) { return std::abs(v - want * 255.0) < 3.0; };
    return close(p.r, c.r) && close(p.g, c.g) && close(p.b, c.b);
}

// Whose turn it is: the GUI thread (0), the worker (1), or the end (2).
class Baton {
public:
    void pass(int to)
    {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_turn = to;
        }
        m_cv.notify_all();
    }
    int waitWhile(int turn)
    {
        std::unique_lock<std::mutex> g(m_mutex);
        m_cv.wait(g, [&] { return m_turn != turn; });
        return m_turn;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_turn = 0;
};

const OVXcolor kGui[2] = {OVXcolor::red, OVXcolor::green};
const OVXcolor kWorker[2] = {OVXcolor::blue, OVXcolor::yellow};

struct Outcome {
    int guiMisses = 0;     // rounds where the GUI thread did not find the worker's picture
    int workerMisses = 0;  // rounds where the worker did not find the GUI thread's picture
    int stillCurrent = 0;  // unlocks after which a context stayed current
};

// Runs the hand-over for `rounds` rounds on a registered window whose scene
// is empty; the scene gets one square whose colour the threads change.
Outcome handOver(OVXcontext* context, int rounds)
{
    OVXmaterial* paint = new OVXmaterial(OVXcolor::black);
    OVXshape* square = new OVXshape(squareMesh(paint, 1.0), OVXp3(), OVXquaternion(), OVXp3::one);
    square->getGeometry()->useDisplayLists();  // compiled by one thread, replayed by both
    OVXlock(context);
    context->scene->add(square, nullptr, 0);
    OVXunlock();
    // The display list keeps the colour it was compiled with: the threads
    // recolour through the light model instead, which the list does not hold.
    auto setColour = [&](const OVXcolor& c) {
        const GLfloat ambient[4] = {GLfloat(c.r), GLfloat(c.g), GLfloat(c.b), 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    };
    paint->getAmbient() = OVXcolor::white;
    paint->getDiffuse() = OVXcolor::black;
    paint->getSpecular() = OVXcolor::black;

    Outcome out;
    Baton baton;
    std::thread worker([&] {
        for (int i = 0; baton.waitWhile(0) == 1; i++) {
            OVXlock(context);
            if (!shows(centre(), kGui[i % 2]))
                out.workerMisses++;
            setColour(kWorker[i % 2]);
            OVXrender(context);
            OVXunlock();
            if (OVXglContextIsCurrent())
                out.stillCurrent++;
            baton.pass(0);
        }
    });
    for (int i = 0; i < rounds; i++) {
        OVXlock(context);
        setColour(kGui[i % 2]);
        OVXrender(context);
        OVXunlock();
        if (OVXglContextIsCurrent())
            out.stillCurrent++;
        baton.pass(1);
        baton.waitWhile(1);
        OVXlock(context);
        if (!shows(centre(), kWorker[i % 2]))
            out.guiMisses++;
        OVXunlock();
    }
    baton.pass(2);
    worker.join();
    return out;
}

}  // namespace

TEST(RenderLockThreads, EglContextChangesThreadsAfterEveryOutermostUnlock)
{
    EglWindow w(kSize, kSize);
    ASSERT_TRUE(w.ok()) << w.gl.error();
    Outcome out = handOver(w.context, 200);
    EXPECT_EQ(w.failures.load(), 0);  // EGL_BAD_ACCESS had the context stayed bound
    EXPECT_EQ(out.workerMisses, 0);
    EXPECT_EQ(out.guiMisses, 0);
    EXPECT_EQ(out.stillCurrent, 0);
}

TEST(RenderLockThreads, TryLockTakesOnlyAFreeLockAndNeverWaits)
{
    EglWindow w(kSize, kSize);
    ASSERT_TRUE(w.ok()) << w.gl.error();
    int whileHeld = -1, whenFree = -1, nested = -1;
    bool currentInside = false, currentAfter = true;
    OVXlock(nullptr);
    std::thread other([&] { whileHeld = OVXtryLock(w.context); });
    other.join();
    OVXunlock();
    std::thread later([&] {
        whenFree = OVXtryLock(w.context);
        nested = OVXtryLock(w.context);
        currentInside = OVXglContextIsCurrent() && OVXcurrentContext() == w.context;
        OVXunlock();
        OVXunlock();
        currentAfter = OVXglContextIsCurrent();
    });
    later.join();
    EXPECT_EQ(whileHeld, 0);
    EXPECT_EQ(whenFree, 1);
    EXPECT_EQ(nested, 1);
    EXPECT_TRUE(currentInside);
    EXPECT_FALSE(currentAfter);
    EXPECT_EQ(w.failures.load(), 0);
}

TEST(RenderLockThreads, NullContextCallsTakeNoLock)
{
    OVXlock(nullptr);
    OVXobject* picked = reinterpret_cast<OVXobject*>(1);
    int rendered = -1;
    // Would wait for ever for the lock held here.
    std::thread other([&] {
        picked = OVXpick(nullptr, 0, 0, 4, 4);
        rendered = OVXrender(nullptr);
    });
    other.join();
    OVXunlock();
    EXPECT_EQ(picked, nullptr);
    EXPECT_EQ(rendered, 0);
}

// ---- GLX ------------------------------------------------------------------------------------

namespace {

// A GLX pbuffer context on the X server of $DISPLAY, registered like EglWindow.
class GlxWindow {
public:
    explicit GlxWindow(Display* dpy) : m_dpy(dpy)
    {
        const int attribs[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                               GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                               GLX_DEPTH_SIZE, 16, None};
        int n = 0;
        GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), attribs, &n);
        if (!configs || n < 1) {
            error = "no GLX pbuffer config";
            return;
        }
        const int pbufferAttribs[] = {GLX_PBUFFER_WIDTH, kSize, GLX_PBUFFER_HEIGHT, kSize, None};
        m_pbuffer = glXCreatePbuffer(dpy, configs[0], pbufferAttribs);
        m_context = glXCreateNewContext(dpy, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XFree(configs);
        if (!m_pbuffer || !m_context) {
            error = "cannot create the GLX pbuffer or context";
            return;
        }
        scene = new OVXscene(new OVXperspectiveCamera(OVXp3(0, 0, -5), OVXquaternion(), kSize, kSize));
        context = OVXregisterContext(scene, &GlxWindow::makeCurrent, this);
        OVXlock(context);
        EglWindow::setUpState(kSize, kSize);
        OVXunlock();
    }

    ~GlxWindow()
    {
        OVXunregisterContext(context);
        delete scene;
        if (m_context)
            glXDestroyContext(m_dpy, m_context);
        if (m_pbuffer)
            glXDestroyPbuffer(m_dpy, m_pbuffer);
    }

    static int makeCurrent(OVXcontext* c)
    {
        GlxWindow* w = static_cast<GlxWindow*>(OVXgetUserData(c));
        if (!glXMakeContextCurrent(w->m_dpy, w->m_pbuffer, w->m_pbuffer, w->m_context)) {
            w->failures++;
            return 0;
        }
        return 1;
    }

    std::string error;
    OVXscene* scene = nullptr;
    OVXcontext* context = nullptr;
    std::atomic<int> failures{0};

private:
    Display* m_dpy;
    GLXPbuffer m_pbuffer = 0;
    GLXContext m_context = nullptr;
};

}  // namespace

TEST(RenderLockThreads, GlxContextChangesThreadsAfterEveryOutermostUnlock)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test suite runs under xvfb-run)";
    XInitThreads();  // the worker binds the context too
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    {
        GlxWindow w(dpy);
        ASSERT_TRUE(w.error.empty()) << w.error;
        Outcome out = handOver(w.context, 50);
        EXPECT_EQ(w.failures.load(), 0);
        EXPECT_EQ(out.workerMisses, 0);
        EXPECT_EQ(out.guiMisses, 0);
        EXPECT_EQ(out.stillCurrent, 0);
    }
    XCloseDisplay(dpy);
}
