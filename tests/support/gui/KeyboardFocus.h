#pragma once

// For tests of windows that take the keyboard focus of the display (a frame
// that raises itself, gtk_window_present): GUI test programs share one X
// server, and tests that type (typeText) rely on its focus being where the X
// server starts it, with the pointer. Part of the GUI test harness
// (GuiTest.h); GUI thread only.

namespace zxtest {

// While it exists nothing changes; when it goes, the display's keyboard
// focus returns to the pointer (PointerRoot). Make it before the window takes
// the focus, and inside an ExclusiveDisplay, so that no other test program
// types while a window of this one holds the focus.
class KeyboardFocusReturns {
public:
    KeyboardFocusReturns() = default;
    ~KeyboardFocusReturns();
    KeyboardFocusReturns(const KeyboardFocusReturns&) = delete;
    KeyboardFocusReturns& operator=(const KeyboardFocusReturns&) = delete;
};

}  // namespace zxtest
