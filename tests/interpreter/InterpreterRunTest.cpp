// Runs in the interpreter window: the example units on their graphs with the
// console's lines, the scene following every match, intermediate graph and
// rewrite, pacing by snooze and step dialog, Stop, a refused second start,
// the run settings, the unit chooser, layout plug-ins and tracing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <regex>
#include <thread>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "app/CpuDialogs.h"
#include "app/LayoutDialog.h"
#include "app/LayoutPlugin.h"
#include "app/SourceDisplayFrame.h"
#include "app/TransformationUnitDialog.h"
#include "foundation/Random.h"
#include "graph/Attribute.h"
#include "graph/DirectedGraphEdge.h"
#include "graph/DirectedGraphVertex.h"
#include "language/InterpreterCPU.h"
#include "scene/OVXcamera.h"
#include "scene/OVXobject.h"
#include "scene/OVXquaternion.h"
#include "tests/interpreter/InterpreterFixture.h"
#include "views/ElementAttributes.h"
#include "views/GraphView.h"
#include "views/OVXCanvas.h"
#include "views/RenderLock.h"
#include "views/SceneCommands.h"

namespace {

using namespace zxtest;
using Clock = std::chrono::steady_clock;

using InterpreterRunTest = InterpreterTest;

const char* const banner = "== DORVA Interpreter v3 r2 ==\n\n";

// What the scene and the graph show while the worker waits in a step dialog.
struct StepView {
    int marked;
    int relabelled;  // vertices labelled b
    bool operator==(const StepView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const StepView& v)
{
    return out << "{" << v.marked << ", " << v.relabelled << "}";
}

// Answers the step dialogs of a run, in order, each with its button
// ("ID_STEP", "ID_GO", "ID_STOP") after its action. All are armed at once:
// the worker's next dialog may come before the loop of the last has unwound.
// A dialog more than answers fails the test. The button is pressed by its
// command event (a real click runs the event loop until its release arrives).
class StepAnswers {
public:
    StepAnswers& then(const char* button, std::function<void(CpuDebugDialog*)> whileOpen = {})
    {
        m_modals.push_back(std::make_unique<RealModal>(RealModal::ofType<CpuDebugDialog>(), [=](wxDialog* d) {
            auto* dialog = static_cast<CpuDebugDialog*>(d);
            if (whileOpen)
                whileOpen(dialog);
            wxButton* pressed = dialog->item<wxButton>(button);
            wxCommandEvent click(wxEVT_BUTTON, pressed->GetId());
            click.SetEventObject(pressed);
            pressed->GetEventHandler()->ProcessEvent(click);
        }));
        return *this;
    }
    // Runs the event loop until every dialog was answered.
    bool answered(std::chrono::milliseconds timeout = defaultTimeout)
    {
        return pumpUntil(
            [&] {
                for (const auto& m : m_modals)
                    if (!m->shown())
                        return false;
                return true;
            },
            timeout);
    }

private:
    std::vector<std::unique_ptr<RealModal>> m_modals;
};

TEST_F(InterpreterRunTest, RunsAnExampleUnitWithTheConsoleLinesAndTheSceneInStep)
{
    ASSERT_TRUE(loadGraph(exampleGraph("sierpinski")));
    ASSERT_TRUE(runToEnd("sierpinski.g2"));
    ASSERT_TRUE(consoleContains(" seconds.\n"));
    const std::string text = consoleText().utf8_string();
    EXPECT_TRUE(std::regex_match(text, std::regex(std::string(banner) +
                                                  "RUNNING 'g2'\\.\\.\\.\nREADY 'g2'\\.\\.\\.[0-9.]+ seconds\\.\n")))
        << text;
    // Two generations: nine triangles over fifteen corners.
    std::vector<std::string> labels = vertexLabels();
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "T"), 9);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "P"), 15);
    EXPECT_EQ(graph()->edgeCount(), 27);
    EXPECT_EQ(sceneObjects(), graph()->vertexCount() + graph()->edgeCount());
    EXPECT_EQ(markedObjects(), 0);
}

