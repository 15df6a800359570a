// The rule editor window: construction, menus and tool bar, the command
// table, document, side and element commands, and the mouse.

#include "app/RuleEditorFrame.h"

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>

#include "app/EditorSupport.h"
#include "app/RuleDocument.h"
#include "app/RulePropertiesDialog.h"
#include "graph/DirectedGraphRule.h"
#include "scene/OVXcamera.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "views/AttributeDialog.h"
#include "views/DialogText.h"
#include "views/ElementAttributes.h"
#include "views/FirstShow.h"
#include "views/GraphView.h"
#include "views/GroupToolBar.h"
#include "views/OVXCanvas.h"
#include "views/RenderLock.h"
#include "views/SceneCommands.h"
#include "views/SceneNavigator.h"
#include "views/ToolBarBuilder.h"
#include "views/UndoHistory.h"
#include "views/ViewCommands.h"

namespace {

using C = RuleEditorFrame;

// Prefixed to "untitled" at construction and on a new rule, and to the chosen path after a
// successful load or save.
const char* const titlePrefix = "3D Rule Editor - ";
// Wildcard description shared by the load selector and the save dialog, each paired with the "drl"
// extension passed beside it.
const char* const ruleFiles = "Rule file (*.drl)";
// Precedes the rule's condition in status field 1, which showCondition rewrites after loading, a
// new rule and the properties dialog.
const char* const conditionPrefix = "Application condition: ";
// OnClose asks this with OK and Cancel; only OK lets loading, a new rule or closing go on and drop
// the changes.
const char* const modifiedQuestion = "Document was modified!\nAll changes will be lost.\nContinue?";
const char* const noSideForVertices = "Choose the left-hand or right-hand side to add vertices";

// While the interface is edited no side is active: the new-vertex tools say
// why they add nothing, in the field where the tools' help shows.
void explainNoSideForVertices(wxFrame* frame)
{
    frame->SetStatusText(noSideForVertices, 0);
}

// ---- the tool bar ----

// ORDER: the Command ids of RuleEditorFrame.h agree with the shared tool ids.
static_assert(C::undoCommand == EditorTool::Undo && C::deleteCommand == EditorTool::Delete &&
              C::redoCommand == EditorTool::Redo);
// A mismatch fails the build, so a shared tool can never send an id that the switch in
// OnMenuCommand routes to a different action.
static_assert(C::translateTool == EditorTool::TranslateMode && C::rotateTool == EditorTool::RotateMode &&
              C::scaleTool == EditorTool::ScaleMode && C::selectTool == EditorTool::SelectMode &&
              C::connectTool == EditorTool::ConnectMode);
static_assert(C::constrainTranslateX == EditorTool::ConstrainTranslateX &&
              C::constrainRotateZ == EditorTool::ConstrainRotateZ);
static_assert(C::topView == EditorTool::TopView && C::frontView == EditorTool::FrontView &&
              C::leftView == EditorTool::LeftView && C::perspectiveView == EditorTool::PerspectiveView &&
              C::walkTool == EditorTool::WalkMode && C::flyTool == EditorTool::FlyMode);
// The new-vertex ids must agree too: OnMenuCommand hands them to builtInRepresentation and to the
// userVertex case unchanged.
static_assert(C::sphereVertex == EditorTool::NewSphere && C::cubeVertex == EditorTool::NewCube &&
              C::coneVertex == EditorTool::NewCone && C::cylinderVertex == EditorTool::NewCylinder &&
              C::userVertex == EditorTool::NewUserDefined);

// The sides follow the shared tools; the zoom tool comes last; the left-hand
// side starts active.
const ToolBarTable toolBarTable = editorToolBarTable(
    18, {},
    {
        {{{C::leftSideTool, "LHS", true, "Edit the left-hand side of the rule"},
          {C::interfaceTool, "INT", true, "Edit the interface of the rule"},
          {C::rightSideTool, "RHS", true, "Edit the right-hand side of the rule"}}},
        {{{C::zoomTool, "ZOOM", false, "Zoom out until the hole rule is visible."}}, C::leftSideTool, false},
    },
    {{C::leftSideTool, C::rightSideTool, C::interfaceTool}});

// ---- the menus ----

struct MenuEntry {
    int id;  // 0: a separator
    // The label, with & marking the mnemonic letter; null for separators, where it is never read.
    const char* text;
};

// menuOf walks the array in order, so entry order is menu order; the separators split new, load
// and save, properties and exit into four groups.
const MenuEntry fileMenu[] = {
    {C::newCommand, "&New rule..."},  {0, nullptr},
    {C::loadCommand, "&Load rule..."}, {C::saveCommand, "&Save rule..."},
    {0, nullptr},                      {C::propertiesCommand, "Rule &properties..."},
    {0, nullptr},                      {C::exitCommand, "E&xit"},
};

// The ellipses are only in the labels; Undo and Redo both go to undoOnView, with false and true.
const MenuEntry editMenu[] = {
    {C::undoCommand, "&Undo..."},
    {C::redoCommand, "&Redo..."},
    {0, nullptr},
    {C::deleteCommand, "&Delete..."},
};

// Builds a new menu from the first count entries; the caller appends it to a wxMenuBar, which owns
// it from then on, so it is not deleted here.
wxMenu* menuOf(const MenuEntry* entries, std::size_t count)
{
    auto* menu = new wxMenu;
    for (std::size_t i = 0; i < count; i++) {
        if (entries[i].id == 0)
            menu->AppendSeparator();
        else
            menu->Append(entries[i].id, entries[i].text);
    }
    return menu;
}

// The constraint bit of tools 30 to 35: 1, 2, 4, 8, 16, 32.
int constraintBit(int toolId)
{
    // Callers pass only ids from 30 to 35: constrainTranslateX (30) gives 1 << 0 = 1 and
    // constrainRotateZ (35) gives 1 << 5 = 32; any other id would shift by a negative or
    // unintended amount.
    return 1 << (toolId - C::constrainTranslateX);
}

bool isConstraintTool(int id)
{
    // Inclusive at both ends, so all six constraint tools, 30 to 35, are caught before the switch.
    return id >= C::constrainTranslateX && id <= C::constrainRotateZ;
}

String fromWx(const wxString& s)
{
    // Goes through UTF-8, so non-ASCII characters in chosen paths reach String as UTF-8 bytes.
    return String(s.utf8_str().data());
}

}  // namespace

