#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/timer.h>

#include "app/DocumentWindows.h"
#include "foundation/String.h"
#include "graph/GraphObserver.h"
#include "language/InterpreterCPU.h"
#include "views/CommandFrame.h"
#include "views/MouseEventSink.h"

class AttributeDisplayDialog;
class DirectedGraph;
class GraphMorphism;
class GraphView;
class GroupToolBar;
class LayoutPlugin;
class OVXCanvas;
class OVXmaterial;
class OVXshape;
class SourceDisplayFrame;
class dorvaTransformationUnit;

// The interpreter window "DORVA Interpreter": runs one transformation unit at
// a time on its own graph and shows every rewriting step in a 3D view, paced
// by the snooze time or by single steps, with the traced statement selected
// in its own source display. Any number may be open at once; each has its own
// graph, view, worker (m_cpu), run settings, layout plug-in and source
// display.
//
// The window is also the GraphObserver the worker reports to (notify, in
// InterpreterObserver.cpp): matches are marked, the scene follows the graph
// after each rewrite (and between deletion and creation), the chosen layout
// plug-in runs after each rewrite, and the run pauses after each shown step.
//
// Thread safety:
//  - Everything but notify() and what it calls runs on the GUI thread, which
//    owns the window, its menus, dialogs and source display.
//  - notify() runs on the worker of m_cpu. It changes the scene only under
//    the render lock of the view's context (never during a pause or the
//    layout plug-in's call) and never touches a window: the step dialog and
//    the source display are handed to the GUI thread (runOnGuiThread), and
//    the worker waits for the answer.
//    Every such wait ends when the run is aborted (the CPU's abort listener
//    wakes it), so the GUI thread never has to serve the worker to stop it.
//    When nothing pauses, marks or lays out after a step, the worker does not
//    wait for a frame the GUI thread is drawing: it only tries the render
//    lock, and a step that finds it taken, or comes within a few milliseconds
//    of the last synchronisation, leaves its scene change to a later one
//    (m_sceneBehind); the GUI thread brings the scene up to date itself once
//    the run has ended.
//  - While a run goes on, the GUI thread leaves the graph alone: the commands
//    that read or replace it (load, save, clear, the layout plug-in, the run
//    settings, picking) are disabled or refused, and the window's own scene
//    changes (ground, viewpoints, zoom) take the render lock.
//  - Ending a run (Stop, the step dialog's "Stop...", closing the window,
//    loading or clearing the graph) asks the worker to abort and lets the
//    event loop run on; a timer notices when the run has ended, shows
//    "CPU idle" and carries out what waited for it (closing, loading,
//    clearing). Only the destructor, when the window goes without being
//    closed (with its parent), waits for the worker in place; every wait the
//    worker could be in has been woken by then. The program's end waits for
//    the worker without blocking (stopWork, workGoesOn; see MainFrame)
//    before it destroys the window, so that the destructor finds it ended.
//  - A layout plug-in's call may never return: the run cannot end then. Once
//    an aborted run's worker has been inside the call for layoutPatience,
//    the status line says so ("The layout plug-in has not returned"); the
//    window stays, and the program can still end (MainFrame leaves the
//    worker behind).
//  - The four settings are atomics: the GUI thread writes them (Properties
//    only while idle; Step and the step dialog at any time), the worker reads
//    each once where an event needs it.
//  - m_layout is replaced only while no run goes on. The worker calls it
//    after each rewrite without holding the render lock: the plug-in changes
//    only the graph's attributes, which during a run nothing but the worker
//    touches (the scene holds copies, drawn meanwhile as the last step left
//    them); then it takes the lock to move the scene objects to the new
//    positions. Once an abort was asked for, it calls the plug-in no more,
//    takes no step's scene change (the GUI thread catches the scene up at
//    the end), and drops a layout it is inside of (the vertices get their
//    positions back) rather than move the scene, so Stop waits at most for
//    the rest of a layout already under way, or for a scene change that
//    already holds the lock.
//  - The GUI thread never waits for the render lock while it repaints, on
//    its timer or for the window system (see OVXCanvas): a frame the worker
//    holds up is drawn a poll later. Where it does take the lock (a resize,
//    the window's own scene commands, the end of a run), the worker holds it
//    only to bring the scene up to date with a step.
//  - m_bridgeLock guards m_pendingCall's flags only; the worker waits on
//    m_bridgeWake with it. Nothing else is taken while holding it.
class InterpreterFrame : public CommandFrame, public GraphObserver, public MouseEventSink, public DocumentWindow {
public:
    // The commands of the menus and tools (one id space).
    enum Command : int {
        exitCommand = 1,
        clearCommand = 2,
        loadCommand = 3,
        saveCommand = 4,
        propertiesCommand = 26,
        chooseLayoutCommand = 40,
        startCommand = 45,
        stopCommand = 46,
        configureLayoutCommand = 47,
        stepCommand = 52,
        screenshotCommand = 53,
        backgroundCommand = 54,
        zoomCommand = 57,
        topViewTool = 100,
        frontViewTool = 101,
        leftViewTool = 102,
        perspectiveViewTool = 104,
        walkTool = 105,
        flyTool = 106,
    };

