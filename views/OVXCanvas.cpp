#define GL_GLEXT_PROTOTYPES 1
#include "views/OVXCanvas.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/toplevel.h>

#include "scene/OVXbatch.h"
#include "scene/OVXcamera.h"
#include "scene/OVXcontext.h"
#include "scene/OVXlight.h"
#include "scene/OVXmatrixStack.h"
#include "scene/OVXscene.h"
#include "views/MouseEventSink.h"

const char* const OVXCanvas::disabledNotice = "*** VR Interface disabled ***";

namespace {

// Holds an optional lock for the life of the object.
class OptionalLock {
public:
    explicit OptionalLock(CriticalSection* lock) : m_lock(lock)
    {
        if (m_lock)
            m_lock->lock();
    }
    ~OptionalLock()
    {
        if (m_lock)
            m_lock->unlock();
    }
    OptionalLock(const OptionalLock&) = delete;
    OptionalLock& operator=(const OptionalLock&) = delete;

private:
    CriticalSection* m_lock;
};

// Switches on lighting and every light found in the tree below and beside
// node. Walks without moving the lists' cursors, and without recursion (the
// tree may hold a geometry file's deep chain).
void enableLights(OVXobject* node)
{
    auto enable = [](OVXobject* obj) {
        if (obj->getType() == OVX_LIGHT) {
            glEnable(GL_LIGHTING);
            glEnable(static_cast<OVXlight*>(obj)->getLight());
        }
    };
    enable(node);
    OVXwalkBelow(node, [&](OVXobject* obj, bool) {
        enable(obj);
        return OVXwalk::Enter;
    });
}

// The canvas's world. Its lights are top-level nodes made before any shape,
// and the tree draws top-level nodes newest first, so on its own it would set
// the lights after the shapes of the same frame: every frame would be lit as
// the frame before left the lights, and a fresh world's first frame with GL's
// default lights. This world sets its top-level lights before the frame (the
// tree then sends the same values again). Cameras keep their view in the
// projection matrix, so a light set before the camera is applied lands where
// the tree puts it.
class CanvasWorld : public OVXscene {
public:
    using OVXscene::OVXscene;

    void render() override
    {
        for (auto* n = getRoot()->getSiblings().headNode(); n; n = n->next) {
            OVXobject* node = *n->item;
            if (node->getType() != OVX_LIGHT)
                continue;
            // The node's own placement, as the tree would stack it.
            OVXmatrixStack stack;
            stack.translate(node->getPosition(1) + node->getPivot());
            stack.rotate(node->getOrientation(1));
            stack.translate(-node->getPivot());
            node->draw(stack, nullptr);
        }
        OVXscene::render();
    }
};

// A frame of a large world in a software renderer takes and frees tens of
// megabytes (the renderer's vertex and bin memory). By default the C
// library hands such memory back to the system when it is freed, and the
// next frame takes it again page by page; on a virtual machine those page
// faults cost more than drawing the frame. The process keeps it instead.
void keepFrameMemory()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    });
#endif
}

}  // namespace

OVXCanvas::OVXCanvas(wxWindow* parent, int x, int y, int width, int height, int)
    : OVXCanvas(parent, x, y, width, height, true)
{
}

OVXCanvas::OVXCanvas(wxWindow* parent, int x, int y, int width, int height, bool makeContext)
    : GLCanvas(parent, x, y, width, height, 0, "OVXCanvas", GLContext::pixelFormat(), nullptr, makeContext),
      m_world(nullptr),
      m_parentFrame(parent),
      m_context(nullptr),
      m_extraLock(nullptr),
      m_timer(this, &OVXCanvas::Notify),
      m_background(OVXcolor::black),
      m_frameTimer(this, &OVXCanvas::onFrameTimer)
{
    keepFrameMemory();
    // The lights' constructors switch lighting on in whatever context is
    // current: none may be while they are made (initialiseGL does it later
    // in this canvas's own context, as it does for depth test and culling).
    OVXlock(nullptr);
    GLContext::releaseCurrent();
    m_world = new CanvasWorld(new OVXperspectiveCamera(OVXp3(0, -2, -5), OVXquaternion(10, 0, 0), width, height));
    m_world->add(new OVXlight(GL_LIGHT0, OVXp3(10, 6, 10), OVXcolor::black, OVXcolor::white, OVXcolor::black),
                 nullptr, 0);
    m_world->add(new OVXlight(GL_LIGHT1, OVXp3(-12, 7, 6), OVXcolor(0.5, 0.5, 0.5)), nullptr, 0);
    OVXunlock();
    m_context = OVXregisterContext(m_world, &OVXCanvas::makeCurrent, this);
    m_timer.Start(repaintInterval);
}