// ---- construction ----------------------------------------------------------------------------------

RuleEditorFrame::RuleEditorFrame(wxFrame* parent)
    : CommandFrame(parent, wxString(titlePrefix) + "untitled", wxDefaultPosition, wxSize(560, 450),
                   wxDEFAULT_FRAME_STYLE, "frame"),
      m_splitter(nullptr),
      m_toolBar(nullptr),
      m_popupMenu(nullptr),
      m_leftCanvas(nullptr),
      m_rightCanvas(nullptr),
      m_groundMaterial1(nullptr),
      m_groundMaterial2(nullptr),
      m_document(nullptr),
      m_captured(nullptr)
{
    m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D, "splitter");
    // Creation order does not decide placement: SplitVertically below puts m_leftCanvas in the
    // left pane.
    m_rightCanvas = new OVXCanvas(m_splitter, 0, 0, -1, -1);
    m_rightCanvas->SetName("right-hand side");
    m_rightCanvas->setParentFrame(this);
    // Stops either pane from being dragged below 20 pixels, so neither side can be hidden by the
    // sash.
    m_splitter->SetMinimumPaneSize(20);
    m_leftCanvas = new OVXCanvas(m_splitter, 0, 0, -1, -1);
    m_leftCanvas->SetName("left-hand side");
    m_leftCanvas->setParentFrame(this);
    m_splitter->SplitVertically(m_leftCanvas, m_rightCanvas);
    // 280 is half the initial width of 560, so both sides start about equal; true repaints at
    // once.
    m_splitter->SetSashPosition(280, true);

    // The grounds share the two materials (their polygons hold them).
    m_groundMaterial1 = new OVXmaterial(OVXcolor(0.6, 0.6, 0.6));
    m_groundMaterial2 = new OVXmaterial(OVXcolor(0.7, 0.7, 0.7));
    {
        // The lock lasts only while both grounds are added and is released at the closing brace,
        // before the document is built.
        RenderLock lock;
        makeGround(m_leftCanvas->getWorld(), m_groundMaterial1, m_groundMaterial2);
        makeGround(m_rightCanvas->getWorld(), m_groundMaterial1, m_groundMaterial2);
    }
    // The document needs both worlds and contexts, so it can only be made once both canvases
    // exist.
    m_document = new RuleDocument(m_leftCanvas->getWorld(), m_leftCanvas->getContext(), m_rightCanvas->getWorld(),
                                  m_rightCanvas->getContext());
    buildMenus();
    createToolBar();
    // Field 0 takes tool help and the new-vertex notice, field 1 the application condition.
    CreateStatusBar(2, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
    m_popupMenu = new EditorPopupMenu(this);
    // Binds the size and close handlers; OnSize is a no-op until m_toolBar exists, so the tool bar
    // is built first.
    Bind(wxEVT_SIZE, &RuleEditorFrame::onSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &RuleEditorFrame::onCloseWindow, this);
    // Lays out the tool bar and splitter once before the first size event arrives.
    OnSize(0, 0);
    // Sets the Undo and Redo tools from the active view's history before the frame is shown.
    showUndoState(this, m_toolBar, m_document->getActiveView());
    setClientSizeBeforeShow(this);
    Show();
}

