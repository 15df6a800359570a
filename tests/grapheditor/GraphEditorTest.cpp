// The graph editor's window: its menus and tools, every tool by a real click,
// the files (new, load, save with its questions and failures), the element
// commands and the modified-document question.

#include <sys/stat.h>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "EditorFixture.h"
#include "app/EditorSupport.h"
#include "graph/ReplacingFile.h"
#include "scene/OVXmaterial.h"
#include "tests/graph/support/GraphTestSupport.h"
#include "tests/support/gui/ExpectColourDialog.h"
#include "views/AttributeDialog.h"
#include "views/ElementAttributes.h"
#include "views/RepresentationDialog.h"
#include "views/SceneCommands.h"
#include "views/UndoHistory.h"
#include "views/ViewCommands.h"
#include "app/DocumentWindows.h"
#include <wx/choice.h>
#include <wx/weakref.h>

namespace {

using namespace grapheditortest;
using namespace zxtest;
using C = GraphEditorFrame;
namespace EA = ElementAttributes;

struct MenuEntry {
    wxString label;
    int id;
};

std::vector<MenuEntry> entriesOf(wxMenu* menu)
{
    // Each item becomes a label and an id. A separator gets id 0, so an expected list can write a
    // separator as {"", 0}.
    std::vector<MenuEntry> out;
    for (wxMenuItem* item : menu->GetMenuItems())
        out.push_back({item->GetItemLabel(), item->IsSeparator() ? 0 : item->GetId()});
    return out;
}

void expectEntries(wxMenu* menu, const std::vector<MenuEntry>& want)
{
    std::vector<MenuEntry> got = entriesOf(menu);
    // The count is asserted before the loop indexes got[i], so a short menu stops the test instead
    // of reading past the vector's end.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(got[i].label, want[i].label) << i;
        // An expected id below zero skips the id check, as for the Ground entry, which opens a
        // submenu and is only checked by its label.
        if (want[i].id >= 0) {
            EXPECT_EQ(got[i].id, want[i].id) << want[i].label;
        }
    }
}

String representationOf(DirectedGraphVertex* v)
{
    String r;
    // The result of readString is not checked, so a vertex without the attribute returns r as it
    // stood after the read.
    EA::readString(v, EA::representation, r);
    return r;
}

