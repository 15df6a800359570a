#pragma once

// Real key presses with modifiers, for tests of key bindings (see GuiTest.h
// for the rest of the harness). A test program that uses them adds Keys.cpp
// to its sources.

#include <vector>

#include <wx/string.h>
#include <wx/window.h>

namespace zxtest {

// One key press: an X key symbol (XK_... from X11/keysym.h; a Latin-1
// character is its own symbol) and the modifiers held while it is pressed
// (wxMOD_CONTROL, wxMOD_ALT, wxMOD_SHIFT). A character that the keyboard
// makes with Shift gets Shift by itself.
struct Key {
    unsigned long symbol;
    int modifiers = 0;
};

// Presses the keys in order, as a user types them, into `window`: the
// window gets the focus, its top-level window the X server's keyboard focus,
// and the keys go through the server's input emulation while no other client
// can interfere. Waits until the window system has delivered them. False when
// the window is not shown or a key is missing from the keyboard.
bool pressKeys(wxWindow* window, const std::vector<Key>& keys);

// The same for the characters of a text ('\n' is Return).
bool typeInto(wxWindow* window, const wxString& text);

}  // namespace zxtest
