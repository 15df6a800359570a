// The interpreter window as the user drives it: what it shows, its commands,
// the mouse, and how it goes (closing, loading or the program's Exit during a
// run), opened from the main window and from the module editor.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/listbox.h>
#include <wx/menu.h>

#include "app/AttributeDisplayDialog.h"
#include "app/ModuleEditorFrame.h"
#include "app/SourceDisplayFrame.h"
#include "graph/DirectedGraph.h"
#include "graph/ReplacingFile.h"
#include "scene/OVXcamera.h"
#include "scene/OVXcontext.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "tests/interpreter/InterpreterFixture.h"
#include "tests/support/Watchdog.h"
#include "views/GraphView.h"
#include "views/GroupToolBar.h"
#include "views/OVXCanvas.h"
#include "views/SceneCommands.h"
#include "views/SceneNavigator.h"

namespace {

using namespace zxtest;

// The exact text of the "modified" confirmation box; ExpectMessageBox matches it character for
// character, together with the "Alert" title.
const char* const question = "Document was modified!\nAll changes will be lost.\nContinue?";

// One menu entry as the tests compare it, so a whole menu can be checked with a single EXPECT_EQ
// on a vector; the defaulted == compares all four fields.
struct MenuItem {
    int id;  // 0: separator
    std::string text;
    bool checkable;
    // itemsOf leaves this false for entries that are not checkable, so a plain entry always reads
    // {id, text, false, false}.
    bool checked;
    bool operator==(const MenuItem&) const = default;
};

// gtest prints mismatching MenuItems with this, for example {50, &Solid ground..., check, checked}
// or {1, E&xit}.
std::ostream& operator<<(std::ostream& out, const MenuItem& item)
{
    return out << "{" << item.id << ", " << item.text << (item.checkable ? ", check" : "")
               << (item.checked ? ", checked}" : "}");
}

// Takes the entries in menu order; separators become {0, "", false, false}, whatever id wx gave
// them.
std::vector<MenuItem> itemsOf(wxMenu* menu)
{
    std::vector<MenuItem> items;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            items.push_back({0, "", false, false});
        else
            items.push_back({item->GetId(), item->GetItemLabel().utf8_string(), item->IsCheckable(),
                             item->IsCheckable() && item->IsChecked()});
    }
    return items;
}

using InterpreterWindowTest = InterpreterTest;

// Linear search of wx's list of top-level windows; it lets a test learn that a window is gone
// without touching the pointer, which may already be destroyed.
bool isTopLevel(wxWindow* window)
{
    for (wxWindow* w : wxTopLevelWindows)
        if (w == window)
            return true;
    return false;
}