TEST_F(EditorTest, WindowMenusAndToolsAsBuilt)
{
    EXPECT_EQ(editor->GetTitle(), "3D Graph Editor - untitled");
    EXPECT_GE(editor->GetSize().x, 560);
    EXPECT_EQ(editor->GetSize().y, 450);
    EXPECT_TRUE(editor->HasFlag(wxRESIZE_BORDER) && editor->HasFlag(wxMAXIMIZE_BOX));
    ASSERT_NE(editor->GetStatusBar(), nullptr);
    EXPECT_EQ(editor->GetStatusBar()->GetName(), "status_line");
    EXPECT_EQ(editor->GetStatusBar()->GetFieldsCount(), 1);

    wxMenuBar* bar = editor->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 3u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "&Edit");
    EXPECT_EQ(bar->GetMenuLabel(2), "&Options");
    expectEntries(bar->GetMenu(0), {{"&New graph...", 2}, {"", 0}, {"&Load graph...", 3}, {"&Save graph...", 4},
                                    {"", 0}, {"L&ayout graph...", 40}, {"", 0}, {"Screens&hot...", 53}, {"", 0},
                                    {"E&xit", 1}});
    expectEntries(bar->GetMenu(1),
                  {{"&Undo...", 20}, {"&Redo...", 37}, {"", 0}, {"&Copy...", 22}, {"", 0}, {"&Delete...", 24}});
    expectEntries(bar->GetMenu(2), {{"Vertex &representation...", 39}, {"Vertex/Edge &attributes...", 44}, {"", 0},
                                    {"&Ground...", -1}, {"", 0}, {"&Background color...", 26}, {"", 0},
                                    {"Disable &VR Interface...", 58}});
    // Position 3 of the Options menu is the Ground entry: the fourth item, after the two vertex
    // entries and a separator.
    wxMenu* ground = bar->GetMenu(2)->FindItemByPosition(3)->GetSubMenu();
    ASSERT_NE(ground, nullptr);
    expectEntries(ground, {{"&Hide ground...", 48}, {"&Wireframe ground...", 49}, {"&Solid ground...", 50},
                           {"&Transparent ground...", 51}});
    // Solid is the checked one of the four ground entries, matching the OVX_SOLID draw mode
    // checked below.
    EXPECT_TRUE(bar->IsChecked(SolidGround));
    expectEntries(editor->getPopupMenu(), {{"Change representation", 39}, {"Edit attributes", 44}, {"", 0},
                                           {"Copy object", 22}, {"", 0}, {"Delete", 24}});

    // The start state: perspective view and fly mode down, nothing constrained,
    // a solid ground, the repaint timer running.
    EXPECT_TRUE(toolDown(C::PerspectiveView));
    EXPECT_TRUE(toolDown(C::FlyMode));
    EXPECT_EQ(navigator()->getMode(), SceneNavigator::Fly);
    EXPECT_EQ(navigator()->getConstraints(), 0);
    EXPECT_EQ(canvas()->getWorld()->getCamera()->getName(), String("perspective"));
    EXPECT_EQ(editor->getGround()->getDrawMode(), OVX_SOLID);
    EXPECT_EQ(editor->getGround()->getName(), String("__GRID__"));
    EXPECT_EQ(canvas()->GetInterval(), OVXCanvas::repaintInterval);
    EXPECT_EQ(graph().vertexCount(), 0);

    // Tool bar on top, canvas below, both across the client area.
    const wxSize client = editor->GetClientSize();
    GroupToolBar* tools = editor->getToolBar();
    EXPECT_EQ(tools->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(tools->GetSize().x, client.x);
    // The canvas starts right under the tool bar and takes the rest of the client height. For
    // example, a 450-pixel client and a 40-pixel bar leave 410 pixels for the canvas.
    EXPECT_EQ(canvas()->GetPosition(), wxPoint(0, tools->GetSize().y));
    EXPECT_EQ(canvas()->GetSize(), wxSize(client.x, client.y - tools->GetSize().y));
    // The tool bar is expected to hold two tool groups.
    ASSERT_EQ(tools->getGroups().count(), 2);

    // Every tool is on screen (none in an overflow menu), and its short help
    // shows in the status line when the pointer is on it.
    const int ids[] = {104, 100, 101, 102, 105, 106, 36, 27, 28, 29, 24, 20, 37, 57,
                       200, 202, 203, 201, 204, 38, 30, 31, 32, 33, 34, 35};
    for (int id : ids) {
        // An empty rectangle means the tool is not laid out on the bar. A right edge past the
        // bar's client width means the tool is cut off.
        const wxRect r = toolRect(tools, id);
        EXPECT_FALSE(r.IsEmpty()) << "tool " << id << " is not shown";
        EXPECT_LE(r.GetRight(), tools->GetClientSize().x) << id;
    }
    // The pointer is put 4 pixels inside tool 57's top-left corner, so the hover registers on the
    // tool itself and not on its border.
    ASSERT_TRUE(movePointer(tools, toolRect(tools, 57).GetPosition() + wxPoint(4, 4)));
    // The status text arrives through events, so the test pumps until it shows. The expected
    // string must match the tool's help exactly, spelling included.
    EXPECT_TRUE(pumpUntil(
        [&] { return editor->GetStatusBar()->GetStatusText(0) == "Zoom out until the hole graph is visible."; }));
    wxImage shown = captureWindow(editor);
    // Only a non-empty path back from saveScreenshot is required; the picture itself is not
    // compared.
    EXPECT_FALSE(saveScreenshot(shown, "graph_editor_empty").empty());
}

TEST_F(EditorTest, ModeAndConstraintToolsByRealClicks)
{
    const std::pair<int, int> modes[] = {
        {C::SelectMode, SceneNavigator::Select},   {C::TranslateMode, SceneNavigator::Translate},
        {C::RotateMode, SceneNavigator::Rotate},   {C::ScaleMode, SceneNavigator::Scale},
        {C::ConnectMode, SceneNavigator::Connect}, {C::WalkMode, SceneNavigator::Walk},
        {C::FlyMode, SceneNavigator::Fly},
    };
    // After each mode tool is clicked, the navigator is in that mode and exactly one of the seven
    // mode tools is down.
    for (auto [tool, mode] : modes) {
        clickTool(tool);
        EXPECT_EQ(navigator()->getMode(), mode) << "tool " << tool;
        for (auto [other, unused] : modes)
            EXPECT_EQ(toolDown(other), other == tool) << "tool " << other << " after " << tool;
    }
    // Each constraint tool flips its own bit.
    for (int tool = 30; tool <= 35; tool++) {
        clickTool(tool);
        EXPECT_EQ(navigator()->getConstraints(), (2 << (tool - 30)) - 1) << tool;
        EXPECT_TRUE(toolDown(tool));
    }
    // Clicking 31 and 34 again takes away bits 2 and 16: 63 - 2 - 16 = 45, which is 1+4+8+32.
    clickTool(31);
    clickTool(34);
    EXPECT_EQ(navigator()->getConstraints(), 1 + 4 + 8 + 32);
    EXPECT_FALSE(toolDown(31));
    // A third click on 31 sets bit 2 again: 45 + 2 = 47.
    clickTool(31);
    EXPECT_EQ(navigator()->getConstraints(), 1 + 2 + 4 + 8 + 32);
}

