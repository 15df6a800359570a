#include "tests/support/gui/WindowManagerStandIn.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zxtest {

namespace {

// How often the requests that have arrived are answered (milliseconds).
constexpr int serveInterval = 5;

Atom atom(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

void setWindowProperty(Display* display, Window on, const char* name, Window value)
{
    XChangeProperty(display, on, atom(display, name), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
}

}  // namespace

// The connection is the stand-in's own: GDK's X error handler ignores the
// errors of connections it did not open (a window that went before its
// request was answered).
WindowManagerStandIn::WindowManagerStandIn(Frame frame) : m_frame(frame)
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return;
    const Window root = DefaultRootWindow(m_display);
    // What a window manager of the freedesktop.org conventions announces: a
    // window of its own that names itself, and the protocols it serves.
    m_checkWindow = XCreateSimpleWindow(m_display, root, -10, -10, 1, 1, 0, 0, 0);
    setWindowProperty(m_display, m_checkWindow, "_NET_SUPPORTING_WM_CHECK", m_checkWindow);
    const char name[] = "Zentabrix test window manager";
    XChangeProperty(m_display, m_checkWindow, atom(m_display, "_NET_WM_NAME"), atom(m_display, "UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(name), sizeof name - 1);
    Atom supported[] = {atom(m_display, "_NET_SUPPORTING_WM_CHECK"), atom(m_display, "_NET_REQUEST_FRAME_EXTENTS"),
                        atom(m_display, "_NET_FRAME_EXTENTS")};
    XChangeProperty(m_display, root, atom(m_display, "_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(supported), 3);
    setWindowProperty(m_display, root, "_NET_SUPPORTING_WM_CHECK", m_checkWindow);
    // Requests are sent to the root window for its substructure; the same
    // mask brings the mapping and unmapping of every top-level window.
    XSelectInput(m_display, root, SubstructureNotifyMask);
    XSync(m_display, False);
    Start(serveInterval);
}

WindowManagerStandIn::~WindowManagerStandIn()
{
    Stop();
    if (!m_display)
        return;
    const Window root = DefaultRootWindow(m_display);
    XDeleteProperty(m_display, root, atom(m_display, "_NET_SUPPORTING_WM_CHECK"));
    XDeleteProperty(m_display, root, atom(m_display, "_NET_SUPPORTED"));
    XDestroyWindow(m_display, m_checkWindow);
    XCloseDisplay(m_display);
}

void WindowManagerStandIn::serve()
{
    if (!m_display)
        return;
    const Atom request = atom(m_display, "_NET_REQUEST_FRAME_EXTENTS");
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == request)
            answerRequest(event.xclient.window);
        else if (event.type == MapNotify && !event.xmap.override_redirect && m_managed.insert(event.xmap.window).second)
            setExtents(event.xmap.window, true);
        // Withdrawing a window brings a synthetic UnmapNotify besides the real one.
        else if (event.type == UnmapNotify && m_managed.erase(event.xunmap.window))
            setExtents(event.xunmap.window, false);
    }
    XFlush(m_display);
}

void WindowManagerStandIn::sync()
{
    if (m_display)
        XSync(m_display, False);
}

// An unmapped window keeps no frame: openbox says so with extents of 0 (an
// unmapped window that is gone already gets nothing).
void WindowManagerStandIn::setExtents(unsigned long window, bool managed)
{
    long extents[] = {0, 0, 0, 0};
    if (managed) {
        extents[0] = m_frame.left;
        extents[1] = m_frame.right;
        extents[2] = m_frame.top;
        extents[3] = m_frame.bottom;
    }
    XChangeProperty(m_display, window, atom(m_display, "_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(extents), 4);
}

// ICCCM: a window manager tells a client where its window is with a synthetic
// ConfigureNotify in root coordinates; openbox sends one before the extents.
void WindowManagerStandIn::answerRequest(unsigned long window)
{
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(m_display, window, &root, &x, &y, &width, &height, &border, &depth))
        return;
    XEvent configure{};
    configure.xconfigure.type = ConfigureNotify;
    configure.xconfigure.event = window;
    configure.xconfigure.window = window;
    configure.xconfigure.x = static_cast<int>(m_frame.left);
    configure.xconfigure.y = static_cast<int>(m_frame.top);
    configure.xconfigure.width = static_cast<int>(width);
    configure.xconfigure.height = static_cast<int>(height);
    XSendEvent(m_display, window, False, StructureNotifyMask, &configure);
    setExtents(window, true);
    m_answered++;
}

}  // namespace zxtest
