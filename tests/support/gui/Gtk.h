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

// How many pointer-button presses and releases, pointer motions and key
// releases the display has delivered to this program so far, counted as GDK
// reads them from the display (before it handles them), whether they come as
// core or as XInput 2 events. Counting starts at the first call.
struct InputSeen {
    long presses = 0;
    long releases = 0;
    long motions = 0;
    long keyReleases = 0;
};
const InputSeen& inputSeen();
// Waits until the display has delivered the input counted in `expected` to
// this program, then has the program handle it. The X server handles emulated
// input when it gets round to it, not by the time XSync returns: on a loaded
// machine the input comes a while later. Input that reaches no window of this
// program is given up on after two seconds, and the program goes on.
void awaitInput(const InputSeen& expected);

// ---- warnings of the GUI libraries ----

// From now on every warning or critical message that GTK or a library under
// it (GDK, GLib, GObject, GIO, Pango) logs, such as "Gtk-CRITICAL **: ...:
// assertion 'GTK_IS_WIDGET (widget)' failed" or "Gtk-WARNING **: Negative
// content height", is still printed as before and fails the test that is
// running; one that comes while no test runs is counted. The harness's main
// calls it once, before the GUI library starts.
void failOnMessages();
// The messages counted so far that came while no test ran.
int messagesOutsideTests();

}  // namespace zxtest::gtk
