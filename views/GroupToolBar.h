#pragma once

#include <map>

#include <wx/bitmap.h>
#include <wx/toolbar.h>

#include "foundation/include/List.h"

class wxFrame;

// ToolGroup: the ids of the tools of one toggle group of a GroupToolBar, in
// the order added; an id may be in several groups. A value: copying copies
// the ids. GUI thread only, like the tool bar it acts on.
class ToolGroup : public List<int> {
public:
    ToolGroup() = default;
    ToolGroup(const ToolGroup&) = default;
    ToolGroup& operator=(const ToolGroup&) = default;
    ~ToolGroup() override = default;

    // Removes every id; returns the group, so that ids can be chained on.
    ToolGroup& clear();
    // Appends the id; returns the group.
    ToolGroup& operator<<(int toolId);
    bool contains(int toolId) const;
    // When toolId is in the group: every tool of the group goes up (toolId
    // included), then toolId goes down, through toolbar->ToggleTool. Otherwise
    // nothing changes. toggled is not used. Setting a tool that is no toggle
    // tool changes nothing.
    void press(wxToolBar* toolbar, int toolId, bool toggled) const;
};

// GroupToolBar: the tool bar of a 3D window. Its toggle tools can be tied
// into toggle groups that behave like radio buttons; a click on any tool
// becomes the command OnMenuCommand(tool id) of the frame (a CommandFrame), so
// that tools, menu items and pop-up items share one id space; the mouse over
// a tool shows the tool's short help in field 0 of the frame's status line. A
// toggle tool shows its down picture while it is down.
//
// The frame builds it from a table (buildToolBar, ToolBarBuilder.h) and places
// it itself. The GUI library's tool bar has one row on GTK: tools that do not
// fit the frame's width go into the tool bar's overflow menu, whose entries
// GTK names by the tools' labels.
//
// GUI thread only.
class GroupToolBar : public wxToolBar {
public:
    // The GUI library's tool bar (name "toolbar") at (x, y), width x height
    // (-1: the library's default) with the style and orientation (wxHORIZONTAL
    // or wxVERTICAL); rowsOrColumns is the most tools a row should hold. No
    // groups.
    GroupToolBar(wxFrame* parent, int x, int y, int width, int height, long style, int orientation,
                 int rowsOrColumns);
    ~GroupToolBar() override;
    GroupToolBar(const GroupToolBar&) = delete;
    GroupToolBar& operator=(const GroupToolBar&) = delete;

    // Adds a tool with its picture; a toggle tool shows downPicture while it
    // is down (an invalid downPicture: the picture stays). No help texts. The
    // label is not shown on the tool bar (it shows pictures only); it names
    // the tool's entry in the overflow menu.
    wxToolBarToolBase* addTool(int toolId, const wxBitmap& picture, const wxBitmap& downPicture, bool toggle,
                               const wxString& label = wxString());

    // Appends a copy of the group: later changes to `group` do not reach the
    // tool bar.
    void addGroup(const ToolGroup& group);
    // ToolGroup::press on every group, in the order added; passes no command
    // on. Frames call it so that the tool bar shows a state chosen through a
    // menu or pop-up item. Returns true.
    bool press(int toolId, bool toggled);

    // A completed click on a tool (the GUI library has flipped a toggle
    // tool's state; toggled is the new state, false for other tools): the
    // groups are pressed, then the command goes to the frame's
    // OnMenuCommand(toolId), exactly once. Returns true, so that the library
    // keeps the states as they are now.
    bool OnLeftClick(int toolId, bool toggled) override;
    // The mouse moved onto the tool toolId (>= 0: field 0 of the frame's
    // status line shows its short help) or off the tools (-1: field 0 is
    // emptied). Nothing when the frame has no status line.
    void OnMouseEnter(int toolId) override;
    // As the library's, and the tool shows the picture of its new state.
    void ToggleTool(int toolId, bool toggle) override;

    int getToolsPerRow() const { return m_toolsPerRow; }
    const List<ToolGroup>& getGroups() const { return m_groups; }

private:
    // Shows the picture that belongs to the tool's state.
    void showState(int toolId);

    struct Pictures {
        wxBitmap up, down;
        bool showsDown = false;
    };

    List<ToolGroup> m_groups;
    std::map<int, Pictures> m_pictures;  // toggle tools with a down picture
    int m_toolsPerRow;
};