TEST_F(InterpreterRunTest, SceneFollowsEveryMatchIntermediateGraphAndRewrite)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(2)));
    m_window->setSettings(-1, 1, 1, 0);
    std::vector<StepView> seen;
    // The worker waits in each dialog: the graph is the GUI thread's meanwhile.
    StepAnswers answers;
    for (int i = 0; i < 6; i++)
        answers.then("ID_STEP", [&](CpuDebugDialog*) {
            std::vector<std::string> labels = vertexLabels();
            seen.push_back({markedObjects(), static_cast<int>(std::count(labels.begin(), labels.end(), "b"))});
        });
    ASSERT_TRUE(m_window->start(unit("relabel.all")));
    ASSERT_TRUE(answers.answered());
    ASSERT_TRUE(waitUntilIdle());
    // Match marked, intermediate graph, rewrite (marks gone), for each vertex.
    EXPECT_EQ(seen, (std::vector<StepView>{{1, 0}, {1, 0}, {0, 1}, {1, 1}, {1, 1}, {0, 2}}));
    EXPECT_EQ(m_window->getSnooze(), -1);
}

TEST_F(InterpreterRunTest, WithoutShowSwitchesEachRewritePausesOnceAndGoEndsSingleStepping)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(3)));
    // Step before Start only chooses single-stepping.
    ASSERT_TRUE(clickMenu(m_window, InterpreterFrame::stepCommand));
    EXPECT_EQ(m_window->getSnooze(), -1);
    EXPECT_EQ(status(), "CPU idle");
    int relabelled = 0;
    StepAnswers answers;
    answers
        .then("ID_STEP",
              [&](CpuDebugDialog*) {
                  std::vector<std::string> labels = vertexLabels();
                  relabelled = static_cast<int>(std::count(labels.begin(), labels.end(), "b"));
              })
        .then("ID_GO");
    ASSERT_TRUE(m_window->start(unit("relabel.all")));
    EXPECT_EQ(status(), "Running all...");
    ASSERT_TRUE(answers.answered());
    EXPECT_EQ(relabelled, 1);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(vertexLabels(), (std::vector<std::string>{"b", "b", "b"}));
    EXPECT_EQ(m_window->getSnooze(), 0);
    EXPECT_FALSE(consoleText().Contains("aborted"));
}

TEST_F(InterpreterRunTest, StepDialogStopAbortsTheRun)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(3)));
    m_window->setSettings(-1, 0, 0, 0);
    StepAnswers answers;
    answers.then("ID_STOP");
    ASSERT_TRUE(m_window->start(unit("relabel.all")));
    ASSERT_TRUE(answers.answered());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(consoleContains("RUNNING 'all'...\nProgram aborted by user\nREADY 'all'...")) << consoleText();
    EXPECT_EQ(vertexLabels(), (std::vector<std::string>{"a", "a", "b"}));
}

TEST_F(InterpreterRunTest, StopWhileTheStepDialogIsOpenEndsTheDialogAndTheRun)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(3)));
    m_window->setSettings(-1, 0, 0, 0);
    RealModal modal(RealModal::ofType<CpuDebugDialog>(), [&](wxDialog* dialog) {
        m_window->OnMenuCommand(InterpreterFrame::stopCommand);
        EXPECT_FALSE(dialog->IsModal());
    });
    ASSERT_TRUE(m_window->start(unit("relabel.all")));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(modal.shown());
    EXPECT_TRUE(consoleContains("Program aborted by user\nREADY 'all'...")) << consoleText();
    EXPECT_EQ(vertexLabels(), (std::vector<std::string>{"a", "a", "b"}));
}

