/*
 * Looks up the few GTK, GDK and GObject functions the harness needs with dlsym in the libraries
 * already loaded, so no GTK headers are needed. A missing symbol adds a test failure, and the
 * caller then does nothing or returns 0 or false. The first call of inputSeen installs one GDK
 * filter that bumps the shared counters in `seen` as GDK reads X events. awaitInput pumps the
 * event loop until those counters reach the expected values. redrawAndWait connects to the frame
 * clock's "after-paint" signal, queues a redraw and pumps until the handler has set a flag.
 */
#include "tests/support/gui/Gtk.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "tests/support/gui/GuiTest.h"

#include <X11/Xlib.h>

namespace zxtest::gtk {

namespace {

// RTLD_DEFAULT searches every loaded library. A missing name gives a null F after a nonfatal
// failure, so every caller checks the result before calling it.
template <class F>
F lookUp(const char* name)
{
    void* f = dlsym(RTLD_DEFAULT, name);
    if (!f)
        ADD_FAILURE() << "the GTK function " << name << " is missing";
    return reinterpret_cast<F>(f);
}

using Callback = void (*)();

// Has the shape of an "after-paint" handler (the clock, then the user data); `done` is the bool
// that redrawAndWait passes as user data.
void onAfterPaint(void*, void* done)
{
    *static_cast<bool*>(done) = true;
}

// Only grows, and is shared between the filter and its readers. It stays at zero when the filter
// could not be installed.
InputSeen seen;
int xinputOpcode = -1;

// A GDK filter of every window (GdkFilterFunc): counts the input and lets
// every event through (GDK_FILTER_CONTINUE).
int countInput(void* xevent, void*, void*)
{
    const XEvent* e = static_cast<const XEvent*>(xevent);
    // Generic events of other extensions are not counted. With no XInput (opcode -1) no generic
    // event is counted, since no extension has a negative opcode.
    if (e->type == GenericEvent && e->xcookie.extension != xinputOpcode)
        return 0;
    // XInput 2 numbers these events as the core protocol does.
    switch (e->type == GenericEvent ? e->xcookie.evtype : e->type) {
    case ButtonPress:
        seen.presses++;
        break;
    case ButtonRelease:
        seen.releases++;
        break;
    case MotionNotify:
        seen.motions++;
        break;
    case KeyRelease:
        seen.keyReleases++;
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

const InputSeen& inputSeen()
{
    // Runs once per process. The opcode is set before the filter goes in, because countInput reads
    // it; a null window makes the filter apply to every window.
    static const bool watching = [] {
        auto addFilter = lookUp<void (*)(void*, int (*)(void*, void*, void*), void*)>("gdk_window_add_filter");
        if (!addFilter)
            return false;
        int event = 0, error = 0;
        if (!XQueryExtension(wxGetX11Display(), "XInputExtension", &xinputOpcode, &event, &error))
            xinputOpcode = -1;
        addFilter(nullptr, countInput, nullptr);
        return true;
    }();
    static_cast<void>(watching);
    return seen;
}

void awaitInput(const InputSeen& expected)
{
    const InputSeen& seen = inputSeen();
    // The result is ignored: after two seconds the test goes on with what arrived. pumpPending
    // then handles the events that the filter counted before GDK handled them.
    pumpUntil(
        [&] {
            return seen.presses >= expected.presses && seen.releases >= expected.releases &&
                   seen.motions >= expected.motions && seen.keyReleases >= expected.keyReleases;
        },
        std::chrono::seconds(2));
    pumpPending();
}

unsigned long xWindow(wxWindow* topLevel)
{
    static auto getWindow = lookUp<void* (*)(void*)>("gtk_widget_get_window");
    static auto getXid = lookUp<unsigned long (*)(void*)>("gdk_x11_window_get_xid");
    // Before the widget is realized it has no GDK window, so this gives 0.
    if (!topLevel || !topLevel->GetHandle() || !getWindow || !getXid)
        return 0;
    void* gdkWindow = getWindow(topLevel->GetHandle());
    return gdkWindow ? getXid(gdkWindow) : 0;
}

void realize(wxWindow* window)
{
    static auto realizeWidget = lookUp<void (*)(void*)>("gtk_widget_realize");
    if (realizeWidget && window && window->GetHandle())
        realizeWidget(window->GetHandle());
}

bool redrawAndWait(wxWindow* topLevel)
{
    static auto frameClock = lookUp<void* (*)(void*)>("gtk_widget_get_frame_clock");
    static auto queueDraw = lookUp<void (*)(void*)>("gtk_widget_queue_draw");
    static auto connect =
        lookUp<unsigned long (*)(void*, const char*, Callback, void*, void*, int)>("g_signal_connect_data");
    static auto disconnect = lookUp<void (*)(void*, unsigned long)>("g_signal_handler_disconnect");
    if (!frameClock || !queueDraw || !connect || !disconnect)
        return false;
    void* clock = frameClock(topLevel->GetHandle());
    if (!clock)
        return false;
    // The frame clock's "after-paint" comes once the whole window is drawn.
    bool done = false;
    // `done` lives on this stack, so the handler is disconnected after pumpUntil whatever its
    // result; otherwise a later paint would write to a dead frame.
    unsigned long handler =
        connect(clock, "after-paint", reinterpret_cast<Callback>(&onAfterPaint), &done, nullptr, 0);
    queueDraw(topLevel->GetHandle());
    bool drawn = pumpUntil([&] { return done; });
    disconnect(clock, handler);
    return drawn;
}

}  // namespace zxtest::gtk
