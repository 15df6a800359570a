#pragma once

// Mouse events as a canvas hands them to its window: a type, the position in
// window pixels and the state of the buttons and the shift key afterwards.

#include <wx/event.h>

namespace zxtest {

enum Buttons : int { NoButton = 0, LeftButton = 1, RightButton = 2, MiddleButton = 4 };

inline wxMouseEvent mouseEvent(wxEventType type, int x, int y, int held, bool shift = false)
{
    wxMouseEvent e(type);
    e.m_x = x;
    e.m_y = y;
    e.m_leftDown = (held & LeftButton) != 0;
    e.m_rightDown = (held & RightButton) != 0;
    e.m_middleDown = (held & MiddleButton) != 0;
    e.m_shiftDown = shift;
    return e;
}

// Feeds events to a navigator with the buttons it has seen pressed.
template <class Navigator>
class MouseDriver {
public:
    explicit MouseDriver(Navigator* n) : m_navigator(n) {}

    void press(int button, int x, int y, bool shift = false)
    {
        m_held |= button;
        send(button == LeftButton ? wxEVT_LEFT_DOWN : (button == RightButton ? wxEVT_RIGHT_DOWN : wxEVT_MIDDLE_DOWN),
             x, y, shift);
    }
    void release(int button, int x, int y, bool shift = false)
    {
        m_held &= ~button;
        send(button == LeftButton ? wxEVT_LEFT_UP : (button == RightButton ? wxEVT_RIGHT_UP : wxEVT_MIDDLE_UP), x,
             y, shift);
    }
    void move(int x, int y, bool shift = false) { send(wxEVT_MOTION, x, y, shift); }
    void click(int x, int y, bool shift = false, int button = LeftButton)
    {
        press(button, x, y, shift);
        release(button, x, y, shift);
    }
    // A press, a drag to (x2, y2), `ticks` frames with the button held, a release.
    template <class Frame>
    void drag(int button, int x1, int y1, int x2, int y2, int ticks, Frame frame)
    {
        press(button, x1, y1);
        move(x2, y2);
        for (int i = 0; i < ticks; i++)
            frame();
        release(button, x2, y2);
    }
    void send(wxEventType type, int x, int y, bool shift = false)
    {
        wxMouseEvent e = mouseEvent(type, x, y, m_held, shift);
        m_navigator->handleMouse(e);
    }

private:
    Navigator* m_navigator;
    int m_held = NoButton;
};

}  // namespace zxtest
