#pragma once

#include <wx/frame.h>

#include "app/SourceText.h"
#include "foundation/String.h"

class wxCloseEvent;
class wxTextCtrl;

// The source display "DEBUG Source display": a frame whose one text window
// shows the module file of the statement an interpreter has just reached,
// with that statement's token selected.
//
// Each interpreter window makes one, hidden, as a child frame of itself, and
// shows, hides and feeds it while tracing is on. The user cannot close it: it
// disappears only when hidden, or destroyed together with its parent (or
// deleted by its owner).
//
// Thread safety: a window, so GUI thread only, like everything in it. An
// interpreter's worker hands showSource and showing or hiding over to the
// GUI thread (CallAfter on the display or on its interpreter window; calls
// queued on a window are dropped when that window is destroyed).
class SourceDisplayFrame : public wxFrame {
public:
    // Builds the frame, titled "DEBUG Source display", with an empty text
    // window filling it; not shown. The new display becomes theSourceDisplay.
    explicit SourceDisplayFrame(wxWindow* parent);
    // When it is theSourceDisplay, the newest display that is left takes its
    // place (none when it was the last).
    ~SourceDisplayFrame() override;
    SourceDisplayFrame(const SourceDisplayFrame&) = delete;
    SourceDisplayFrame& operator=(const SourceDisplayFrame&) = delete;

    // Shows the file and selects the characters from start to end, given as
    // byte offsets in the file counted from 0 (end one past the last byte),
    // as the compiler reports a statement's token (dorvaSourceLocation).
    // A file other than the one shown is loaded and named in the title; the
    // one shown is not read again. A file that cannot be loaded is named in
    // the title all the same, and the selection falls on whatever text the
    // window holds. Then the window scrolls to the selection and the frame is
    // raised and takes the keyboard focus. Does not show a hidden frame.
    void showSource(const String& file, int start, int end);

    // Whether the frame may close: never.
    virtual bool OnClose();

    // The file last given to showSource (empty at first), and the text window.
    const String& getFile() const { return m_file; }
    wxTextCtrl* getTextWindow() const { return m_text; }

private:
    void loadFile(const String& file);
    void onCloseWindow(wxCloseEvent& event);

    wxTextCtrl* m_text;
    String m_file;
    // The text m_text was given and where the file's offsets fall in it.
    SourceText m_source;
};

// The source display made last among those that still exist, null when none
// exists. Never points to a destroyed display. Read-only: the displays keep
// it up to date themselves. GUI thread only.
extern SourceDisplayFrame* const& theSourceDisplay;