TEST_F(InterpreterRunTest, SnoozePacesEachRewriteAndStopCutsAPauseShort)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(3)));
    m_window->setSettings(150, 0, 0, 0);
    const auto begin = Clock::now();
    ASSERT_TRUE(runToEnd("relabel.all"));
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(450));

    // A long pause: Stop ends it at once.
    ASSERT_TRUE(loadGraph(isolatedVertices(3)));
    emptyConsole();
    m_window->setSettings(60000, 0, 0, 0);
    ASSERT_TRUE(m_window->start(unit("relabel.all")));
    ASSERT_TRUE(pumpUntil([&] { return consoleText().Contains("RUNNING"); }));
    const auto stop = Clock::now();
    ASSERT_TRUE(clickMenu(m_window, InterpreterFrame::stopCommand));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_LT(Clock::now() - stop, std::chrono::seconds(5));
    EXPECT_TRUE(consoleContains("Program aborted by user\nREADY 'all'...")) << consoleText();
    // Stop when nothing runs returns at once.
    ASSERT_TRUE(clickMenu(m_window, InterpreterFrame::stopCommand));
    EXPECT_EQ(status(), "CPU idle");
}

TEST_F(InterpreterRunTest, SecondStartIsRefusedAndTheRunGoesOn)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(2)));
    m_window->setSettings(60000, 0, 0, 0);
    ASSERT_TRUE(m_window->start(unit("relabel.all")));
    ASSERT_TRUE(pumpUntil([&] { return consoleText().Contains("RUNNING"); }));
    wxTEST_DIALOG(EXPECT_FALSE(m_window->start(unit("relabel.all"))),
                  ExpectMessageBox("Could not start the execution!\nSee console output for more information!",
                                   "Alert"));
    EXPECT_TRUE(consoleShows(wxString(banner) + "RUNNING 'all'...\n" + banner +
                             "There is currently a program running!\n"))
        << consoleText();
    EXPECT_EQ(status(), "Running all...");
    EXPECT_TRUE(m_window->getCPU().isRunning());
    // Nothing opens while it runs.
    EXPECT_FALSE(clickMenu(m_window, InterpreterFrame::propertiesCommand));
    m_window->OnMenuCommand(InterpreterFrame::propertiesCommand);
    m_window->OnMenuCommand(InterpreterFrame::chooseLayoutCommand);
    ASSERT_TRUE(clickMenu(m_window, InterpreterFrame::stopCommand));
    ASSERT_TRUE(waitUntilIdle());
}

TEST_F(InterpreterRunTest, PropertiesDialogEditsTheSettings)
{
    auto edit = [&](const std::function<void(CpuPropertiesDialog*)>& change, const char* button) {
        RealModal modal(RealModal::ofType<CpuPropertiesDialog>(), [&](wxDialog* d) {
            auto* dialog = static_cast<CpuPropertiesDialog*>(d);
            change(dialog);
            EXPECT_TRUE(clickWindow(dialog->item<wxButton>(button)));
        });
        EXPECT_TRUE(clickMenu(m_window, InterpreterFrame::propertiesCommand));
    };
    edit(
        [](CpuPropertiesDialog* dialog) {
            EXPECT_EQ(dialog->item<wxTextCtrl>("IDC_SNOOZE")->GetValue(), "0");
            dialog->item<wxTextCtrl>("IDC_SNOOZE")->ChangeValue("250");
            EXPECT_TRUE(clickWindow(dialog->item<wxCheckBox>("IDC_MORPHISM")));
            EXPECT_TRUE(clickWindow(dialog->item<wxCheckBox>("IDC_DEBUG")));
        },
        "IDC_OK");
    EXPECT_EQ(m_window->getSnooze(), 250);
    EXPECT_EQ(m_window->getShowMorphism(), 1);
    EXPECT_EQ(m_window->getShowIntermediate(), 0);
    EXPECT_EQ(m_window->getTrace(), 1);
    edit(
        [](CpuPropertiesDialog* dialog) {
            EXPECT_EQ(dialog->item<wxTextCtrl>("IDC_SNOOZE")->GetValue(), "250");
            EXPECT_TRUE(clickWindow(dialog->item<wxCheckBox>("IDC_INTERMEDIATE")));
        },
        "IDC_CANCEL");
    EXPECT_EQ(m_window->getShowIntermediate(), 0);
}