// The window comes up as the main window opens it: its parent, title and size, four menus, a
// two-field status line, the toolbar's buttons, the canvas placed under the toolbar, a hidden
// source display, the grid ground and no layout algorithm yet.
TEST_F(InterpreterWindowTest, AsTheMainWindowOpensIt)
{
    EXPECT_EQ(m_window->GetParent(), m_main);
    EXPECT_EQ(m_window->GetTitle(), "DORVA Interpreter");
    EXPECT_EQ(m_window->GetSize(), wxSize(560, 450));
    wxMenuBar* bar = m_window->GetMenuBar();
    // ASSERT rather than EXPECT, because the lines below call GetMenu(0) to GetMenu(3).
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(itemsOf(bar->GetMenu(0)), (std::vector<MenuItem>{{3, "&Load initial graph...", false, false},
                                                               {4, "&Save acutal graph...", false, false},
                                                               {0, "", false, false},
                                                               {53, "Screens&hot...", false, false},
                                                               {0, "", false, false},
                                                               {1, "E&xit", false, false}}));
    EXPECT_EQ(bar->GetMenuLabel(1), "&CPU");
    EXPECT_EQ(itemsOf(bar->GetMenu(1)), (std::vector<MenuItem>{{45, "&Start...", false, false},
                                                               {52, "St&ep...", false, false},
                                                               {46, "S&top...", false, false},
                                                               {0, "", false, false},
                                                               {26, "&Properties...", false, false}}));
    EXPECT_EQ(bar->GetMenuLabel(2), "&Layout");
    EXPECT_EQ(itemsOf(bar->GetMenu(2)), (std::vector<MenuItem>{{40, "Choose l&ayout algorithm...", false, false},
                                                               {47, "Configure l&ayout algorithm...", false, false}}));
    EXPECT_EQ(bar->GetMenuLabel(3), "&Options");
    // The four ground entries are checkable and Solid is the one checked at start.
    EXPECT_EQ(itemsOf(bar->GetMenu(3)), (std::vector<MenuItem>{{48, "&Hide ground...", true, false},
                                                               {49, "&Wireframe ground...", true, false},
                                                               {50, "&Solid ground...", true, true},
                                                               {51, "&Transparent ground...", true, false},
                                                               {0, "", false, false},
                                                               {54, "&Background color...", false, false}}));

    // status() reads field 1, so the second field has to exist.
    ASSERT_EQ(m_window->GetStatusBar()->GetFieldsCount(), 2);
    EXPECT_EQ(status(), "CPU idle");

    GroupToolBar* tools = m_window->getToolBar();
    std::vector<int> ids;
    // Separators are skipped, so ids holds only the buttons; GetToolByPos takes an int position.
    for (size_t i = 0; i < tools->GetToolsCount(); i++)
        if (const wxToolBarToolBase* tool = tools->GetToolByPos(static_cast<int>(i)); !tool->IsSeparator())
            ids.push_back(tool->GetId());
    EXPECT_EQ(ids, (std::vector<int>{104, 100, 101, 102, 105, 106, 57}));
    // Only 104 and 106 start pressed; 104 is the perspective camera, as the loop in the next test
    // shows.
    for (int id : ids)
        EXPECT_EQ(tools->GetToolState(id), id == 104 || id == 106) << id;
    EXPECT_EQ(tools->GetToolShortHelp(57), "Zoom out until the hole graph is visible.");
    EXPECT_EQ(tools->GetPosition(), wxPoint(0, 0));
    // The canvas starts right below the toolbar and spans the client width.
    EXPECT_EQ(m_window->getCanvas()->GetPosition().y, tools->GetSize().y);
    EXPECT_EQ(m_window->getCanvas()->GetSize().x, m_window->GetClientSize().x);

    // Its own source display, hidden, is the one tracing shows.
    SourceDisplayFrame* display = m_window->getSourceDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetParent(), m_window);
    EXPECT_FALSE(display->IsShown());
    EXPECT_EQ(theSourceDisplay, display);
    EXPECT_EQ(m_window->getGround()->name(), "__GRID__");
    EXPECT_EQ(m_window->getLayout(), nullptr);
}

// The camera buttons choose the viewpoint and, with it, the navigation mode; walk and fly switch
// the mode only while the camera is not orthographic.
TEST_F(InterpreterWindowTest, ViewpointsAndNavigationModes)
{
    GraphView* view = m_window->getView();
    SceneNavigator* navigator = view->getNavigator();
    GroupToolBar* tools = m_window->getToolBar();
    // The camera is looked up anew on each call, because every viewpoint command puts a different
    // camera into the world.
    auto camera = [&] { return std::string(view->getWorld()->getCamera()->name().cstr()); };

    m_window->OnMenuCommand(InterpreterFrame::walkTool);
    EXPECT_EQ(navigator->getMode(), SceneNavigator::Walk);
    m_window->OnMenuCommand(InterpreterFrame::topViewTool);
    EXPECT_EQ(camera(), "top");
    EXPECT_EQ(navigator->getMode(), SceneNavigator::Ortho);
    // Even in Ortho mode the fly button keeps its pressed state.
    EXPECT_TRUE(tools->GetToolState(InterpreterFrame::flyTool));
    // Walk with an orthographic camera stays Ortho.
    m_window->OnMenuCommand(InterpreterFrame::walkTool);
    EXPECT_EQ(navigator->getMode(), SceneNavigator::Ortho);
    // Each button in turn chooses its camera; after the last one (perspective) the mode is Fly
    // again.
    for (auto [tool, name] : {std::pair{101, "front"}, {102, "left"}, {104, "perspective"}}) {
        m_window->OnMenuCommand(tool);
        EXPECT_EQ(camera(), name);
    }
    EXPECT_EQ(navigator->getMode(), SceneNavigator::Fly);
    m_window->OnMenuCommand(InterpreterFrame::walkTool);
    EXPECT_EQ(navigator->getMode(), SceneNavigator::Walk);
    m_window->OnMenuCommand(InterpreterFrame::flyTool);
    EXPECT_EQ(navigator->getMode(), SceneNavigator::Fly);

    // The ground modes check one entry.
    ASSERT_TRUE(clickMenu(m_window, TransparentGround));
    ASSERT_TRUE(clickMenu(m_window, HideGround));
    wxMenuBar* bar = m_window->GetMenuBar();
    for (int id : {48, 49, 50, 51})
        EXPECT_EQ(bar->IsChecked(id), id == 48) << id;
    EXPECT_EQ(m_window->getGround()->getDrawMode(), 0);
    ASSERT_TRUE(clickMenu(m_window, SolidGround));
    EXPECT_EQ(m_window->getGround()->getDrawMode(), 3);
}

