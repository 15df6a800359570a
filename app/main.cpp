#include <cstdlib>

#include <wx/app.h>

#include "app/Application.h"
#include "foundation/BlockPool.h"

#include <X11/Xlib.h>

wxIMPLEMENT_APP_NO_MAIN(Application);

int main(int argc, char** argv)
{
    // A graph window's list nodes, attribute values and texts, and the
    // software renderer's frame memory, come from the C library's heap on
    // this thread; in small pages, page faults took most of the time a large
    // graph needs to show.
    zx::keepHeapInHugePages();
    // The interpreter's worker makes GL contexts current while GTK uses the
    // same X display, so Xlib must be made thread-safe before anything
    // touches X.
    XInitThreads();
    // The 3D views draw with GLX: under Wayland the program runs on XWayland.
    setenv("GDK_BACKEND", "x11", 0);
    return wxEntry(argc, argv);
}
