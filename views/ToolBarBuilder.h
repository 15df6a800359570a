#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/string.h>

class GroupToolBar;
class wxFrame;

// How a 3D window builds its tool bar: the window describes its tools in a
// table and buildToolBar makes the GroupToolBar from it. GUI thread only.
//
// Tool pictures are the program's 24 x 24 resources (resources/Resources.h):
// a tool's picture is "IDB_" + its name ("IDB_SELECT", "IDB_VIEW_PERSPECTIVE");
// a toggle tool also has a down picture, named with "D" put in front of the
// part after the last underscore ("IDB_DSELECT", "IDB_VIEW_DPERSPECTIVE").

// One tool.
struct ToolEntry {
    int id;                 // also the command id it sends (CommandFrame::OnMenuCommand)
    const char* name;       // picture name without "IDB_"
    bool toggle;            // a toggle tool (with a down picture)
    const char* shortHelp;  // shown in the frame's status line
};

// Tools added one after the other, then a separator.
struct ToolFamily {
    static constexpr int noTool = -1;

    std::vector<ToolEntry> tools;
    // Set down right after the family is added; it may name a tool of an
    // earlier family. noTool: none.
    int downAtStart = noTool;
    bool separatorAfter = true;
};

struct ToolBarTable {
    int toolsPerRow;
    std::vector<ToolFamily> families;  // in order
    // The toggle groups, each a list of tool ids, registered in this order.
    std::vector<std::vector<int>> groups;
};

// "IDB_" + name.
wxString toolPictureName(const char* name);
// The down picture's name: "D" in front of the part after the last underscore.
wxString toolDownPictureName(const char* name);
// The picture resource of that name; a plain framed grey square when the
// resource is missing, so that a tool bar is never left without a button.
wxBitmap loadToolPicture(const wxString& resourceName);

// Builds the frame's tool bar from the table:
//  1. GroupToolBar(frame, -1, -1, -1, -1, horizontal, table.toolsPerRow);
//  2. margins (5, 5), light grey ground;
//  3. each family's tools with their pictures (down pictures for toggle
//     tools) and short help (also their label, which names them in the
//     overflow menu), a separator after the family when it asks for one,
//     then its downAtStart tool set down;
//  4. the groups, in order;
//  5. the tool bar laid out.
// The frame owns the tool bar (a child window) and places it.
GroupToolBar* buildToolBar(wxFrame* frame, const ToolBarTable& table);