// The window position where the vertex object shows, found by picking.
wxPoint whereIs(InterpreterFrame* window, OVXobject* object)
{
    // Scans the client area on a 4-pixel grid starting at 2 and picks a 4×4 patch at each point;
    // with a width of 560, x runs 2, 6, … 558. The first hit wins, and wxDefaultPosition means the
    // object was nowhere.
    const wxSize size = window->getCanvas()->GetClientSize();
    for (int y = 2; y < size.y; y += 4)
        for (int x = 2; x < size.x; x += 4)
            if (OVXpick(window->getView()->getContext(), x, y, 4, 4) == object)
                return wxPoint(x, y);
    return wxDefaultPosition;
}

// A synthetic event at a window position, coming from the canvas; the middle button counts as down
// only for a middle press, and callers set m_middleDown themselves for other steps.
wxMouseEvent mouseEvent(wxEventType type, wxPoint at, OVXCanvas* canvas)
{
    wxMouseEvent event(type);
    event.m_x = at.x;
    event.m_y = at.y;
    event.m_middleDown = type == wxEVT_MIDDLE_DOWN;
    event.SetEventObject(canvas);
    return event;
}

// A middle press on a vertex opens a dialog listing its attributes; the next event over the view
// closes it, unless the button is still held at the same point.
TEST_F(InterpreterWindowTest, MiddleButtonShowsTheAttributesOfThePickedElement)
{
    ASSERT_TRUE(loadGraph(scratchFile("one.dg",
                                    "directed graph G { vertex 1 { label a integer n = 7 "
                                    "vector position = (0 0 0) } }")));
    OVXCanvas* canvas = m_window->getCanvas();
    // Paints once before picking, so that whereIs searches a view that has been drawn.
    canvas->OnPaint();
    const wxPoint at = whereIs(m_window, m_window->getView()->objectOf(graph()->vertexAt(0)));
    ASSERT_NE(at, wxDefaultPosition);

    wxMouseEvent press = mouseEvent(wxEVT_MIDDLE_DOWN, at, canvas);
    m_window->OnEvent(press);
    AttributeDisplayDialog* shown = m_window->getAttributeDisplay();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetTitle(), "Attributes...");
    // The label, the file's attribute, then those the view added.
    ASSERT_GE(shown->getList()->GetCount(), 2u);
    EXPECT_EQ(shown->getList()->GetString(0), "label a");
    EXPECT_EQ(shown->getList()->GetString(1), "integer n = 7");
    // The dialog opens 5 pixels right of and below the press, relative to the window: a press at
    // (100, 80) puts it at the window position plus (105, 85).
    EXPECT_EQ(shown->GetPosition(), m_window->GetPosition() + wxPoint(at.x + 5, at.y + 5));
    // The next event over the view closes it; empty space opens nothing.
    wxMouseEvent empty = mouseEvent(wxEVT_MIDDLE_DOWN, wxPoint(2, 2), canvas);
    m_window->OnEvent(empty);
    EXPECT_EQ(m_window->getAttributeDisplay(), nullptr);
    // The dialog goes away asynchronously, so events are pumped until no window with that label is
    // left.
    EXPECT_TRUE(pumpUntil([&] { return !wxFindWindowByLabel("Attributes..."); }));

    // Held still, the display stays; a real move or the release closes it.
    struct Step {
        wxEventType type;
        wxPoint at;
        bool open;
    } steps[] = {
        {wxEVT_MOTION, at, true},     {wxEVT_LEAVE_WINDOW, at, true}, {wxEVT_ENTER_WINDOW, at, true},
        {wxEVT_MOTION, at + wxPoint(3, 0), false},
        {wxEVT_MOTION, at, true},     {wxEVT_MIDDLE_UP, at, false},
    };
    for (const Step& step : steps) {
        // Each step starts with the display open; it is reopened when the step before closed it.
        if (!m_window->getAttributeDisplay())
            m_window->OnEvent(press);
        wxMouseEvent e = mouseEvent(step.type, step.at, canvas);
        // The button counts as held for every step except the release itself.
        e.m_middleDown = step.type != wxEVT_MIDDLE_UP;
        m_window->OnEvent(e);
        EXPECT_EQ(m_window->getAttributeDisplay() != nullptr, step.open)
            << "event " << step.type << " at " << step.at.x << ", " << step.at.y;
    }

    // While a unit runs, nothing is picked.
    m_window->setSettings(20000, 0, 0, 0);
    ASSERT_TRUE(m_window->start(unit("relabel.all")));
    m_window->OnEvent(press);
    EXPECT_EQ(m_window->getAttributeDisplay(), nullptr);
    // Stops the run and waits for idle, so the window is idle again when the test ends.
    ASSERT_TRUE(clickMenu(m_window, InterpreterFrame::stopCommand));
    EXPECT_TRUE(waitUntilIdle());
}

