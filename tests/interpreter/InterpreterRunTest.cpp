// Runs in the interpreter window: the example units on their graphs with the
// console's lines, the scene following every match, intermediate graph and
// rewrite, pacing by snooze and step dialog, Stop, a refused second start,
// the run settings, the unit chooser, layout plug-ins (a slow one too) and
// tracing.

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <dlfcn.h>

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
#include "tests/support/gui/Keys.h"
#include "tests/support/gui/ToolBarInput.h"
#include "views/ElementAttributes.h"
#include "views/GraphView.h"
#include "views/GroupToolBar.h"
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

// ---- a layout plug-in that takes its time ----

// Slow.layout chosen for a window: how many calls have begun and ended, and
// how long the next ones sleep.
class SlowLayout {
public:
    explicit SlowLayout(InterpreterFrame* window) : m_handle(nullptr)
    {
        window->useLayout(ZX_SLOW_LAYOUT);
        m_handle = dlopen(ZX_SLOW_LAYOUT, RTLD_NOW | RTLD_NOLOAD);
        if (!m_handle)
            return;
        begun = reinterpret_cast<int (*)()>(dlsym(m_handle, "slowLayoutCallsBegun"));
        ended = reinterpret_cast<int (*)()>(dlsym(m_handle, "slowLayoutCallsEnded"));
        sleep = reinterpret_cast<void (*)(int)>(dlsym(m_handle, "slowLayoutSleep"));
    }
    ~SlowLayout()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    SlowLayout(const SlowLayout&) = delete;
    SlowLayout& operator=(const SlowLayout&) = delete;

    bool loaded() const { return begun && ended && sleep; }
    // Whether the call with that number (counted from 1) has begun and not ended.
    bool inside(int call) const { return begun() >= call && ended() < call; }

    int (*begun)() = nullptr;
    int (*ended)() = nullptr;
    void (*sleep)(int) = nullptr;

private:
    void* m_handle;
};

// The positions of the graph's vertices, in the order of its vertex list.
std::vector<OVXp3> vertexPositions(DirectedGraph* g)
{
    std::vector<OVXp3> positions;
    for (auto* n = g->getVertices()->headNode(); n; n = n->next)
        positions.push_back(positionOf(*n->item));
    return positions;
}

// The window's graph has its vertices at those positions, in list order,
// and its scene shows each where its vertex is.
void expectPositions(InterpreterFrame* window, const std::vector<OVXp3>& expected)
{
    DirectedGraph* g = window->getView()->getGraph();
    ASSERT_EQ(vertexPositions(g).size(), expected.size());
    std::size_t i = 0;
    for (auto* n = g->getVertices()->headNode(); n; n = n->next, i++) {
        const OVXp3 p = positionOf(*n->item);
        EXPECT_NEAR((p - expected[i]).length(), 0, 1e-9) << "vertex " << i << " moved";
        const OVXp3 shown = window->getView()->objectOf(*n->item)->getPosition(0);
        EXPECT_NEAR((shown - p).length(), 0, 1e-9) << "vertex " << i << " shown elsewhere";
    }
}

// A run of relabel.all on isolated vertices whose layout plug-in is
// Slow.layout, each call sleeping that long; `call` is the number its first
// layout call gets, which the run is inside when started() returns true.
class SlowRun {
public:
    SlowRun(InterpreterFrame* window, int sleepMs) : layout(window), m_window(window)
    {
        if (!layout.loaded())
            return;
        layout.sleep(sleepMs);
        call = layout.begun() + 1;
        window->setSettings(0, 0, 0, 0);
    }
    bool started(dorvaTransformationUnit* unit)
    {
        return layout.loaded() && m_window->start(unit) && pumpUntil([&] { return layout.inside(call); });
    }

    SlowLayout layout;
    int call = 0;

private:
    InterpreterFrame* m_window;
};

