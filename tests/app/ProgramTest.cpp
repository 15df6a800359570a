// The program itself, started as a user starts it, seen from outside
// through the X server.

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

#include "tests/support/gui/GuiTest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Passed to posix_spawn so that the child gets the test's environment, including the X display.
extern char** environ;

namespace {

// The mapped top-level windows of the process: title -> X window.
std::map<std::string, Window> windowsOf(Display* display, pid_t pid)
{
    // Keeps the root's direct children that are viewable, carry this pid in _NET_WM_PID and have a
    // readable _NET_WM_NAME; two windows with the same title keep the later one.
    std::map<std::string, Window> found;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    for (unsigned i = 0; i < count; i++) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable)
            continue;
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        // Xlib returns format-32 property data as long values, hence the cast to long* for the
        // single CARDINAL.
        bool ours = XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n,
                                       &after, &data) == Success &&
                    data && n == 1 && static_cast<pid_t>(*reinterpret_cast<long*>(data)) == pid;
        if (data)
            XFree(data);
        // Reset so that the title read starts with no buffer and the second XFree only frees what
        // that read returned.
        data = nullptr;
        if (ours && XGetWindowProperty(display, children[i], nameAtom, 0, 256, False, utf8, &type, &format, &n,
                                       &after, &data) == Success &&
            data)
            found[reinterpret_cast<const char*>(data)] = children[i];
        if (data)
            XFree(data);
    }
    XFree(children);
    return found;
}

// Sends the WM_DELETE_WINDOW message that a window manager sends for its close box; the flush
// sends it at once.
void clickCloseBox(Display* display, Window w)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, w, False, NoEventMask, &event);
    XFlush(display);
}

// The program as a child process, ended when the test leaves early.
class Program {
public:
    Program()
    {
        char* argv[] = {const_cast<char*>(ZX_PROGRAM), nullptr};
        m_started = posix_spawn(&m_pid, ZX_PROGRAM, nullptr, nullptr, argv, environ) == 0;
    }
    // A test that stops early kills and reaps the child so that no program is left running.
    ~Program()
    {
        if (m_started && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return m_started; }
    pid_t pid() const { return m_pid; }
    // Waits for the end of the process; true when it ended in time.
    bool waitForEnd(int& status)
    {
        // Polls waitpid without blocking while pumping events; m_ended keeps the destructor from
        // killing a process that has already ended.
        m_ended = zxtest::pumpUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; });
        return m_ended;
    }

private:
    pid_t m_pid = 0;
    bool m_started = false, m_ended = false;
};

}  // namespace

TEST(Program, ShowsItsTwoWindowsAndEndsAtTheCloseBox)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Program program;
    ASSERT_TRUE(program.started()) << ZX_PROGRAM;
    std::map<std::string, Window> windows;
    // Pumps until exactly two windows of the process are mapped.
    EXPECT_TRUE(zxtest::pumpUntil([&] {
        windows = windowsOf(display, program.pid());
        return windows.size() == 2;
    }));
    EXPECT_EQ(windows.count("Zentabrix v2 r5"), 1u);
    EXPECT_EQ(windows.count("Zentabrix - Console"), 1u);

    // The console alone cannot be closed; the main window ends the program.
    clickCloseBox(display, windows["Zentabrix - Console"]);
    // Closing the console must not end the program; closing the main window then must end it with
    // status 0.
    clickCloseBox(display, windows["Zentabrix v2 r5"]);
    int status = 0;
    ASSERT_TRUE(program.waitForEnd(status));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Once the process has ended, no window of its pid may remain.
    EXPECT_TRUE(windowsOf(display, program.pid()).empty());
    XCloseDisplay(display);
}
