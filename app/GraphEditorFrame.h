#pragma once

#include <memory>

#include "app/DocumentWindows.h"
#include "foundation/String.h"
#include "graph/GraphObserver.h"
#include "views/CommandFrame.h"
#include "views/MouseEventSink.h"

class EditorPopupMenu;
class GraphView;
class GroupToolBar;
class LayoutPlugin;
class LayoutProgress;
class OVXCanvas;
class OVXmaterial;
class OVXshape;
class wxMenu;

// The 3D graph editor: a top-level window in which the user builds and edits
// one attributed directed graph in 3D. It holds a tool bar with toggle groups
// (view points; navigation and editing modes), a 3D view (OVXCanvas) showing a
// GraphView over its DirectedGraph above a grey checkerboard ground, a status
// line (the tools' short help) and a pop-up menu for the middle button. It
// reads and writes ".dg" files, runs layout plug-ins on its graph and is the
// GraphObserver through which they show their progress.
//
// Menu entries, tool clicks and pop-up entries share one id space and all end
// in OnMenuCommand (the Command ids below, and the shared 3D commands of
// ViewCommands.h). The document state is the view's modified flag; the file
// name is shown only in the title ("3D Graph Editor - " and the path).
//
// Undo: handle moves, representation changes and vertex attribute dialogs
// are steps of the view's undo history; the edits of the graph's structure
// and a layout run end it. Undo and Redo (tool and menu item) are enabled
// exactly while the history has a step for them.
//
// Mouse: the canvas hands every event here (OnEvent). The middle button is the
// window's own: released, it opens the pop-up menu over the selection (with
// Ctrl, the attribute dialog); the left and right buttons go to the view's
// navigator, and the canvas holds the mouse from a press until no button is
// held.
//
// Ownership: the frame owns the view (which owns the graph), the canvas (a
// child window, with its world, the ground and every scene object), the
// tool bar and status line (child windows) and the pop-up menu.
//
// Threads: the window is the GUI thread's, but for a layout run. The layout
// command calls the plug-in's lyCompleteLayout on a thread of its own
// (LayoutRun) and waits for it with the event loop running, so that a
// plug-in that never returns leaves the program answering. Meanwhile nothing
// on the GUI thread touches the graph: the progress window disables every
// other window, and the canvas's repaint timer is held (the scene is drawn
// only as the window system asks). The plug-in's reports reach notify() on
// the GUI thread; its thread waits until each has been shown, so the graph
// is read there only while the plug-in waits. A plug-in that has not
// returned a while after Cancel leaves this window disabled and gives the
// others back (LayoutProgress); the run, and the window, end only when it
// returns, or with the program (MainFrame leaves it behind).
class GraphEditorFrame : public CommandFrame, public MouseEventSink, public GraphObserver, public DocumentWindow {
public:
    // The commands of the menus, tools and pop-up menu. ORDER: the tool
    // table and the menus in GraphEditorFrame.cpp.
    enum Command : int {
        ExitCommand = 1,
        NewGraph = 2,
        LoadGraph = 3,
        SaveGraph = 4,
        Undo = 20,
        Copy = 22,
        Delete = 24,
        Background = 26,
        TranslateMode = 27,
        RotateMode = 28,
        ScaleMode = 29,
        ConstrainTranslateX = 30,  // to 35: the six constraint bits 1, 2, 4, 8, 16, 32
        ConstrainRotateZ = 35,
        SelectMode = 36,
        Redo = 37,
        ConnectMode = 38,
        Representation = 39,
        Layout = 40,
        Attributes = 44,
        Screenshot = 53,
        ZoomToFit = 57,
        VRInterface = 58,
        TopView = 100,
        FrontView = 101,
        LeftView = 102,
        PerspectiveView = 104,
        WalkMode = 105,
        FlyMode = 106,
        NewSphere = 200,
        NewCube = 201,
        NewCone = 202,
        NewCylinder = 203,
        NewUserDefined = 204,
    };

    static const char* const titlePrefix;  // "3D Graph Editor - "

    // Builds the window (560 x 450, or wider so that every tool is shown),
    // its menus, canvas, status line, tool bar, view over an empty graph,
    // ground and pop-up menu, and shows it. parent may be null.
    GraphEditorFrame(wxFrame* parent, const char* title);
    // The canvas goes first (with its world and every scene object), then the
    // view with the graph.
    ~GraphEditorFrame() override;

    // Carries out command id (the table in GraphEditorFrame.cpp); ids
    // without a command do nothing. Exit (1, 5001, 5006) asks OnClose.
    void OnMenuCommand(int id) override;
    // Places the tool bar across the top of the client area (its own height)
    // and the canvas below it; the arguments are not used. Nothing before the
    // tool bar exists.
    virtual void OnSize(int w, int h);
    // Whether the graph may be given up: true when the view is not modified,
    // otherwise the user's answer to "Document was modified!\nAll changes
    // will be lost.\nContinue?" ("Alert", OK and Cancel).
    virtual bool OnClose();
    bool mayClose() override { return OnClose(); }
    // The program is ending: a layout run is cancelled.
    void stopWork() override;
    // Whether a layout run goes on (from its start until the window has
    // taken its result).
    bool workGoesOn() const override { return m_progress != nullptr; }

    // The canvas's mouse events (MouseEventSink).
    void OnEvent(wxMouseEvent& event) override;
    void OnMouseCaptureLost() override;

    // A layout plug-in's report: every vertex object takes its vertex's
    // attributes and the canvas paints at once. A progress report (event 5000
    // of the shipped plug-ins) also moves the progress window's bar and, once
    // the user has cancelled, asks the plug-in to stop; after a cancel nothing
    // is shown any more.
    void notify(int event, void* data1, void* data2, void* data3, void* data4) override;

    // The pop-up menu's callback: the editor that owns menu runs
    // OnMenuCommand(the event's id).
    static void popupCallback(wxMenu& menu, wxCommandEvent& event);

    GroupToolBar* getToolBar() const { return m_toolBar; }
    OVXCanvas* getCanvas() const { return m_canvas; }
    GraphView* getView() const { return m_view; }
    OVXshape* getGround() const { return m_ground; }
    OVXmaterial* getGroundMaterial1() const { return m_groundMaterial1; }
    OVXmaterial* getGroundMaterial2() const { return m_groundMaterial2; }
    EditorPopupMenu* getPopupMenu() const { return m_popupMenu.get(); }
    // The progress window of the layout running now, null otherwise.
    LayoutProgress* getLayoutProgress() const { return m_progress; }

    void createToolBar();
    void loadGraph();
    void saveGraph();
    void deleteSelection();
    void runLayout();
    // The second half of "L&ayout graph...": a layout run with the plug-in
    // at path; nothing when it cannot be loaded. Returns when the run has
    // ended.
    void layOut(const String& path);

private:
    void buildMenus();
    void setViewpoint(int index);
    void navigationMode(int mode);
    void toggleConstraint(int bit);
    void editAttributes();
    class LayoutRun;
    void layoutWith(LayoutPlugin& plugin);
    void waitForLayout(const LayoutRun& run);
    void onSize(wxSizeEvent& event);
    void onCloseWindow(wxCloseEvent& event);

    GroupToolBar* m_toolBar = nullptr;
    std::unique_ptr<EditorPopupMenu> m_popupMenu;
    OVXCanvas* m_canvas = nullptr;
    OVXshape* m_ground = nullptr;
    OVXmaterial* m_groundMaterial1 = nullptr;
    OVXmaterial* m_groundMaterial2 = nullptr;
    GraphView* m_view = nullptr;
    LayoutProgress* m_progress = nullptr;
};