// A viewpoint repaints as an expose does: a picture that took long is left
// to the timer, which draws it in parts between other events, rather than
// drawn whole inside the tool's handler.
TEST_F(EditorTest, AViewpointLeavesALargePictureToTheTimer)
{
    std::string text = "directed graph G {\n";
    // This builds sixty vertices on an 8-wide grid with a spacing of 2. For example, i = 9 gives x
    // = 9%8*2 = 2 and z = 9/8*2 = 2, and i = 60 gives x = 8 and z = 14.
    for (int i = 1; i <= 60; i++)
        text += "vertex " + std::to_string(i) + " { label v" + std::to_string(i) + " vector position = (" +
                std::to_string(i % 8 * 2) + " 1 " + std::to_string(i / 8 * 2) + ") }\n";
    text += "}\n";
    show(text.c_str());
    // Both limits are set to zero, so under the test's premise every picture counts as too long to
    // draw at once.
    canvas()->setFrameSlice(std::chrono::milliseconds(0));
    canvas()->setPaintAtOnce(std::chrono::milliseconds(0));
    // The wait is: settle the first frame, draw one more, settle again. This makes the frame
    // counter stable before it is read as the baseline.
    ASSERT_TRUE(zxtest::pumpUntil([&] { return !canvas()->isFrameOnItsWay(); }));
    ASSERT_TRUE(waitFrames(1));
    ASSERT_TRUE(zxtest::pumpUntil([&] { return !canvas()->isFrameOnItsWay(); }));

    const int before = frames->frames;
    ViewCommands::viewpoint(view(), canvas(), editor->getToolBar(), C::FlyMode, 1);
    // Right after the viewpoint call, either no new frame has been counted, or a frame has been
    // started and is still being drawn. A counted frame with nothing pending would mean the
    // handler drew the whole picture.
    EXPECT_TRUE(frames->frames == before || canvas()->isFrameOnItsWay()) << "the picture was drawn whole at once";
    // The timer must then finish the picture, and the camera has switched to the one named "top".
    EXPECT_TRUE(zxtest::pumpUntil([&] { return frames->frames > before && !canvas()->isFrameOnItsWay(); }));
    EXPECT_EQ(canvas()->getWorld()->getCamera()->getName(), String("top"));
}

TEST_F(EditorTest, ViewpointToolsChooseTheCameraAndTheNavigation)
{
    OVXscene* world = canvas()->getWorld();
    // The top view switches the camera and puts the navigator into Ortho mode, while the fly tool
    // stays down.
    clickTool(C::TopView);
    EXPECT_EQ(view()->getViewpoint(), 1);
    EXPECT_EQ(world->getCamera()->getName(), String("top"));
    EXPECT_EQ(navigator()->getMode(), SceneNavigator::Ortho);
    EXPECT_TRUE(toolDown(C::TopView) && !toolDown(C::PerspectiveView));
    EXPECT_TRUE(toolDown(C::FlyMode));
    // Under an orthographic camera, choosing walk leaves the mode at Ortho.
    clickTool(C::WalkMode);
    EXPECT_EQ(navigator()->getMode(), SceneNavigator::Ortho) << "only the perspective camera walks";
    clickTool(C::FrontView);
    EXPECT_EQ(world->getCamera()->getName(), String("front"));
    EXPECT_TRUE(toolDown(C::FlyMode)) << "the fly tool shows the mode the view chose";
    clickTool(C::LeftView);
    EXPECT_EQ(world->getCamera()->getName(), String("left"));
    // The camera's width is compared with the canvas width after each switch.
    EXPECT_EQ(world->getCamera()->getWidth(), canvas()->GetSize().x) << "the camera takes the canvas's size";
    clickTool(C::PerspectiveView);
    EXPECT_EQ(world->getCamera()->getName(), String("perspective"));
    EXPECT_EQ(navigator()->getMode(), SceneNavigator::Fly);
    EXPECT_TRUE(toolDown(C::FlyMode) && !toolDown(C::WalkMode));
    // Back on the perspective camera, the walk tool takes effect again.
    clickTool(C::WalkMode);
    EXPECT_EQ(navigator()->getMode(), SceneNavigator::Walk);
}

