/*
 * Shared helpers for the graph editors: the tool bar table, the names of built-in vertex shapes,
 * the right-button pop-up menu, commands on the selected vertex or edge, undo and redo with their
 * enabled state, saving through a file selector, and mouse capture. Each command works on a
 * GraphView, its SceneNavigator, which holds the selection, the undo records and the pressed
 * buttons, and its UndoHistory. A change that can be undone is bracketed by a BeforeChange and an
 * AfterChange record on the navigator, with view->update in between, which marks the document as
 * modified.
 */
#include "app/EditorSupport.h"

#include <cerrno>
#include <sys/stat.h>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/toolbar.h>
#include <wx/window.h>

#include "foundation/RegularFile.h"
#include "graph/Attribute.h"
#include "graph/DirectedGraph.h"
#include "scene/OVXobject.h"
#include "scene/OVXshape.h"
#include "views/CommandFrame.h"
#include "views/ElementAttributes.h"
#include "views/GraphView.h"
#include "views/RepresentationDialog.h"
#include "views/SceneNavigator.h"
#include "views/UndoHistory.h"

namespace EA = ElementAttributes;

// ---- the tool bar ------------------------------------------------------------------------------

ToolBarTable editorToolBarTable(int toolsPerRow, std::vector<ToolEntry> beforeNewVertex,
                                std::vector<ToolFamily> extraFamilies, std::vector<std::vector<int>> extraGroups)
{
    using namespace EditorTool;
    // Tools from the caller come before the five built-in new-vertex tools, in one family.
    std::vector<ToolEntry> newVertex = std::move(beforeNewVertex);
    newVertex.insert(newVertex.end(),
                     {{NewSphere, "VERTEX_SPHERE", false, "Insert a new vertex with a sphere representation into the graph."},
                      {NewCone, "VERTEX_CONE", false, "Insert a new vertex with a cone representation into the graph."},
                      {NewCylinder, "VERTEX_CYLINDER", false,
                       "Insert a new vertex with a cylinder representation into the graph."},
                      {NewCube, "VERTEX_CUBE", false, "Insert a new vertex with a cube representation into the graph."},
                      {NewUserDefined, "VERTEX_USER", false,
                       "Insert a new vertex with a user defined representation into the graph."}});
    // Extra families and groups from the caller are appended after these, so the built-in families
    // and both groups keep their places in the table.
    ToolBarTable table{
        toolsPerRow,
        {
            {{{PerspectiveView, "VIEW_PERSPECTIVE", true, "Perspective view"},
              {TopView, "VIEW_TOP", true, "Top elevation view"},
              {FrontView, "VIEW_FRONT", true, "Front elevation view"},
              {LeftView, "VIEW_SIDE", true, "Left elevation view"}},
             PerspectiveView},
            {{{WalkMode, "VIEW_WALK", true, "Walk mode"}, {FlyMode, "VIEW_FLY", true, "Fly mode"}}, FlyMode},
            {{{SelectMode, "SELECT", true, "Select an object"},
              {TranslateMode, "OBJECT_MOVE", true, "Translate an object"},
              {RotateMode, "OBJECT_ROTATE", true, "Rotate an object"},
              {ScaleMode, "OBJECT_SCALE", true, "Scale an object"}}},
            {{{Delete, "DELETE", false, "Delete selected object"},
              {Undo, "UNDO", false, "Undoes the last action"},
              {Redo, "REDO", false, "Redoes the last action"}}},
            {std::move(newVertex)},
            {{{ConnectMode, "CONNECTION", true, "Connect two vertices."}}},
            {{{30, "CONSTRAIN_PX", true, "Set's a constrain for x translation."},
              {31, "CONSTRAIN_PY", true, "Set's a constrain for y translation."},
              {32, "CONSTRAIN_PZ", true, "Set's a constrain for z translation."}}},
            {{{33, "CONSTRAIN_OX", true, "Set's a constrain for x rotation."},
              {34, "CONSTRAIN_OY", true, "Set's a constrain for y rotation."},
              {35, "CONSTRAIN_OZ", true, "Set's a constrain for z rotation."}}},
        },
        {
            {PerspectiveView, TopView, FrontView, LeftView},
            {WalkMode, FlyMode, SelectMode, ConnectMode, TranslateMode, ScaleMode, RotateMode},
        },
    };
    for (ToolFamily& family : extraFamilies)
        table.families.push_back(std::move(family));
    for (std::vector<int>& group : extraGroups)
        table.groups.push_back(std::move(group));
    return table;
}