// With real input: while the middle button is held still on a vertex, the
// events that come meanwhile (the display appearing over the canvas,
// repaints) leave the display open; the release closes it.
TEST_F(InterpreterWindowTest, TheAttributeDisplayStaysWhileTheMiddleButtonIsHeldStill)
{
    ASSERT_TRUE(loadGraph(scratchFile("one.dg", "directed graph G { vertex 1 { label a vector position = (0 0 0) } }")));
    OVXCanvas* canvas = m_window->getCanvas();
    canvas->OnPaint();
    const wxPoint at = whereIs(m_window, m_window->getView()->objectOf(graph()->vertexAt(0)));
    ASSERT_NE(at, wxDefaultPosition);
    // Start and end are the same point, so the real middle button is pressed and released over the
    // vertex without moving; the lambda runs while it is held.
    ASSERT_TRUE(dragInWindow(canvas, wxMOUSE_BTN_MIDDLE, at, at, [&] {
        ASSERT_TRUE(pumpUntil([&] {
            return m_window->getAttributeDisplay() && m_window->getAttributeDisplay()->IsShownOnScreen();
        }));
        // The predicate is never true, so this runs the event loop for the full 500 ms and lets
        // the dialog's own show and paint events arrive.
        pumpUntil([] { return false; }, std::chrono::milliseconds(500));
        EXPECT_NE(m_window->getAttributeDisplay(), nullptr) << "closed while the button was held still";
    }));
    EXPECT_TRUE(pumpUntil([&] { return !m_window->getAttributeDisplay(); })) << "the release closes it";
    EXPECT_TRUE(pumpUntil([&] { return !wxFindWindowByLabel("Attributes..."); }));
}