TEST_F(EditorTest, VertexToolsInsertVerticesAndZoomFits)
{
    const std::pair<int, const char*> tools[] = {
        {C::NewSphere, "sphere"}, {C::NewCone, "cone"}, {C::NewCylinder, "cylinder"}, {C::NewCube, "cube"}};
    // Each of the four shape tools inserts one vertex. Their order here is the order of
    // vertices(graph()) that the check below relies on.
    for (auto [tool, representation] : tools)
        clickTool(tool);
    const std::string shape = std::string(ZX_SOURCE_DIR) + "/examples/shapes/house.3rd";
    // The first user-defined click is answered with house.3rd and adds a fifth vertex. The second
    // is cancelled and adds none, which is why exactly 5 are expected.
    wxTEST_DIALOG(clickTool(C::NewUserDefined), ExpectFileDialog(shape));
    wxTEST_DIALOG(clickTool(C::NewUserDefined), ExpectFileDialog(shape, wxID_CANCEL));
    std::vector<DirectedGraphVertex*> vs = vertices(graph());
    ASSERT_EQ(vs.size(), 5u);
    for (std::size_t i = 0; i < 4; i++) {
        EXPECT_EQ(representationOf(vs[i]), String(tools[i].second));
        // p starts at (9,9,9), so a readPoint that reported success without writing p would fail
        // the near-origin check.
        OVXp3 p(9, 9, 9);
        ASSERT_TRUE(EA::readPoint(vs[i], EA::position, p));
        EXPECT_TRUE(near(p, OVXp3(0, 0, 0)));
        OVXcolor c;
        ASSERT_TRUE(EA::readColor(vs[i], EA::color, c));
        // Inserted vertices get position (0,0,0) and the colour (0, 0.5, 1).
        EXPECT_TRUE(c.r == 0 && c.g == 0.5 && c.b == 1);
    }
    // A user-defined vertex keeps the full path of the chosen file as its representation.
    EXPECT_EQ(representationOf(vs[4]), String(shape.c_str()));
    EXPECT_EQ(view()->isModified(), 1);

    OVXcamera* camera = canvas()->getWorld()->getCamera();
    const OVXp3 before = camera->getPosition(1);
    clickTool(C::ZoomToFit);
    // The five vertices all sit at the origin, so a camera that does not move would mean the zoom
    // had no effect.
    EXPECT_FALSE(near(camera->getPosition(1), before, 1e-6)) << "zoom to fit moves the camera";
}

// A real drag moves a vertex (the canvas holds the mouse meanwhile); Undo puts
// it back and Redo moves it again, in the scene and in the graph, and each is
// enabled exactly while it has something to do.
TEST_F(EditorTest, ARealDragMovesAVertexThatUndoPutsBackAndRedoMovesAgain)
{
    show(smallGraph);
    expectUndoTools(false, false, "nothing done yet");
    clickTool(C::TranslateMode);
    OVXobject* b = objectOf(1);
    DirectedGraphVertex* vertexB = vertices(graph())[1];
    const OVXp3 start = b->getPosition(1);
    const wxPoint at = pixelOf(b->getPosition(0));
    // The first click only selects b; the canvas must not keep the mouse captured after the button
    // is released.
    ASSERT_TRUE(clickWindow(canvas(), wxMOUSE_BTN_LEFT, at));
    ASSERT_EQ(navigator()->getSelected(), b);
    EXPECT_FALSE(canvas()->HasCapture());
    const wxPoint from = at + wxPoint(0, 12);
    auto dragB = [&] {
        // The callback runs while the button is held: the canvas must hold the capture, and three
        // frames are drawn mid-drag.
        return dragInWindow(canvas(), wxMOUSE_BTN_LEFT, from, from + wxPoint(40, 0), [&] {
            EXPECT_TRUE(canvas()->HasCapture()) << "the canvas holds the mouse while a button is held";
            EXPECT_TRUE(waitFrames(3));
        });
    };
    ASSERT_TRUE(dragB());
    EXPECT_FALSE(canvas()->HasCapture());
    // Waiting two frames lets the scene settle after the drag. Only then is the scene position
    // read as `moved`.
    ASSERT_TRUE(waitFrames(2));
    const OVXp3 moved = b->getPosition(1);
    ASSERT_FALSE(near(moved, start, 1e-3));
    auto positionIs = [&](const OVXp3& want) {
        OVXp3 p;
        return EA::readPoint(vertexB, EA::position, p) && near(p, want, 1e-9);
    };
    // The graph's position attribute catches up with the scene object later, so the test pumps
    // until it matches instead of checking once.
    ASSERT_TRUE(pumpUntil([&] { return positionIs(moved); }));
    expectUndoTools(true, false, "after the drag");

    // The modified flag is cleared so the next check shows that Undo itself marks the document
    // modified.
    view()->clearModified();
    clickTool(C::Undo);
    EXPECT_TRUE(near(b->getPosition(1), start, 1e-9));
    EXPECT_TRUE(positionIs(start));
    EXPECT_EQ(view()->isModified(), 1);
    expectUndoTools(false, true, "after Undo");
    // Two more frames pass, and the graph must still hold `start`. A later write-back of the scene
    // position must not bring the dragged value back.
    ASSERT_TRUE(waitFrames(2));
    EXPECT_TRUE(positionIs(start)) << "the write-back after the frame keeps it";

    ASSERT_TRUE(clickMenu(editor, C::Redo));
    EXPECT_TRUE(near(b->getPosition(1), moved, 1e-9));
    EXPECT_TRUE(positionIs(moved));
    expectUndoTools(true, false, "after Redo");

    // The handle went back with its vertex: the same drag again ends where the
    // first one did.
    ASSERT_TRUE(clickMenu(editor, C::Undo));
    ASSERT_TRUE(waitFrames(2));
    ASSERT_TRUE(dragB());
    ASSERT_TRUE(waitFrames(2));
    EXPECT_TRUE(near(b->getPosition(1), moved, 1e-6));
    expectUndoTools(true, false, "after the second drag");
}

