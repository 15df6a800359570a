#pragma once

// Input to tool bars and pointer moves for GUI tests (GuiTest.h). The GUI
// library cannot find a tool by position on GTK, so a tool's place is asked of
// GTK itself. GUI thread only.
//
// Not part of the harness library: a test program lists ToolBarInput.cpp among
// its sources.

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxToolBar;
class wxWindow;

namespace zxtest {

// The rectangle of the tool `toolId` in the tool bar's client coordinates, as
// GTK has placed it; an empty rectangle when the tool bar has no such tool or
// the tool is not placed (not shown, or in the overflow menu).
wxRect toolRect(wxToolBar* toolbar, int toolId);

// The text of the tool's entry in the tool bar's overflow menu, as GTK makes
// it for a tool that does not fit the tool bar; empty when the tool bar has no
// such tool.
wxString overflowMenuLabel(wxToolBar* toolbar, int toolId);

// A real click (clickWindow) on the middle of the tool; false when the tool
// has no place on screen.
bool clickTool(wxToolBar* toolbar, int toolId);

// Moves the pointer to `at` in the window's client coordinates, as the user
// does: the X server sends the crossing and motion events this causes; those
// that have arrived are handled before this returns (wait for their effect
// with pumpUntil). False when the window is not shown.
bool movePointer(wxWindow* window, wxPoint at);

}  // namespace zxtest
