#pragma once

#include <wx/event.h>

// A window that receives the mouse events of a 3D view canvas (OVXCanvas): the
// graph editor, the rule editor and the interpreter window hand them on to
// their scene navigator. A canvas finds its receiver among the windows it
// knows (its parent, or the frame set with OVXCanvas::setParentFrame) by this
// interface; a window without it receives nothing.
//
// Both operations run on the GUI thread, inside the canvas's event handling.
class MouseEventSink {
public:
    virtual ~MouseEventSink() = default;

    // Every mouse event of the canvas (buttons, double clicks, motion, wheel,
    // entering and leaving), the same event object, positions in the canvas's
    // client coordinates. event.GetEventObject() is the canvas.
    virtual void OnEvent(wxMouseEvent& event) = 0;

    // The canvas lost the mouse capture it had taken (another window or the
    // window system took it): buttons the receiver thinks are held will send
    // no release.
    virtual void OnMouseCaptureLost() = 0;
};
