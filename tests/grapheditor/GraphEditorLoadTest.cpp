// Long loads in the graph editor: the progress window (shown at once here:
// the seam sets its delay to 0) with the stages of the load while every other
// window is disabled and the canvas holds its picture; Cancel by a real click
// while the file is read or the scene is built keeps graph, scene objects,
// selection, title, modified flag and camera; quick loads show no window.

#include <wx/dialog.h>

#include <string>
#include <vector>

#include "EditorFixture.h"
#include "app/LoadProgress.h"
#include "tests/support/gui/Keys.h"

namespace {

using namespace grapheditortest;
using namespace zxtest;
using C = GraphEditorFrame;
using Stage = GraphView::LoadStage;

// n labelled vertices in a row, each joined to the next: several blocks of
// the file and several reports of building.
std::string row(int n)
{
    std::string text = "directed graph Row {\n";
    for (int i = 1; i <= n; i++)
        text += "vertex " + std::to_string(i) + " { label r" + std::to_string(i) + " vector position = (" +
                std::to_string(i) + " 0 0) }\n";
    for (int i = 1; i < n; i++)
        text += "edge " + std::to_string(i) + " -> " + std::to_string(i + 1) + "\n";
    return text + "}\n";
}

// n labelled green vertices on a square grid in the ground plane, each joined
// to the next: a picture drawn in many parts.
std::string greenGrid(int n)
{
    int side = 1;
    while (side * side < n)
        side++;
    std::string text = "directed graph GreenGrid {\n";
    for (int i = 1; i <= n; i++)
        text += "vertex " + std::to_string(i) + " { label g" + std::to_string(i) + " vector position = (" +
                std::to_string(i % side - side / 2) + " 0 " + std::to_string(i / side - side / 2) +
                ") vector color = (0 1 0) }\n";
    for (int i = 1; i < n; i++)
        text += "edge " + std::to_string(i) + " -> " + std::to_string(i + 1) + "\n";
    return text + "}\n";
}

bool green(int r, int g, int b)
{
    return g > 60 && r < g / 3 && b < g / 3;
}

// What the progress window went through, as its watcher saw it.
struct Watched {
    std::vector<Stage> stages;
    bool shownOnScreen = true;
    bool othersDisabled = true;
    bool canvasHeld = true;
};

class EditorLoadTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        LoadProgress::setDelayForTesting(std::chrono::milliseconds(0));
        big = dir.write("row.dg", row(3000));
    }
    void TearDown() override
    {
        LoadProgress::watchForTesting({});
        LoadProgress::setDelayForTesting(std::chrono::milliseconds(-1));
        EditorTest::TearDown();
    }

    // Watches every shown report; at the first one of stage cancelAt (if
    // given), clicks Cancel, or the window's close box, as a user does.
    void watch(Watched& w, const Stage* cancelAt = nullptr, bool closeBox = false)
    {
        LoadProgress::watchForTesting([this, &w, cancelAt, closeBox](LoadProgress& progress) {
            wxDialog* window = progress.window();
            w.shownOnScreen = w.shownOnScreen && window && pumpUntil([&] { return window->IsShownOnScreen(); });
            w.othersDisabled = w.othersDisabled && !editor->IsEnabled();
            w.canvasHeld = w.canvasHeld && canvas()->isHeld();
            if (w.stages.empty() || w.stages.back() != progress.stage())
                w.stages.push_back(progress.stage());
            if (cancelAt && progress.stage() == *cancelAt && !progress.cancelled()) {
                if (closeBox)
                    EXPECT_TRUE(clickCloseBox(window));
                else
                    EXPECT_TRUE(clickWindow(window->FindWindow(wxID_CANCEL)));
                EXPECT_TRUE(pumpUntil([&] { return progress.cancelled(); }));
            }
        });
    }

    std::string big;
};