TEST_F(InterpreterRunTest, StartRunsTheUnitChosenInTheChooser)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(2)));
    const std::string module = std::string(ZX_SOURCE_DIR) + "/examples/modules/relabel.mod";
    RealModal modal(RealModal::ofType<TransformationUnitDialog>(), [&](wxDialog* d) {
        auto* dialog = static_cast<TransformationUnitDialog*>(d);
        wxTEST_DIALOG(clickWindow(dialog->item<wxButton>("IDC_LOAD")),
                      ExpectFileDialog(wxString::FromUTF8(module)));
        auto* list = dialog->item<wxListBox>("IDC_TUNITS");
        const int entry = list->FindString("relabel.all");
        ASSERT_NE(entry, wxNOT_FOUND);
        list->SetSelection(entry);
        EXPECT_TRUE(clickWindow(dialog->item<wxButton>("IDC_OK")));
    });
    ASSERT_TRUE(clickMenu(m_window, InterpreterFrame::startCommand));
    EXPECT_TRUE(modal.shown());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(vertexLabels(), (std::vector<std::string>{"b", "b"}));
    EXPECT_TRUE(consoleContains("READY 'all'")) << consoleText();
}

// Chooses the named layout plug-in in the chooser; its description shows.
void chooseLayout(InterpreterFrame* window, const wxString& name, wxString& description)
{
    RealModal modal(RealModal::ofType<LayoutDialog>(), [&](wxDialog* d) {
        auto* dialog = static_cast<LayoutDialog*>(d);
        auto* list = dialog->item<wxListBox>("IDC_ALGORITHMS");
        std::vector<wxString> entries;
        for (unsigned i = 0; i < list->GetCount(); i++)
            entries.push_back(list->GetString(i));
        EXPECT_EQ(entries, (std::vector<wxString>{"Circle", "Coordinates", "ForceDirected"}));
        list->SetSelection(list->FindString(name));
        wxCommandEvent selected(wxEVT_LISTBOX, list->GetId());
        selected.SetEventObject(list);
        selected.SetInt(list->GetSelection());
        list->GetEventHandler()->ProcessEvent(selected);
        description = dynamic_cast<wxTextCtrl*>(dialog->findItem("textWindow"))->GetValue();
        EXPECT_TRUE(clickWindow(dialog->item<wxButton>("ID_OK")));
    });
    EXPECT_TRUE(clickMenu(window, InterpreterFrame::chooseLayoutCommand));
    EXPECT_TRUE(modal.shown());
}

OVXp3 positionOf(DirectedGraphVertex* v)
{
    auto* a = dynamic_cast<VectorAttribute*>(v->findAttribute("position"));
    return a ? SceneDocument::vectorToPoint(a->getValue()) : OVXp3(1e9, 1e9, 1e9);
}

TEST_F(InterpreterRunTest, ChosenLayoutPluginRunsAfterEveryRewrite)
{
    wxString description;
    chooseLayout(m_window, "Circle", description);
    EXPECT_TRUE(description.StartsWith("Circle: ")) << description;
    ASSERT_NE(m_window->getLayout(), nullptr);
    EXPECT_TRUE(m_window->getLayout()->path().matches("*/Circle.layout"));

    ASSERT_TRUE(loadGraph(isolatedVertices(6)));
    m_window->setSettings(-1, 0, 0, 0);
    // After the first rewrite the vertices stand on one circle, and so do
    // their objects; choosing another plug-in now is refused.
    StepAnswers answers;
    answers.then("ID_GO", [&](CpuDebugDialog*) {
        EXPECT_FALSE(m_window->GetMenuBar()->IsEnabled(InterpreterFrame::chooseLayoutCommand));
        OVXp3 centre(0, 0, 0);
        const int n = graph()->vertexCount();
        for (auto* v = graph()->getVertices()->headNode(); v; v = v->next)
            centre = centre + positionOf(*v->item) * (1.0 / n);
        std::vector<double> radii;
        for (auto* v = graph()->getVertices()->headNode(); v; v = v->next) {
            const OVXp3 p = positionOf(*v->item);
            radii.push_back(std::hypot(p.x - centre.x, p.y - centre.y, p.z - centre.z));
            const OVXp3 shown = m_window->getView()->objectOf(*v->item)->getPosition(0);
            EXPECT_NEAR(shown.x, p.x, 1e-6);
            EXPECT_NEAR(shown.z, p.z, 1e-6);
        }
        for (double r : radii)
            EXPECT_NEAR(r, radii.front(), 1e-6);
        EXPECT_GT(radii.front(), 0.5);
    });
    ASSERT_TRUE(m_window->start(unit("relabel.all")));
    ASSERT_TRUE(answers.answered());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(m_window->GetMenuBar()->IsEnabled(InterpreterFrame::chooseLayoutCommand));
}

