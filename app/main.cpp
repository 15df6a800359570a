#include <cstdlib>

#include <wx/app.h>

#include "app/Application.h"

#include <X11/Xlib.h>

wxIMPLEMENT_APP_NO_MAIN(Application);

int main(int argc, char** argv)
{
    // The interpreter's worker makes GL contexts current while GTK uses the
    // same X display, so Xlib must be made thread-safe before anything
    // touches X.
    XInitThreads();
    // The 3D views draw with GLX: under Wayland the program runs on XWayland.
    setenv("GDK_BACKEND", "x11", 0);
    return wxEntry(argc, argv);
}
