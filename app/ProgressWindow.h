#pragma once

#include <wx/dialog.h>

class wxGauge;
class wxStaticText;

// The small window of a long piece of work that holds the GUI thread: a line
// of text, a bar and "Cancel" under it, centred over its parent. Cancel and
// the close box both call onCancel(). The work calls handlePending() from
// its progress reports, so that what has arrived meanwhile (a click on
// Cancel, the window system's repaints, timers) is handled without waiting
// for more. It is shown with showDrawn(): the window system answers a new
// window (its mapping, through a window manager's frame, and its first
// expose) only after a few round trips, often after the work's next report
// or after its end, and till then the window stands unpainted, showing what
// was on the screen before it.
//
// GUI thread only.
class ProgressWindow : public wxDialog {
public:
    // text one line wide textWidth (-1: as wide as the text) in textStyle;
    // a bar of gaugeRange steps, gaugeWidth wide. Not shown yet.
    ProgressWindow(wxWindow* parent, const char* title, const wxString& text, int textWidth, long textStyle,
                   int gaugeRange, int gaugeWidth);

    // Shows the window and handles events until it has been drawn once, at
    // most a second (a window manager may keep it from the screen).
    void showDrawn();

    // Handles the events that have arrived, until none is left or stop() says so.
    template <class Stop>
    static void handlePending(Stop stop)
    {
        while (!stop() && dispatchOne()) {
        }
    }

protected:
    virtual void onCancel() = 0;
    wxStaticText* text() const { return m_text; }
    wxGauge* gauge() const { return m_gauge; }
    wxWindow* cancelButton() const { return m_cancel; }

private:
    // One pending event handled; false when none was pending.
    static bool dispatchOne();

    wxStaticText* m_text;
    wxGauge* m_gauge;
    wxWindow* m_cancel;
    bool m_painted = false;
};