double numberOf(DirectedGraphVertex* v, const char* name)
{
    auto* a = dynamic_cast<RealAttribute*>(v->findAttribute(name));
    return a ? a->value() : NAN;
}

// With the Coordinates layout every vertex stands where its x and y say, four
// units per unit on the ground: after two generations the corners are the
// points of the start triangle's sides cut in four, and each triangle's
// marker stands at the centre of its three corners.
TEST_F(InterpreterRunTest, CoordinatesLayoutDrawsTheSierpinskiTriangles)
{
    wxString description;
    chooseLayout(m_window, "Coordinates", description);
    EXPECT_TRUE(description.StartsWith("Coordinates: ")) << description;
    ASSERT_TRUE(loadGraph(exampleGraph("sierpinski")));
    m_window->setSettings(0, 0, 0, 0);
    ASSERT_TRUE(runToEnd("sierpinski.g2"));
    auto shown = [&](DirectedGraphVertex* v) { return m_window->getView()->objectOf(v)->getPosition(0); };

    // The corners of the start graph, and the points that cut its sides in four.
    const OVXp3 a(-2, -1.732, 0), b(2, -1.732, 0), c(0, 1.732, 0);
    std::vector<OVXp3> expected;
    for (int i = 0; i <= 4; i++)
        for (int j = 0; i + j <= 4; j++) {
            const OVXp3 p = a + (b - a) * (i / 4.0) + (c - a) * (j / 4.0);
            expected.emplace_back(4 * p.x, 1, -4 * p.y);
        }
    std::vector<OVXp3> corners;
    int markers = 0;
    for (auto* n = graph()->getVertices()->headNode(); n; n = n->next) {
        DirectedGraphVertex* v = *n->item;
        const OVXp3 p = shown(v);
        EXPECT_NEAR(p.x, 4 * numberOf(v, "x"), 1e-9) << v->label().cstr();
        EXPECT_NEAR(p.y, 1, 1e-9);
        EXPECT_NEAR(p.z, -4 * numberOf(v, "y"), 1e-9);
        if (v->label() == "P") {
            corners.push_back(p);
            continue;
        }
        ASSERT_EQ(v->label(), String("T"));
        markers++;
        OVXp3 centre(0, 0, 0);
        for (auto* e = v->getOutgoing()->headNode(); e; e = e->next)
            centre = centre + shown((*e->item)->getTarget()) * (1.0 / 3);
        EXPECT_LT((centre - p).length(), 1e-9) << "marker at " << p.x << ", " << p.z;
    }
    EXPECT_EQ(markers, 9);
    ASSERT_EQ(corners.size(), expected.size());
    for (const OVXp3& point : expected)
        EXPECT_EQ(std::count_if(corners.begin(), corners.end(),
                                [&](const OVXp3& corner) { return (corner - point).length() < 1e-9; }),
                  1)
            << "one corner at " << point.x << ", " << point.z;
}

