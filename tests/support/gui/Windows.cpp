/*
 * Helpers for GUI tests that find, drive and inspect top-level windows on the X display the test
 * runs on. Most lookups go through topLevelWindows, which leaves out windows already on their way
 * to deletion. sendCloseRequest posts the close message a window manager would post, and
 * clickCloseBox pairs it with a global event filter and pumpUntil so the caller learns whether the
 * request arrived. ExclusiveDisplay holds an X server grab for its lifetime, windowManagerHints
 * reads back what a window asks of a window manager, and EventRecorder keeps a record of chosen
 * event types while it exists.
 */
#include <algorithm>

#include <wx/menu.h>
#include <wx/weakref.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/Gtk.h"

namespace zxtest {

std::vector<wxTopLevelWindow*> topLevelWindows()
{
    std::vector<wxTopLevelWindow*> windows;
    // Destroy leaves a top-level window in wxTopLevelWindows until idle time deletes it, so both
    // checks are needed to skip windows that are already going.
    for (wxWindow* w : wxTopLevelWindows)
        if (!w->IsBeingDeleted() && !wxPendingDelete.Member(w))
            windows.push_back(static_cast<wxTopLevelWindow*>(w));
    return windows;
}

wxTopLevelWindow* findTopLevelWindow(const wxString& title)
{
    for (wxTopLevelWindow* w : topLevelWindows())
        if (w->GetTitle() == title)
            return w;
    // Only the first window whose title matches exactly is returned.
    return nullptr;
}

bool clickMenu(wxFrame* frame, int id)
{
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    if (!bar)
        return false;
    wxMenu* menu = nullptr;
    wxMenuItem* item = bar->FindItem(id, &menu);
    // Returns false, with no event sent, for no frame, no menu bar, an unknown id, a separator, a
    // submenu or a disabled item.
    if (!item || !menu || item->IsSeparator() || item->IsSubMenu() || !item->IsEnabled())
        return false;
    // What GTK's "activate" of the item does: a check item changes its mark
    // first, then the command arrives.
    if (!item->IsCheckable())
        return menu->SendEvent(id, -1);
    item->Check(!item->IsChecked());
    // For example, an unchecked check item is marked first and then sent with checked 1; a plain
    // item is sent with -1.
    return menu->SendEvent(id, item->IsChecked());
}

namespace {

// Notes when a close request reaches the window, before its handlers run;
// they have run by the time the event loop returns.
class CloseWatch : public wxEventFilter {
public:
    // The filter sees every event in the program for as long as the watch exists, and the
    // destructor removes it again.
    explicit CloseWatch(wxWindow* w) : m_window(w) { wxEvtHandler::AddFilter(this); }
    ~CloseWatch() override { wxEvtHandler::RemoveFilter(this); }
    bool arrived = false;
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_CLOSE_WINDOW && event.GetEventObject() == m_window)
            arrived = true;
        // Event_Skip lets the event go on to its own handlers unchanged.
        return Event_Skip;
    }

private:
    wxWindow* m_window;
};

}  // namespace

bool sendCloseRequest(wxTopLevelWindow* window)
{
    unsigned long xid = gtk::xWindow(window);
    // No X window means nothing is sent.
    if (!xid)
        return false;
    Display* display = wxGetX11Display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // The message goes only to the window's owner (no event mask), and XFlush sends it without
    // waiting for a reply.
    XSendEvent(display, xid, False, NoEventMask, &event);
    XFlush(display);
    return true;
}

bool clickCloseBox(wxTopLevelWindow* window)
{
    // The watch and the weak reference are set up before the request is sent, so a close that is
    // handled, or a window that is destroyed, during the pump is still seen.
    CloseWatch watch(window);
    wxWeakRef<wxTopLevelWindow> alive(window);
    if (!sendCloseRequest(window))
        return false;
    return pumpUntil([&] { return watch.arrived || !alive; });
}

ExclusiveDisplay::ExclusiveDisplay()
{
    Display* display = wxGetX11Display();
    XGrabServer(display);
    // XSync makes sure the grab is in effect before pending events are handled, so the requests of
    // other clients wait until the destructor runs.
    XSync(display, False);
    // Events that other clients caused before the grab are handled now.
    pumpPending();
}

ExclusiveDisplay::~ExclusiveDisplay()
{
    Display* display = wxGetX11Display();
    XUngrabServer(display);
    XFlush(display);
}

WindowManagerHints windowManagerHints(wxTopLevelWindow* window)
{
    // A window without an X window reports every action as allowed.
    WindowManagerHints hints{true, true, true, true};
    unsigned long xid = gtk::xWindow(window);
    if (!xid)
        return hints;
    Display* display = wxGetX11Display();
    XSizeHints size{};
    long supplied = 0;
    // Resizing is off only when both the minimum and the maximum size are given and are equal, for
    // example minimum 200x100 and maximum 200x100.
    if (XGetWMNormalHints(display, xid, &size, &supplied) && (size.flags & PMinSize) && (size.flags & PMaxSize))
        hints.resize = size.min_width != size.max_width || size.min_height != size.max_height;

    // _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
    // With the "all" function bit set, the other bits name what is taken away.
    enum { functionsGiven = 1, all = 1, resize = 2, minimise = 8, maximise = 16, close = 32 };
    Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, xid, motif, 0, 5, False, motif, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32 && count >= 2) {
        const long* fields = reinterpret_cast<const long*>(data);
        if (fields[0] & functionsGiven) {
            long f = fields[1];
            // With f = all|resize (3), resize is taken away and close stays allowed; with f =
            // resize|close (34), only those two are allowed.
            auto allowed = [f](long bit) { return (f & all) ? !(f & bit) : (f & bit) != 0; };
            // A size already fixed by the normal hints stays not resizable.
            hints.resize = hints.resize && allowed(resize);
            hints.maximise = allowed(maximise);
            hints.minimise = allowed(minimise);
            hints.close = allowed(close);
        }
    }
    // The returned data is freed even when the property did not match.
    if (data)
        XFree(data);
    return hints;
}

void destroyAllWindows()
{
    for (wxTopLevelWindow* w : topLevelWindows())
        if (!w->GetParent())
            w->Destroy();
    pumpUntil([] { return wxTopLevelWindows.empty(); });
}

// ---- EventRecorder ----

EventRecorder::EventRecorder(std::initializer_list<wxEventType> types) : m_types(types)
{
    wxEvtHandler::AddFilter(this);
}

EventRecorder::~EventRecorder()
{
    wxEvtHandler::RemoveFilter(this);
}

int EventRecorder::FilterEvent(wxEvent& event)
{
    if (std::find(m_types.begin(), m_types.end(), event.GetEventType()) == m_types.end())
        return Event_Skip;
    wxWindow* w = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (!w)
        return Event_Skip;
    Record r{event.GetEventType(), w, w->GetName(), false};
    // The title is filled in only for top-level windows, and shown only for wxEVT_SHOW events.
    if (wxTopLevelWindow* top = wxDynamicCast(w, wxTopLevelWindow))
        r.title = top->GetTitle();
    if (event.GetEventType() == wxEVT_SHOW)
        r.shown = static_cast<wxShowEvent&>(event).IsShown();
    m_records.push_back(r);
    // Every event is skipped, so recording never changes how events are handled.
    return Event_Skip;
}

}  // namespace zxtest
