#pragma once

#include <functional>

#include <wx/menu.h>
#include <wx/string.h>

#include "views/ToolBarBuilder.h"

class AttributedObject;
class CommandFrame;
class DirectedGraphVertex;
class GraphView;
class OVXobject;
class SceneNavigator;
class wxFrame;
class wxMouseEvent;
class wxToolBar;
class wxWindow;

// What the 3D editors (the graph editor and the rule editor) do the same way:
// their pop-up menu and how its choice reaches the editor that owns it, the
// vertex check of "Copy object" and "Change representation", the element
// commands on one graph view (copy, representation, attributes, delete, undo
// and redo), saving through a save-file selector, and the mouse capture of a
// canvas.
//
// GUI thread only.

// Command ids of the element commands, shared by both editors' menus, tools
// and pop-up menus.
enum EditorCommand : int {
    CopyObject = 22,
    DeleteObject = 24,
    ChangeRepresentation = 39,
    EditAttributes = 44,
};

// ---- the tool bar ------------------------------------------------------------------------------

// Ids of the tools both editors have. ORDER: each editor's Command enum gives
// its tools these same numbers (each editor's source checks that it does).
namespace EditorTool {
constexpr int Undo = 20;
constexpr int Delete = 24;
constexpr int TranslateMode = 27;
constexpr int RotateMode = 28;
constexpr int ScaleMode = 29;
constexpr int ConstrainTranslateX = 30;  // to 35: the six constraint bits 1, 2, 4, 8, 16, 32
constexpr int ConstrainRotateZ = 35;
constexpr int SelectMode = 36;
constexpr int Redo = 37;
constexpr int ConnectMode = 38;
constexpr int TopView = 100;
constexpr int FrontView = 101;
constexpr int LeftView = 102;
constexpr int PerspectiveView = 104;
constexpr int WalkMode = 105;
constexpr int FlyMode = 106;
constexpr int NewSphere = 200;
constexpr int NewCube = 201;
constexpr int NewCone = 202;
constexpr int NewCylinder = 203;
constexpr int NewUserDefined = 204;
}  // namespace EditorTool

// A 3D editor's tool bar, in this order: the view tools (perspective down),
// walk and fly (fly down), the object modes, delete, undo and redo; then one
// family of `beforeNewVertex` followed by the five new-vertex tools; the
// connect tool; the two constraint families; then the editor's
// `extraFamilies`. Groups: the view tools, the modes (walk, fly, select,
// connect, translate, scale, rotate), then `extraGroups`.
ToolBarTable editorToolBarTable(int toolsPerRow, std::vector<ToolEntry> beforeNewVertex,
                                std::vector<ToolFamily> extraFamilies, std::vector<std::vector<int>> extraGroups);

// The representation a new-vertex tool (NewSphere to NewCylinder) gives its
// vertex: "sphere", "cube", "cone" or "cylinder"; null for any other id.
const char* builtInRepresentation(int id);

// ---- the pop-up menu --------------------------------------------------------------------------

// The pop-up menu of an editor's 3D views: "Change representation" (39),
// "Edit attributes" (44), a separator, "Copy object" (22), a separator,
// "Delete" (24). It knows the editor that made it, so that a chosen entry
// becomes that editor's OnMenuCommand(id) whichever window showed the menu.
// The editor owns the menu (it is shown, never attached to a window).
class EditorPopupMenu : public wxMenu {
public:
    explicit EditorPopupMenu(CommandFrame* owner);
    EditorPopupMenu(const EditorPopupMenu&) = delete;
    EditorPopupMenu& operator=(const EditorPopupMenu&) = delete;

    CommandFrame* getOwner() const { return m_owner; }

    // The menu's callback: the editor that owns `menu` (an EditorPopupMenu)
    // runs OnMenuCommand(the event's id). Nothing for another menu.
    static void popupCallback(wxMenu& menu, wxCommandEvent& event);

    // Enables "Change representation" and "Copy object" exactly when
    // vertexSelected, the other two always; shows the menu on `window` at
    // (x, y) (its client coordinates) and returns once the user has chosen or
    // dismissed it. A chosen entry has already run its command (through
    // popupCallback, exactly once) when this returns. Returns the chosen id,
    // wxID_NONE when none was chosen. The owner may be destroyed by the
    // command (Delete never does that).
    int popUp(wxWindow* window, int x, int y, bool vertexSelected);

private:
    CommandFrame* m_owner;
};

// ---- the element commands on one view ---------------------------------------------------------

