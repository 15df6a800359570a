// Layout runs in the graph editor: the chooser in a real modal loop, the
// plug-in's reports shown step by step in the canvas and the progress window,
// cancelling by a real click, plug-ins without a layout; and a picture of the
// editor with an example graph laid out.

#include <wx/button.h>
#include <wx/listbox.h>

#include "EditorFixture.h"
#include "app/LayoutDialog.h"
#include "app/LayoutProgress.h"
#include "tests/language/support/LanguageTestSupport.h"
#include "views/ElementAttributes.h"
#include "views/UndoHistory.h"
#include "views/ViewCommands.h"
#include "scene/OVXquaternion.h"

namespace {

using namespace grapheditortest;
using namespace zxtest;
using C = GraphEditorFrame;
namespace EA = ElementAttributes;

const std::string testLayouts = ZX_TEST_LAYOUTS;

// An editor that watches the plug-in's reports and, when told, cancels the
// run by a real click on the progress window's Cancel at report `cancelAt`.
class WatchedEditor : public GraphEditorFrame {
public:
    WatchedEditor() : GraphEditorFrame(nullptr, "3D Graph Editor - untitled") {}

    void notify(int event, void* data1, void* data2, void* data3, void* data4) override
    {
        reports++;
        LayoutProgress* progress = getLayoutProgress();
        progressShown = progressShown && progress && progress->IsShown();
        othersDisabled = othersDisabled && !IsEnabled();
        if (reports == cancelAt && progress) {
            EXPECT_TRUE(pumpUntil([&] { return progress->IsShownOnScreen(); }));
            EXPECT_TRUE(clickWindow(progress->FindWindow(wxID_CANCEL)));
            EXPECT_TRUE(pumpUntil([&] { return progress->cancelled(); }));
        }
        GraphEditorFrame::notify(event, data1, data2, data3, data4);
        if (event == 5000 && data3)
            stopAsked = *static_cast<int*>(data3) != 0;
    }

    int reports = 0;
    int cancelAt = 0;
    bool progressShown = true;
    bool othersDisabled = true;
    bool stopAsked = false;
};

class EditorLayoutTest : public EditorTest {
protected:
    void SetUp() override
    {
        watched = new WatchedEditor;
        open(watched);
    }

    // Runs "L&ayout graph..." with the chooser's entry `entry` (Ok), or
    // cancels the chooser for a negative entry.
    void layOut(int entry)
    {
        RealModal chooser(RealModal::ofType<LayoutDialog>(), [&](wxDialog* d) {
            auto* dialog = static_cast<LayoutDialog*>(d);
            EXPECT_EQ(dialog->GetParent(), editor);
            if (entry < 0) {
                ASSERT_TRUE(clickWindow(dialog->item<wxButton>("ID_CANCEL")));
                return;
            }
            auto* list = dialog->item<wxListBox>("IDC_ALGORITHMS");
            int first = -1, last = -1;
            for (int y = 0; y < list->GetClientSize().y; y++)
                if (list->HitTest(wxPoint(10, y)) == entry) {
                    first = first < 0 ? y : first;
                    last = y;
                }
            ASSERT_GE(first, 0);
            ASSERT_TRUE(clickWindow(list, wxMOUSE_BTN_LEFT, wxPoint(20, (first + last) / 2)));
            ASSERT_TRUE(pumpUntil([&] { return list->GetSelection() == entry; }));
            ASSERT_TRUE(clickWindow(dialog->item<wxButton>("ID_OK")));
        });
        ASSERT_TRUE(clickMenu(editor, C::Layout));
        EXPECT_TRUE(chooser.shown());
    }

    std::vector<OVXp3> positions()
    {
        std::vector<OVXp3> out;
        for (DirectedGraphVertex* v : vertices(graph())) {
            OVXp3 p;
            EXPECT_TRUE(EA::readPoint(v, EA::position, p));
            out.push_back(p);
        }
        return out;
    }
    std::vector<OVXp3> objectPositions()
    {
        std::vector<OVXp3> out;
        for (std::size_t i = 0; i < vertices(graph()).size(); i++)
            out.push_back(objectOf(static_cast<int>(i))->getPosition(1));
        return out;
    }
    static bool same(const std::vector<OVXp3>& a, const std::vector<OVXp3>& b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); i++)
            if (!a[i].nearlyEquals(b[i], 1e-9))
                return false;
        return true;
    }

    WatchedEditor* watched = nullptr;
};

enum Entry { Full = 0, NoComplete = 1, NoDescription = 2 };