    // The texts of field 1 of the status line.
    static const char* const idleText;  // "CPU idle"
    // "Running " + unit + "..."
    static wxString runningText(const String& unit);
    // A run asked to end whose worker has been inside the layout plug-in's
    // call for layoutPatience since.
    static const char* const layoutNotReturnedText;  // "The layout plug-in has not returned"
    static constexpr std::chrono::milliseconds layoutPatience{1000};

    // Builds and shows the window "DORVA Interpreter" (560 x 450) with an
    // empty graph, its hidden source display and "CPU idle". parent may be
    // null; the window goes with it.
    explicit InterpreterFrame(wxWindow* parent);
    // Aborts a run still going on and waits for its worker, then releases
    // the layout plug-in, the view with its graph and the canvas.
    ~InterpreterFrame() override;
    InterpreterFrame(const InterpreterFrame&) = delete;
    InterpreterFrame& operator=(const InterpreterFrame&) = delete;

    // The command table; other ids do nothing.
    void OnMenuCommand(int id) override;
    // Lays out the tool bar along the top and the canvas below it.
    virtual void OnSize(int w, int h);
    // Every mouse event of the canvas: closes an open attribute display on a
    // real move (a position other than the press's), on the middle button's
    // release or on another press; opens one for the vertex or edge under a
    // middle-button press while no run goes on; hands the event to the
    // navigator.
    void OnEvent(wxMouseEvent& event) override;
    void OnMouseCaptureLost() override;
    // Whether the window may close: true unless the graph is modified and the
    // user refuses "Document was modified!\nAll changes will be lost.\nContinue?".
    // A run going on does not keep the window open (closing aborts it first).
    virtual bool OnClose();
    // For the program's Exit: asks the same question when the graph is
    // modified or a run goes on.
    bool mayClose() override;
    // The program is ending: a run still going on is asked to abort; what
    // waited for its end (closing, loading, clearing) is dropped.
    void stopWork() override;
    // Whether the worker still runs.
    bool workGoesOn() const override;

    // The observer (worker thread): events 2000, 2001, 2002 and 4000.
    void notify(int event, void* data1, void* data2, void* data3, void* data4) override;

    // Starts unit on the window's graph (the second half of Start): false,
    // after the box "Could not start the execution!...", when the worker
    // refused it.
    bool start(dorvaTransformationUnit* unit);
    // Asks for the initial graph ("Graph file (*.dg)") and, once it has
    // loaded, starts unit on it; for the module editor's "&Run unit...".
    void runUnit(dorvaTransformationUnit* unit);
    // The second half of "Choose l&ayout algorithm...": the plug-in at path
    // replaces the current one (none when it cannot be loaded) and is
    // configured. Nothing while a run goes on.
    void useLayout(const String& path);
    // The module editor's "&Run unit...": a new window, a child of the
    // editor's parent (the main window; none when the editor has none), so
    // that it outlives the editor, that runs unit on the graph the user
    // chooses for it.
    static void runInNewWindow(wxFrame* editor, dorvaTransformationUnit* unit);

    // The run settings (see CpuPropertiesDialog).
    int getSnooze() const { return m_snooze.load(); }
    int getShowMorphism() const { return m_showMorphism.load(); }
    int getShowIntermediate() const { return m_showIntermediate.load(); }
    int getTrace() const { return m_trace.load(); }
    void setSettings(int snooze, int showMorphism, int showIntermediate, int trace);

    // Parts, for tests and benchmarks.
    GraphView* getView() const { return m_view; }
    OVXCanvas* getCanvas() const { return m_canvas; }
    GroupToolBar* getToolBar() const { return m_toolBar; }
    dorvaCPU& getCPU() { return m_cpu; }
    SourceDisplayFrame* getSourceDisplay() const { return m_sourceDisplay; }
    AttributeDisplayDialog* getAttributeDisplay() const { return m_attributeDisplay; }
    const LayoutPlugin* getLayout() const { return m_layout.get(); }
    OVXshape* getGround() const { return m_ground; }
    // GUI thread, once the worker has ended: the scene takes the steps whose
    // synchronisation was left for later (see completeRewrite); nothing when
    // there are none or a run goes on. The window does it when it notices the
    // end of a run.
    void catchUpScene();
    // Whether the window shows a run as going on (from a successful start
    // until the GUI thread noticed its end).
    bool runShown() const { return m_runShown; }

private:
    // ---- construction (InterpreterFrame.cpp) ----
    void createMenus();
    void createToolBar();
    void createGround();

