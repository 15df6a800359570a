#include "tests/support/gui/Gtk.h"

#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/gui/GuiTest.h"

namespace zxtest::gtk {

namespace {

template <class F>
F lookUp(const char* name)
{
    void* f = dlsym(RTLD_DEFAULT, name);
    if (!f)
        ADD_FAILURE() << "the GTK function " << name << " is missing";
    return reinterpret_cast<F>(f);
}

using Callback = void (*)();

void onAfterPaint(void*, void* done)
{
    *static_cast<bool*>(done) = true;
}

}  // namespace

unsigned long xWindow(wxWindow* topLevel)
{
    static auto getWindow = lookUp<void* (*)(void*)>("gtk_widget_get_window");
    static auto getXid = lookUp<unsigned long (*)(void*)>("gdk_x11_window_get_xid");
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
    unsigned long handler =
        connect(clock, "after-paint", reinterpret_cast<Callback>(&onAfterPaint), &done, nullptr, 0);
    queueDraw(topLevel->GetHandle());
    bool drawn = pumpUntil([&] { return done; });
    disconnect(clock, handler);
    return drawn;
}

void setChooserColour(wxWindow* chooser, double red, double green, double blue)
{
    struct Rgba {
        double red, green, blue, alpha;
    };
    // wxWidgets 3.2 shows a GtkColorSelectionDialog; newer ones a GtkColorChooser.
    static auto typeName = lookUp<const char* (*)(void*)>("g_type_name_from_instance");
    static auto selectionOf = lookUp<void* (*)(void*)>("gtk_color_selection_dialog_get_color_selection");
    static auto setSelection = lookUp<void (*)(void*, const Rgba*)>("gtk_color_selection_set_current_rgba");
    static auto setChooser = lookUp<void (*)(void*, const Rgba*)>("gtk_color_chooser_set_rgba");
    if (!chooser || !chooser->GetHandle() || !typeName || !selectionOf || !setSelection || !setChooser)
        return;
    const Rgba colour{red, green, blue, 1.0};
    void* widget = chooser->GetHandle();
    if (std::string(typeName(widget)) == "GtkColorSelectionDialog")
        setSelection(selectionOf(widget), &colour);
    else
        setChooser(widget, &colour);
}

}  // namespace zxtest::gtk