RuleEditorFrame::~RuleEditorFrame()
{
    // A canvas still holding the mouse capture gets it released before its window goes away.
    if (m_captured && m_captured->HasCapture())
        m_captured->ReleaseMouse();
    // The views use the canvases' worlds: they go first.
    delete m_document;
    // Nulled so OnEvent and OnMouseCaptureLost return early for any event arriving during
    // teardown.
    m_document = nullptr;
    delete m_popupMenu;
}

void RuleEditorFrame::buildMenus()
{
    wxMenu* ground = new wxMenu;
    ground->AppendCheckItem(HideGround, "&Hide ground...");
    ground->AppendCheckItem(WireframeGround, "&Wireframe ground...");
    ground->AppendCheckItem(SolidGround, "&Solid ground...");
    ground->AppendCheckItem(TransparentGround, "&Transparent ground...");
    // Only the solid ground starts checked.
    ground->Check(SolidGround, true);

    wxMenu* options = new wxMenu;
    options->Append(representationCommand, "Vertex &representation...");
    options->Append(attributesCommand, "Vertex/Edge &attributes...");
    options->AppendSeparator();
    options->AppendSubMenu(ground, "&Ground...");
    options->AppendSeparator();
    options->Append(backgroundCommand, "&Background color...");
    options->AppendSeparator();
    options->Append(vrCommand, ViewCommands::disableVRInterface);

    wxMenuBar* bar = new wxMenuBar;
    bar->Append(menuOf(fileMenu, std::size(fileMenu)), "&File");
    bar->Append(menuOf(editMenu, std::size(editMenu)), "&Edit");
    bar->Append(options, "&Options");
    // The frame owns the bar and its menus from here.
    SetMenuBar(bar);
}

void RuleEditorFrame::createToolBar()
{
    m_toolBar = buildToolBar(this, toolBarTable);
    m_toolBar->Show();
}

// ---- the command table ---------------------------------------------------------------------------

