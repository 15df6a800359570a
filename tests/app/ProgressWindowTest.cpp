// The progress windows of work that holds the GUI thread (a layout run in an
// editor, a long load) are drawn as soon as they are shown: the work's first
// report finds them painted, though the program runs no event loop of its own
// until the work ends. Before, such a window stood on the screen unpainted,
// showing what had been there (the editor's view, the layout chooser that
// had just closed), often until the work was over.
//
// The events handled while such a window is first drawn find every other
// window disabled already: a close box or File > Exit used then is refused
// as during the rest of the work. Before, the window that started the work
// closed (hidden, its work going on) or the program began to end.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/panel.h>

#include "app/GraphEditorFrame.h"
#include "app/InterpreterFrame.h"
#include "app/LayoutProgress.h"
#include "app/LoadProgress.h"
#include "app/MainFrame.h"
#include "app/ProgressWindow.h"
#include "graph/DirectedGraph.h"
#include "tests/app/AppFixture.h"
#include "tests/language/support/LanguageTestSupport.h"
#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/Keys.h"
#include "views/GraphView.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace zxtest;

// A window manager that maps each new top-level window a tenth of a second
// after the program asked for it, as the round trips through a real one (its
// frame, the frame's extents) delay a new window: the window's mapping and
// first expose come after the work's first report. Nothing is done where a
// window manager runs already.
class LateWindowManager {
public:
    LateWindowManager() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        const Window root = DefaultRootWindow(m_display);
        XWindowAttributes a;
        if (!XGetWindowAttributes(m_display, root, &a) || (a.all_event_masks & SubstructureRedirectMask)) {
            XCloseDisplay(m_display);
            m_display = nullptr;
            return;
        }
        XSelectInput(m_display, root, SubstructureRedirectMask);
        XSync(m_display, False);
        m_thread = std::thread([this] { run(); });
    }
    ~LateWindowManager()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_display)
            XCloseDisplay(m_display);
    }
    LateWindowManager(const LateWindowManager&) = delete;
    LateWindowManager& operator=(const LateWindowManager&) = delete;

private:
    void run()
    {
        using Clock = std::chrono::steady_clock;
        std::vector<std::pair<Window, Clock::time_point>> waiting;
        while (!m_stop) {
            while (XPending(m_display)) {
                XEvent e;
                XNextEvent(m_display, &e);
                if (e.type == MapRequest) {
                    waiting.emplace_back(e.xmaprequest.window, Clock::now() + std::chrono::milliseconds(100));
                } else if (e.type == ConfigureRequest) {
                    const XConfigureRequestEvent& r = e.xconfigurerequest;
                    XWindowChanges c{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
                    XConfigureWindow(m_display, r.window, static_cast<unsigned>(r.value_mask), &c);
                }
            }
            for (auto w = waiting.begin(); w != waiting.end();) {
                if (Clock::now() < w->second) {
                    ++w;
                    continue;
                }
                XMapWindow(m_display, w->first);
                w = waiting.erase(w);
            }
            XFlush(m_display);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    Display* m_display;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

class ProgressWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A red window under the progress window: what an unpainted one shows.
        frame = new wxFrame(nullptr, wxID_ANY, "under", wxPoint(0, 0), wxSize(500, 400));
        (new wxPanel(frame))->SetBackgroundColour(*wxRED);
        frame->Show();
        ASSERT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen(); }));
        ASSERT_TRUE(captureWindow(frame).IsOk());
    }
    void TearDown() override
    {
        LoadProgress::setDelayForTesting(std::chrono::milliseconds(-1));
        destroyAllWindows();
    }

    // What the screen shows of the window right after the work's report is
    // what the window looks like once fully drawn.
    static void expectDrawn(wxWindow* window, const char* name)
    {
        ASSERT_NE(window, nullptr);
        const wxImage now = screenAsIs(window);
        const wxImage drawn = captureWindow(window);
        ASSERT_TRUE(now.IsOk() && drawn.IsOk());
        ASSERT_EQ(now.GetSize(), drawn.GetSize());
        long same = 0;
        const long all = static_cast<long>(now.GetWidth()) * now.GetHeight();
        for (int y = 0; y < now.GetHeight(); y++)
            for (int x = 0; x < now.GetWidth(); x++)
                same += now.GetRed(x, y) == drawn.GetRed(x, y) && now.GetGreen(x, y) == drawn.GetGreen(x, y) &&
                        now.GetBlue(x, y) == drawn.GetBlue(x, y);
        EXPECT_GE(same * 100, all * 98) << name << ": " << same << " of " << all
                                         << " pixels as drawn; shown, then drawn: "
                                         << saveScreenshot(sideBySide({now, drawn}), name);
    }

    wxFrame* frame = nullptr;
};