OVXCanvas::~OVXCanvas()
{
    m_timer.Stop();
    m_frameTimer.Stop();
    m_rest.reset();
    if (m_frameDone || m_keptFramebuffer) {
        OVXlock(m_context);
        dropFrame();
        if (OVXglContextIsCurrent() && m_keptFramebuffer) {
            glDeleteFramebuffers(1, &m_keptFramebuffer);
            glDeleteRenderbuffers(1, &m_keptColour);
        }
        OVXunlock();
    }
    // The library frees the world's lists and fonts in this canvas's context,
    // which still exists; the world then goes without any GL call.
    OVXunregisterContext(m_context);
    m_context = nullptr;
    delete m_world;
    m_world = nullptr;
}

int OVXCanvas::makeCurrent(OVXcontext* context)
{
    OVXCanvas* canvas = static_cast<OVXCanvas*>(OVXgetUserData(context));
    if (!canvas || !canvas->setCurrent())
        GLContext::releaseCurrent();
    return 1;
}

void OVXCanvas::setBackgroundColour(const OVXcolor& colour)
{
    OVXlock(nullptr);
    m_background = colour;
    if (setCurrent())
        m_world->setBackgroundColor(colour);
    else
        GLContext::releaseCurrent();
    OVXunlock();
    m_refresh = true;
}

void OVXCanvas::initialiseGL()
{
    glClearColor(static_cast<GLfloat>(m_background.r), static_cast<GLfloat>(m_background.g),
                 static_cast<GLfloat>(m_background.b), static_cast<GLfloat>(m_background.a));
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    if (!m_world)
        return;
    enableLights(m_world->getRoot());
    // A size that came while the window had no context yet.
    const OVXcamera* camera = m_world->getCamera();
    if (camera && camera->getHeight() > 0)
        glViewport(0, 0, camera->getWidth(), camera->getHeight());
}

OVXCanvas::Hold::Hold(OVXCanvas* canvas) : m_canvas(canvas)
{
    if (m_canvas->m_holds++ == 0 && m_canvas->isFrameOnItsWay()) {
        OVXlock(m_canvas->m_context);
        m_canvas->dropFrame();
        OVXunlock();
    }
}

OVXCanvas::Hold::~Hold()
{
    if (--m_canvas->m_holds != 0)
        return;
    // What the slow frames of the world before the change put off does not
    // hold back the first frame after it; how long that frame takes is not
    // known, so a paint request leaves it to the timer, which draws it in
    // parts if it is large.
    m_canvas->m_nextFrame = {};
    m_canvas->m_lastFrameWork = std::chrono::steady_clock::duration::max();
    m_canvas->m_refresh = true;
    if (m_canvas->m_paintHeld) {
        m_canvas->m_paintHeld = false;
        m_canvas->Refresh(false);
    }
}

bool OVXCanvas::needsFrame() const { return m_refresh || m_world->version() != m_drawn; }

bool OVXCanvas::isOnScreen() const
{
    if (!IsShownOnScreen())
        return false;
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(const_cast<OVXCanvas*>(this)));
    return !top || !top->IsIconized();
}

void OVXCanvas::noteFrameStart()
{
    m_drawn = m_world->version();
    m_refresh = false;
}

void OVXCanvas::OnPaint()
{
    if (isHeld()) {
        paintSoon();
        return;
    }
    OptionalLock extra(m_extraLock);
    if (!getGLContext() || !isOnScreen())
        return;
    OVXlock(m_context);
    if (OVXglContextIsCurrent()) {
        const auto begin = std::chrono::steady_clock::now();
        dropFrame();
        noteFrameStart();
        OVXrender(m_context);
        keepPicture();
        swapBuffers();
        m_lastFrameWork = std::chrono::steady_clock::now() - begin;
    }
    OVXunlock();
    if (GetInterval() == 0)
        drawNotice();
}

void OVXCanvas::OnPaintRequest()
{
    if (isHeld()) {
        paintSoon();
        return;
    }
    if (!getGLContext() || !isOnScreen())
        return;
    if (GetInterval() != 0 && m_lastFrameWork > m_paintAtOnce) {
        // A timer frame on its way shows the whole window once it is
        // swapped: the requests that come meanwhile (the window system sends
        // several as a window appears) need no frame of their own.
        if (!isFrameOnItsWay()) {
            m_refresh = true;
            Notify();
        }
        return;
    }
    // The window's picture was lost or asked for: it is drawn whatever the
    // world's version.
    m_refresh = true;
    paintSoon();
}

