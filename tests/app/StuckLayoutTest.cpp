// A layout plug-in whose call does not return (Stuck.layout), in a watched
// interpreter run and in the graph editor's "Layout graph...": the windows
// say what they wait for, the program goes on answering, and leaving it
// (Exit or the main window's close box) ends the process a few seconds later
// with status 0, the plug-in's threads left behind.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "app/GraphEditorFrame.h"
#include "app/InterpreterFrame.h"
#include "app/LayoutProgress.h"
#include "app/MainFrame.h"
#include "graph/DirectedGraph.h"
#include "language/ModuleManager.h"
#include "views/GraphView.h"
#include "views/OVXCanvas.h"
#include "tests/app/AppFixture.h"
#include "tests/support/gui/GuiTest.h"

using namespace zxtest;

namespace {

const char* const stuckLayout = ZX_STUCK_LAYOUT;
const std::string examples = std::string(ZX_SOURCE_DIR) + "/examples/modules";
const char* const question = "Document was modified!\nAll changes will be lost.\nContinue?";

// The variables the examples' modules, rules and graphs are found by, set
// while it lives.
class ExampleEnvironment {
public:
    ExampleEnvironment()
    {
        set("dorvaModules", examples.c_str());
        set("dorvaGraphRules", examples.c_str());
        set("dorvaGraphClasses", nullptr);
        set("DirectedGraphEXTRULE", "drl");
        set("DirectedGraphEXTGRAPH", "dg");
        set("ZentabrixFont", nullptr);
    }
    ~ExampleEnvironment()
    {
        for (const Old& old : m_old)
            if (old.had)
                setenv(old.name.c_str(), old.value.c_str(), 1);
            else
                unsetenv(old.name.c_str());
    }
    ExampleEnvironment(const ExampleEnvironment&) = delete;
    ExampleEnvironment& operator=(const ExampleEnvironment&) = delete;

private:
    struct Old {
        std::string name, value;
        bool had;
    };
    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_old.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    std::vector<Old> m_old;
};

// Stuck.layout, loaded by the test first, so that the program's loads share
// its state: how many calls have begun, and the release of every call.
class StuckLayout {
public:
    // limitMs < 0: the calls wait for the release alone.
    explicit StuckLayout(int limitMs) : m_handle(dlopen(stuckLayout, RTLD_NOW))
    {
        if (!m_handle)
            return;
        begun = reinterpret_cast<int (*)()>(dlsym(m_handle, "stuckLayoutCallsBegun"));
        release = reinterpret_cast<void (*)()>(dlsym(m_handle, "stuckLayoutRelease"));
        auto limit = reinterpret_cast<void (*)(int)>(dlsym(m_handle, "stuckLayoutLimit"));
        if (limit)
            limit(limitMs);
    }
    ~StuckLayout()
    {
        if (release)
            release();
        if (m_handle)
            dlclose(m_handle);
    }
    StuckLayout(const StuckLayout&) = delete;
    StuckLayout& operator=(const StuckLayout&) = delete;

    bool loaded() const { return begun && release; }
    // Waits until `calls` calls have begun.
    bool entered(int calls) const
    {
        return pumpUntil([&] { return begun() >= calls; });
    }

