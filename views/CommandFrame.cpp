#include "views/CommandFrame.h"

#include "views/FirstShow.h"

CommandFrame::CommandFrame(wxWindow* parent, const wxString& title, const wxPoint& position, const wxSize& size,
                           long style, const wxString& name)
    : wxFrame(parent, wxID_ANY, title, position, size, style, name)
{
    // Menu events of pop-up menus shown by child windows rise to here as well.
    Bind(wxEVT_MENU, &CommandFrame::onMenu, this);
}

CommandFrame::~CommandFrame() = default;

bool CommandFrame::Show(bool show)
{
    // The frames size themselves up to their first Show. Shown again after
    // a Hide, a window is not held back: it has been realized.
    if (show && !m_shownBefore) {
        m_shownBefore = true;
        setClientSizeBeforeShow(this);
    }
    return wxFrame::Show(show);
}

void CommandFrame::onMenu(wxCommandEvent& event)
{
    OnMenuCommand(event.GetId());
}
