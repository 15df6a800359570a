// Long loads of the interpreter window's initial graph, through the graph-class
// handler: the progress window (its delay set to 0 by the seam) hears the
// handler's reading and the building of the scene; Cancel by a real click
// keeps the graph and its scene, and a cancelled load for the module editor's
// "&Run unit..." starts nothing.

#include <gtest/gtest.h>

#include <wx/dialog.h>

#include <vector>

#include "app/LoadProgress.h"
#include "app/ModuleEditorFrame.h"
#include "scene/OVXscene.h"
#include "tests/interpreter/InterpreterFixture.h"
#include "views/GraphView.h"
#include "views/OVXCanvas.h"

namespace {

using namespace zxtest;
using Stage = GraphView::LoadStage;

// Collects the scene objects of subtype -1 under the world's root, in list order; comparing them
// before and after a cancelled load shows the same objects were kept, pointer for pointer.
std::vector<OVXobject*> viewObjects(InterpreterFrame* window)
{
    std::vector<OVXobject*> out;
    for (auto* n = window->getCanvas()->getWorld()->getRoot()->getSiblings().headNode(); n; n = n->next)
        if ((*n->item)->getSubtype() == -1)
            out.push_back(*n->item);
    return out;
}

class InterpreterLoadTest : public InterpreterTest {
protected:
    void SetUp() override
    {
        InterpreterTest::SetUp();
        // A delay of 0 makes the progress window appear at once, so even these loads report their
        // stages.
        LoadProgress::setDelayForTesting(std::chrono::milliseconds(0));
    }
    void TearDown() override
    {
        // The watcher is cleared before the base teardown, because it captures a vector that lives
        // in the test body and would dangle afterwards.
        LoadProgress::watchForTesting({});
        LoadProgress::setDelayForTesting(std::chrono::milliseconds(-1));
        InterpreterTest::TearDown();
    }

    // Records the stages the progress window shows; cancels by a real click
    // on Cancel at the first report of stage cancelAt, when given.
    void watch(std::vector<Stage>& stages, const Stage* cancelAt = nullptr)
    {
        // A stage is recorded only when it differs from the last one, so the reports reading,
        // reading, building record {reading, building}; once cancelled() is true the Cancel branch
        // is not taken again.
        LoadProgress::watchForTesting([&stages, cancelAt](LoadProgress& progress) {
            if (stages.empty() || stages.back() != progress.stage())
                stages.push_back(progress.stage());
            if (cancelAt && progress.stage() == *cancelAt && !progress.cancelled()) {
                wxDialog* window = progress.window();
                EXPECT_TRUE(pumpUntil([&] { return window->IsShownOnScreen(); }));
                EXPECT_TRUE(clickWindow(window->FindWindow(wxID_CANCEL)));
                EXPECT_TRUE(pumpUntil([&] { return progress.cancelled(); }));
            }
        });
    }
};

TEST_F(InterpreterLoadTest, TheHandlersReadingShowsAndCancelKeepsTheGraph)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(3)));
    // 30000 vertices give a load long enough for the progress window to show and take the click.
    const std::string big = isolatedVertices(30000);
    // The same load is cancelled once while reading and once while building; each time the old
    // graph, its scene objects and the window's state must survive.
    for (Stage stage : {Stage::reading, Stage::building}) {
        SCOPED_TRACE(static_cast<int>(stage));
        DirectedGraph* kept = graph();
        const std::vector<OVXobject*> objects = viewObjects(m_window);
        std::vector<Stage> stages;
        watch(stages, &stage);
        wxTEST_DIALOG(clickMenu(m_window, InterpreterFrame::loadCommand),
                      ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK), ExpectFileDialog(wxString::FromUTF8(big)));
        // The last recorded stage is the one cancelled, so loading went no further.
        EXPECT_EQ(stages.back(), stage);
        EXPECT_EQ(graph(), kept);
        EXPECT_EQ(graph()->vertexCount(), 3);
        EXPECT_EQ(viewObjects(m_window), objects);
        EXPECT_TRUE(consoleContains("Loading '" + wxString::FromUTF8(big) + "' cancelled")) << consoleText();
        EXPECT_EQ(findTopLevelWindow(LoadProgress::title), nullptr);
        EXPECT_TRUE(m_window->IsEnabled());
        EXPECT_FALSE(m_window->getCanvas()->isHeld());
    }

    std::vector<Stage> stages;
    watch(stages);
    ASSERT_TRUE(loadGraph(big));
    EXPECT_EQ(graph()->vertexCount(), 30000);
    EXPECT_EQ(sceneObjects(), 30000);
    const std::vector<Stage> both = {Stage::reading, Stage::building};
    EXPECT_EQ(stages, both) << "the reading inside the handler reports too";
}

// Cancelling the start graph's load for the editor's run still leaves a window, but an empty
// graph, no run and no READY line.
TEST_F(InterpreterLoadTest, ACancelledLoadForARunStartsNothing)
{
    auto* editor = new ModuleEditorFrame(m_main);
    const std::string module = std::string(ZX_SOURCE_DIR) + "/examples/modules/relabel.mod";
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(editor, ModuleEditorFrame::loadCommand)),
                  ExpectFileDialog(wxString::FromUTF8(module)));
    std::vector<Stage> stages;
    const Stage reading = Stage::reading;
    watch(stages, &reading);
    const std::string start = isolatedVertices(30000);
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(editor, ModuleEditorFrame::runCommand)),
                  ExpectFileDialog(wxString::FromUTF8(start)));
    // The run's window is the program's, not the editor's.
    InterpreterFrame* window = nullptr;
    // Searched among all top-level windows, skipping the fixture's own window.
    for (wxTopLevelWindow* w : topLevelWindows())
        if (auto* frame = dynamic_cast<InterpreterFrame*>(w); frame && frame != m_window)
            window = frame;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(stages, std::vector<Stage>{Stage::reading});
    EXPECT_FALSE(window->runShown());
    EXPECT_EQ(window->GetStatusBar()->GetStatusText(1), InterpreterFrame::idleText);
    EXPECT_EQ(window->getView()->getGraph()->vertexCount(), 0);
    EXPECT_TRUE(consoleContains("cancelled"));
    EXPECT_FALSE(consoleText().Contains("READY"));
    window->Destroy();
    editor->Destroy();
}

}  // namespace
