#include "app/InterpreterFrame.h"

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>

#include "app/AttributeDisplayDialog.h"
#include "app/CpuDialogs.h"
#include "app/EditorSupport.h"
#include "app/LayoutDialog.h"
#include "app/LayoutPlugin.h"
#include "app/LoadProgress.h"
#include "app/SourceDisplayFrame.h"
#include "app/TransformationUnitDialog.h"
#include "graph/DirectedGraph.h"
#include "language/DorvaException.h"
#include "language/Statement.h"
#include "scene/OVXcamera.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "views/FirstShow.h"
#include "views/GraphView.h"
#include "views/GroupToolBar.h"
#include "views/OVXCanvas.h"
#include "views/RenderLock.h"
#include "views/SceneCommands.h"
#include "views/SceneNavigator.h"
#include "views/ToolBarBuilder.h"
#include "views/ViewCommands.h"

namespace {

// ---- menus and tools ----

struct MenuEntry {
    int id;  // 0: a separator
    const char* text;
};

const MenuEntry fileMenu[] = {
    {InterpreterFrame::loadCommand, "&Load initial graph..."},
    {InterpreterFrame::saveCommand, "&Save acutal graph..."},
    {0, nullptr},
    {InterpreterFrame::screenshotCommand, "Screens&hot..."},
    {0, nullptr},
    {InterpreterFrame::exitCommand, "E&xit"},
};

const MenuEntry cpuMenu[] = {
    {InterpreterFrame::startCommand, "&Start..."},
    {InterpreterFrame::stepCommand, "St&ep..."},
    {InterpreterFrame::stopCommand, "S&top..."},
    {0, nullptr},
    {InterpreterFrame::propertiesCommand, "&Properties..."},
};

const MenuEntry layoutMenu[] = {
    {InterpreterFrame::chooseLayoutCommand, "Choose l&ayout algorithm..."},
    {InterpreterFrame::configureLayoutCommand, "Configure l&ayout algorithm..."},
};

const MenuEntry groundMenu[] = {
    {HideGround, "&Hide ground..."},
    {WireframeGround, "&Wireframe ground..."},
    {SolidGround, "&Solid ground..."},
    {TransparentGround, "&Transparent ground..."},
};

const ToolBarTable toolTable = {
    18,
    {
        {{{InterpreterFrame::perspectiveViewTool, "VIEW_PERSPECTIVE", true, "Perspective view"},
          {InterpreterFrame::topViewTool, "VIEW_TOP", true, "Top elevation view"},
          {InterpreterFrame::frontViewTool, "VIEW_FRONT", true, "Front elevation view"},
          {InterpreterFrame::leftViewTool, "VIEW_SIDE", true, "Left elevation view"}},
         InterpreterFrame::perspectiveViewTool},
        {{{InterpreterFrame::walkTool, "VIEW_WALK", true, "Walk mode"},
          {InterpreterFrame::flyTool, "VIEW_FLY", true, "Fly mode"}},
         InterpreterFrame::flyTool},
        {{{InterpreterFrame::zoomCommand, "ZOOM", false, "Zoom out until the hole graph is visible."}},
         ToolFamily::noTool,
         false},
    },
    {{InterpreterFrame::perspectiveViewTool, InterpreterFrame::topViewTool, InterpreterFrame::frontViewTool,
      InterpreterFrame::leftViewTool},
     {InterpreterFrame::walkTool, InterpreterFrame::flyTool}},
};

// The commands that read or replace the graph or the layout plug-in, or
// change the run settings: disabled while a run goes on.
const int idleOnlyCommands[] = {
    InterpreterFrame::loadCommand,          InterpreterFrame::saveCommand,
    InterpreterFrame::propertiesCommand,    InterpreterFrame::chooseLayoutCommand,
    InterpreterFrame::configureLayoutCommand,
};

const char* const graphTypes = "Graph file (*.dg)";
const char* const modifiedQuestion = "Document was modified!\nAll changes will be lost.\nContinue?";

// How often the GUI thread looks whether a run has ended (milliseconds), and
// how often once it has asked the run to stop.
constexpr int runWatchInterval = 20;
constexpr int stopWatchInterval = 5;

wxMenu* makeMenu(const MenuEntry* entries, std::size_t count, bool checkable = false)
{
    auto* menu = new wxMenu;
    for (std::size_t i = 0; i < count; i++) {
        if (entries[i].id == 0)
            menu->AppendSeparator();
        else if (checkable)
            menu->AppendCheckItem(entries[i].id, entries[i].text);
        else
            menu->Append(entries[i].id, entries[i].text);
    }
    return menu;
}

}  // namespace

