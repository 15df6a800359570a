#include "app/GraphEditorFrame.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>

#include "app/EditorSupport.h"
#include "app/LayoutDialog.h"
#include "app/LayoutPlugin.h"
#include "app/LayoutProgress.h"
#include "app/LoadProgress.h"
#include "foundation/Thread.h"
#include "graph/Attribute.h"
#include "graph/DirectedGraph.h"
#include "plugins/LayoutSupport/VertexPositions.h"
#include "scene/OVXcamera.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXscene.h"
#include "views/AttributeDialog.h"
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

const char* const GraphEditorFrame::titlePrefix = "3D Graph Editor - ";

namespace {

using C = GraphEditorFrame;

constexpr int frameWidth = 560;
constexpr int frameHeight = 450;
constexpr int toolsPerRow = 19;

// ORDER: the Command ids of GraphEditorFrame.h agree with the shared tool ids.
static_assert(C::Undo == EditorTool::Undo && C::Delete == EditorTool::Delete && C::Redo == EditorTool::Redo);
static_assert(C::TranslateMode == EditorTool::TranslateMode && C::RotateMode == EditorTool::RotateMode &&
              C::ScaleMode == EditorTool::ScaleMode && C::SelectMode == EditorTool::SelectMode &&
              C::ConnectMode == EditorTool::ConnectMode);
static_assert(C::ConstrainTranslateX == EditorTool::ConstrainTranslateX &&
              C::ConstrainRotateZ == EditorTool::ConstrainRotateZ);
static_assert(C::TopView == EditorTool::TopView && C::FrontView == EditorTool::FrontView &&
              C::LeftView == EditorTool::LeftView && C::PerspectiveView == EditorTool::PerspectiveView &&
              C::WalkMode == EditorTool::WalkMode && C::FlyMode == EditorTool::FlyMode);
static_assert(C::NewSphere == EditorTool::NewSphere && C::NewCube == EditorTool::NewCube &&
              C::NewCone == EditorTool::NewCone && C::NewCylinder == EditorTool::NewCylinder &&
              C::NewUserDefined == EditorTool::NewUserDefined);

// The zoom tool leads the new-vertex family.
const ToolBarTable toolTable =
    editorToolBarTable(toolsPerRow, {{C::ZoomToFit, "ZOOM", false, "Zoom out until the hole graph is visible."}}, {}, {});

// The vertices' "position" attributes before a layout, to put back when the
// user cancels it (the plug-in changes them in place).
class PositionSnapshot {
public:
    explicit PositionSnapshot(DirectedGraph* graph)
    {
        List<DirectedGraphVertex*>* vertices = graph->getVertices();
        for (auto* n = vertices->headNode(); n; n = n->next) {
            Attribute* p = (*n->item)->findAttribute(ElementAttributes::position);
            m_saved.push_back({*n->item, p ? p->clone() : nullptr});
        }
    }
    ~PositionSnapshot()
    {
        for (const Saved& s : m_saved)
            delete s.position;
    }
    PositionSnapshot(const PositionSnapshot&) = delete;
    PositionSnapshot& operator=(const PositionSnapshot&) = delete;

    void restore() const
    {
        for (const Saved& s : m_saved) {
            Attribute* now = s.vertex->findAttribute(ElementAttributes::position);
            if (now && s.position && assignAttributeValue(now, s.position))
                continue;
            if (now)
                s.vertex->removeAttribute(ElementAttributes::position);
            if (s.position)
                s.vertex->addAttribute(s.position->clone());
        }
    }

private:
    struct Saved {
        DirectedGraphVertex* vertex;
        Attribute* position;
    };
    std::vector<Saved> m_saved;
};

}  // namespace

// ---- construction -----------------------------------------------------------------------------