TEST_F(EditorLoadTest, ALongLoadShowsItsProgressAndReplacesTheGraph)
{
    show(smallGraph);
    Watched w;
    watch(w);
    wxTEST_DIALOG(clickMenu(editor, C::LoadGraph), ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK),
                  ExpectFileDialog(big));
    EXPECT_EQ(graph().vertexCount(), 3000);
    EXPECT_EQ(viewObjects(canvas()->getWorld()).size(), 5999u);
    EXPECT_EQ(editor->GetTitle(), "3D Graph Editor - " + wxString(big));
    EXPECT_EQ(view()->isModified(), 1);

    const std::vector<Stage> stages = {Stage::reading, Stage::building};
    EXPECT_EQ(w.stages, stages);
    EXPECT_TRUE(w.shownOnScreen);
    EXPECT_TRUE(w.othersDisabled) << "nothing but Cancel can be used during the load";
    EXPECT_TRUE(w.canvasHeld) << "the half-built scene is not drawn";
    EXPECT_EQ(findTopLevelWindow(LoadProgress::title), nullptr);
    EXPECT_TRUE(editor->IsEnabled());
    EXPECT_FALSE(canvas()->isHeld());
    EXPECT_TRUE(waitFrames(2)) << "the new scene is drawn";
}

// Without backing store, the X server leaves in the canvas what was on the
// screen where a window over it went away during a load (a question box, the
// file selector, another program's window): the held canvas puts the old
// graph's picture there again, and the progress window stays in front.
TEST_F(EditorLoadTest, WhereAWindowLeftTheCanvasDuringALoadTheOldPictureShowsAgain)
{
    show(smallGraph);
    // A tool under a resting pointer would show its tool tip over the canvas
    // once the load has disabled the window.
    ASSERT_TRUE(movePointer(editor, wxPoint(editor->GetSize().x + 40, 40)));
    ASSERT_TRUE(pumpUntil([&] { return canvas()->isUpToDate(); }));
    const wxImage before = screenAsIs(canvas());
    bool watched = false, covered = false, held = false;
    wxImage during;
    wxRect progressBox;
    LoadProgress::watchForTesting([&](LoadProgress& progress) {
        if (watched)
            return;
        watched = true;
        wxDialog* window = progress.window();
        ASSERT_TRUE(window && pumpUntil([&] { return window->IsShownOnScreen(); }));
        covered = viewstest::coverAndUncover(canvas(), wxColour(255, 0, 255));
        progressBox = window->GetScreenRect();
        progressBox.Offset(-canvas()->GetScreenPosition());
        progressBox.Inflate(4);
        pumpUntil(
            [&] {
                during = screenAsIs(canvas());
                return viewstest::differingPixels(during, before, [&](int x, int y) {
                           return !progressBox.Contains(x, y);
                       }) == 0;
            },
            std::chrono::milliseconds(3000));
        held = canvas()->isHeld();
    });
    wxTEST_DIALOG(clickMenu(editor, C::LoadGraph), ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK),
                  ExpectFileDialog(big));
    EXPECT_EQ(graph().vertexCount(), 3000);
    ASSERT_TRUE(watched && covered && held);
    auto outsideTheProgressWindow = [&](int x, int y) { return !progressBox.Contains(x, y); };
    EXPECT_GT(viewstest::differingPixels(before, wxImage(before.GetSize()), outsideTheProgressWindow), 100)
        << "the old graph is seen beside the progress window";
    EXPECT_EQ(viewstest::differingPixels(during, before, outsideTheProgressWindow), 0)
        << saveScreenshot(sideBySide({during, before}), "grapheditor_load_uncovered");
}