// The vertex check: the vertex of the object selected in the view's
// navigator, and that object in *object (when object is not null). Nothing
// selected, or an edge selected: the message box "No vertex selected"
// ("Warning"); an object that belongs to no vertex: "Could not find the vertex
// in the graph!!!" ("Alert"). Null after a box.
DirectedGraphVertex* checkSelectedVertex(wxWindow* parent, GraphView* view, OVXobject** object = nullptr);

// The element of the selection for the attribute command, without a message:
// the vertex of a selected vertex object, else the edge of a selected link;
// null when nothing is selected or the object belongs to no element.
AttributedObject* selectedElement(GraphView* view);

// "Copy object": the vertex check, then a copy of the vertex beside it.
void copySelectedVertex(wxWindow* parent, GraphView* view);

// "Change representation": the vertex check, then the representation dialog
// (modal over parent) for the vertex's "representation" and "color" (the
// default vertex colour without one). When accepted with a preview shape:
// "representation" and "color" (appended when missing) take the dialog's
// choice, and the selected object the preview's geometry (shared).
void changeSelectedRepresentation(wxWindow* parent, GraphView* view);

// "Delete": nothing selected, nothing; otherwise the navigator lets go of
// the object (clearTargets), then the view removes the vertex (with its
// edges) or the edge.
void deleteSelectedObject(GraphView* view);

// An accepted attribute dialog's results go into element, a vertex or an
// edge of the view: apply() writes them, then the element's scene object is
// brought up to date. For a vertex (the selected one) the change is recorded
// in the view's undo history (attribute list and label), unless
// undoable() says after apply() that it cannot be undone (a rule variable
// bound anew, say): then the history is emptied.
void applyAttributes(GraphView* view, AttributedObject* element, const std::function<void()>& apply,
                     const std::function<bool()>& undoable);

// ---- undo and redo ------------------------------------------------------------------------------

// "Undo" (redo false) or "Redo" on the view's history; handles stay on their
// vertices. Nothing for a null view.
void undoOnView(GraphView* view, bool redo);

// Enables Undo (EditorTool::Undo) and Redo (EditorTool::Redo) in the tool bar
// and the frame's menu bar exactly when the view's history has a step to undo
// or to redo; both are disabled for a null view.
void showUndoState(wxFrame* frame, wxToolBar* tools, GraphView* view);

// Keeps Undo and Redo showing the state of a history that a command or a
// mouse event may change: when it goes out of scope, showUndoState for the
// view `view()` gives then (the view may change meanwhile, such as the rule
// editor's active side).
class UndoStateFollows {
public:
    UndoStateFollows(wxFrame* frame, wxToolBar* tools, std::function<GraphView*()> view)
        : m_frame(frame), m_tools(tools), m_view(std::move(view))
    {
    }
    ~UndoStateFollows() { showUndoState(m_frame, m_tools, m_view()); }
    UndoStateFollows(const UndoStateFollows&) = delete;
    UndoStateFollows& operator=(const UndoStateFollows&) = delete;

private:
    wxFrame* m_frame;
    wxToolBar* m_tools;
    std::function<GraphView*()> m_view;
};

// ---- saving -----------------------------------------------------------------------------------

// Saves a document where the user says: a save-file selector over parent
// (description such as "Graph file (*.dg)", extension "dg"; a new name may be
// typed); an existing file is replaced only after the user confirmed
// "The file '<path>' already exists.\nDo you want to replace it?" ("Warning",
// Yes and No). write(path) writes the file and says whether it succeeded,
// leaving the system's reason in errno on failure (0 when the writer said
// why on the console), as the graph and rule writers do. A failure shows
// "Could not write the file '<path>' (<reason>)!!!" ("Warning"), the reason
// being the system's ("No space left on device") or, for a target that is
// no regular file, "Is a directory" or "Not a regular file"; without a
// reason "Could not write the file '<path>'!!!\nSee console output for more
// information!".
// Returns the path written; empty when cancelled, not confirmed or failed
// (the caller then leaves its title and modified state as they were).
wxString saveThroughDialog(wxWindow* parent, const wxString& description, const wxString& extension,
                           const std::function<bool(const wxString& path)>& write);

// ---- the mouse ----------------------------------------------------------------------------------

// Whether the event is the release of the middle button.
bool isMiddleRelease(const wxMouseEvent& event);

// The capture rule, after the navigator has had the event: a left or right
// press makes `canvas` capture the mouse; a left or right release lets it go
// once the navigator holds no button any more, so that a drag's release
// arrives even outside the canvas.
void followMouseCapture(wxWindow* canvas, const wxMouseEvent& event, SceneNavigator* navigator);

// The canvas lost its capture (the window system took it): the navigator's
// buttons count as released.
void mouseCaptureLost(SceneNavigator* navigator);