const char* const InterpreterFrame::idleText = "CPU idle";
const char* const InterpreterFrame::layoutNotReturnedText = "The layout plug-in has not returned";

wxString InterpreterFrame::runningText(const String& unit)
{
    return "Running " + wxString::FromUTF8(unit.cstr()) + "...";
}

// ---- construction and destruction ----

InterpreterFrame::InterpreterFrame(wxWindow* parent)
    : CommandFrame(parent, "DORVA Interpreter", wxDefaultPosition, wxSize(560, 450)), m_parent(parent)
{
    createMenus();
    m_canvas = new OVXCanvas(this, 0, 0, -1, -1);
    CreateStatusBar(2);
    SetStatusText(idleText, 1);
    createToolBar();
    m_view = new GraphView(new DirectedGraph, m_canvas->getWorld(), m_canvas->getContext());
    createGround();

    m_cpu.setAbortListener([this] { abortRequested(); });
    m_runWatch.SetOwner(this, wxWindow::NewControlId());
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { watchRun(); }, m_runWatch.GetId());
    Bind(wxEVT_CLOSE_WINDOW, &InterpreterFrame::onCloseWindow, this);
    Bind(wxEVT_SIZE, &InterpreterFrame::onSize, this);
    // Whatever destroys an ancestor destroys this window too: the run must
    // end before anything else goes (the console among it).
    for (wxWindow* w = parent; w; w = w->GetParent())
        w->Bind(wxEVT_DESTROY, &InterpreterFrame::onParentDestroyed, this);

    OnSize(0, 0);
    m_canvas->OnPaint();
    setClientSizeBeforeShow(this);
    Show();
    m_sourceDisplay = new SourceDisplayFrame(this);
    m_sourceDisplay->Hide();
}

InterpreterFrame::~InterpreterFrame()
{
    waitForWorker();
    m_cpu.setAbortListener({});
    for (wxWindow* w = m_parent; w; w = w->GetParent())
        w->Unbind(wxEVT_DESTROY, &InterpreterFrame::onParentDestroyed, this);
    m_runWatch.Stop();
    m_layout.reset();
    // The view goes before the canvas (a child window) takes the world with it.
    delete m_view;
    m_view = nullptr;
}

void InterpreterFrame::createMenus()
{
    auto* bar = new wxMenuBar;
    bar->Append(makeMenu(fileMenu, std::size(fileMenu)), "&File");
    bar->Append(makeMenu(cpuMenu, std::size(cpuMenu)), "&CPU");
    bar->Append(makeMenu(layoutMenu, std::size(layoutMenu)), "&Layout");
    wxMenu* options = makeMenu(groundMenu, std::size(groundMenu), true);
    options->AppendSeparator();
    options->Append(backgroundCommand, "&Background color...");
    bar->Append(options, "&Options");
    SetMenuBar(bar);
    bar->Check(SolidGround, true);
}

void InterpreterFrame::createToolBar()
{
    m_toolBar = buildToolBar(this, toolTable);
}

void InterpreterFrame::createGround()
{
    m_groundMaterial1 = new OVXmaterial(OVXcolor(0.6, 0.6, 0.6));
    m_groundMaterial2 = new OVXmaterial(OVXcolor(0.7, 0.7, 0.7));
    RenderLock lock;
    m_ground = makeGround(m_canvas->getWorld(), m_groundMaterial1, m_groundMaterial2);
}

// Every wait of the worker has a way out through the abort (see the header),
// so this ends after at most the worker's current step.
void InterpreterFrame::waitForWorker()
{
    m_runWatch.Stop();
    while (!m_cpu.abort())
        ;
}

// Destroy events of other windows may rise to an ancestor as well.
void InterpreterFrame::onParentDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    for (wxWindow* w = m_parent; w; w = w->GetParent())
        if (w == event.GetWindow())
            waitForWorker();
}

