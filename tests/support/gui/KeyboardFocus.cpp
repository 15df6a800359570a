/*
 * Hands the display's keyboard focus back to the pointer when a KeyboardFocusReturns object is
 * destroyed.
 */
#include "tests/support/gui/KeyboardFocus.h"

#include <wx/utils.h>

#include <X11/Xlib.h>

namespace zxtest {

KeyboardFocusReturns::~KeyboardFocusReturns()
{
    Display* display = wxGetX11Display();
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

}  // namespace zxtest