TEST_F(EditorTest, NewGraphAsksWhenModifiedAndEmptiesTheGraph)
{
    show(smallGraph);
    selectVertex(0);
    editor->SetTitle("3D Graph Editor - kept");
    // Cancel on the modified question leaves the three vertices and the selection untouched.
    wxTEST_DIALOG(clickMenu(editor, C::NewGraph), ExpectMessageBox(modifiedQuestion, "Alert", wxID_CANCEL));
    EXPECT_EQ(graph().vertexCount(), 3);
    EXPECT_NE(navigator()->getSelected(), nullptr);
    wxTEST_DIALOG(clickMenu(editor, C::NewGraph), ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK));
    EXPECT_EQ(graph().vertexCount(), 0);
    EXPECT_EQ(graph().edgeCount(), 0);
    EXPECT_EQ(navigator()->getSelected(), nullptr);
    EXPECT_TRUE(viewObjects(canvas()->getWorld()).empty());
    EXPECT_EQ(editor->GetTitle(), "3D Graph Editor - kept");
}

TEST_F(EditorTest, LoadTakesTheFileAndNamesItInTheTitle)
{
    const std::string good = dir.write("good.dg", smallGraph);
    wxTEST_DIALOG(clickMenu(editor, C::LoadGraph), ExpectFileDialog(good));
    EXPECT_EQ(graph().vertexCount(), 3);
    // The scene holds four objects for three vertices. The save test below finds one edge in this
    // graph, so the fourth object is that edge.
    EXPECT_EQ(viewObjects(canvas()->getWorld()).size(), 4u);
    EXPECT_EQ(editor->GetTitle(), "3D Graph Editor - " + wxString(good));

    // Loading asks first once the graph counts as modified; Cancel keeps it.
    wxTEST_DIALOG(clickMenu(editor, C::LoadGraph), ExpectMessageBox(modifiedQuestion, "Alert", wxID_CANCEL));
    // A file that does not parse leaves the graph but still names the file.
    const std::string broken = dir.write("broken.dg", "directed graph { vertex x }");
    // The loaded graph counts as modified, so each later load first asks the question; OK lets it
    // go on to the file selector.
    wxTEST_DIALOG(clickMenu(editor, C::LoadGraph), ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK),
                  ExpectFileDialog(broken));
    EXPECT_EQ(graph().vertexCount(), 3);
    EXPECT_EQ(editor->GetTitle(), "3D Graph Editor - " + wxString(broken));
    // So does an attribute without its value, reported where the value should be.
    const MarkedError half = markedError("directed graph {\n vertex 1 { label a real x = ^}\n}\n");
    const std::string halfFile = dir.write("half.dg", half.text);
    {
        ConsoleCapture console;
        wxTEST_DIALOG(clickMenu(editor, C::LoadGraph), ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK),
                      ExpectFileDialog(halfFile));
        EXPECT_EQ(console.lines, report(halfFile, half.pos, 2, "l x = }\\n}\\n"));
    }
    EXPECT_EQ(graph().vertexCount(), 3);
    EXPECT_EQ(viewObjects(canvas()->getWorld()).size(), 4u);
    // A cancelled selector changes nothing.
    wxTEST_DIALOG(clickMenu(editor, C::LoadGraph), ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK),
                  ExpectFileDialog(good, wxID_CANCEL));
    EXPECT_EQ(editor->GetTitle(), "3D Graph Editor - " + wxString(halfFile));
}