TEST_F(InterpreterWindowTest, ClosingDuringARunAbortsItFirst)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(3)));
    m_window->setSettings(20000, 0, 0, 0);
    ASSERT_TRUE(m_window->start(unit("relabel.all")));
    // Graph commands wait for the run's end.
    wxMenuBar* bar = m_window->GetMenuBar();
    // These are Load, Save, Properties, Choose layout and Configure layout, as the menu listing in
    // the first test shows.
    for (int id : {3, 4, 26, 40, 47})
        EXPECT_FALSE(bar->IsEnabled(id)) << id;
    EXPECT_TRUE(bar->IsEnabled(InterpreterFrame::stopCommand));

    // Cancel keeps window and run.
    wxTEST_DIALOG(EXPECT_TRUE(clickCloseBox(m_window)), ExpectMessageBox(question, "Alert", wxID_CANCEL));
    EXPECT_TRUE(m_window->getCPU().isRunning());
    // The pointer is kept locally because the window is destroyed once the close goes ahead;
    // m_window is then cleared so the fixture leaves the window alone.
    InterpreterFrame* window = m_window;
    wxTEST_DIALOG(EXPECT_TRUE(clickCloseBox(window)), ExpectMessageBox(question, "Alert", wxID_OK));
    EXPECT_TRUE(pumpUntil([&] { return !isTopLevel(window); }));
    m_window = nullptr;
    // The console shows the abort, then the unit's READY line.
    EXPECT_TRUE(pumpUntil([&] { return consoleText().Contains("Program aborted by user\nREADY 'all'..."); }))
        << consoleText();
}

TEST_F(InterpreterWindowTest, LoadingDuringARunAbortsItAndLoadsAfterwards)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(3)));
    m_window->setSettings(20000, 0, 0, 0);
    ASSERT_TRUE(m_window->start(unit("relabel.all")));
    // clickMenu fails while the entry is disabled, so the command is sent straight to the window:
    // it asks, aborts the run and loads the new file once the run has ended.
    EXPECT_FALSE(clickMenu(m_window, InterpreterFrame::loadCommand));
    const std::string next = isolatedVertices(5);
    wxTEST_DIALOG(m_window->OnMenuCommand(InterpreterFrame::loadCommand),
                  ExpectMessageBox(question, "Alert", wxID_OK), ExpectFileDialog(wxString::FromUTF8(next)));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(graph()->vertexCount(), 5);
    EXPECT_EQ(sceneObjects(), 5);
    EXPECT_TRUE(consoleContains("Program aborted by user")) << consoleText();
    for (int id : {3, 4, 26, 40, 47})
        EXPECT_TRUE(m_window->GetMenuBar()->IsEnabled(id)) << id;
}

TEST_F(InterpreterWindowTest, ExitDuringARunAsksAndEndsTheProgramCleanly)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(2)));
    ASSERT_TRUE(m_window->getView()->save(String(scratchFile("saved.dg", "").c_str())));
    m_window->setSettings(20000, 0, 0, 0);
    ASSERT_TRUE(m_window->start(unit("relabel.all")));
    // The two Exit clicks are queued to run inside the main loop started below: Cancel keeps the
    // run going, and OK ends it and closes every window, so runMainLoop returns and no top-level
    // window remains.
    wxTheApp->CallAfter([&] {
        wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_main, MainFrame::exitCommand)),
                      ExpectMessageBox(question, "Alert", wxID_CANCEL));
        EXPECT_TRUE(m_window->getCPU().isRunning());
        wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_main, MainFrame::exitCommand)),
                      ExpectMessageBox(question, "Alert", wxID_OK));
    });
    EXPECT_TRUE(runMainLoop());
    EXPECT_TRUE(wxTopLevelWindows.empty());
    // The window no longer exists, so the fixture must not touch it.
    m_window = nullptr;
}

