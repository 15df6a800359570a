#pragma once

#include <functional>
#include <memory>

#include <wx/dialog.h>

class wxGauge;
class wxStaticText;
class wxWindowDisabler;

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
// While it is shown every other window of the program is disabled, so that
// nothing but Cancel reaches the program during the work: from before the
// first event that showDrawn() handles until enableOthers() or the window's
// end. A work's owner that must know of the work (a window that refuses to
// close while it runs) records it before it calls showDrawn().
//
// GUI thread only.
class ProgressWindow : public wxDialog {
public:
    // text one line wide textWidth (-1: as wide as the text) in textStyle;
    // a bar of gaugeRange steps, gaugeWidth wide. Not shown yet.
    ProgressWindow(wxWindow* parent, const char* title, const wxString& text, int textWidth, long textStyle,
                   int gaugeRange, int gaugeWidth);
    // The other windows come back before this one goes.
    ~ProgressWindow() override;

    // Disables every other window, then shows the window and handles events
    // until it has been drawn once, at most a second (a window manager may
    // keep it from the screen).
    void showDrawn();

    // Handles the events that have arrived, until none is left or stop() says so.
    template <class Stop>
    static void handlePending(Stop stop)
    {
        while (!stop() && dispatchOne()) {
        }
    }

    // Test seam: a function that showDrawn() calls once the window has been
    // shown, before it handles the events that draw it (empty: none).
    static void watchFirstDrawForTesting(std::function<void(ProgressWindow&)> watcher);

protected:
    virtual void onCancel() = 0;
    // Gives the other windows back while this one stays.
    void enableOthers();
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
    std::unique_ptr<wxWindowDisabler> m_disabler;
};