TEST_F(EditorTest, SaveWritesANewFileAndAsksBeforeReplacingOne)
{
    show(smallGraph);
    const std::string fresh = dir.path("fresh.dg");
    wxTEST_DIALOG(clickMenu(editor, C::SaveGraph), ExpectFileDialog(fresh));
    EXPECT_EQ(editor->GetTitle(), "3D Graph Editor - " + wxString(fresh));
    // A successful save clears the modified flag and puts the new file's name in the title.
    EXPECT_EQ(view()->isModified(), 0);
    {
        // The file is read back into a separate graph, which must have the same three vertices and
        // one edge.
        DirectedGraph back;
        ASSERT_EQ(back.load(fresh.c_str()), 1);
        EXPECT_EQ(back.vertexCount(), 3);
        EXPECT_EQ(back.edgeCount(), 1);
    }

    // A new cube makes the graph modified again and gives it four vertices, the count the replaced
    // file must hold.
    clickTool(C::NewCube);
    const std::string old = dir.write("old.dg", "directed graph G {\n}\n");
    const wxString replace = "The file '" + wxString(old) + "' already exists.\nDo you want to replace it?";
    // No on the replace question leaves old.dg byte for byte as written, the title on fresh.dg,
    // and the modified flag set.
    wxTEST_DIALOG(clickMenu(editor, C::SaveGraph), ExpectFileDialog(old),
                  ExpectMessageBox(replace, "Warning", wxID_NO));
    EXPECT_EQ(readFile(old), "directed graph G {\n}\n");
    EXPECT_EQ(editor->GetTitle(), "3D Graph Editor - " + wxString(fresh));
    EXPECT_EQ(view()->isModified(), 1);
    // Yes overwrites old.dg with the four-vertex graph, renames the title, and clears the modified
    // flag.
    wxTEST_DIALOG(clickMenu(editor, C::SaveGraph), ExpectFileDialog(old),
                  ExpectMessageBox(replace, "Warning", wxID_YES));
    DirectedGraph back;
    ASSERT_EQ(back.load(old.c_str()), 1);
    EXPECT_EQ(back.vertexCount(), 4);
    EXPECT_EQ(editor->GetTitle(), "3D Graph Editor - " + wxString(old));
    EXPECT_EQ(view()->isModified(), 0);
}

// The warning gives the reason; an old file stays as it was.
TEST_F(EditorTest, AFailedSaveWarnsAndKeepsTitleAndModifiedState)
{
    show(smallGraph);
    const std::string folder = dir.path("folder");
    // A directory at the chosen path makes the replace question appear, since the path exists.
    // Writing then fails with the system's reason, "Is a directory".
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    wxTEST_DIALOG(clickMenu(editor, C::SaveGraph), ExpectFileDialog(folder),
                  ExpectMessageBox::containing("already exists", "Warning", wxID_YES),
                  ExpectMessageBox("Could not write the file '" + wxString(folder) + "' (Is a directory)!!!", "Warning"));
    // shown.dg already exists in the test directory, as the replace question and the file list
    // below show. Its content is kept to compare after the failed save.
    const std::string old = dir.path("shown.dg");
    const std::string before = readFile(old);
    // With writes set to fail after 10, the save fails partway through with "No space left on
    // device", and the warning must name that reason.
    ReplacingFile::failWritesAfterForTesting(10);  // as on a full disk
    wxTEST_DIALOG(clickMenu(editor, C::SaveGraph), ExpectFileDialog(old),
                  ExpectMessageBox::containing("already exists", "Warning", wxID_YES),
                  ExpectMessageBox("Could not write the file '" + wxString(old) + "' (No space left on device)!!!",
                                   "Warning"));
    // The forced failure is switched off before any assertion can end the test, so it cannot carry
    // over into later saves.
    ReplacingFile::failWritesAfterForTesting(-1);
    EXPECT_EQ(readFile(old), before);
    EXPECT_EQ(editor->GetTitle(), "3D Graph Editor - untitled");
    EXPECT_EQ(view()->isModified(), 1);
    // Cancelling the selector does nothing.
    wxTEST_DIALOG(clickMenu(editor, C::SaveGraph), ExpectFileDialog(dir.path("x.dg"), wxID_CANCEL));
    // Exactly the two entries remain: no x.dg from the cancelled save, and no other file left by
    // the failed saves.
    EXPECT_EQ(dir.files(), std::vector<std::string>({"folder", "shown.dg"}));
}

