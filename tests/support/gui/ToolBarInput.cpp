/*
 * Finds where GTK placed a wx tool bar's tools, so that tests can click them or read their
 * overflow menu entries, and moves the real pointer. GTK functions are looked up by name in the
 * already loaded libraries and kept in one static GtkCalls. The path from a tool id goes through
 * its wx position to the GtkToolbar found below the wx handle, then to the GtkToolItem at that
 * index, and from there to its allocation or its proxy menu item. clickTool turns the rectangle's
 * centre into a real click through clickWindow.
 */
#include "tests/support/gui/ToolBarInput.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <wx/toolbar.h>

#include "tests/support/gui/GuiTest.h"

#include <X11/Xlib.h>

namespace zxtest {

namespace {

// GTK's allocation record (GtkAllocation = GdkRectangle).
struct Allocation {
    // Four ints in this order, so that gtk_widget_get_allocation can fill the record in place.
    int x, y, width, height;
};

// GLib's list cell (GList).
struct ListCell {
    // The field order must match GLib's list cell, since the lists GTK returns are walked through
    // these fields.
    void* data;
    ListCell* next;
    ListCell* prev;
};

template <class F>
F lookUp(const char* name)
{
    // RTLD_DEFAULT searches every library already loaded into the process; a name that is not
    // found gives a null pointer.
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// The GTK calls, looked up in the GTK library the GUI library loaded (no GTK
// development headers are installed).
struct GtkCalls {
    using NthItem = void* (*)(void*, int);
    using GetAllocation = void (*)(void*, Allocation*);
    using Translate = int (*)(void*, void*, int, int, int*, int*);
    using TypeOf = unsigned long (*)();
    using IsA = int (*)(void*, unsigned long);
    using Children = ListCell* (*)(void*);
    using FreeList = void (*)(ListCell*);
    using ProxyItem = void* (*)(void*);
    using MenuLabel = const char* (*)(void*);
    // Every pointer is looked up once, when the static in gtkCalls is built.
    NthItem nthItem = lookUp<NthItem>("gtk_toolbar_get_nth_item");
    GetAllocation allocation = lookUp<GetAllocation>("gtk_widget_get_allocation");
    Translate translate = lookUp<Translate>("gtk_widget_translate_coordinates");
    TypeOf toolbarType = lookUp<TypeOf>("gtk_toolbar_get_type");
    TypeOf containerType = lookUp<TypeOf>("gtk_container_get_type");
    IsA isA = lookUp<IsA>("g_type_check_instance_is_a");
    Children children = lookUp<Children>("gtk_container_get_children");
    FreeList freeList = lookUp<FreeList>("g_list_free");
    ProxyItem proxyItem = lookUp<ProxyItem>("gtk_tool_item_retrieve_proxy_menu_item");
    MenuLabel menuLabel = lookUp<MenuLabel>("gtk_menu_item_get_label");
    bool ok() const
    {
        return nthItem && allocation && translate && toolbarType && containerType && isA && children && freeList &&
               proxyItem && menuLabel;
    }

    // The GtkToolbar at or below the widget, null when there is none.
    void* findToolbar(void* widget) const
    {
        // A depth-first search: the widget itself first, then each child of a container in list
        // order, stopping at the first tool bar.
        if (isA(widget, toolbarType()))
            return widget;
        if (!isA(widget, containerType()))
            return nullptr;
        void* found = nullptr;
        ListCell* list = children(widget);
        for (ListCell* c = list; c && !found; c = c->next)
            found = findToolbar(c->data);
        // Only the list cells are freed; the children belong to their container.
        freeList(list);
        return found;
    }
};

const GtkCalls& gtkCalls()
{
    static GtkCalls calls;
    // Checked on every call, so each test that needs the functions fails on its own when one is
    // missing.
    EXPECT_TRUE(calls.ok()) << "the GTK tool bar functions are missing";
    return calls;
}

}  // namespace

namespace {

// The GtkToolItem of the tool, null when there is none.
void* toolItem(const GtkCalls& gtk, wxToolBar* toolbar, int toolId)
{
    const int position = toolbar ? toolbar->GetToolPos(toolId) : wxNOT_FOUND;
    // The null tool bar is tested before GetHandle is called on it.
    if (!gtk.ok() || position == wxNOT_FOUND || !toolbar->GetHandle())
        return nullptr;
    // The search is needed because the wx handle may be a widget that only contains the
    // GtkToolbar.
    void* widget = gtk.findToolbar(toolbar->GetHandle());
    // The wx tool position is used directly as the GTK item index.
    return widget ? gtk.nthItem(widget, position) : nullptr;
}

}  // namespace

wxString overflowMenuLabel(wxToolBar* toolbar, int toolId)
{
    const GtkCalls& gtk = gtkCalls();
    void* item = toolItem(gtk, toolbar, toolId);
    // Any missing step, whether item, proxy entry or label, gives an empty string.
    void* entry = item ? gtk.proxyItem(item) : nullptr;
    const char* label = entry ? gtk.menuLabel(entry) : nullptr;
    return label ? wxString::FromUTF8(label) : wxString();
}

wxRect toolRect(wxToolBar* toolbar, int toolId)
{
    const GtkCalls& gtk = gtkCalls();
    // Pending events are handled first so that GTK has placed the tools before the allocation is
    // read.
    pumpPending();
    void* item = toolItem(gtk, toolbar, toolId);
    if (!item)
        return wxRect();
    Allocation a{};
    gtk.allocation(item, &a);
    // Coordinates relative to the tool bar window's own widget.
    int x = 0, y = 0;
    // A width or height of 1 or less is taken as not placed, and a failed translation gives an
    // empty rectangle as well.
    if (a.width <= 1 || a.height <= 1 || !gtk.translate(item, toolbar->GetHandle(), 0, 0, &x, &y))
        return wxRect();
    return wxRect(x, y, a.width, a.height);
}

bool clickTool(wxToolBar* toolbar, int toolId)
{
    const wxRect r = toolRect(toolbar, toolId);
    if (r.IsEmpty())
        return false;
    // For a rectangle at 40,2 sized 24 by 24 the click lands at 52,14 in the tool bar's client
    // coordinates.
    return clickWindow(toolbar, wxMOUSE_BTN_LEFT, wxPoint(r.x + r.width / 2, r.y + r.height / 2));
}

bool movePointer(wxWindow* window, wxPoint at)
{
    if (!window || !pumpUntil([&] { return window->IsShownOnScreen(); }))
        return false;
    pumpPending();
    const wxPoint screen = window->ClientToScreen(at);
    Display* display = wxGetX11Display();
    // With no source window the pointer goes to absolute root coordinates.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, screen.x, screen.y);
    // The sync makes the server carry out the move before the crossing and motion events it causes
    // are handled below.
    XSync(display, False);
    pumpPending();
    return true;
}

}  // namespace zxtest