    int (*begun)() = nullptr;
    void (*release)() = nullptr;

private:
    void* m_handle;
};

wxString statusOf(InterpreterFrame* window)
{
    return window->GetStatusBar()->GetStatusText(1);
}

// A new interpreter window on the relabelling example, with Stuck.layout
// chosen, and its run of relabel.all started: null unless the worker is
// inside the plug-in's call when it returns.
InterpreterFrame* startStuckRun(MainFrame* main, const StuckLayout& stuck)
{
    if (!clickMenu(main, MainFrame::newInterpreterCommand))
        return nullptr;
    InterpreterFrame* window = newestChild<InterpreterFrame>(main);
    if (!window || !pumpUntil([&] { return window->IsShownOnScreen(); }))
        return nullptr;
    wxTEST_DIALOG(clickMenu(window, InterpreterFrame::loadCommand),
                  ExpectFileDialog(wxString::FromUTF8(examples + "/relabel/start.dg")));
    window->useLayout(stuckLayout);
    dorvaTransformationUnit* unit = theModuleManager.findExportedUnit("relabel.all", String());
    const int before = stuck.begun();
    if (window->getView()->getGraph()->vertexCount() == 0 || !window->getLayout() || !unit || !window->start(unit) ||
        !stuck.entered(before + 1))
        return nullptr;
    return window;
}

// A new graph editor with two vertices (modified).
GraphEditorFrame* editorWithAGraph(MainFrame* main)
{
    if (!clickMenu(main, MainFrame::newGraphCommand))
        return nullptr;
    GraphEditorFrame* editor = newestChild<GraphEditorFrame>(main);
    if (!editor || !pumpUntil([&] { return editor->IsShownOnScreen(); }))
        return nullptr;
    editor->OnMenuCommand(GraphEditorFrame::NewSphere);
    editor->OnMenuCommand(GraphEditorFrame::NewCube);
    return editor->getView()->getGraph()->vertexCount() == 2 ? editor : nullptr;
}

wxString progressText(LayoutProgress* progress)
{
    for (wxWindow* child : progress->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            return text->GetLabel();
    return wxString();
}

// Cancels the editor's layout run by a real click; true once the progress
// window says that the plug-in has not returned and the others are back.
bool cancelStuckLayout(MainFrame* main, GraphEditorFrame* editor)
{
    LayoutProgress* progress = editor->getLayoutProgress();
    if (!progress || !pumpUntil([&] { return progress->IsShownOnScreen(); }))
        return false;
    if (!clickWindow(progress->FindWindow(wxID_CANCEL)))
        return false;
    return pumpUntil([&] { return progress->othersReleased() && main->IsEnabled(); }) &&
           progressText(progress) == LayoutProgress::notReturnedText;
}

class StuckLayoutTest : public AppTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stuck.loaded()) << dlerror();
        AppTest::SetUp();
    }
    // Whatever a failed test left inside the plug-in returns first.
    void TearDown() override
    {
        stuck.release();
        AppTest::TearDown();
    }

    ExampleEnvironment environment;
    // A program that waits for the call holds up the test, not for ever.
    StuckLayout stuck{15000};
};

// Stop cannot end the run while the worker is inside the call: the status
// line says why, the window goes on answering, and the run ends once the
// call returns.
TEST_F(StuckLayoutTest, StopSaysThatTheLayoutPluginHasNotReturned)
{
    InterpreterFrame* window = startStuckRun(m_main, stuck);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(clickMenu(window, InterpreterFrame::stopCommand));
    EXPECT_TRUE(pumpUntil([&] { return statusOf(window) == InterpreterFrame::layoutNotReturnedText; },
                          std::chrono::seconds(5)))
        << statusOf(window);
    EXPECT_TRUE(window->getCPU().isRunning());
    EXPECT_TRUE(clickMenu(window, InterpreterFrame::stepCommand));
    EXPECT_EQ(window->getSnooze(), -1);

    stuck.release();
    EXPECT_TRUE(pumpUntil([&] { return statusOf(window) == InterpreterFrame::idleText; })) << statusOf(window);
    EXPECT_FALSE(window->getCPU().isRunning());
}

// In the graph editor the plug-in runs beside the event loop: Cancel is
// heard although the plug-in reports nothing; a while later the progress
// window says that the plug-in has not returned and every other window can
// be used again (a new window opens), while the editor, whose graph the
// plug-in still holds, stays disabled. Once the call returns, the run ends
// and the editor is back.
TEST_F(StuckLayoutTest, GraphEditorCancelGivesTheOtherWindowsBack)
{
    GraphEditorFrame* editor = editorWithAGraph(m_main);
    ASSERT_NE(editor, nullptr);
    const int calls = stuck.begun();
    // Shared with the queued call, which a layout holding the GUI thread
    // would run only after the test.
    struct State {
        bool returned = false, checked = false;
    };
    auto state = std::make_shared<State>();
    wxTheApp->CallAfter([this, editor, calls, state] {
        if (state->returned)
            return;
        ASSERT_TRUE(stuck.entered(calls + 1));
        EXPECT_FALSE(m_main->IsEnabled()) << "only Cancel during the run";
        ASSERT_TRUE(cancelStuckLayout(m_main, editor));
        EXPECT_FALSE(editor->IsEnabled());
        EXPECT_TRUE(clickMenu(m_main, MainFrame::newGraphCommand));
        EXPECT_NE(newestChild<GraphEditorFrame>(m_main), editor);
        EXPECT_EQ(stuck.begun(), calls + 1);
        state->checked = true;
        stuck.release();
    });
    editor->layOut(stuckLayout);
    state->returned = true;
    EXPECT_TRUE(state->checked);
    EXPECT_EQ(editor->getLayoutProgress(), nullptr);
    EXPECT_TRUE(editor->IsEnabled());
    EXPECT_EQ(editor->getCanvas()->GetInterval(), OVXCanvas::repaintInterval);
}

