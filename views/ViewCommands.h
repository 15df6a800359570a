#pragma once

#include <initializer_list>

class GraphView;
class GroupToolBar;
class OVXCanvas;
class OVXmaterial;
class OVXshape;
class wxMenuBar;
class wxWindow;

// The commands every 3D window (graph editor, rule editor, interpreter
// window) carries out the same way in its OnMenuCommand, on its own canvases,
// grounds and views. A window with two views (the rule editor) passes both.
// The ids are those of the windows' menus; the ground modes are the same in
// all three (SceneCommands.h), background colour is 26 in the graph editor
// and 54 in the others, the VR interface 58, the screenshot 53, zoom to fit
// 57.
//
//     void GraphEditorFrame::OnMenuCommand(int id)
//     {
//         switch (id) {
//         case HideGround: case WireframeGround: case SolidGround: case TransparentGround:
//             ViewCommands::groundMode(GetMenuBar(), id, {m_ground}, m_groundMaterial1, m_groundMaterial2);
//             break;
//         case 26: ViewCommands::backgroundColour(this, {m_canvas}); break;
//         case 53: ViewCommands::screenshot(this, m_canvas); break;
//         case 57: zoomToFit(m_view); break;
//         case 58: ViewCommands::vrInterface(GetMenuBar(), 58, {m_canvas}); break;
//         ...
//
// GUI thread only.
namespace ViewCommands {

// The menu texts of the VR-interface entry.
extern const char* const disableVRInterface;  // "Disable &VR Interface..."
extern const char* const enableVRInterface;   // "Enable &VR Interface..."

// Ground mode `id` (48 to 51): the GUI library has toggled the chosen entry's
// check mark; the other three entries of the bar lose theirs. Every ground
// takes the draw mode, the two materials the alpha. False for any other id.
bool groundMode(wxMenuBar* bar, int id, std::initializer_list<OVXshape*> grounds, OVXmaterial* first,
                OVXmaterial* second);

// Asks for a colour (a colour dialog of the GUI library, modal over parent);
// when accepted, it becomes the background of each canvas (of these canvases
// only) and true is returned. Cancelling changes nothing.
bool backgroundColour(wxWindow* parent, std::initializer_list<OVXCanvas*> canvases);

// The "VR interface": when the first canvas's repaint timer is stopped, every
// canvas's timer starts again at 100 ms and entry `id` reads "Disable &VR
// Interface..."; otherwise every timer stops, every canvas repaints once (to
// show its notice) and the entry reads "Enable &VR Interface...".
void vrInterface(wxMenuBar* bar, int id, std::initializer_list<OVXCanvas*> canvases);

// Asks for a file ("Portable Pixmap file (*.ppm)", extension "ppm") and
// writes what the canvas shows into it as a binary PPM file of the canvas's
// client size, all or nothing (writeScreenshot). A cancelled selector does
// nothing; a file that cannot be written gets a "Warning" box naming it and
// the reason ("The screenshot could not be written to '<path>' (<reason>)!!!"),
// and an existing file stays as it was. True when the file was written.
bool screenshot(wxWindow* parent, OVXCanvas* canvas);

// Viewpoint `index` of the view (0 perspective, 1 top, 2 front, 3 left): the
// view tool itself was pressed by the click; the camera takes the canvas's
// size, the fly tool shows the mode the view has put the navigator in, and the
// canvas repaints as it does for an expose (OVXCanvas::OnPaintRequest).
void viewpoint(GraphView* view, OVXCanvas* canvas, GroupToolBar* toolBar, int flyTool, int index);

}  // namespace ViewCommands