bool OVXCanvas::paintIfFree()
{
    if (isHeld())
        m_paintHeld = true;
    if (!getGLContext() || !isOnScreen())
        return true;
    const auto begin = std::chrono::steady_clock::now();
    if (!tryLocks())
        return false;
    if (OVXglContextIsCurrent() && isHeld()) {
        showKeptPicture();
    } else if (OVXglContextIsCurrent()) {
        dropFrame();
        noteFrameStart();
        OVXrender(m_context);
        keepPicture();
        swapBuffers();
        m_lastFrameWork = std::chrono::steady_clock::now() - begin;
    }
    unlockAll();
    if (GetInterval() == 0)
        drawNotice();
    return true;
}

void OVXCanvas::paintSoon()
{
    if (paintIfFree())
        return;
    m_frameWanted = true;
    m_frameTimer.StartOnce(pollInterval);
}

// A window system without backing store leaves in the window whatever was
// on the screen where another window went away, and the window system's own
// copy of the window (the front buffer) is no better: the picture is kept
// from the back buffer of each frame, before its swap, by the GL (no pixel
// passes through the program's memory).
void OVXCanvas::keepPicture()
{
    const wxSize size = GetClientSize();
    if (!framebuffersWork() || size.x <= 0 || size.y <= 0)
        return;
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    if (size.x != m_keptWidth || size.y != m_keptHeight) {
        m_keptWidth = m_keptHeight = 0;
        if (!m_keptFramebuffer) {
            glGenFramebuffers(1, &m_keptFramebuffer);
            glGenRenderbuffers(1, &m_keptColour);
        }
        GLint renderbuffer = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_keptColour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_keptFramebuffer);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_keptColour);
        if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            m_keptWidth = size.x, m_keptHeight = size.y;
    }
    if (m_keptWidth > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_keptFramebuffer);
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
}

void OVXCanvas::showKeptPicture()
{
    const wxSize size = GetClientSize();
    glClear(GL_COLOR_BUFFER_BIT);
    // The window keeps its picture at its top left corner when its size
    // changes; GL counts rows from the bottom.
    const int width = std::min(m_keptWidth, size.x), height = std::min(m_keptHeight, size.y);
    if (width > 0 && height > 0) {
        GLint draw = 0, read = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_keptFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, m_keptHeight - height, width, m_keptHeight, 0, size.y - height, width, size.y,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    }
    swapBuffers();
}

void OVXCanvas::dropFrame()
{
    if (isFrameOnItsWay())
        m_refresh = true;
    releaseFrame();
}

void OVXCanvas::releaseFrame()
{
    if (m_frameDone && OVXglContextIsCurrent())
        glDeleteSync(m_frameDone);
    m_frameDone = nullptr;
    m_rest.reset();
    m_frameTimer.Stop();
}

int OVXCanvas::glVersion()
{
    if (m_glVersion < 0) {
        int major = 0, minor = 0;
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        m_glVersion = version && std::sscanf(version, "%d.%d", &major, &minor) == 2 ? major * 10 + minor : 0;
    }
    return m_glVersion;
}

// Sync objects came with GL 3.2 (and GL_ARB_sync before it).
bool OVXCanvas::fencesWork() { return glVersion() >= 32; }

// Framebuffer objects and their blits came with GL 3.0.
bool OVXCanvas::framebuffersWork() { return glVersion() >= 30; }

bool OVXCanvas::tryLocks()
{
    if (m_extraLock && !m_extraLock->tryLock())
        return false;
    if (OVXtryLock(m_context))
        return true;
    if (m_extraLock)
        m_extraLock->unlock();
    return false;
}

void OVXCanvas::unlockAll()
{
    OVXunlock();
    if (m_extraLock)
        m_extraLock->unlock();
}

OVXCanvas::FrameStart OVXCanvas::startFrame()
{
    if (!getGLContext() || !isOnScreen())
        return cannotStart;
    const auto begin = std::chrono::steady_clock::now();
    if (!tryLocks())
        return locked;
    if (OVXglContextIsCurrent() && fencesWork()) {
        dropFrame();
        noteFrameStart();
        OVXbatchSplit split(begin + m_frameSlice);
        OVXrenderNoWait(m_context);
        m_rest = split.take();
        if (!m_rest)
            fenceFrame();
    }
    unlockAll();
    if (!m_frameDone && !m_rest)
        return cannotStart;
    m_frameWork = std::chrono::steady_clock::now() - begin;
    if (m_rest)
        continueLater();
    return started;
}

void OVXCanvas::fenceFrame()
{
    m_frameDone = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    m_frameTimer.StartOnce(pollInterval);
}