// While the worker is inside a long layout call, the window goes on
// answering: a repaint the window system asks for, the CPU menu opened from
// the keyboard and a tool clicked all happen before that call has returned.
// Stop then ends the run as soon as the call under way returns, without
// another, and drops what that call did: the vertices keep the positions the
// scene showed meanwhile.
TEST_F(InterpreterRunTest, WindowAnswersWhileALayoutTakesItsTimeAndStopWaitsOnlyForTheCallUnderWay)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(20)));
    const std::vector<OVXp3> before = vertexPositions(graph());
    // Long enough for every action below, also on a loaded machine.
    SlowRun run(m_window, 4000);
    ASSERT_TRUE(run.started(unit("relabel.all")));
    const SlowLayout& slow = run.layout;

    OVXCanvas* canvas = m_window->getCanvas();
    canvas->Refresh();
    canvas->Update();
    EXPECT_TRUE(slow.inside(run.call)) << "the repaint waited for the layout";

    bool opened = false, closed = false;
    auto onOpen = [&](wxMenuEvent& event) {
        opened = true;
        event.Skip();
    };
    auto onClose = [&](wxMenuEvent& event) {
        closed = true;
        event.Skip();
    };
    m_window->Bind(wxEVT_MENU_OPEN, onOpen);
    m_window->Bind(wxEVT_MENU_CLOSE, onClose);
    EXPECT_TRUE(pressKeys(m_window, {{'c', wxMOD_ALT}}));
    EXPECT_TRUE(pumpUntil([&] { return opened; }));
    EXPECT_TRUE(pressKeys(m_window, {{XK_Escape}}));
    EXPECT_TRUE(pumpUntil([&] { return closed; }));
    m_window->Unbind(wxEVT_MENU_OPEN, onOpen);
    m_window->Unbind(wxEVT_MENU_CLOSE, onClose);
    EXPECT_TRUE(slow.inside(run.call)) << "the menu waited for the layout";

    ASSERT_TRUE(clickTool(m_window->getToolBar(), InterpreterFrame::topViewTool));
    EXPECT_TRUE(pumpUntil([&] { return m_window->getView()->getViewpoint() == 1; }));
    EXPECT_TRUE(slow.inside(run.call)) << "the tool waited for the layout";

    ASSERT_TRUE(clickMenu(m_window, InterpreterFrame::stopCommand));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(slow.begun(), run.call) << "a layout began after Stop";
    EXPECT_EQ(slow.ended(), run.call);
    EXPECT_TRUE(consoleContains("Program aborted by user\nREADY 'all'...")) << consoleText();
    expectPositions(m_window, before);
}

// A layout that has returned while the GUI thread draws a frame (holds the
// render lock), and that Stop overtakes before the worker could move the
// scene, is dropped too: the worker does not wait for the frame to move the
// scene, and the idle graph and scene keep the positions from before it.
TEST_F(InterpreterRunTest, StopDropsALayoutWhoseSceneUpdateWaitsForAFrame)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(20)));
    const std::vector<OVXp3> before = vertexPositions(graph());
    SlowRun run(m_window, 100);
    ASSERT_TRUE(run.started(unit("relabel.all")));
    {
        RenderLock frame(m_window->getView()->getContext());
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (run.layout.ended() < run.call && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(run.layout.ended(), run.call);
        m_window->OnMenuCommand(InterpreterFrame::stopCommand);
    }
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(run.layout.begun(), run.call) << "a layout began after Stop";
    expectPositions(m_window, before);
}

// Stop, then closing the window, while the worker is inside a slow layout
// call: the window goes once the call has returned, the plug-in is not
// called again, and nothing hangs.
TEST_F(InterpreterRunTest, StopAndCloseWhileTheWorkerIsInsideALayout)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(20)));
    SlowRun run(m_window, 1000);
    ASSERT_TRUE(run.started(unit("relabel.all")));
    InterpreterFrame* window = m_window;
    ASSERT_TRUE(clickMenu(window, InterpreterFrame::stopCommand));
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(window, InterpreterFrame::exitCommand)),
                  ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK));
    EXPECT_TRUE(pumpUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (w == window)
                return false;
        return true;
    }));
    m_window = nullptr;
    EXPECT_EQ(run.layout.begun(), run.call);
    EXPECT_EQ(run.layout.ended(), run.call);
    EXPECT_TRUE(consoleContains("Program aborted by user\nREADY 'all'...")) << consoleText();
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