TEST_F(InterpreterRunTest, TracingShowsEachStatementInTheWindowsOwnSourceDisplay)
{
    // A second window: each traces into its own display.
    ASSERT_TRUE(clickMenu(m_main, MainFrame::newInterpreterCommand));
    InterpreterFrame* second = nullptr;
    for (wxWindow* w : m_main->GetChildren())
        if (auto* frame = dynamic_cast<InterpreterFrame*>(w); frame && frame != m_window)
            second = frame;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(theSourceDisplay, second->getSourceDisplay());
    second->Destroy();
    ASSERT_TRUE(pumpUntil([&] { return theSourceDisplay == m_window->getSourceDisplay(); }));

    ASSERT_TRUE(loadGraph(isolatedVertices(1)));
    m_window->setSettings(-1, 0, 0, 1);
    SourceDisplayFrame* display = m_window->getSourceDisplay();
    const std::string module = std::string(ZX_SOURCE_DIR) + "/examples/modules/relabel.mod";
    wxString selected;
    StepAnswers answers;
    answers.then("ID_GO", [&](CpuDebugDialog*) {
        EXPECT_TRUE(display->IsShown());
        EXPECT_EQ(display->GetTitle(), "DEBUG Source display - " + wxString::FromUTF8(module));
        selected = display->getTextWindow()->GetStringSelection();
    });
    ASSERT_TRUE(m_window->start(unit("relabel.all")));
    ASSERT_TRUE(answers.answered());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_FALSE(selected.empty());
    EXPECT_TRUE(wxString("as long as possible relabel.mark all").Contains(selected)) << selected;

    // Without tracing the next statement hides it.
    ASSERT_TRUE(loadGraph(isolatedVertices(1)));
    m_window->setSettings(0, 0, 0, 0);
    ASSERT_TRUE(runToEnd("relabel.all"));
    EXPECT_TRUE(pumpUntil([&] { return !display->IsShown(); }));
}