    // ---- commands ----
    void loadGraph();
    // The chosen file through the graph-class handler, showing progress;
    // whether it loaded (a cancelled load changes nothing).
    bool loadInitialGraph(const wxString& path);
    // Asks for a file and saves the graph there (saveThroughDialog: an
    // existing file is replaced only when the user agrees; a failure is shown
    // with its reason). Nothing while a unit runs.
    void saveGraph();
    void chooseLayout();
    void configureLayout();
    void startCommandChosen();
    void stopRun();
    void properties();
    void setViewpoint(int tool);
    void setNavigation(int tool);
    void groundMode(int id);
    void closeWindow();

    // ---- runs ----
    // Runs then() now when no run goes on; otherwise asks the run to abort
    // and runs then() once it has ended.
    void afterRun(std::function<void()> then);
    void watchRun();
    void noticeLayoutNotReturned();
    void runEnded();
    void enableRunCommands(bool idle);

    // ---- the observer (InterpreterObserver.cpp) ----
    struct GuiCall;
    // Worker: runs job on the GUI thread and waits until it is done; false,
    // without waiting any longer, when the run was aborted (job then does not
    // run, or has already started).
    bool runOnGuiThread(std::function<void()> job);
    // GUI thread: the queued half of runOnGuiThread.
    void serveGuiCall(const std::shared_ptr<GuiCall>& call);
    // Any thread: the CPU's abort listener.
    void abortRequested();
    // GUI thread: ends an open step dialog of this window (as Stop).
    void closeStepDialog();
    void pauseAfterStep();
    void showStepDialog();
    void markMatch(GraphMorphism* match);
    void unmarkAll();
    void completeRewrite();
    // A step whose synchronisation waits for a later one, or for the end of
    // the run (catchUpScene).
    void leaveSyncToCatchUp();
    void layOut();
    // GUI thread, before the worker starts: the pacing of the run's
    // synchronisations counts from now.
    void startPacing();
    void traceStatement(void* location);
    void showSourceDisplay(bool show);

    void onCloseWindow(wxCloseEvent& event);
    void onSize(wxSizeEvent& event);
    void onParentDestroyed(wxWindowDestroyEvent& event);
    void waitForWorker();
    bool closesAttributeDisplay(const wxMouseEvent& event) const;

    // Members in the order the window's description gives them.
    GroupToolBar* m_toolBar = nullptr;
    AttributeDisplayDialog* m_attributeDisplay = nullptr;
    wxPoint m_attributeDisplayPress;  // where the middle button went down for it
    OVXCanvas* m_canvas = nullptr;
    OVXshape* m_ground = nullptr;
    OVXmaterial* m_groundMaterial1 = nullptr;
    OVXmaterial* m_groundMaterial2 = nullptr;
    std::unique_ptr<LayoutPlugin> m_layout;
    std::atomic<int> m_snooze{0};
    std::atomic<int> m_showMorphism{0};
    std::atomic<int> m_showIntermediate{0};
    std::atomic<int> m_trace{0};
    dorvaCPU m_cpu;
    GraphView* m_view = nullptr;

    // Each window's own source display (a child frame, destroyed with it).
    SourceDisplayFrame* m_sourceDisplay = nullptr;
    // Whether it is shown: written by the GUI thread, read by the worker to
    // know when a statement must hide it.
    std::atomic<bool> m_sourceShown{false};
    // Whether the scene is behind the graph: steps of the worker left their
    // synchronisation for later. Written by the worker, read by the GUI
    // thread once the run has ended.
    std::atomic<bool> m_sceneBehind{false};
    // When the scene was last brought up to date by a step, or the run
    // started, on the clock that paces the steps (see InterpreterObserver.cpp):
    // the GUI thread sets it before a worker starts (startPacing), the worker
    // owns it from then on.
    std::chrono::nanoseconds m_lastSceneSync{};

    // Worker: the vertices' "position" (what a layout plug-in writes),
    // copied before each layout call, so that a layout a Stop overtook can be
    // dropped (see layOut).
    class Places {
    public:
        Places();
        ~Places();
        Places(const Places&) = delete;
        Places& operator=(const Places&) = delete;
        // Copies the "position" of every vertex of the graph.
        void take(DirectedGraph* graph);
        // Gives the vertices taken last their "position" back as it was
        // (removing one a vertex did not have). The graph must have the same
        // vertices as then.
        void restore();

    private:
        struct Vertex;
        std::vector<Vertex> m_vertices;  // reused from layout to layout
        std::size_t m_count = 0;         // how many of them the last take filled
    };
    Places m_placesBefore;
    // Whether the worker is inside the layout plug-in's call (written by
    // the worker, read by the GUI thread's watch of a run asked to end).
    std::atomic<bool> m_inLayout{false};

    // GUI thread: the run as the window shows it.
    bool m_runShown = false;
    wxTimer m_runWatch;
    // Since when the watch has seen the worker of an aborted run inside the
    // layout plug-in (the epoch: not seen).
    std::chrono::steady_clock::time_point m_layoutHeldSince{};
    std::function<void()> m_afterRun;
    bool m_closing = false;
    wxWindow* m_parent = nullptr;

    std::mutex m_bridgeLock;
    std::condition_variable m_bridgeWake;
};