TEST_F(EditorTest, CopyAndRepresentationNeedASelectedVertex)
{
    show(smallGraph);
    // Copy and Representation both need a vertex. With nothing selected, and again with only an
    // edge selected, each gives the same warning and the vertex count stays 3.
    for (int id : {C::Copy, C::Representation})
        wxTEST_DIALOG(clickMenu(editor, id), ExpectMessageBox("No vertex selected", "Warning"));
    selectEdge();
    for (int id : {C::Copy, C::Representation})
        wxTEST_DIALOG(clickMenu(editor, id), ExpectMessageBox("No vertex selected", "Warning"));
    EXPECT_EQ(graph().vertexCount(), 3);

    selectVertex(1);
    // Copying vertex 1 appends a fourth vertex with that vertex's "sphere" representation.
    ASSERT_TRUE(clickMenu(editor, C::Copy));
    ASSERT_EQ(graph().vertexCount(), 4);
    EXPECT_EQ(representationOf(vertices(graph())[3]), String("sphere"));
}

TEST_F(EditorTest, RepresentationDialogChangesTheSelectedVertex)
{
    show(smallGraph);
    selectVertex(0);
    auto* shape = static_cast<OVXshape*>(objectOf(0));
    OVXgeometry* before = shape->getGeometry();
    // RealModal lets the real dialog open and runs the lambda inside its modal loop.
    RealModal real(RealModal::ofType<RepresentationDialog>(), [&](wxDialog* d) {
        auto* dialog = static_cast<RepresentationDialog*>(d);
        EXPECT_EQ(dialog->GetParent(), editor);
        EXPECT_EQ(dialog->getRepresentation(), String("sphere"));
        auto* choice = dialog->item<wxChoice>("IDC_CHOICE");
        // SetSelection alone sends no wxEVT_CHOICE, so the event is built and processed by hand to
        // reach the dialog's handler.
        choice->SetSelection(RepresentationDialog::cubeKind);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(RepresentationDialog::cubeKind);
        choice->GetEventHandler()->ProcessEvent(event);
        ASSERT_TRUE(clickWindow(dialog->item<wxButton>("ID_OK")));
    });
    ASSERT_TRUE(clickMenu(editor, C::Representation));
    EXPECT_TRUE(real.shown());
    DirectedGraphVertex* a = vertices(graph())[0];
    EXPECT_EQ(representationOf(a), String("cube"));
    OVXcolor c;
    // Before the dialog, vertex 0 has no colour attribute. The change of representation appends
    // one.
    EXPECT_TRUE(EA::readColor(a, EA::color, c)) << "the colour is appended";
    // The shape gets a new geometry object for the cube, and the new geometry holds at least one
    // reference.
    EXPECT_NE(shape->getGeometry(), before);
    EXPECT_GE(shape->getGeometry()->getReferenceCount(), 1);
}

TEST_F(EditorTest, AttributesFromTheMenuForAnEdgeAndNothingWithoutSelection)
{
    show(smallGraph);
    // With nothing selected the command opens no dialog. No RealModal is set up yet, so a dialog
    // opening here would not be answered.
    ASSERT_TRUE(clickMenu(editor, C::Attributes));  // nothing selected: no dialog
    selectEdge();
    RealModal real(RealModal::ofType<GraphAttributeDialog>(), [&](wxDialog* d) {
        auto* dialog = static_cast<GraphAttributeDialog*>(d);
        // Only the label is changed before Ok; it must end up on the graph's first edge.
        dialog->item<wxTextCtrl>("IDC_LABEL")->SetValue("road");
        ASSERT_TRUE(clickWindow(dialog->item<wxButton>("IDC_OK")));
    });
    ASSERT_TRUE(clickMenu(editor, C::Attributes));
    EXPECT_TRUE(real.shown());
    EXPECT_EQ(edges(graph())[0]->getLabel(), String("road"));
}