// The graph's vertices and edges by their labels and positions, sorted (the
// lists' order is the engine's own).
std::string placedGraph(DirectedGraph& g)
{
    auto describe = [](DirectedGraphVertex* v) {
        OVXp3 p;
        ElementAttributes::readPoint(v, ElementAttributes::position, p);
        char text[128];
        std::snprintf(text, sizeof text, "%s(%.17g %.17g %.17g)", v->label().cstr(), p.x, p.y, p.z);
        return std::string(text);
    };
    std::vector<std::string> lines;
    for (auto* n = g.getVertices()->headNode(); n; n = n->next)
        lines.push_back(describe(*n->item));
    for (auto* n = g.getEdges()->headNode(); n; n = n->next)
        lines.push_back(describe((*n->item)->getSource()) + " " + (*n->item)->label().cstr() + " " +
                        describe((*n->item)->getTarget()));
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// With snooze 0 a step that finds a frame being drawn (here: the test holding
// the render lock through the whole run) does not wait for it: the scene
// stays as it was while the graph goes on, and takes every step once the run
// has ended. The random positions are drawn as the steps happen, so the
// graph ends as a run that synchronised at every step leaves it.
TEST_F(InterpreterRunTest, StepsThatFindTheSceneBusyCatchUpAfterTheRunWithTheSameGraph)
{
    zx::setRandomizeFrozen(true);
    std::string graphs[2];
    for (int held = 0; held < 2; held++) {
        ASSERT_TRUE(loadGraph(exampleGraph("sierpinski")));
        m_window->setSettings(0, 0, 0, 0);
        const int before = sceneObjects();
        if (!held) {
            ASSERT_TRUE(runToEnd("sierpinski.g3"));
        } else {
            {
                RenderLock frame(m_window->getView()->getContext());
                ASSERT_TRUE(m_window->start(unit("sierpinski.g3")));
                // The worker never waits for the lock: it ends without the GUI thread.
                const auto giveUp = Clock::now() + std::chrono::seconds(30);
                while (m_window->getCPU().isRunning() && Clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ASSERT_FALSE(m_window->getCPU().isRunning());
                EXPECT_EQ(sceneObjects(), before);
            }
            ASSERT_TRUE(waitUntilIdle());
        }
        EXPECT_GT(graph()->vertexCount(), 50);
        // One object per element, each vertex's where its "position" says.
        EXPECT_EQ(sceneObjects(), graph()->vertexCount() + graph()->edgeCount());
        int misplaced = 0;
        for (auto* n = graph()->getVertices()->headNode(); n; n = n->next) {
            OVXobject* object = m_window->getView()->objectOf(*n->item);
            OVXp3 position;
            if (!object || !ElementAttributes::readPoint(*n->item, ElementAttributes::position, position) ||
                (object->getPosition(1) - position).length() > 1e-9)
                misplaced++;
        }
        EXPECT_EQ(misplaced, 0);
        graphs[held] = placedGraph(*graph());
    }
    zx::setRandomizeFrozen(false);
    EXPECT_EQ(graphs[1], graphs[0]);
}

// The synchronisations of a run are paced from its start, the first one too:
// a run that ends within the interval (20 ms) leaves its whole scene change to
// the catch-up once it has ended, and the scene ends as after any run. (A run
// that took longer, on a busy machine, proves nothing either way.)
TEST_F(InterpreterRunTest, ShortRunLeavesEvenItsFirstStepToTheCatchUp)
{
    ASSERT_TRUE(loadGraph(exampleGraph("sierpinski")));
    m_window->setSettings(0, 0, 0, 0);
    const int before = sceneObjects();
    const int vertices = graph()->vertexCount();
    const auto began = Clock::now();
    ASSERT_TRUE(m_window->start(unit("sierpinski.g1")));
    // The run watch needs the event loop: the window has not caught up yet.
    const auto giveUp = began + std::chrono::seconds(30);
    while (m_window->getCPU().isRunning() && Clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto took = Clock::now() - began;
    ASSERT_FALSE(m_window->getCPU().isRunning());
    ASSERT_GT(graph()->vertexCount(), vertices);
    const int whileBehind = sceneObjects();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(sceneObjects(), graph()->vertexCount() + graph()->edgeCount());
    if (took < std::chrono::milliseconds(15)) {
        EXPECT_EQ(whileBehind, before);
    }
}

// The screenshot of the README: a Sierpinski run in its third generation,
// paused at a marked match, the vertices placed by the Coordinates layout,
// with labels, seen from above the ground's front edge.
TEST_F(InterpreterRunTest, SierpinskiRunInTheMiddle)
{
    EnvVar font("ZentabrixFont", ZX_TEST_FONT);
    wxString description;
    chooseLayout(m_window, "Coordinates", description);
    ASSERT_TRUE(loadGraph(exampleGraph("sierpinski")));
    m_window->setSettings(0, 0, 0, 0);
    ASSERT_TRUE(runToEnd("sierpinski.g2"));
    // One more generation, step by step: match, rewrite, ... after five of
    // its nine splits the next match shows.
    m_window->setSettings(-1, 1, 0, 0);
    StepAnswers answers;
    for (int i = 0; i < 10; i++)
        answers.then("ID_STEP");
    answers.then("ID_GO", [&](CpuDebugDialog* dialog) {
        dialog->Move(900, 600);
        {
            RenderLock lock(m_window->getView()->getContext());
            OVXcamera* camera = m_window->getView()->getCamera(0);
            camera->setPosition(OVXp3(0, -18, -11.5));
            camera->setOrientation(OVXquaternion(58, 0, 0));
        }
        m_window->getCanvas()->OnPaint();
        pumpPending();
        const wxImage shown = captureWindow(m_window);
        ASSERT_TRUE(shown.IsOk());
        const wxString saved = saveScreenshot(shown, "interpreter");
        EXPECT_FALSE(saved.empty());
        EXPECT_GT(markedObjects(), 0);
    });
    ASSERT_TRUE(m_window->start(unit("sierpinski.g1")));
    ASSERT_TRUE(answers.answered(std::chrono::minutes(2)));
    ASSERT_TRUE(waitUntilIdle());
}

}  // namespace