// ---- the command table ----

void InterpreterFrame::OnMenuCommand(int id)
{
    if (m_closing)
        return;
    switch (id) {
    case exitCommand:
    case wxID_CLOSE:
    case wxID_EXIT:
        Close(false);
        break;
    case clearCommand:
        if (OnClose())
            afterRun([this] { m_view->clear(); });
        break;
    case loadCommand:
        loadGraph();
        break;
    case saveCommand:
        saveGraph();
        break;
    case propertiesCommand:
        properties();
        break;
    case chooseLayoutCommand:
        chooseLayout();
        break;
    case startCommand:
        startCommandChosen();
        break;
    case stopCommand:
        stopRun();
        break;
    case configureLayoutCommand:
        configureLayout();
        break;
    case HideGround:
    case WireframeGround:
    case SolidGround:
    case TransparentGround:
        groundMode(id);
        break;
    case stepCommand:
        m_snooze.store(-1);
        break;
    case screenshotCommand:
        ViewCommands::screenshot(this, m_canvas);
        break;
    case backgroundCommand:
        ViewCommands::backgroundColour(this, {m_canvas});
        break;
    case zoomCommand:
        zoomToFit(m_view);
        break;
    case topViewTool:
    case frontViewTool:
    case leftViewTool:
    case perspectiveViewTool:
        setViewpoint(id);
        break;
    case walkTool:
    case flyTool:
        setNavigation(id);
        break;
    default:
        break;
    }
}

void InterpreterFrame::loadGraph()
{
    if (!OnClose())
        return;
    const wxString path = wxLoadFileSelector(graphTypes, "dg", wxEmptyString, this);
    if (path.empty())
        return;
    afterRun([this, path] { loadInitialGraph(path); });
}

bool InterpreterFrame::loadInitialGraph(const wxString& path)
{
    // A load the user cancels changes nothing, not even the selection.
    const LoadOutcome outcome =
        loadGraphShowingProgress(this, m_canvas, m_view, path, String(path.utf8_str()), true);
    if (outcome != LoadOutcome::cancelled)
        m_view->getNavigator()->deselectAll();
    return outcome == LoadOutcome::loaded;
}

void InterpreterFrame::saveGraph()
{
    if (m_cpu.isRunning())
        return;
    // As the editors save: an existing file only after the user agreed, a
    // failure in a "Warning" box with the reason.
    saveThroughDialog(this, graphTypes, "dg",
                      [this](const wxString& file) { return m_view->save(String(file.utf8_str())); });
}

void InterpreterFrame::chooseLayout()
{
    // The worker may be inside the plug-in: another one waits until the run ends.
    if (m_cpu.isRunning())
        return;
    LayoutDialog dialog(this);
    if (dialog.Show(true))
        useLayout(dialog.getSelectedPath());
}

void InterpreterFrame::useLayout(const String& path)
{
    if (m_cpu.isRunning())
        return;
    m_layout.reset();
    m_layout = LayoutPlugin::open(path);
    configureLayout();
}

void InterpreterFrame::configureLayout()
{
    if (!m_layout || m_cpu.isRunning())
        return;
    try {
        m_layout->configure();
    } catch (const dorvaException&) {
        // A plug-in that fails to configure stays chosen, unconfigured.
    }
}

void InterpreterFrame::properties()
{
    if (m_cpu.isRunning())
        return;
    CpuPropertiesDialog dialog(this, m_snooze.load(), m_showMorphism.load(), m_showIntermediate.load(),
                               m_trace.load());
    if (dialog.Show(true))
        setSettings(dialog.getSnooze(), dialog.getShowMorphism(), dialog.getShowIntermediate(), dialog.getTrace());
}

void InterpreterFrame::setSettings(int snooze, int showMorphism, int showIntermediate, int trace)
{
    m_snooze.store(snooze);
    m_showMorphism.store(showMorphism);
    m_showIntermediate.store(showIntermediate);
    m_trace.store(trace);
}

void InterpreterFrame::setViewpoint(int tool)
{
    int index = 0;
    switch (tool) {
    case topViewTool:
        index = 1;
        break;
    case frontViewTool:
        index = 2;
        break;
    case leftViewTool:
        index = 3;
        break;
    default:
        break;
    }
    ViewCommands::viewpoint(m_view, m_canvas, m_toolBar, flyTool, index);
}