GraphEditorFrame::GraphEditorFrame(wxFrame* parent, const char* title)
    : CommandFrame(parent, wxString::FromUTF8(title), wxDefaultPosition, wxSize(frameWidth, frameHeight),
                   wxRESIZE_BORDER | wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX,
                   "frame")
{
    buildMenus();
    m_canvas = new OVXCanvas(this, 0, 0, -1, -1);
    CreateStatusBar(1, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
    createToolBar();
    m_view = new GraphView(new DirectedGraph(), m_canvas->getWorld(), m_canvas->getContext());
    m_groundMaterial1 = new OVXmaterial(OVXcolor(0.6, 0.6, 0.6));
    m_groundMaterial2 = new OVXmaterial(OVXcolor(0.7, 0.7, 0.7));
    {
        RenderLock lock(m_canvas->getContext());
        m_ground = makeGround(m_canvas->getWorld(), m_groundMaterial1, m_groundMaterial2);
    }
    m_canvas->OnPaint();
    m_popupMenu = std::make_unique<EditorPopupMenu>(this);

    // Every tool must be reachable: the GUI library's tool bar keeps one row,
    // so the frame is made as wide as the tools need.
    const int toolsWidth = m_toolBar->GetBestSize().x;
    const wxSize client = GetClientSize();
    if (toolsWidth > client.x)
        SetClientSize(toolsWidth, client.y);

    Bind(wxEVT_SIZE, &GraphEditorFrame::onSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &GraphEditorFrame::onCloseWindow, this);
    OnSize(0, 0);
    showUndoState(this, m_toolBar, m_view);
    setClientSizeBeforeShow(this);
    Show();
}

GraphEditorFrame::~GraphEditorFrame()
{
    if (m_canvas && m_canvas->HasCapture())
        m_canvas->ReleaseMouse();
    delete m_canvas;
    m_canvas = nullptr;
    delete m_view;
    m_view = nullptr;
}

void GraphEditorFrame::buildMenus()
{
    auto* file = new wxMenu;
    file->Append(NewGraph, "&New graph...");
    file->AppendSeparator();
    file->Append(LoadGraph, "&Load graph...");
    file->Append(SaveGraph, "&Save graph...");
    file->AppendSeparator();
    file->Append(Layout, "L&ayout graph...");
    file->AppendSeparator();
    file->Append(Screenshot, "Screens&hot...");
    file->AppendSeparator();
    file->Append(ExitCommand, "E&xit");

    auto* edit = new wxMenu;
    edit->Append(Undo, "&Undo...");
    edit->Append(Redo, "&Redo...");
    edit->AppendSeparator();
    edit->Append(Copy, "&Copy...");
    edit->AppendSeparator();
    edit->Append(Delete, "&Delete...");

    auto* ground = new wxMenu;
    ground->AppendCheckItem(HideGround, "&Hide ground...");
    ground->AppendCheckItem(WireframeGround, "&Wireframe ground...");
    ground->AppendCheckItem(SolidGround, "&Solid ground...");
    ground->AppendCheckItem(TransparentGround, "&Transparent ground...");
    ground->Check(SolidGround, true);

    auto* options = new wxMenu;
    options->Append(Representation, "Vertex &representation...");
    options->Append(Attributes, "Vertex/Edge &attributes...");
    options->AppendSeparator();
    options->AppendSubMenu(ground, "&Ground...");
    options->AppendSeparator();
    options->Append(Background, "&Background color...");
    options->AppendSeparator();
    options->Append(VRInterface, ViewCommands::disableVRInterface);

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(edit, "&Edit");
    bar->Append(options, "&Options");
    SetMenuBar(bar);
}

void GraphEditorFrame::createToolBar()
{
    m_toolBar = buildToolBar(this, toolTable);
}

// ---- commands ---------------------------------------------------------------------------------

void GraphEditorFrame::OnMenuCommand(int id)
{
    const UndoStateFollows follows(this, m_toolBar, [this] { return m_view; });
    switch (id) {
    case ExitCommand:
    case wxID_CLOSE:
    case wxID_EXIT:
        Close(false);
        break;
    case NewGraph:
        if (OnClose()) {
            m_view->getNavigator()->deselectAll();
            m_view->clear();
        }
        break;
    case LoadGraph: loadGraph(); break;
    case SaveGraph: saveGraph(); break;
    case Undo: undoOnView(m_view, false); break;
    case Redo: undoOnView(m_view, true); break;
    case Copy: copySelectedVertex(this, m_view); break;
    case Delete: deleteSelection(); break;
    case Background: ViewCommands::backgroundColour(this, {m_canvas}); break;
    case TranslateMode: navigationMode(SceneNavigator::Translate); break;
    case RotateMode: navigationMode(SceneNavigator::Rotate); break;
    case ScaleMode: navigationMode(SceneNavigator::Scale); break;
    case SelectMode: navigationMode(SceneNavigator::Select); break;
    case ConnectMode: navigationMode(SceneNavigator::Connect); break;
    case Representation: changeSelectedRepresentation(this, m_view); break;
    case Layout: runLayout(); break;
    case Attributes: editAttributes(); break;
    case HideGround:
    case WireframeGround:
    case SolidGround:
    case TransparentGround:
        ViewCommands::groundMode(GetMenuBar(), id, {m_ground}, m_groundMaterial1, m_groundMaterial2);
        break;
    case Screenshot: ViewCommands::screenshot(this, m_canvas); break;
    case ZoomToFit: zoomToFit(m_view); break;
    case VRInterface: ViewCommands::vrInterface(GetMenuBar(), VRInterface, {m_canvas}); break;
    case TopView: setViewpoint(1); break;
    case FrontView: setViewpoint(2); break;
    case LeftView: setViewpoint(3); break;
    case PerspectiveView: setViewpoint(0); break;
    case WalkMode:
    case FlyMode: {
        // Only the perspective camera walks or flies; the others slide.
        OVXcamera* camera = m_canvas->getWorld()->getCamera();
        const bool perspective = camera && camera->getName() == "perspective";
        navigationMode(!perspective ? SceneNavigator::Ortho
                                    : id == WalkMode ? SceneNavigator::Walk : SceneNavigator::Fly);
        break;
    }
    case NewUserDefined: {
        const wxString path = wxLoadFileSelector("3D Model (*.3rd)", "3rd", wxEmptyString, this);
        if (!path.empty())
            m_view->addVertex(String(path.fn_str()), OVXp3(0, 0, 0), OVXp3(0, 0, 0), OVXp3(1, 1, 1),
                              GraphView::vertexColor);
        break;
    }
    default:
        if (id >= ConstrainTranslateX && id <= ConstrainRotateZ)
            toggleConstraint(1 << (id - ConstrainTranslateX));
        else if (const char* representation = builtInRepresentation(id))
            m_view->addVertex(representation, OVXp3(0, 0, 0), OVXp3(0, 0, 0), OVXp3(1, 1, 1),
                              GraphView::vertexColor);
        break;
    }
}

void GraphEditorFrame::navigationMode(int mode)
{
    m_view->getNavigator()->setMode(mode);
}

void GraphEditorFrame::toggleConstraint(int bit)
{
    SceneNavigator* navigator = m_view->getNavigator();
    navigator->setConstraints(navigator->getConstraints() ^ bit);
}

void GraphEditorFrame::setViewpoint(int index)
{
    ViewCommands::viewpoint(m_view, m_canvas, m_toolBar, FlyMode, index);
}

void GraphEditorFrame::deleteSelection()
{
    deleteSelectedObject(m_view);
}

void GraphEditorFrame::editAttributes()
{
    AttributedObject* element = selectedElement(m_view);
    if (!element)
        return;
    GraphAttributeDialog dialog(this, element);
    if (!dialog.Show(true))
        return;
    applyAttributes(m_view, element, [&] { dialog.applyTo(element); }, [] { return true; });
}

// ---- files ------------------------------------------------------------------------------------

void GraphEditorFrame::loadGraph()
{
    if (!OnClose())
        return;
    const wxString path = wxLoadFileSelector("Graph file (*.dg)", "dg", wxEmptyString, this);
    if (path.empty())
        return;
    // A load the user cancels changes nothing, not even the selection or the
    // title. A file that cannot be read is reported on the console; the title
    // names it all the same.
    if (loadGraphShowingProgress(this, m_canvas, m_view, path, String(path.fn_str()), false) ==
        LoadOutcome::cancelled)
        return;
    m_view->getNavigator()->deselectAll();
    SetTitle(titlePrefix + path);
}

void GraphEditorFrame::saveGraph()
{
    const wxString path = saveThroughDialog(this, "Graph file (*.dg)", "dg", [this](const wxString& file) {
        return m_view->save(String(file.fn_str()));
    });
    if (!path.empty())
        SetTitle(titlePrefix + path);
}

bool GraphEditorFrame::OnClose()
{
    if (m_view->isModified() != 1)
        return true;
    return wxMessageBox("Document was modified!\nAll changes will be lost.\nContinue?", "Alert",
                        wxOK | wxCANCEL | wxICON_EXCLAMATION, this) == wxOK;
}

// ---- layout -----------------------------------------------------------------------------------

namespace {

// How long the wait for a layout run lets the event loop wait for an event at
// a time (milliseconds).
constexpr unsigned long layoutPoll = 10;

}  // namespace

// One call of a plug-in's lyCompleteLayout on a thread of its own. The plug-in
// reports to this object; each report goes to the editor's notify() on the GUI
// thread, and the plug-in's thread waits until it has been shown there.
//
// Thread safety: step() and notify() run on the layout thread; begin(),
// ended() and the destructor on the GUI thread, which keeps the run (and the
// plug-in, the graph and the editor) until ended(). m_lock guards the
// reports' flags.
class GraphEditorFrame::LayoutRun : public Thread, public GraphObserver {
public:
    LayoutRun(GraphEditorFrame* editor, const LayoutPlugin& plugin, Graph* graph)
        : Thread(0), m_editor(editor), m_plugin(plugin), m_graph(graph)
    {
    }
    // Joins the thread, which has ended by then.
    ~LayoutRun() override { stop(); }
    LayoutRun(const LayoutRun&) = delete;
    LayoutRun& operator=(const LayoutRun&) = delete;

    // Starts the call; false when no thread could be made.
    bool begin()
    {
        m_begun = start() != nullptr;
        return m_begun;
    }
    bool ended() const { return m_begun && !isRunning(); }

    void step() override
    {
        m_plugin.completeLayout(m_graph, this);
        // The GUI thread waits for an event: this one comes at once.
        m_editor->CallAfter([] {});
        Thread::stop();
    }

    void notify(int event, void* data1, void* data2, void* data3, void* data4) override
    {
        auto shown = std::make_shared<bool>(false);
        m_editor->CallAfter([this, shown, event, data1, data2, data3, data4] {
            m_editor->notify(event, data1, data2, data3, data4);
            {
                std::lock_guard<std::mutex> lock(m_lock);
                *shown = true;
            }
            m_shown.notify_all();
        });
        std::unique_lock<std::mutex> lock(m_lock);
        m_shown.wait(lock, [&] { return *shown; });
    }

private:
    GraphEditorFrame* m_editor;
    const LayoutPlugin& m_plugin;
    Graph* m_graph;
    bool m_begun = false;
    std::mutex m_lock;
    std::condition_variable m_shown;
};

void GraphEditorFrame::runLayout()
{
    LayoutDialog dialog(this);
    if (dialog.Show(true))
        layOut(dialog.getSelectedPath());
}

void GraphEditorFrame::layOut(const String& path)
{
    // A plug-in that cannot be loaded ends the run without a message.
    std::unique_ptr<LayoutPlugin> plugin = LayoutPlugin::open(path);
    if (plugin)
        layoutWith(*plugin);
}

void GraphEditorFrame::layoutWith(LayoutPlugin& plugin)
{
    plugin.configure();
    if (!plugin.hasCompleteLayout())
        return;
    PositionSnapshot before(m_view->getGraph());
    // The picture changes only at the plug-in's reports.
    const int interval = m_canvas->GetInterval();
    m_canvas->Stop();
    {
        LayoutProgress progress(this);
        m_progress = &progress;
        // The window forgets the progress window however the run ends.
        struct Running {
            LayoutProgress*& current;
            ~Running() { current = nullptr; }
        } running{m_progress};
        // The run is the window's from here: a close request while the
        // progress window is first drawn is refused as later on.
        progress.showDrawn();
        {
            LayoutRun run(this, plugin, m_view->getGraph());
            if (run.begin()) {
                waitForLayout(run);
            } else {
                // Without a thread of its own the plug-in holds the GUI
                // thread, which handles events only at its reports.
                plugin.completeLayout(m_view->getGraph(), this);
            }
        }
        // The plug-in may have changed any vertex: no snapshot undoes that.
        m_view->getHistory()->clear();
        if (progress.cancelled()) {
            before.restore();
            m_view->update(nullptr);
        }
    }
    if (interval)
        m_canvas->Start(interval);
    m_canvas->OnPaint();
}

// The event loop runs here, one event at a time, as in a modal dialog: the
// plug-in's reports (queued calls), Cancel, the window system's repaints. A
// plug-in that has not returned a while after Cancel keeps this window
// disabled (its graph is the plug-in's until it returns) but no other (see
// LayoutProgress).
void GraphEditorFrame::waitForLayout(const LayoutRun& run)
{
    while (!run.ended()) {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->DispatchTimeout(layoutPoll);
        else
            wxMilliSleep(layoutPoll);
        // Calls queued by another thread do not always wake the loop.
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

void GraphEditorFrame::stopWork()
{
    if (m_progress)
        m_progress->cancel();
}

void GraphEditorFrame::notify(int event, void* data1, void* data2, void* data3, void* /*data4*/)
{
    // Once the user has cancelled, nothing more is shown: the positions from
    // before the run come back when the plug-in returns.
    bool goOn = !m_progress || !m_progress->cancelled();
    if (goOn) {
        m_view->update(nullptr);
        m_canvas->OnPaint();
    }
    if (!m_progress)
        return;
    const bool report = event == layoutProgressEvent && data1 && data2;
    if (goOn)
        goOn = report ? m_progress->step(*static_cast<int*>(data1), *static_cast<int*>(data2))
                      : m_progress->step(0, 0);
    if (!goOn && event == layoutProgressEvent && data3)
        *static_cast<int*>(data3) = 1;
}

// ---- mouse, pop-up menu, size and closing -----------------------------------------------------

void GraphEditorFrame::OnEvent(wxMouseEvent& event)
{
    const UndoStateFollows follows(this, m_toolBar, [this] { return m_view; });
    SceneNavigator* navigator = m_view->getNavigator();
    if (isMiddleRelease(event)) {
        OVXobject* selected = navigator->getSelected();
        if (!selected)
            return;
        if (event.ControlDown())
            OnMenuCommand(Attributes);
        else
            m_popupMenu->popUp(m_canvas, event.GetX(), event.GetY(), selected->getType() == OVX_SHAPE);
    }
    navigator->handleMouse(event);
    followMouseCapture(m_canvas, event, navigator);
}

void GraphEditorFrame::OnMouseCaptureLost()
{
    const UndoStateFollows follows(this, m_toolBar, [this] { return m_view; });
    mouseCaptureLost(m_view->getNavigator());
}

void GraphEditorFrame::popupCallback(wxMenu& menu, wxCommandEvent& event)
{
    EditorPopupMenu::popupCallback(menu, event);
}

void GraphEditorFrame::OnSize(int /*w*/, int /*h*/)
{
    if (!m_toolBar)
        return;
    const wxSize client = GetClientSize();
    const int toolsHeight = m_toolBar->GetBestSize().y;
    m_toolBar->SetSize(0, 0, client.x, toolsHeight);
    m_canvas->SetSize(0, toolsHeight, client.x, client.y - toolsHeight);
}

void GraphEditorFrame::onSize(wxSizeEvent& event)
{
    OnSize(event.GetSize().x, event.GetSize().y);
}

// Closing asks first (unless the program is ending and cannot wait); while a
// layout runs the window stays.
void GraphEditorFrame::onCloseWindow(wxCloseEvent& event)
{
    if (event.CanVeto() && (m_progress || !OnClose())) {
        event.Veto();
        return;
    }
    Destroy();
}