// "&Save acutal graph..." saves as the editors do: an existing file is
// replaced only when the user agrees, and a file that cannot be written is
// named in a "Warning" box with the reason; an old file then stays as it was.
TEST_F(InterpreterWindowTest, SaveAsksBeforeReplacingAndWarnsWhenItCannotWrite)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(3)));
    const wxString fresh = wxString::FromUTF8(scratchFile("fresh.dg", ""));
    // The scratch file is removed, so the first save finds no file and asks no replace question.
    ASSERT_EQ(wxRemoveFile(fresh), true);
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_window, InterpreterFrame::saveCommand)), ExpectFileDialog(fresh));
    {
        DirectedGraph back;
        ASSERT_TRUE(back.load(String(fresh.utf8_str())));
        EXPECT_EQ(back.vertexCount(), 3);
    }

    const std::string old = scratchFile("old.dg", "directed graph G {\n}\n");
    const wxString path = wxString::FromUTF8(old);
    const wxString replace = "The file '" + path + "' already exists.\nDo you want to replace it?";
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_window, InterpreterFrame::saveCommand)), ExpectFileDialog(path),
                  ExpectMessageBox(replace, "Warning", wxID_NO));
    EXPECT_EQ(readFile(old), "directed graph G {\n}\n");
    // Writes fail partway through; the old file must come through unchanged.
    ReplacingFile::failWritesAfterForTesting(10);  // as on a full disk
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_window, InterpreterFrame::saveCommand)), ExpectFileDialog(path),
                  ExpectMessageBox(replace, "Warning", wxID_YES),
                  ExpectMessageBox("Could not write the file '" + path + "' (No space left on device)!!!", "Warning"));
    // Passing -1 lifts the write failure for the saves that follow.
    ReplacingFile::failWritesAfterForTesting(-1);
    EXPECT_EQ(readFile(old), "directed graph G {\n}\n");
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_window, InterpreterFrame::saveCommand)), ExpectFileDialog(path),
                  ExpectMessageBox(replace, "Warning", wxID_YES));
    {
        DirectedGraph back;
        ASSERT_TRUE(back.load(String(path.utf8_str())));
        EXPECT_EQ(back.vertexCount(), 3);
    }

    // Nothing can be made in /proc: the system's reason is shown.
    const wxString proc = "/proc/zentabrix-saved.dg";
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_window, InterpreterFrame::saveCommand)), ExpectFileDialog(proc),
                  ExpectMessageBox::containing("Could not write the file '" + proc + "' (", "Warning"));
}

// A FIFO chosen as the start graph is not read (the window would wait for a
// writer for good): the console says why and the graph stays.
TEST_F(InterpreterWindowTest, LoadingAFifoSaysWhyAndKeepsTheGraph)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(3)));
    const std::string fifo = scratchFile("piped.dg", "");
    // The regular scratch file is swapped for a FIFO at the same path.
    ASSERT_EQ(unlink(fifo.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    emptyConsole();
    {
        // The watchdog guards this block: if the load blocked reading the FIFO, the test would
        // hang here.
        Watchdog watchdog("loading a FIFO as the start graph");
        wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_window, InterpreterFrame::loadCommand)),
                      ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK), ExpectFileDialog(wxString::FromUTF8(fifo)));
    }
    EXPECT_TRUE(consoleContains("File '" + wxString::FromUTF8(fifo) + "' is not a regular file!!!")) << consoleText();
    EXPECT_EQ(graph()->vertexCount(), 3);
}

TEST_F(InterpreterWindowTest, ModuleEditorRunsItsUnitInANewWindow)
{
    // The editor is a child of the main window; it loads the relabel module and then runs its unit
    // on a scratch graph.
    auto* editor = new ModuleEditorFrame(m_main);
    const std::string module = std::string(ZX_SOURCE_DIR) + "/examples/modules/relabel.mod";
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(editor, ModuleEditorFrame::loadCommand)),
                  ExpectFileDialog(wxString::FromUTF8(module)));
    const std::string start = isolatedVertices(4);
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(editor, ModuleEditorFrame::runCommand)),
                  ExpectFileDialog(wxString::FromUTF8(start)));
    // A window of the program, not of the editor.
    InterpreterFrame* window = nullptr;
    // The run's window is looked for among the main window's children, skipping the fixture's own
    // window.
    for (wxWindow* w : m_main->GetChildren())
        if (auto* frame = dynamic_cast<InterpreterFrame*>(w); frame && frame != m_window)
            window = frame;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return !window->getCPU().isRunning(); }));
    EXPECT_TRUE(pumpUntil([&] { return consoleText().Contains("READY 'all'"); }));
    EXPECT_EQ(window->getView()->getGraph()->vertexCount(), 4);
    // Closing the editor leaves the window and its result.
    wxWeakRef<wxFrame> closed(editor);
    editor->Destroy();
    EXPECT_TRUE(pumpUntil([&] { return !closed; }));
    // Handles the events left over, so a close that came late would already have happened before
    // the check.
    pumpPending();
    EXPECT_TRUE(isTopLevel(window));
    EXPECT_EQ(window->getView()->getGraph()->vertexCount(), 4);
}

}  // namespace