// NewUserDefined and every other id give null, which is how a caller tells a built-in shape from a
// user-defined one.
const char* builtInRepresentation(int id)
{
    switch (id) {
    case EditorTool::NewSphere: return "sphere";
    case EditorTool::NewCube: return "cube";
    case EditorTool::NewCone: return "cone";
    case EditorTool::NewCylinder: return "cylinder";
    default: return nullptr;
    }
}

// ---- the pop-up menu --------------------------------------------------------------------------

EditorPopupMenu::EditorPopupMenu(CommandFrame* owner) : m_owner(owner)
{
    Append(ChangeRepresentation, "Change representation");
    Append(EditAttributes, "Edit attributes");
    AppendSeparator();
    Append(CopyObject, "Copy object");
    AppendSeparator();
    Append(DeleteObject, "Delete");
}

void EditorPopupMenu::popupCallback(wxMenu& menu, wxCommandEvent& event)
{
    // A menu that is not an EditorPopupMenu, or one without an owner, is ignored; otherwise the
    // owner handles the id like one of its own menu commands.
    if (auto* popup = dynamic_cast<EditorPopupMenu*>(&menu); popup && popup->m_owner)
        popup->m_owner->OnMenuCommand(event.GetId());
}

int EditorPopupMenu::popUp(wxWindow* window, int x, int y, bool vertexSelected)
{
    // Changing the representation and copying need a vertex, while editing attributes and deleting
    // work on any selection.
    Enable(ChangeRepresentation, vertexSelected);
    Enable(CopyObject, vertexSelected);
    Enable(EditAttributes, true);
    Enable(DeleteObject, true);
    // The choice is taken from the library rather than delivered by it: the
    // library would send it to the window that showed the menu (and from
    // there up to its frame), which is not always the menu's editor.
    const int id = window->GetPopupMenuSelectionFromUser(*this, x, y);
    // wxID_NONE means the menu was dismissed, and then no command runs.
    if (id != wxID_NONE) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(this);
        popupCallback(*this, event);
    }
    return id;
}

// ---- the element commands ---------------------------------------------------------------------

DirectedGraphVertex* checkSelectedVertex(wxWindow* parent, GraphView* view, OVXobject** object)
{
    // A view without a navigator counts as having nothing selected.
    OVXobject* selected = view->getNavigator() ? view->getNavigator()->getSelected() : nullptr;
    // Only a shape can be a vertex, so a selected edge also gets "No vertex selected".
    if (!selected || selected->getType() != OVX_SHAPE) {
        wxMessageBox("No vertex selected", "Warning", wxOK | wxCENTRE, parent);
        return nullptr;
    }
    DirectedGraphVertex* vertex = view->findVertex(selected);
    // The selected shape has no vertex in the graph.
    if (!vertex) {
        wxMessageBox("Could not find the vertex in the graph!!!", "Alert", wxOK | wxCENTRE, parent);
        return nullptr;
    }
    // The scene object is handed back only when the caller asked for it.
    if (object)
        *object = selected;
    return vertex;
}

AttributedObject* selectedElement(GraphView* view)
{
    OVXobject* selected = view->getNavigator() ? view->getNavigator()->getSelected() : nullptr;
    if (!selected)
        return nullptr;
    if (selected->getType() == OVX_SHAPE)
        return view->findVertex(selected);
    // Any selection that is not a shape is looked up as an edge, which may find nothing and return
    // null.
    return view->findEdge(selected);
}

void copySelectedVertex(wxWindow* parent, GraphView* view)
{
    if (DirectedGraphVertex* vertex = checkSelectedVertex(parent, view))
        view->copyVertex(vertex);
}