TEST_F(EditorTest, DeleteRemovesTheSelectedVertexOrEdge)
{
    show(smallGraph);
    // Delete with nothing selected changes nothing.
    ASSERT_TRUE(clickMenu(editor, C::Delete));  // nothing selected: nothing
    EXPECT_EQ(graph().vertexCount(), 3);
    selectEdge();
    // Deleting the selected edge also clears the selection.
    clickTool(C::Delete);
    EXPECT_EQ(graph().edgeCount(), 0);
    EXPECT_EQ(navigator()->getSelected(), nullptr);
    selectVertex(2);
    ASSERT_TRUE(clickMenu(editor, C::Delete));
    EXPECT_EQ(graph().vertexCount(), 2);
    // Two objects remain in the scene, one for each remaining vertex, since the one edge is
    // already gone.
    EXPECT_EQ(viewObjects(canvas()->getWorld()).size(), 2u);
}

TEST_F(EditorTest, SharedViewCommandsActOnTheEditorsCanvas)
{
    // Transparent ground sets the ground material's alpha to 0.5 and unchecks Solid, so only one
    // ground entry is checked at a time.
    ASSERT_TRUE(clickMenu(editor, TransparentGround));
    EXPECT_DOUBLE_EQ(editor->getGroundMaterial1()->getAlpha(), 0.5);
    EXPECT_FALSE(editor->GetMenuBar()->IsChecked(SolidGround));
    ASSERT_TRUE(clickMenu(editor, HideGround));
    EXPECT_EQ(editor->getGround()->getDrawMode(), OVX_HIDDEN);
    // The first VR click stops the repaint timer and relabels the entry to "Enable". The second
    // restarts the timer at its usual interval.
    ASSERT_TRUE(clickMenu(editor, C::VRInterface));
    EXPECT_EQ(canvas()->GetInterval(), 0);
    EXPECT_EQ(editor->GetMenuBar()->GetLabel(C::VRInterface), "Enable &VR Interface...");
    ASSERT_TRUE(clickMenu(editor, C::VRInterface));
    EXPECT_EQ(canvas()->GetInterval(), OVXCanvas::repaintInterval);
    // The colour dialog must be a child of the editor; it is answered with pure red.
    wxTEST_DIALOG(clickMenu(editor, C::Background),
                  ExpectColourDialog(wxColour(255, 0, 0)).childOf(editor));
    const std::string picture = dir.path("shot.ppm");
    wxTEST_DIALOG(clickMenu(editor, C::Screenshot), ExpectFileDialog(picture));
    const std::string file = readFile(picture);
    const wxSize size = canvas()->GetClientSize();
    // The screenshot is a binary PPM: a text header, then 3 bytes per pixel. A 400 by 300 canvas,
    // for example, gives 360000 bytes after the header.
    const std::string header = "P6\n" + std::to_string(size.x) + " " + std::to_string(size.y) + "\n255\n";
    ASSERT_EQ(file.size(), header.size() + 3u * size.x * size.y);
    // The first pixel must be exactly red, because the picture shows the background colour set
    // just before.
    EXPECT_EQ(file.substr(header.size(), 3), std::string("\xff\x00\x00", 3)) << "the background is red";
}

TEST_F(EditorTest, ClosingAsksWhenModified)
{
    clickTool(C::NewSphere);
    // After Cancel, the close box leaves the editor open: one top-level window remains once
    // pending events are handled.
    wxTEST_DIALOG(EXPECT_TRUE(clickCloseBox(editor)), ExpectMessageBox(modifiedQuestion, "Alert", wxID_CANCEL));
    pumpPending();
    EXPECT_EQ(topLevelWindows().size(), 1u);
    // The same question guards the check over all document windows. Cancel makes that check report
    // false.
    wxTEST_DIALOG(EXPECT_FALSE(everyDocumentWindowMayClose()),
                  ExpectMessageBox(modifiedQuestion, "Alert", wxID_CANCEL));
    // Exit answered with OK closes the editor, and pumping continues until no top-level window is
    // left.
    wxTEST_DIALOG(clickMenu(editor, C::ExitCommand), ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK));
    EXPECT_TRUE(pumpUntil([] { return topLevelWindows().empty(); }));
}

TEST_F(EditorTest, AnUnmodifiedEditorClosesWithoutAsking)
{
    // The weak reference becomes null once the frame is destroyed, so the test can wait for the
    // destruction itself.
    wxWeakRef<wxWindow> alive(editor);
    EXPECT_TRUE(everyDocumentWindowMayClose());
    EXPECT_TRUE(clickCloseBox(editor));
    EXPECT_TRUE(pumpUntil([&] { return !alive; }));
}

}  // namespace