TEST_F(ProgressWindows, AreDrawnByTheWorksFirstReport)
{
    {
        LateWindowManager late;
        LayoutProgress progress(frame);
        progress.showDrawn();
        progress.step(1, 10);
        // The plug-in works on: the server has long answered, unheard.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        expectDrawn(&progress, "layout-progress-first-report");
    }
    LoadProgress::setDelayForTesting(std::chrono::milliseconds(0));
    LateWindowManager late;
    LoadProgress progress(frame, "/tmp/graph.dg");
    progress.report(GraphView::LoadStage::reading, 10, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    expectDrawn(progress.window(), "load-progress-first-report");
}

// ---- input while a progress window is first drawn ----

// The work whose progress window is watched, and what the user does while
// the window is first drawn: the close box of the window that runs the work,
// or File > Exit of the main window.
enum class Work { graphEditorLoad, graphEditorLayout, interpreterLoad };
enum class Input { closeBox, exit };

struct FirstDrawCase {
    Work work;
    Input input;
    const char* name;
};

void PrintTo(const FirstDrawCase& c, std::ostream* out)
{
    *out << c.name;
}

// What the test saw from inside the first draw.
struct FirstDrawSeen {
    bool watched = false;
    bool othersDisabled = false;
    bool runRecorded = false;
    bool inputDone = false;
    bool stillShown = false;
};

class InputDuringTheFirstDraw : public AppTest, public ::testing::WithParamInterface<FirstDrawCase> {
protected:
    static constexpr int vertices = 2000;

    void SetUp() override
    {
        LoadProgress::setDelayForTesting(std::chrono::milliseconds(0));
        AppTest::SetUp();
        std::string text = "directed graph Isolated\n{\n";
        for (int i = 1; i <= vertices; i++)
            text += "\tvertex " + std::to_string(i) + " { label a }\n";
        big = dir.write("isolated.dg", text + "}\n");
    }
    void TearDown() override
    {
        ProgressWindow::watchFirstDrawForTesting({});
        LoadProgress::setDelayForTesting(std::chrono::milliseconds(-1));
        AppTest::TearDown();
    }

    // A new window of the work's kind from the main window's menu, on screen
    // and unmodified, so that closing it asks nothing.
    wxFrame* openWindow(Work work)
    {
        const bool interpreter = work == Work::interpreterLoad;
        if (!clickMenu(m_main, interpreter ? MainFrame::newInterpreterCommand : MainFrame::newGraphCommand))
            return nullptr;
        wxFrame* window = interpreter ? static_cast<wxFrame*>(newestChild<InterpreterFrame>(m_main))
                                      : static_cast<wxFrame*>(newestChild<GraphEditorFrame>(m_main));
        if (!window || !pumpUntil([&] { return window->IsShownOnScreen(); }))
            return nullptr;
        if (work == Work::graphEditorLayout) {
            GraphView* view = static_cast<GraphEditorFrame*>(window)->getView();
            if (!view->load(big.c_str()))
                return nullptr;
            view->clearModified();
        }
        return window;
    }

    void runWork(Work work, wxFrame* window)
    {
        switch (work) {
        case Work::graphEditorLoad:
            wxTEST_DIALOG(clickMenu(window, GraphEditorFrame::LoadGraph), ExpectFileDialog(big));
            break;
        case Work::graphEditorLayout:
            static_cast<GraphEditorFrame*>(window)->layOut(ZX_CIRCLE_LAYOUT);
            break;
        case Work::interpreterLoad:
            wxTEST_DIALOG(clickMenu(window, InterpreterFrame::loadCommand), ExpectFileDialog(big));
            break;
        }
    }

    // The user's input; true once the program has handled it or refused it.
    bool give(Input input, wxTopLevelWindow* window)
    {
        if (input == Input::exit)
            return pressKeys(m_main, {Key{'f', wxMOD_ALT}, Key{'x'}});
        // The window manager's close request, then a key that comes after it
        // through the X server: once the key has been handled, so has the request.
        return sendCloseRequest(window) && pressKeys(m_main, {Key{XK_Shift_L}});
    }

    static bool alive(wxTopLevelWindow* window)
    {
        const std::vector<wxTopLevelWindow*> all = topLevelWindows();
        return window && std::find(all.begin(), all.end(), window) != all.end();
    }

    int vertexCount(Work work, wxFrame* window) const
    {
        GraphView* view = work == Work::interpreterLoad ? static_cast<InterpreterFrame*>(window)->getView()
                                                        : static_cast<GraphEditorFrame*>(window)->getView();
        return view->getGraph()->vertexCount();
    }

    // The interpreter window reads its graph through the graph-class handler.
    zxtest::EnvVar classes{"dorvaGraphClasses", nullptr};
    zxtest::EnvVar extension{"DirectedGraphEXTGRAPH", "dg"};
    zxtest::TempDir dir;
    std::string big;
};

// The window that runs the work and the main window stay, and the work ends
// as if nothing had been clicked; the editor knows of its layout run before
// anything is handled.
TEST_P(InputDuringTheFirstDraw, IsRefusedAsDuringTheRestOfTheWork)
{
    const FirstDrawCase c = GetParam();
    wxFrame* window = openWindow(c.work);
    ASSERT_NE(window, nullptr);
    wxWeakRef<wxFrame> stays(window);
    FirstDrawSeen seen;
    ProgressWindow::watchFirstDrawForTesting([&](ProgressWindow&) {
        if (seen.watched)
            return;
        seen.watched = true;
        seen.othersDisabled = !window->IsEnabled() && !m_main->IsEnabled();
        seen.runRecorded = c.work != Work::graphEditorLayout ||
                           static_cast<GraphEditorFrame*>(window)->getLayoutProgress() != nullptr;
        seen.inputDone = give(c.input, window);
        seen.stillShown = stays && alive(window) && window->IsShown() && alive(m_main) && m_main->IsShown();
    });
    runWork(c.work, window);
    ProgressWindow::watchFirstDrawForTesting({});

    ASSERT_TRUE(seen.watched) << "no progress window";
    EXPECT_TRUE(seen.inputDone);
    EXPECT_TRUE(seen.othersDisabled) << "the other windows were enabled while the progress window was first drawn";
    EXPECT_TRUE(seen.runRecorded) << "the editor did not know of its layout run yet";
    EXPECT_TRUE(seen.stillShown) << "the input was acted on";
    pumpPending();
    ASSERT_TRUE(stays && alive(window)) << "closed";
    EXPECT_TRUE(window->IsShown() && window->IsEnabled());
    EXPECT_TRUE(alive(m_main) && m_main->IsShown() && m_main->IsEnabled()) << "the program is ending";
    EXPECT_EQ(vertexCount(c.work, window), vertices);
    if (c.work == Work::graphEditorLayout) {
        EXPECT_EQ(static_cast<GraphEditorFrame*>(window)->getLayoutProgress(), nullptr);
    }
}

const FirstDrawCase firstDrawCases[] = {
    {Work::graphEditorLoad, Input::closeBox, "GraphEditorLoadCloseBox"},
    {Work::graphEditorLoad, Input::exit, "GraphEditorLoadExit"},
    {Work::graphEditorLayout, Input::closeBox, "GraphEditorLayoutCloseBox"},
    {Work::graphEditorLayout, Input::exit, "GraphEditorLayoutExit"},
    {Work::interpreterLoad, Input::closeBox, "InterpreterLoadCloseBox"},
    {Work::interpreterLoad, Input::exit, "InterpreterLoadExit"},
};

INSTANTIATE_TEST_SUITE_P(Works, InputDuringTheFirstDraw, ::testing::ValuesIn(firstDrawCases),
                         [](const ::testing::TestParamInfo<FirstDrawCase>& info) { return info.param.name; });

}  // namespace