void OVXCanvas::continueFrame()
{
    const auto begin = std::chrono::steady_clock::now();
    if (!tryLocks()) {
        m_frameTimer.StartOnce(pollInterval);
        return;
    }
    bool again = false;
    if (m_rest->spoiled()) {
        dropFrame();
        again = true;
    } else if (m_rest->draw(begin + m_frameSlice)) {
        m_rest.reset();
        fenceFrame();
    } else {
        // The renderer's threads fill in what was drawn while the loop runs.
        glFlush();
    }
    unlockAll();
    m_frameWork += std::chrono::steady_clock::now() - begin;
    if (again) {
        m_frameWanted = true;
        m_frameTimer.StartOnce(pollInterval);
    } else if (m_rest) {
        continueLater();
    }
}

void OVXCanvas::continueLater()
{
    // Armed last, so that the timer is not due yet when the loop looks at
    // its sources: the loop then runs its idle work (queued calls) first.
    m_frameTimer.StartOnce(pollInterval);
}

void OVXCanvas::onFrameTimer()
{
    if (m_rest) {
        continueFrame();
    } else if (m_frameDone) {
        showFrame();
    } else if (m_frameWanted) {
        m_frameWanted = false;
        if (GetInterval() != 0 && !isHeld())
            Notify();
        else
            paintSoon();
    }
}

void OVXCanvas::showFrame()
{
    const auto begin = std::chrono::steady_clock::now();
    if (!tryLocks()) {
        m_frameTimer.StartOnce(pollInterval);
        return;
    }
    bool shown = true;
    if (OVXglContextIsCurrent()) {
        shown = glClientWaitSync(m_frameDone, 0, 0) != GL_TIMEOUT_EXPIRED;
        if (shown) {
            releaseFrame();
            keepPicture();
            swapBuffers();
        }
    } else {
        dropFrame();
    }
    unlockAll();
    const auto end = std::chrono::steady_clock::now();
    m_frameWork += end - begin;
    if (!shown) {
        m_frameTimer.StartOnce(pollInterval);
        return;
    }
    m_lastFrameWork = m_frameWork;
    m_nextFrame = m_frameWork > std::chrono::milliseconds(repaintInterval / 2) ? end + m_frameWork : end;
}

void OVXCanvas::drawNotice()
{
    // Over the picture just shown, with the window's own 2D drawing.
    wxClientDC dc(this);
    dc.SetBackgroundMode(wxTRANSPARENT);
    dc.SetFont(wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    dc.SetTextForeground(wxColour(0, 0, 255));
    dc.DrawText(disabledNotice, 11, 11);
    dc.SetTextForeground(wxColour(0, 255, 255));
    dc.DrawText(disabledNotice, 10, 10);
}

void OVXCanvas::OnSize(int width, int height)
{
    if (!m_world)
        return;
    OVXlock(nullptr);
    // A split frame's beginning has the old size: the next tick draws anew.
    // The window system repeats a size now and then (a frame sized before
    // it is shown hears its size once more as it appears): a frame on its
    // way goes on.
    const OVXcamera* camera = m_world->getCamera();
    if (!camera || camera->getWidth() != width || camera->getHeight() != height) {
        m_rest.reset();
        m_refresh = true;
    }
    // Without a context the camera still takes the size; the viewport
    // follows at the first make-current (initialiseGL).
    if (!setCurrent())
        GLContext::releaseCurrent();
    m_world->resize(width, height);
    OVXunlock();
}

void OVXCanvas::Notify()
{
    const auto begin = std::chrono::steady_clock::now();
    if (begin < m_nextFrame || isFrameOnItsWay() || isHeld() || !needsFrame() || !isOnScreen())
        return;
    switch (startFrame()) {
    case started:
        return;
    case locked:
        // A worker changes the world: the frame starts as soon as it is done.
        m_frameWanted = true;
        m_frameTimer.StartOnce(pollInterval);
        return;
    case cannotStart:
        break;
    }
    if (!paintIfFree()) {
        m_frameWanted = true;
        m_frameTimer.StartOnce(pollInterval);
        return;
    }
    // A frame longer than half the interval would leave the GUI thread little
    // or no time between ticks (an overdue tick comes at once): the next frame
    // waits until as long again has passed.
    const auto end = std::chrono::steady_clock::now();
    const auto took = end - begin;
    m_nextFrame = took > std::chrono::milliseconds(repaintInterval / 2) ? end + took : end;
}

MouseEventSink* OVXCanvas::receiver() const
{
    return dynamic_cast<MouseEventSink*>(getParentFrame());
}

void OVXCanvas::OnEvent(wxMouseEvent& event)
{
    // The navigation moves the camera or a handle at the frames while a
    // button is held.
    if (event.ButtonDown() || event.ButtonUp() || event.Dragging())
        m_refresh = true;
    if (MouseEventSink* sink = receiver())
        sink->OnEvent(event);
}

void OVXCanvas::OnMouseCaptureLost()
{
    if (MouseEventSink* sink = receiver())
        sink->OnMouseCaptureLost();
}