void RuleEditorFrame::OnMenuCommand(int id)
{
    // Built first so it covers every exit below, including the early returns; its lambda asks for
    // the active view when called, not active, because commands such as activateSide and
    // editInterface change it.
    const UndoStateFollows follows(this, m_toolBar, [this] { return activeView(); });
    // Null in interface mode; commands acting on a side check it before use.
    GraphView* active = m_document->getActiveView();
    // Constraint ids 30 to 35 form a range, so they are handled before the switch and toggle a bit
    // of the active navigator.
    if (isConstraintTool(id)) {
        toggleConstraint(constraintBit(id));
        return;
    }
    // A non-null representation marks a built-in new-vertex tool; the vertex goes at the origin,
    // unrotated, at unit scale, on the active side only.
    if (const char* representation = builtInRepresentation(id)) {
        if (active)
            active->addVertex(representation, OVXp3(0, 0, 0), OVXp3(0, 0, 0), OVXp3(1, 1, 1), GraphView::vertexColor);
        else
            explainNoSideForVertices(this);
        return;
    }
    switch (id) {
    case exitCommand:
    case wxID_CLOSE:
    case wxID_EXIT:
        // Close(false) lets onCloseWindow veto, so unsaved changes are asked about first.
        Close(false);
        break;
    case newCommand:
        newRule();
        break;
    case loadCommand:
        loadRule();
        break;
    case saveCommand:
        saveRule();
        break;
    case propertiesCommand:
        ruleProperties();
        break;
    case undoCommand:
        undoOnView(active, false);
        break;
    case redoCommand:
        undoOnView(active, true);
        break;
    case copyCommand:
        // Copy needs a side; in interface mode it does nothing.
        if (active)
            copySelectedVertex(this, active);
        break;
    case deleteCommand:
        deleteSelected();
        break;
    case representationCommand:
        if (active)
            changeSelectedRepresentation(this, active);
        break;
    case attributesCommand:
        editAttributes();
        break;
    case translateTool:
        // The editing mode is set on both navigators, so switching sides keeps it.
        setBothModes(SceneNavigator::Translate);
        break;
    case rotateTool:
        setBothModes(SceneNavigator::Rotate);
        break;
    case scaleTool:
        setBothModes(SceneNavigator::Scale);
        break;
    case selectTool:
        setBothModes(SceneNavigator::Select);
        break;
    case connectTool:
        setBothModes(SceneNavigator::Connect);
        break;
    case leftSideTool:
        activateSide(RuleDocument::LeftHandSide);
        break;
    case rightSideTool:
        activateSide(RuleDocument::RightHandSide);
        break;
    case interfaceTool:
        editInterface();
        break;
    case HideGround:
    case WireframeGround:
    case SolidGround:
    case TransparentGround:
        // Applied to both sides' grounds; groundOf yields null when a world has no such shape.
        ViewCommands::groundMode(GetMenuBar(), id, {groundOf(m_leftCanvas), groundOf(m_rightCanvas)},
                                 m_groundMaterial1, m_groundMaterial2);
        break;
    case backgroundCommand:
        ViewCommands::backgroundColour(this, {m_leftCanvas, m_rightCanvas});
        break;
    case zoomTool:
        // Fits both sides whichever is active, including in interface mode.
        zoomToFit(m_document->getView(RuleDocument::LeftHandSide));
        zoomToFit(m_document->getView(RuleDocument::RightHandSide));
        break;
    case vrCommand:
        ViewCommands::vrInterface(GetMenuBar(), vrCommand, {m_leftCanvas, m_rightCanvas});
        break;
    case topView:
        // Viewpoint indices: perspective 0, top 1, front 2, left 3; they are passed to
        // ViewCommands::viewpoint as given.
        setViewpoint(1);
        break;
    case frontView:
        setViewpoint(2);
        break;
    case leftView:
        setViewpoint(3);
        break;
    case perspectiveView:
        setViewpoint(0);
        break;
    case walkTool:
        walkOrFly(SceneNavigator::Walk);
        break;
    case flyTool:
        walkOrFly(SceneNavigator::Fly);
        break;
    case userVertex:
        addUserVertex();
        break;
    // Ids not listed, such as those the frame receives from elsewhere, are ignored.
    default:
        break;
    }
}

GraphView* RuleEditorFrame::activeView() const
{
    // Null-safe because the undo-state lambdas can run when no document exists.
    return m_document ? m_document->getActiveView() : nullptr;
}

OVXCanvas* RuleEditorFrame::canvasOf(int side) const
{
    // Null for interface mode or any other value; setViewpoint calls this only after finding an
    // active view, so it gets a side.
    return side == RuleDocument::LeftHandSide ? m_leftCanvas
                                              : (side == RuleDocument::RightHandSide ? m_rightCanvas : nullptr);
}

