/*
 * Implements a tool bar whose toggle tools can be tied into radio-like groups and show a down
 * picture while down. A click reaches OnLeftClick, which presses every group, updates the clicked
 * tool's picture, then hands the id to the parent CommandFrame's OnMenuCommand. ToolGroup::press
 * goes back through the virtual ToggleTool, so each member of a group also gets its picture
 * updated by showState. showState compares the tool's state with the showsDown flag cached in
 * m_pictures and swaps the picture only when they differ.
 */
#include "views/GroupToolBar.h"

#include <wx/frame.h>

#include "views/CommandFrame.h"

// ---- ToolGroup ------------------------------------------------------------------------

ToolGroup& ToolGroup::clear()
{
    List<int>::clear();
    return *this;
}

ToolGroup& ToolGroup::operator<<(int toolId)
{
    append(toolId);
    return *this;
}

bool ToolGroup::contains(int toolId) const
{
    for (auto* n = headNode(); n; n = n->next)
        if (*n->item == toolId)
            return true;
    return false;
}

void ToolGroup::press(wxToolBar* toolbar, int toolId, bool /*toggled*/) const
{
    if (!contains(toolId))
        return;
    // Releasing every member first, the pressed one included, and then pressing toolId leaves only
    // that tool down, even when it was already down.
    for (auto* n = headNode(); n; n = n->next)
        toolbar->ToggleTool(*n->item, false);
    toolbar->ToggleTool(toolId, true);
}

// ---- GroupToolBar ---------------------------------------------------------------------

GroupToolBar::GroupToolBar(wxFrame* parent, int x, int y, int width, int height, long style, int orientation,
                           int rowsOrColumns)
    : wxToolBar(parent, wxID_ANY, wxPoint(x, y), wxSize(width, height),
                (style & ~(wxTB_HORIZONTAL | wxTB_VERTICAL)) | (orientation == wxVERTICAL ? wxTB_VERTICAL : wxTB_HORIZONTAL)),
      m_toolsPerRow(rowsOrColumns)
{
}

GroupToolBar::~GroupToolBar() = default;

wxToolBarToolBase* GroupToolBar::addTool(int toolId, const wxBitmap& picture, const wxBitmap& downPicture,
                                          bool toggle, const wxString& label)
{
    // Only toggle tools with a valid down picture get an entry here; for any other tool showState
    // finds nothing and keeps the picture.
    if (toggle && downPicture.IsOk())
        m_pictures[toolId] = Pictures{picture, downPicture};
    // The down picture is no "disabled" picture of the library. Without the
    // text style the label shows only in the overflow menu.
    return AddTool(toolId, label, picture, wxNullBitmap, toggle ? wxITEM_CHECK : wxITEM_NORMAL);
}

void GroupToolBar::addGroup(const ToolGroup& group)
{
    m_groups.append(group);
}

bool GroupToolBar::press(int toolId, bool toggled)
{
    // Each group acts only if it holds toolId, so a tool that is in several groups releases the
    // other members of all of them.
    for (auto* n = m_groups.headNode(); n; n = n->next)
        n->item->press(this, toolId, toggled);
    return true;
}

bool GroupToolBar::OnLeftClick(int toolId, bool toggled)
{
    press(toolId, toggled);
    // A toggle tool in no group was flipped by the library alone.
    showState(toolId);
    // Not the library's own handling: that would send a second command.
    if (CommandFrame* frame = dynamic_cast<CommandFrame*>(GetParent()))
        frame->OnMenuCommand(toolId);
    return true;
}

void GroupToolBar::OnMouseEnter(int toolId)
{
    wxFrame* frame = wxDynamicCast(GetParent(), wxFrame);
    if (!frame || !frame->GetStatusBar())
        return;
    frame->SetStatusText(toolId >= 0 ? GetToolShortHelp(toolId) : wxString(), 0);
}

void GroupToolBar::ToggleTool(int toolId, bool toggle)
{
    wxToolBar::ToggleTool(toolId, toggle);
    showState(toolId);
}

void GroupToolBar::showState(int toolId)
{
    auto it = m_pictures.find(toolId);
    if (it == m_pictures.end())
        return;
    const bool down = GetToolState(toolId);
    if (down == it->second.showsDown)
        return;
    it->second.showsDown = down;
    SetToolNormalBitmap(toolId, down ? it->second.down : it->second.up);
}
