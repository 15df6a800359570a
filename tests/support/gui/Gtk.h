#pragma once

// The few GTK, GDK and GObject calls the harness needs beyond wxWidgets. No
// GTK headers are installed: the functions are looked up in the GTK library
// that wxWidgets has loaded. Internal to the harness; GUI thread only.

#include <wx/window.h>

namespace zxtest::gtk {

// The X window of a top-level window, 0 when it has none yet.
unsigned long xWindow(wxWindow* topLevel);

// Realizes the window's GTK widget (creates its X resources) without showing it.
void realize(wxWindow* window);

// Asks GTK to redraw the whole top-level window and runs the event loop until
// the drawing is done; false when it was not done in time.
bool redrawAndWait(wxWindow* topLevel);

}  // namespace zxtest::gtk