OVXshape* RuleEditorFrame::groundOf(OVXCanvas* canvas) const
{
    // Looks up the object named "__GRID__" in the canvas's world and returns it only when it is a
    // shape, otherwise null.
    OVXobject* ground = canvas->getWorld()->findByName("__GRID__");
    return ground && ground->getType() == OVX_SHAPE ? static_cast<OVXshape*>(ground) : nullptr;
}

// ---- document commands ---------------------------------------------------------------------------

void RuleEditorFrame::showCondition()
{
    // Rewrites field 1 with the rule's current condition, decoded from UTF-8.
    SetStatusText(wxString(conditionPrefix) + wxString::FromUTF8(m_document->getRule()->getCondition().cstr()), 1);
}

void RuleEditorFrame::loadRule()
{
    // Unsaved changes are asked about before the file selector opens; Cancel leaves everything as
    // it was.
    if (!OnClose())
        return;
    const wxString path = wxLoadFileSelector(ruleFiles, "drl", wxEmptyString, this);
    // An empty path means the selector was cancelled.
    if (path.empty())
        return;
    // On a failed load the title and the condition field keep their old text.
    if (!m_document->load(fromWx(path))) {
        wxMessageBox("Graphrule contains errors!!!\nSee console for more information.", "Alert", wxOK, this);
        return;
    }
    SetTitle(titlePrefix + path);
    showCondition();
}

void RuleEditorFrame::saveRule()
{
    // Answering Yes opens the properties dialog before saving; No saves under the name "unnamed".
    if (m_document->getRule()->getName() == "unnamed"
        && wxMessageBox("Graphrule is still unnamed!!!\nDo you want to give it a name?", "Warning", wxYES_NO,
                        this) == wxYES)
        ruleProperties();
    // The lambda does the write; an empty result leaves the title as it was.
    const wxString path = saveThroughDialog(this, ruleFiles, "drl", [this](const wxString& file) {
        return m_document->save(fromWx(file));
    });
    if (!path.empty())
        SetTitle(titlePrefix + path);
}

void RuleEditorFrame::ruleProperties()
{
    {
        // The dialog lives only in this block, so showCondition runs after it is gone and shows
        // whatever it stored.
        RulePropertiesDialog dialog(this, m_document->getRule());
        dialog.Show(true);
    }
    showCondition();
}

// Like the graph editor's "&New graph...": after the question, an empty rule,
// titled as at the start.
void RuleEditorFrame::newRule()
{
    if (!OnClose())
        return;
    // Cleared only after OnClose allowed it; the title and condition field are then reset to match
    // the empty rule.
    m_document->clear();
    SetTitle(wxString(titlePrefix) + "untitled");
    showCondition();
}

bool RuleEditorFrame::OnClose()
{
    // Nothing to lose: returns true without asking.
    if (!m_document->isModified())
        return true;
    return wxMessageBox(modifiedQuestion, "Alert", wxOK | wxCANCEL, this) == wxOK;
}

// ---- sides, modes and viewpoints ---------------------------------------------------------------------

void RuleEditorFrame::activateSide(int mode)
{
    // Called only for the two sides, so the active view read next exists.
    m_document->setMode(mode);
    // Each navigator keeps its own constraints: the tools show the active one's.
    const int mask = m_document->getActiveView()->getNavigator()->getConstraints();
    // Mirrors the navigator's mask on the six tools; a mask of 5 turns on tools 30 and 32 and off
    // the rest.
    for (int tool = constrainRotateZ; tool >= constrainTranslateX; tool--)
        m_toolBar->ToggleTool(tool, (mask & constraintBit(tool)) != 0);
}

void RuleEditorFrame::editInterface()
{
    // Both navigators drop their targets and go to Select, so a selection on each side can be
    // paired by linkIfBothSelected.
    m_document->setMode(RuleDocument::Interface);
    for (int side : {RuleDocument::LeftHandSide, RuleDocument::RightHandSide}) {
        SceneNavigator* navigator = m_document->getView(side)->getNavigator();
        navigator->clearTargets();
        navigator->setMode(SceneNavigator::Select);
    }
}

