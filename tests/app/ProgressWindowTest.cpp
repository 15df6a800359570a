// The progress windows of work that holds the GUI thread (a layout run in an
// editor, a long load) are drawn as soon as they are shown: the work's first
// report finds them painted, though the program runs no event loop of its own
// until the work ends. Before, such a window stood on the screen unpainted,
// showing what had been there (the editor's view, the layout chooser that
// had just closed), often until the work was over.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include <wx/panel.h>

#include "app/LayoutProgress.h"
#include "app/LoadProgress.h"
#include "tests/support/gui/GuiTest.h"

#include <X11/Xlib.h>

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

}  // namespace