void InterpreterFrame::setNavigation(int tool)
{
    OVXcamera* camera = nullptr;
    {
        RenderLock lock(m_canvas->getContext());
        camera = m_canvas->getWorld()->getCamera();
    }
    int mode = SceneNavigator::Ortho;
    if (camera && camera->name() == "perspective")
        mode = tool == walkTool ? SceneNavigator::Walk : SceneNavigator::Fly;
    m_view->getNavigator()->setMode(mode);
}

void InterpreterFrame::groundMode(int id)
{
    // A run may be drawing the same world.
    RenderLock lock;
    ViewCommands::groundMode(GetMenuBar(), id, {m_ground}, m_groundMaterial1, m_groundMaterial2);
}

// ---- runs ----

void InterpreterFrame::startCommandChosen()
{
    TransformationUnitDialog dialog(this);
    if (dialog.Show(true))
        start(dialog.getSelectedUnit());
}

bool InterpreterFrame::start(dorvaTransformationUnit* unit)
{
    // Before the worker starts, which reads it (a run still going on reads
    // it too, and refuses the start below).
    if (!m_cpu.isRunning())
        startPacing();
    // The banner first, so that a refusal's reason follows it on the console.
    if (!m_cpu.start(unit, m_view->getGraph(), this, 0)) {
        wxMessageBox("Could not start the execution!\nSee console output for more information!", "Alert",
                     wxOK | wxCENTRE, this);
        return false;
    }
    m_runShown = true;
    SetStatusText(runningText(unit->getName()), 1);
    enableRunCommands(false);
    m_runWatch.Start(runWatchInterval);
    return true;
}

void InterpreterFrame::runUnit(dorvaTransformationUnit* unit)
{
    const wxString path = wxLoadFileSelector(graphTypes, "dg", wxEmptyString, this);
    if (path.empty())
        return;
    if (loadInitialGraph(path))
        start(unit);
}

// The window is not the editor's child: closing the editor must not take a
// run and its result graph with it.
void InterpreterFrame::runInNewWindow(wxFrame* editor, dorvaTransformationUnit* unit)
{
    (new InterpreterFrame(editor ? editor->GetParent() : nullptr))->runUnit(unit);
}

void InterpreterFrame::stopRun()
{
    afterRun({});
}

void InterpreterFrame::afterRun(std::function<void()> then)
{
    if (!m_cpu.isRunning()) {
        if (m_runShown || !then)
            runEnded();
        if (then)
            then();
        return;
    }
    if (then) {
        if (m_afterRun)
            m_afterRun = [first = std::move(m_afterRun), second = std::move(then)] {
                first();
                second();
            };
        else
            m_afterRun = std::move(then);
    }
    m_cpu.requestAbort();
    m_runWatch.Start(stopWatchInterval);
}

void InterpreterFrame::watchRun()
{
    if (!m_cpu.isRunning()) {
        runEnded();
        return;
    }
    noticeLayoutNotReturned();
}

// An aborted run ends only when the plug-in's call returns: the user learns
// what the window waits for, once that has taken longer than a layout should.
void InterpreterFrame::noticeLayoutNotReturned()
{
    using Clock = std::chrono::steady_clock;
    if (!m_cpu.isAborted() || !m_inLayout.load()) {
        m_layoutHeldSince = {};
        return;
    }
    const Clock::time_point now = Clock::now();
    if (m_layoutHeldSince == Clock::time_point{})
        m_layoutHeldSince = now;
    else if (now - m_layoutHeldSince >= layoutPatience && GetStatusBar()->GetStatusText(1) != layoutNotReturnedText)
        SetStatusText(layoutNotReturnedText, 1);
}

void InterpreterFrame::runEnded()
{
    m_runWatch.Stop();
    m_layoutHeldSince = {};
    catchUpScene();
    if (m_runShown && m_showMorphism.load()) {
        // A match shown by a step that did not complete stays marked otherwise.
        RenderLock lock(m_view->getContext());
        unmarkAll();
    }
    m_runShown = false;
    SetStatusText(idleText, 1);
    enableRunCommands(true);
    std::function<void()> then = std::move(m_afterRun);
    m_afterRun = nullptr;
    if (then)
        then();
}