void RuleEditorFrame::setBothModes(int mode)
{
    for (int side : {RuleDocument::LeftHandSide, RuleDocument::RightHandSide})
        m_document->getView(side)->getNavigator()->setMode(mode);
}

void RuleEditorFrame::setViewpoint(int index)
{
    GraphView* view = m_document->getActiveView();
    if (!view)
        return;
    // The canvas comes from the current mode, which is a side here since an active view exists.
    ViewCommands::viewpoint(view, canvasOf(m_document->getMode()), m_toolBar, flyTool, index);
}

void RuleEditorFrame::walkOrFly(int mode)
{
    GraphView* view = m_document->getActiveView();
    if (!view)
        return;
    OVXcamera* camera = view->getWorld()->getCamera();
    // Walk and fly need the camera named "perspective"; under any other camera, or none, the
    // navigator goes to Ortho instead.
    const bool perspective = camera && camera->getName() == "perspective";
    view->getNavigator()->setMode(perspective ? mode : SceneNavigator::Ortho);
}

void RuleEditorFrame::toggleConstraint(int bit)
{
    if (GraphView* view = m_document->getActiveView()) {
        SceneNavigator* navigator = view->getNavigator();
        // Flips one bit: a mask of 5 toggled with bit 4 becomes 1.
        navigator->setConstraints(navigator->getConstraints() ^ bit);
    }
}

// ---- element commands --------------------------------------------------------------------------------

void RuleEditorFrame::deleteSelected()
{
    GraphView* view = m_document->getActiveView();
    if (!view)
        return;
    if (OVXobject* object = view->getNavigator()->getSelected())
        m_document->deleteObject(m_document->getMode(), object);
}

void RuleEditorFrame::editAttributes()
{
    GraphView* view = m_document->getActiveView();
    AttributedObject* element = view ? selectedElement(view) : nullptr;
    if (!element)
        return;
    RuleAttributeDialog dialog(this, element, m_document->getRule());
    // A false result from Show ends here with nothing applied.
    if (!dialog.Show(true))
        return;
    DirectedGraphRule* rule = m_document->getRule();
    String variable;
    // The binding before the change is recorded so the check below can tell whether the dialog
    // changed it.
    const bool bound = rule->getVariable(element, &variable);
    // Attributes, label, then the variable (unbound when renamed or emptied):
    // the element's "__var__" stays the variable's, for edges as for vertices.
    // The rule's variables are not in the undo history: an element bound
    // anew ends it.
    applyAttributes(view, element, [&] { dialog.applyTo(element); },
                    [&] {
                        String now;
                        // True while the element keeps the same binding state and variable name; a
                        // change makes the check false.
                        return rule->getVariable(element, &now) == bound && now == variable;
                    });
}

void RuleEditorFrame::addUserVertex()
{
    GraphView* view = m_document->getActiveView();
    if (!view) {
        // In interface mode there is no side to add to: the status line says why.
        explainNoSideForVertices(this);
        return;
    }
    const wxString path = wxLoadFileSelector("3D Model (*.3rd)", "3rd", wxEmptyString, this);
    if (!path.empty())
        view->addVertex(fromWx(path), OVXp3(0, 0, 0), OVXp3(0, 0, 0), OVXp3(1, 1, 1), GraphView::vertexColor);
}

// ---- the mouse ------------------------------------------------------------------------------------------

