/*
 * Turns a ToolBarTable into a laid-out GroupToolBar. buildToolBar walks the families in table
 * order and adds each tool with its picture, plus a down picture for toggle tools. It then
 * registers the toggle groups and calls Realize last. Picture names come from toolPictureName and
 * toolDownPictureName, and loadToolPicture stands a drawn grey square in for any resource that
 * does not load.
 */
#include "views/ToolBarBuilder.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "resources/Resources.h"
#include "views/GroupToolBar.h"

namespace {

constexpr int kPictureSize = 24;

wxBitmap placeholderPicture()
{
    wxBitmap picture(kPictureSize, kPictureSize);
    wxMemoryDC dc(picture);
    dc.SetBrush(*wxLIGHT_GREY_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(0, 0, kPictureSize, kPictureSize);
    // The bitmap is taken out of the memory DC before it is returned, so the copy handed back is
    // no longer selected into a DC.
    dc.SelectObject(wxNullBitmap);
    return picture;
}

}  // namespace

wxString toolPictureName(const char* name)
{
    return "IDB_" + wxString::FromUTF8(name);
}

wxString toolDownPictureName(const char* name)
{
    wxString picture = toolPictureName(name);
    // The "IDB_" prefix always holds an underscore, so rfind never fails. For "VIEW_PERSPECTIVE"
    // the last '_' is at index 8, giving "IDB_VIEW_" + "D" + "PERSPECTIVE"; for "SELECT" it is the
    // prefix's own, giving "IDB_DSELECT".
    const size_t last = static_cast<size_t>(picture.rfind('_'));
    return picture.substr(0, last + 1) + "D" + picture.substr(last + 1);
}

wxBitmap loadToolPicture(const wxString& resourceName)
{
    const wxBitmap picture = loadResourceBitmap(resourceName.utf8_str());
    return picture.IsOk() ? picture : placeholderPicture();
}

GroupToolBar* buildToolBar(wxFrame* frame, const ToolBarTable& table)
{
    GroupToolBar* bar =
        new GroupToolBar(frame, -1, -1, -1, -1, wxTB_HORIZONTAL, wxHORIZONTAL, table.toolsPerRow);
    bar->SetMargins(5, 5);
    bar->SetBackgroundColour(*wxLIGHT_GREY);
    bar->SetToolBitmapSize(wxSize(kPictureSize, kPictureSize));
    for (const ToolFamily& family : table.families) {
        for (const ToolEntry& tool : family.tools) {
            // Plain tools get an empty bitmap as their down picture: nothing is loaded and no
            // placeholder is drawn for them.
            const wxBitmap down = tool.toggle ? loadToolPicture(toolDownPictureName(tool.name)) : wxBitmap();
            const wxString help = wxString::FromUTF8(tool.shortHelp);
            // The help names the tool in the overflow menu too.
            bar->addTool(tool.id, loadToolPicture(toolPictureName(tool.name)), down, tool.toggle, help);
            bar->SetToolShortHelp(tool.id, help);
        }
        if (family.separatorAfter)
            bar->AddSeparator();
        // Toggled only after this family's tools are on the bar, so the id may name a tool of this
        // family or of any earlier one.
        if (family.downAtStart != ToolFamily::noTool)
            bar->ToggleTool(family.downAtStart, true);
    }
    // One group object, cleared and refilled for each group.
    ToolGroup group;
    // Groups go in after every family, so each id they list already names a tool on the bar.
    for (const std::vector<int>& ids : table.groups) {
        group.clear();
        for (int id : ids)
            group << id;
        bar->addGroup(group);
    }
    bar->Realize();
    return bar;
}