TEST_F(EditorLayoutTest, ALayoutShowsEveryStepWithItsProgress)
{
    EnvVar var("ZentabrixLayout", testLayouts.c_str());
    show(smallGraph);
    // Two steps to undo, which the layout ends: nothing undoes a layout.
    view()->getHistory()->add(new UndoState(0));
    view()->getHistory()->add(new UndoState(1));
    layOut(Full);
    EXPECT_EQ(view()->getHistory()->count(), 0);
    expectUndoTools(false, false, "after the layout");
    // The test plug-in puts vertex i at (i, 0, 0) and reports after each.
    const std::vector<OVXp3> want = {OVXp3(0, 0, 0), OVXp3(1, 0, 0), OVXp3(2, 0, 0)};
    EXPECT_TRUE(same(positions(), want));
    EXPECT_TRUE(same(objectPositions(), want));
    EXPECT_EQ(watched->reports, 3);
    EXPECT_TRUE(watched->progressShown) << "the progress window is up during the run";
    EXPECT_TRUE(watched->othersDisabled) << "nothing but Cancel can be used during the run";
    EXPECT_EQ(editor->getLayoutProgress(), nullptr);
    EXPECT_TRUE(editor->IsEnabled());
    EXPECT_EQ(canvas()->GetInterval(), OVXCanvas::repaintInterval);
    EXPECT_EQ(view()->isModified(), 1);
}

TEST_F(EditorLayoutTest, CancelStopsTheLayoutAndPutsThePositionsBack)
{
    EnvVar var("ZentabrixLayout", testLayouts.c_str());
    show(smallGraph);
    const std::vector<OVXp3> before = positions();
    watched->cancelAt = 2;
    layOut(Full);
    EXPECT_EQ(watched->reports, 2) << "the plug-in stops when asked";
    EXPECT_TRUE(watched->stopAsked);
    EXPECT_TRUE(same(positions(), before));
    EXPECT_TRUE(same(objectPositions(), before));
    EXPECT_EQ(editor->getLayoutProgress(), nullptr);
    EXPECT_TRUE(topLevelWindows().size() == 1u);
    EXPECT_TRUE(editor->IsEnabled());
}

TEST_F(EditorLayoutTest, PluginsWithoutALayoutAndACancelledChooserChangeNothing)
{
    EnvVar var("ZentabrixLayout", testLayouts.c_str());
    show(smallGraph);
    const std::vector<OVXp3> before = positions();
    layOut(NoComplete);
    layOut(-1);
    EXPECT_EQ(watched->reports, 0);
    EXPECT_TRUE(same(positions(), before));
    // A plug-in without a description still lays out.
    layOut(NoDescription);
    EXPECT_EQ(watched->reports, 3);
}

// The picture for the documentation: an example graph where its file places
// its vertices, one of them selected; then the shipped circle plug-in lays it
// out.
TEST_F(EditorLayoutTest, AnExampleGraphAsItsFilePlacesItThenLaidOut)
{
    EnvVar var("ZentabrixLayout", ZX_PLUGIN_DIR);
    EnvVar font("ZentabrixFont", ZX_TEST_FONT);
    const std::string example = std::string(ZX_SOURCE_DIR) + "/examples/graphs/traffic.dg";
    wxTEST_DIALOG(clickMenu(editor, C::LoadGraph), ExpectFileDialog(example));
    ASSERT_GT(graph().vertexCount(), 2);
    {
        RenderLock lock(canvas()->getContext());
        canvas()->getWorld()->getCamera()->setPosition(OVXp3(0.4, -2.2, -4.2));
        canvas()->getWorld()->getCamera()->setOrientation(OVXquaternion(6, 0, 0));
    }
    clickTool(C::SelectMode);
    selectVertex(2);
    ASSERT_TRUE(waitFrames(3));
    wxImage shown = captureWindow(editor);
    ASSERT_TRUE(shown.IsOk());
    EXPECT_FALSE(saveScreenshot(shown, "graph-editor").empty());

    const std::vector<OVXp3> before = positions();
    layOut(0);  // Circle, Coordinates, ForceDirected
    EXPECT_EQ(watched->reports, 1);
    EXPECT_FALSE(same(positions(), before));
    EXPECT_TRUE(same(objectPositions(), positions()));
}

// Once shown and laid out, an untouched editor draws nothing, labels, edges
// and ground included; a change is drawn by a frame or a few, and then it
// rests again.
TEST_F(EditorLayoutTest, AnUntouchedEditorDrawsNothingAndAChangeAFrameOrAFew)
{
    EnvVar var("ZentabrixLayout", ZX_PLUGIN_DIR);
    EnvVar font("ZentabrixFont", ZX_TEST_FONT);
    const std::string example = std::string(ZX_SOURCE_DIR) + "/examples/graphs/traffic.dg";
    wxTEST_DIALOG(clickMenu(editor, C::LoadGraph), ExpectFileDialog(example));
    layOut(2);  // ForceDirected
    EXPECT_GT(watched->reports, 0);
    auto framesIn = [&](std::chrono::milliseconds time) {
        const int before = frames->frames;
        pumpUntil([] { return false; }, time);
        return frames->frames - before;
    };
    ASSERT_TRUE(pumpUntil([&] { return canvas()->isUpToDate(); }));
    EXPECT_EQ(framesIn(std::chrono::milliseconds(1500)), 0) << "untouched";

    const int before = frames->frames;
    clickTool(C::NewCube);
    ASSERT_TRUE(pumpUntil([&] { return canvas()->isUpToDate(); }));
    EXPECT_GE(frames->frames - before, 1);
    EXPECT_LE(frames->frames - before, 3);
    EXPECT_EQ(framesIn(std::chrono::milliseconds(500)), 0) << "after the change";
}

}  // namespace