void RuleEditorFrame::OnEvent(wxMouseEvent& event)
{
    int side;
    // Events arriving after the destructor nulled the document are dropped.
    if (!m_document)
        return;  // the frame is being destroyed
    const UndoStateFollows follows(this, m_toolBar, [this] { return activeView(); });
    // The event's source canvas decides the side; events from other windows are ignored.
    if (event.GetEventObject() == m_leftCanvas)
        side = RuleDocument::LeftHandSide;
    else if (event.GetEventObject() == m_rightCanvas)
        side = RuleDocument::RightHandSide;
    else
        return;
    OVXCanvas* canvas = canvasOf(side);
    GraphView* view = m_document->getView(side);
    // In interface mode pairing runs on every event, and the middle button does not switch sides.
    if (m_document->getMode() == RuleDocument::Interface)
        linkIfBothSelected();
    else if (event.GetEventType() == wxEVT_MIDDLE_UP && !middleButton(event, side, canvas))
        return;
    if (SceneNavigator* navigator = view->getNavigator()) {
        navigator->handleMouse(event);
        followMouseCapture(canvas, event, navigator);
        // Remembers the canvas holding capture so the destructor and OnMouseCaptureLost know which
        // one.
        if (canvas->HasCapture())
            m_captured = canvas;
    }
}

// In interface mode, before the event is handled: a selection on each side
// becomes a pair (or the complaint that they cannot be one); both are cleared.
void RuleEditorFrame::linkIfBothSelected()
{
    SceneNavigator* left = m_document->getView(RuleDocument::LeftHandSide)->getNavigator();
    SceneNavigator* right = m_document->getView(RuleDocument::RightHandSide)->getNavigator();
    OVXobject* a = left->getSelected();
    OVXobject* b = right->getSelected();
    // Pairing waits until both sides hold a selection.
    if (!a || !b)
        return;
    // Only equal object types can be linked; either way both selections are cleared below.
    if (a->getType() == b->getType())
        m_document->linkSelected();
    else
        wxMessageBox("Two different types of entities connected!!!", "Alert", wxOK, this);
    left->deselectAll();
    right->deselectAll();
}

// The middle button makes the canvas's side active, then edits the selection
// there (Ctrl: its attributes; else the pop-up menu). False when the event
// ends here (nothing selected on that side).
bool RuleEditorFrame::middleButton(wxMouseEvent& event, int side, OVXCanvas* canvas)
{
    // Passes the side's tool id to the tool bar as a click, before the selection is examined.
    m_toolBar->OnLeftClick(side == RuleDocument::LeftHandSide ? leftSideTool : rightSideTool, true);
    GraphView* view = m_document->getView(side);
    if (!view->getNavigator()->getSelected())
        return false;
    if (event.ControlDown()) {
        // Goes through OnMenuCommand so attribute editing runs exactly as the menu command does.
        OnMenuCommand(attributesCommand);
    } else {
        OVXobject* selected = view->getNavigator()->getSelected();
        // The last argument tells the pop-up whether the selection is a shape.
        m_popupMenu->popUp(canvas, event.GetX(), event.GetY(), selected->getType() == OVX_SHAPE);
    }
    return true;
}

void RuleEditorFrame::OnMouseCaptureLost()
{
    OVXCanvas* lost = m_captured;
    // Cleared first so a second loss, or teardown, finds nothing to release.
    m_captured = nullptr;
    if (!lost || !m_document)
        return;
    const UndoStateFollows follows(this, m_toolBar, [this] { return activeView(); });
    // The navigator of the canvas that lost capture is told, not necessarily the active one.
    mouseCaptureLost(m_document->getView(lost == m_leftCanvas ? RuleDocument::LeftHandSide
                                                               : RuleDocument::RightHandSide)
                         ->getNavigator());
}

// ---- window events --------------------------------------------------------------------------------------

void RuleEditorFrame::OnSize(int, int)
{
    if (!m_toolBar)
        return;
    // With a client area of 560 by 400 and a tool bar 28 high, the splitter gets position 0, 28
    // and size 560 by 372.
    const wxSize client = GetClientSize();
    const int th = static_cast<int>(m_toolBar->GetBestSize().y);
    m_toolBar->SetSize(0, 0, client.x, th);
    m_splitter->SetSize(0, th, client.x, client.y - th);
}

void RuleEditorFrame::onSize(wxSizeEvent&)
{
    OnSize(0, 0);
}

void RuleEditorFrame::onCloseWindow(wxCloseEvent& event)
{
    // When the close cannot be vetoed the user is not asked.
    if (event.CanVeto() && !OnClose()) {
        event.Veto();
        return;
    }
    // Destroy defers deletion until pending events are processed.
    Destroy();
}