namespace {

void writeRepresentation(AttributedObject* vertex, const String& representation)
{
    // An existing string attribute is changed in place, so its place among the attributes stays
    // the same.
    if (Attribute* a = EA::find(vertex, EA::representation, Attribute::StringType)) {
        static_cast<StringAttribute*>(a)->getValue() = representation;
        return;
    }
    // Missing, or of another kind: a string takes its place.
    vertex->removeAttribute(EA::representation);
    vertex->addAttribute(new StringAttribute(EA::representation, representation));
}

}  // namespace

void changeSelectedRepresentation(wxWindow* parent, GraphView* view)
{
    // The current representation and colour start the dialog; a vertex without a colour attribute
    // starts from GraphView::vertexColor.
    OVXobject* object = nullptr;
    DirectedGraphVertex* vertex = checkSelectedVertex(parent, view, &object);
    if (!vertex)
        return;
    String representation;
    EA::readString(vertex, EA::representation, representation);
    OVXcolor colour = GraphView::vertexColor;
    EA::readColor(vertex, EA::color, colour);

    RepresentationDialog dialog(parent, representation, colour);
    // Cancel, or a dialog with no preview shape, changes nothing and records nothing.
    if (!dialog.Show(true) || !dialog.getPreviewShape())
        return;
    constexpr int parts = VertexState::ColorPart | VertexState::RepresentationPart;
    SceneNavigator* navigator = view->getNavigator();
    // The before-record has to be taken before any write, so that undo can bring back the old
    // colour and representation.
    navigator->recordSelectedVertex(SceneNavigator::BeforeChange, parts);
    writeRepresentation(vertex, dialog.getRepresentation());
    const OVXcolor chosen = dialog.getColor();
    // The colour is stored as a point attribute, with r, g and b as its three coordinates.
    EA::writePoint(vertex, EA::color, OVXp3(chosen.r, chosen.g, chosen.b));
    // The cast holds because checkSelectedVertex accepted only a selection of type OVX_SHAPE; the
    // scene shape takes the geometry of the preview.
    static_cast<OVXshape*>(object)->setGeometry(dialog.getPreviewShape()->getGeometry());
    // The vertex changed: the document counts as modified.
    view->update(vertex);
    navigator->recordSelectedVertex(SceneNavigator::AfterChange, parts);
}

void deleteSelectedObject(GraphView* view)
{
    SceneNavigator* navigator = view->getNavigator();
    OVXobject* selected = navigator ? navigator->getSelected() : nullptr;
    if (!selected)
        return;
    // The navigator's targets are cleared before the object goes. A selection that is neither a
    // shape nor a link is not deleted.
    navigator->clearTargets();
    if (selected->getType() == OVX_SHAPE)
        view->deleteVertex(selected);
    else if (selected->getType() == OVX_LINK)
        view->deleteEdge(selected);
}

void applyAttributes(GraphView* view, AttributedObject* element, const std::function<void()>& apply,
                     const std::function<bool()>& undoable)
{
    constexpr int parts = VertexState::AttributesPart | VertexState::LabelPart;
    SceneNavigator* navigator = view->getNavigator();
    OVXobject* selected = navigator ? navigator->getSelected() : nullptr;
    // Records are taken only when the element is the selected vertex; an edge, or a vertex that is
    // not selected, is changed and updated with no undo step.
    const bool recorded = selected && view->findVertex(selected) == element;
    if (recorded)
        navigator->recordSelectedVertex(SceneNavigator::BeforeChange, parts);
    apply();
    view->update(element);
    if (!recorded)
        return;
    // When the change cannot be undone, the history is cleared instead of being given an
    // after-record, so no earlier step can be undone across it.
    if (undoable())
        navigator->recordSelectedVertex(SceneNavigator::AfterChange, parts);
    else
        view->getHistory()->clear();
}

// ---- undo and redo ------------------------------------------------------------------------------

