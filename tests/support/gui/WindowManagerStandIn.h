#pragma once

#include <set>

#include <wx/timer.h>

// A stand-in for a window manager on the test's X display, for what GTK and
// wxWidgets do differently when one runs: the GUI library shows a top-level
// window only once the window manager has told it the size of the frame
// around it (when it knows no frame size yet), and learns the frame size of
// every window the window manager manages. Under plain Xvfb neither happens.
//
// It answers as openbox does, and nothing else: it announces the
// _NET_REQUEST_FRAME_EXTENTS protocol on the root window; it answers each
// such request with a synthetic ConfigureNotify of the window's present
// geometry (as if the window sat in a frame at the screen's corner) and then
// sets the window's _NET_FRAME_EXTENTS; it sets _NET_FRAME_EXTENTS on every
// top-level window that is mapped, and sets them to nothing (all four 0)
// when the window is unmapped (openbox stops managing it). It neither
// reparents, moves nor resizes windows.
//
// GDK looks for a window manager once and then not again for 15 seconds, and
// the GUI library learns the frame sizes once per process: a test program
// that uses it makes it before its first window is shown (a GoogleTest
// environment) and keeps it to the end. It serves from a timer, so requests
// are answered whenever the test runs the event loop (pumpUntil).
//
// GUI thread only.
namespace zxtest {

class WindowManagerStandIn : public wxTimer {
public:
    struct Frame {
        long left, right, top, bottom;
    };

    explicit WindowManagerStandIn(Frame frame = {1, 1, 24, 4});
    // Takes the announcement back from the root window.
    ~WindowManagerStandIn() override;
    WindowManagerStandIn(const WindowManagerStandIn&) = delete;
    WindowManagerStandIn& operator=(const WindowManagerStandIn&) = delete;

    // Whether it could announce itself (it has a connection to the display).
    bool active() const { return m_display != nullptr; }
    const Frame& frame() const { return m_frame; }
    // How many requests for frame extents it has answered.
    int requestsAnswered() const { return m_answered; }
    // Whether the X window is a top-level window mapped now (as far as the
    // stand-in has seen).
    bool manages(unsigned long window) const { return m_managed.count(window) != 0; }
    // Answers what has arrived since the last call (the timer calls it).
    void serve();
    // Waits until the X server has carried out every answer given so far.
    void sync();

    void Notify() override { serve(); }

private:
    void setExtents(unsigned long window, bool managed);
    void answerRequest(unsigned long window);

    struct _XDisplay* m_display = nullptr;
    std::set<unsigned long> m_managed;  // the top-level windows mapped now
    unsigned long m_checkWindow = 0;
    Frame m_frame;
    int m_answered = 0;
};

}  // namespace zxtest