// ---- leaving the program (each in a process of its own) ----

// In a child process: a failed step ends it with status 3, naming the step.
void require(bool ok, const char* step)
{
    if (ok)
        return;
    std::fprintf(stderr, "failed: %s\n", step);
    std::_Exit(3);
}

// In a child process that the program ends with status 0 whatever the test
// saw there: every failed expectation (a question not asked, another text,
// an unexpected dialog, a failed assertion of the GUI library) ends it at
// once with status 3 and the failure on its error output, for the parent.
class FailuresEndTheChild : public ::testing::ScopedFakeTestPartResultReporter {
public:
    FailuresEndTheChild() : ScopedFakeTestPartResultReporter(INTERCEPT_ALL_THREADS, &m_unused) {}

    void ReportTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.failed())
            return;
        std::fprintf(stderr, "failed: %s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                     result.line_number(), result.message());
        std::_Exit(3);
    }

private:
    ::testing::TestPartResultArray m_unused;
};

// The whole program with a stuck interpreter run (stopped) and a stuck
// layout in a graph editor (cancelled), and one more window without work;
// then the user leaves by Exit or by the main window's close box and agrees
// to lose both graphs. The plug-in never returns: the process must end by
// itself, within a few seconds, with status 0, and only after both
// questions were asked.
[[noreturn]] void leaveWithStuckPlugins(bool closeBox)
{
    // A program that waits for the plug-in ends by this signal.
    alarm(60);
    FailuresEndTheChild failures;
    ExampleEnvironment environment;
    StuckLayout stuck(-1);
    require(stuck.loaded(), "load Stuck.layout");
    require(wxTheApp->OnInit(), "start");
    auto* main = dynamic_cast<MainFrame*>(wxTheApp->GetTopWindow());
    require(main, "main window");

    InterpreterFrame* interpreter = startStuckRun(main, stuck);
    require(interpreter, "interpreter run inside the plug-in");
    require(clickMenu(interpreter, InterpreterFrame::stopCommand), "Stop");
    require(pumpUntil([&] { return statusOf(interpreter) == InterpreterFrame::layoutNotReturnedText; }),
            "Stop tells that the plug-in has not returned");

    GraphEditorFrame* editor = editorWithAGraph(main);
    require(editor, "graph editor");
    require(clickMenu(main, MainFrame::newModuleCommand), "a window without work");
    const int calls = stuck.begun();
    wxTheApp->CallAfter([&] {
        require(stuck.entered(calls + 1), "layout inside the plug-in");
        require(cancelStuckLayout(main, editor), "Cancel gives the other windows back");
        // The program ends within this time, or the signal ends it.
        alarm(10);
        // The interpreter's run, then the editor's graph.
        if (closeBox) {
            wxTEST_DIALOG(clickCloseBox(main), ExpectMessageBox(question, "Alert"), ExpectMessageBox(question, "Alert"));
        } else {
            wxTEST_DIALOG(clickMenu(main, MainFrame::exitCommand), ExpectMessageBox(question, "Alert"),
                          ExpectMessageBox(question, "Alert"));
        }
        require(!main->IsShown(), "hidden at once");
    });
    editor->layOut(stuckLayout);
    std::fprintf(stderr, "the stuck layout returned\n");
    std::_Exit(4);
}

}  // namespace

TEST(StuckLayoutProgram, ExitAndTheLastCloseBoxEndTheProcessWithoutWaitingForThePlugin)
{
    EXPECT_EXIT(leaveWithStuckPlugins(false), ::testing::ExitedWithCode(0), "") << "Exit";
    EXPECT_EXIT(leaveWithStuckPlugins(true), ::testing::ExitedWithCode(0), "") << "close box";
}