void undoOnView(GraphView* view, bool redo)
{
    // With no view there is nothing to undo.
    if (!view)
        return;
    if (redo)
        view->getHistory()->redo();
    else
        view->getHistory()->undo();
    // The handles are snapped after the history has changed the scene.
    if (SceneNavigator* navigator = view->getNavigator())
        navigator->snapHandles();
}

void showUndoState(wxFrame* frame, wxToolBar* tools, GraphView* view)
{
    // With no view or no history, both undo and redo are disabled.
    const UndoHistory* history = view ? view->getHistory() : nullptr;
    const bool undo = history && history->canUndo();
    const bool redo = history && history->canRedo();
    if (tools) {
        tools->EnableTool(EditorTool::Undo, undo);
        tools->EnableTool(EditorTool::Redo, redo);
    }
    // Every mouse event comes here: the menu items are touched only when they change.
    wxMenuBar* menus = frame ? frame->GetMenuBar() : nullptr;
    // A frame whose menu bar has no Undo or Redo item is skipped for that item.
    for (auto [id, enable] : {std::pair{EditorTool::Undo, undo}, std::pair{EditorTool::Redo, redo}})
        if (menus && menus->FindItem(id) && menus->IsEnabled(id) != enable)
            menus->Enable(id, enable);
}

// ---- saving -----------------------------------------------------------------------------------

namespace {

// Why a save failed: the writer's errno; without one, the writers have
// refused a target that is no regular file, or said why on the console (0).
int savingFailure(const wxString& path, int error)
{
    struct stat info;
    // When the writer set no errno, the mode of the existing target gives the reason through
    // zx::refusalOf; if stat fails, the result stays 0.
    if (!error && ::stat(path.fn_str(), &info) == 0)
        error = zx::refusalOf(info.st_mode);
    return error;
}

}  // namespace

wxString saveThroughDialog(wxWindow* parent, const wxString& description, const wxString& extension,
                           const std::function<bool(const wxString& path)>& write)
{
    const wxString path = wxSaveFileSelector(description, extension, wxEmptyString, parent);
    // An empty path means the selector was cancelled.
    if (path.empty())
        return wxString();
    // Any answer other than Yes leaves the existing file untouched and writes nothing.
    if (wxFileName::Exists(path)
        && wxMessageBox("The file '" + path + "' already exists.\nDo you want to replace it?", "Warning",
                        wxYES_NO | wxICON_QUESTION, parent) != wxYES)
        return wxString();
    // Reset so that an errno left over from before the write is not reported as its cause.
    errno = 0;
    if (!write(path)) {
        const int reason = savingFailure(path, errno);
        // A reason of 0 means the writer has already explained on the console, so the message
        // points there.
        wxMessageBox(reason ? "Could not write the file '" + path + "' ("
                                  + wxString::FromUTF8(zx::fileErrorText(reason).c_str()) + ")!!!"
                            : "Could not write the file '" + path
                                  + "'!!!\nSee console output for more information!",
                     "Warning", wxOK | wxICON_WARNING, parent);
        return wxString();
    }
    // The written path is returned. Cancelling, refusing to replace a file, or a failed write
    // returns an empty string.
    return path;
}

// ---- the mouse ----------------------------------------------------------------------------------

bool isMiddleRelease(const wxMouseEvent& event)
{
    return event.GetEventType() == wxEVT_MIDDLE_UP;
}

void followMouseCapture(wxWindow* canvas, const wxMouseEvent& event, SceneNavigator* navigator)
{
    const wxEventType type = event.GetEventType();
    // The first left or right press captures the mouse, so a drag that leaves the canvas still
    // reports to it. The middle button never captures.
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN) {
        if (!canvas->HasCapture())
            canvas->CaptureMouse();
    } else if (type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP) {
        // Capture ends only when the navigator counts no pressed buttons, so letting go of one of
        // two held buttons keeps it.
        if (navigator->getButtons() == 0 && canvas->HasCapture())
            canvas->ReleaseMouse();
    }
}

void mouseCaptureLost(SceneNavigator* navigator)
{
    // The navigator forgets its pressed buttons, since the release events will not reach the
    // canvas once capture is lost.
    if (navigator)
        navigator->releaseButtons();
}