void InterpreterFrame::enableRunCommands(bool idle)
{
    wxMenuBar* bar = GetMenuBar();
    for (int id : idleOnlyCommands)
        bar->Enable(id, idle);
}

// ---- closing ----

bool InterpreterFrame::OnClose()
{
    if (!m_view->isModified())
        return true;
    return wxMessageBox(modifiedQuestion, "Alert", wxOK | wxCANCEL | wxICON_EXCLAMATION, this) == wxOK;
}

bool InterpreterFrame::mayClose()
{
    if (!m_view->isModified() && !m_cpu.isRunning())
        return true;
    return wxMessageBox(modifiedQuestion, "Alert", wxOK | wxCANCEL | wxICON_EXCLAMATION, this) == wxOK;
}

void InterpreterFrame::stopWork()
{
    m_closing = true;
    m_afterRun = nullptr;
    if (m_cpu.isRunning())
        afterRun({});
}

bool InterpreterFrame::workGoesOn() const
{
    return m_cpu.isRunning();
}

void InterpreterFrame::onCloseWindow(wxCloseEvent& event)
{
    if (m_closing) {
        if (event.CanVeto())
            event.Veto();
        else
            Destroy();
        return;
    }
    if (event.CanVeto() && !OnClose()) {
        event.Veto();
        return;
    }
    if (!event.CanVeto() || !m_cpu.isRunning()) {
        Destroy();
        return;
    }
    // The window goes once its run has unwound; until then it takes no command.
    event.Veto();
    closeWindow();
}

void InterpreterFrame::closeWindow()
{
    m_closing = true;
    afterRun([this] { Destroy(); });
}

// ---- layout and mouse ----

void InterpreterFrame::onSize(wxSizeEvent&)
{
    const wxSize client = GetClientSize();
    OnSize(client.x, client.y);
}

void InterpreterFrame::OnSize(int, int)
{
    if (!m_toolBar)
        return;
    const wxSize client = GetClientSize();
    const int height = m_toolBar->GetBestSize().y;
    m_toolBar->SetSize(0, 0, client.x, height);
    if (m_canvas)
        m_canvas->SetSize(0, height, client.x, client.y - height);
}

// The window system sends events that do not move the pointer while the
// middle button is held (crossings as the display appears over the canvas,
// motions on a busy machine): they leave the display open.
bool InterpreterFrame::closesAttributeDisplay(const wxMouseEvent& event) const
{
    return event.GetPosition() != m_attributeDisplayPress || event.ButtonDown() ||
           event.GetEventType() == wxEVT_MIDDLE_UP;
}

void InterpreterFrame::OnEvent(wxMouseEvent& event)
{
    if (m_attributeDisplay && closesAttributeDisplay(event)) {
        m_attributeDisplay->Destroy();
        m_attributeDisplay = nullptr;
    }
    if (!m_cpu.isRunning() && !event.Dragging() && event.MiddleDown()) {
        m_attributeDisplayPress = event.GetPosition();
        OVXobject* hit = OVXpick(m_view->getContext(), event.GetX(), event.GetY(), 4, 4);
        if (!hit)
            return;
        AttributedObject* element = nullptr;
        if (hit->getType() == OVX_SHAPE)
            element = m_view->findVertex(hit);
        else if (hit->getType() == OVX_LINK)
            element = m_view->findEdge(hit);
        if (element)
            m_attributeDisplay = new AttributeDisplayDialog(this, element, event.GetX() + 5, event.GetY() + 5);
    }
    SceneNavigator* navigator = m_view->getNavigator();
    navigator->handleMouse(event);
    // The mouse is captured for a drag, so that its release arrives even
    // outside the canvas (capturing on every press would leave GTK grabbing
    // the pointer for a moment after a plain click).
    if (navigator->getButtons() && event.Dragging() && !m_canvas->HasCapture())
        m_canvas->CaptureMouse();
    else if (!navigator->getButtons() && m_canvas->HasCapture())
        m_canvas->ReleaseMouse();
}

void InterpreterFrame::OnMouseCaptureLost()
{
    m_view->getNavigator()->releaseButtons();
}
