#pragma once

#include <wx/frame.h>

// A top-level window whose commands all end in one place: the items of its
// menu bar, the items of pop-up menus shown over it or over any of its child
// windows, and clicks on the tools of its GroupToolBar share one id space and
// arrive as OnMenuCommand(id) with the item's or tool's id. The 3D windows
// (graph editor, rule editor, interpreter window) derive from it.
//
// GUI thread only.
class CommandFrame : public wxFrame {
public:
    CommandFrame(wxWindow* parent, const wxString& title, const wxPoint& position = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE,
                 const wxString& name = wxASCII_STR(wxFrameNameStr));
    ~CommandFrame() override;
    CommandFrame(const CommandFrame&) = delete;
    CommandFrame& operator=(const CommandFrame&) = delete;

    // The command `id`: a chosen menu or pop-up item (after the GUI library
    // has toggled a check item's mark) or a clicked tool (after the tool bar
    // has updated its toggle groups). The window may close or destroy itself
    // here.
    virtual void OnMenuCommand(int id) = 0;

private:
    void onMenu(wxCommandEvent& event);
};
