#pragma once

class wxTopLevelWindow;

// Sets the top-level window's client size to what it is. Called before the
// window is shown for the first time, after the last change of its size, it
// has the GUI library show the window at once.
//
// Why: wxWidgets 3.2 on X11 holds a new top-level window back until the
// window manager has told it the size of the frame around it, whenever it
// does not know that size: at the program's start, and again once it has
// taken the "no frame" that openbox reports for every window it stops
// managing (a dialog or window that closes) for the frame size of all
// windows. The held-back window is realized 2 x 1 pixels large; openbox
// answers with that geometry, and GTK lays the whole window out in it before
// the real size comes, printing a Gtk-CRITICAL or Gtk-WARNING for each menu
// bar, tool bar, list and text window that does not fit. A window whose
// client size was set is shown at once, as where the window manager does
// not tell frame sizes; the frame then comes around the client area.
//
// GUI thread only.
void setClientSizeBeforeShow(wxTopLevelWindow* window);