TEST_F(EditorLoadTest, CancelKeepsGraphSceneSelectionTitleAndCamera)
{
    show(smallGraph);
    clickTool(C::TopView);
    selectVertex(0);
    OVXobject* selected = navigator()->getSelected();
    editor->SetTitle("3D Graph Editor - kept");
    const OVXp3 cameraAt = canvas()->getWorld()->getCamera()->getPosition(1);
    struct Case {
        Stage stage;
        bool closeBox;
    };
    for (const Case& c : {Case{Stage::reading, false}, Case{Stage::building, false}, Case{Stage::building, true}}) {
        const Stage stage = c.stage;
        SCOPED_TRACE(testing::Message() << "stage " << static_cast<int>(stage) << " close box " << c.closeBox);
        const std::vector<OVXobject*> objects = viewObjects(canvas()->getWorld());
        DirectedGraph* kept = view()->getGraph();
        const int modified = view()->isModified();
        Watched w;
        watch(w, &stage, c.closeBox);
        ConsoleCapture console;
        wxTEST_DIALOG(clickMenu(editor, C::LoadGraph), ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK),
                      ExpectFileDialog(big));
        EXPECT_EQ(w.stages.back(), stage);
        EXPECT_EQ(view()->getGraph(), kept);
        EXPECT_EQ(graph().vertexCount(), 3);
        EXPECT_EQ(viewObjects(canvas()->getWorld()), objects);
        EXPECT_EQ(navigator()->getSelected(), selected);
        EXPECT_EQ(editor->GetTitle(), "3D Graph Editor - kept");
        EXPECT_EQ(view()->isModified(), modified);
        EXPECT_EQ(canvas()->getWorld()->getCamera()->getName(), "top");
        EXPECT_TRUE(near(canvas()->getWorld()->getCamera()->getPosition(1), cameraAt));
        EXPECT_EQ(console.lines, std::vector<std::string>{"Loading '" + big + "' cancelled"});
        EXPECT_EQ(findTopLevelWindow(LoadProgress::title), nullptr);
        EXPECT_TRUE(editor->IsEnabled());
        EXPECT_FALSE(canvas()->isHeld());
    }
    // The old graph is the editor's as before: a real click still selects.
    navigator()->deselectAll();
    clickTool(C::PerspectiveView);
    selectVertex(1);
}

// A user replaces a large graph through the menu (its keys, the file
// selector) while a frame of it is being drawn in parts: the frame goes as
// the load begins, nothing of the old graph is drawn while the load runs,
// and the next picture is the new graph's.
TEST_F(EditorLoadTest, ALoadThroughTheMenuDropsTheOldGraphsFrameAndShowsTheNewGraphNext)
{
    show(greenGrid(1500).c_str());
    ASSERT_GT(viewstest::countPixels(captureWindow(canvas()), green), 1000);
    canvas()->setFrameSlice(std::chrono::milliseconds(0));
    canvas()->requestFrame();
    ASSERT_TRUE(pumpUntil([&] { return canvas()->isFrameSplit(); }));
    const int oldFrames = frames->frames;

    int reports = 0, drawnDuringLoad = 0;
    LoadProgress::watchForTesting([&](LoadProgress&) {
        reports++;
        drawnDuringLoad += canvas()->isFrameOnItsWay();
    });
    const std::string traffic = ZX_SOURCE_DIR "/examples/graphs/traffic.dg";
    const wxString title = "3D Graph Editor - " + wxString(traffic);
    auto loadThroughTheMenu = [&] {
        return pressKeys(canvas(), {Key{'f', wxMOD_ALT}, Key{'l'}}) &&
               pumpUntil([&] { return editor->GetTitle() == title; });
    };
    bool loaded = false;
    wxTEST_DIALOG(loaded = loadThroughTheMenu(), ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK),
                  ExpectFileDialog(traffic));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(graph().vertexCount(), 4);
    EXPECT_GT(reports, 0);
    EXPECT_EQ(drawnDuringLoad, 0) << "the old graph was drawn while the load ran";
    EXPECT_TRUE(!canvas()->isFrameOnItsWay() || frames->frames > oldFrames)
        << "a frame of the old graph waits to be shown";

    ASSERT_TRUE(pumpUntil([&] { return canvas()->isUpToDate(); }));
    const wxImage shown = captureWindow(canvas());
    EXPECT_EQ(viewstest::countPixels(shown, green), 0) << saveScreenshot(shown, "grapheditor_replaced");
    EXPECT_GT(viewstest::countPixels(shown, [](int r, int g, int b) { return b > 150 && b > 2 * r && g > 60; }), 100)
        << "the new graph's vertices";
}

TEST_F(EditorLoadTest, AQuickLoadShowsNoProgressWindow)
{
    LoadProgress::setDelayForTesting(std::chrono::milliseconds(-1));
    Watched w;
    watch(w);
    const std::string small = dir.write("small.dg", smallGraph);
    wxTEST_DIALOG(clickMenu(editor, C::LoadGraph), ExpectFileDialog(small));
    EXPECT_EQ(graph().vertexCount(), 3);
    EXPECT_TRUE(w.stages.empty());
    EXPECT_EQ(editor->GetTitle(), "3D Graph Editor - " + wxString(small));
}

}  // namespace
