#include "views/CommandFrame.h"

CommandFrame::CommandFrame(wxWindow* parent, const wxString& title, const wxPoint& position, const wxSize& size,
                           long style, const wxString& name)
    : wxFrame(parent, wxID_ANY, title, position, size, style, name)
{
    // Menu events of pop-up menus shown by child windows rise to here as well.
    Bind(wxEVT_MENU, &CommandFrame::onMenu, this);
}

CommandFrame::~CommandFrame() = default;

void CommandFrame::onMenu(wxCommandEvent& event)
{
    OnMenuCommand(event.GetId());
}
