// The program's windows under a window manager: GTK shows and lays out a new
// top-level window otherwise than under plain Xvfb when a window manager
// answers for its frames (see WindowManagerStandIn.h). The GUI library holds
// a new window back until the window manager has told it the size of the
// frame around it, whenever it has no such size at hand: at the program's
// start, and again after it took a closed window's "no frame" for the frame
// size of all windows. Held back, a window was laid out in 2 x 1 pixels first,
// and GTK complained about its menu bar, tool bar, lists and text windows;
// the harness fails a test on every such line.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/evtloop.h>

#include "app/AttributeDisplayDialog.h"
#include "app/GraphEditorFrame.h"
#include "app/InterpreterFrame.h"
#include "app/LoadProgress.h"
#include "app/ModuleEditorFrame.h"
#include "app/RuleEditorFrame.h"
#include "app/SourceDisplayFrame.h"
#include "tests/app/AppFixture.h"
#include "tests/support/gui/Gtk.h"
#include "tests/support/gui/WindowManagerStandIn.h"

namespace {

zxtest::WindowManagerStandIn* standIn = nullptr;

// The stand-in comes before the first window of the test program is shown.
class StandInEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        standIn = new zxtest::WindowManagerStandIn;
        ASSERT_TRUE(standIn->active());
    }
    void TearDown() override
    {
        delete standIn;
        standIn = nullptr;
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new StandInEnvironment);

// Whether the window is on the screen (the GUI library counts a window as
// shown while it holds it back).
bool mapped(wxWindow* window)
{
    const unsigned long x = zxtest::gtk::xWindow(window);
    return x && standIn->manages(x);
}

// What a program busy with its work (drawing a large graph) does after the
// X window `x` has been unmapped: it handles the window system's events that
// have arrived, among them the window manager's answers, before it comes to
// its idle time, where windows closed with Destroy() are deleted.
bool handleEventsTillUnmanaged(unsigned long x)
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    const auto deadline = std::chrono::steady_clock::now() + zxtest::defaultTimeout;
    while (standIn->manages(x)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        standIn->serve();
        while (loop->Pending())
            loop->Dispatch();
    }
    // The window manager's last answer is on its way to the program.
    standIn->serve();
    standIn->sync();
    while (loop->Pending())
        loop->Dispatch();
    return true;
}

// A dialog that closes while the program is busy: under openbox the GUI
// library then forgets the size of the frames around windows like it.
void closeDialogWhileBusy()
{
    auto* dialog = new wxDialog(nullptr, wxID_ANY, "Closing", wxDefaultPosition, wxSize(200, 100));
    dialog->Show();
    ASSERT_TRUE(zxtest::pumpUntil([&] { return mapped(dialog); }));
    const unsigned long x = zxtest::gtk::xWindow(dialog);
    dialog->Destroy();
    ASSERT_TRUE(handleEventsTillUnmanaged(x));
}

// Whether a window opened now is held back until the window manager answers.
bool newWindowIsHeldBack()
{
    const int answered = standIn->requestsAnswered();
    auto* probe = new wxFrame(nullptr, wxID_ANY, "Probe");
    probe->Show();
    EXPECT_TRUE(zxtest::pumpUntil([&] { return mapped(probe); }));
    const bool heldBack = standIn->requestsAnswered() > answered;
    probe->Destroy();
    zxtest::pumpPending();
    return heldBack;
}

}  // namespace

// The console is shown while the window manager has told the program the
// size of no frame yet.
TEST_F(AppTest, ConsoleStartsWithoutComplaintsUnderAWindowManager)
{
    wxTextCtrl* text = textWindow();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(zxtest::pumpUntil([&] { return m_console->IsShownOnScreen() && text->IsShownOnScreen(); }));
    // The window manager's frame reached the console...
    const zxtest::WindowManagerStandIn::Frame& frame = standIn->frame();
    EXPECT_TRUE(zxtest::pumpUntil(
        [&] { return m_console->GetSize().x - m_console->GetClientSize().x == frame.left + frame.right; }))
        << "frame " << m_console->GetSize().x << ", client area " << m_console->GetClientSize().x;
    // ...and the console's one text window still fills its client area.
    EXPECT_EQ(text->GetPosition(), wxPoint(0, 0));
    EXPECT_TRUE(zxtest::pumpUntil([&] { return text->GetSize() == m_console->GetClientSize(); }));
    EXPECT_TRUE(consoleShows("Zentabrix v2 r5\nREADY.\n")) << consoleText();
}

// Every window the program opens after the frame size was forgotten is
// shown at once, without complaints.
TEST_F(AppTest, WindowsOpenedAfterADialogClosedShowWithoutComplaints)
{
    closeDialogWhileBusy();
    ASSERT_TRUE(newWindowIsHeldBack()) << "the stand-in does not make the GUI library forget the frame size";

    const struct {
        const char* window;
        std::function<wxTopLevelWindow*(MainFrame*)> open;
    } cases[] = {
        {"graph editor", [](MainFrame* main) { return new GraphEditorFrame(main, "3D Graph Editor - untitled"); }},
        {"rule editor", [](MainFrame* main) { return new RuleEditorFrame(main); }},
        {"module editor", [](MainFrame* main) { return new ModuleEditorFrame(main); }},
        {"interpreter window", [](MainFrame* main) { return new InterpreterFrame(main); }},
        {"source display",
         [](MainFrame* main) {
             auto* display = new SourceDisplayFrame(main);
             display->Show();
             return display;
         }},
        {"attribute display", [](MainFrame* main) { return new AttributeDisplayDialog(main, nullptr, 20, 20); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        closeDialogWhileBusy();
        const int answered = standIn->requestsAnswered();
        wxTopLevelWindow* window = c.open(m_main);
        EXPECT_TRUE(zxtest::pumpUntil([&] { return mapped(window); }));
        EXPECT_EQ(standIn->requestsAnswered(), answered) << "held back until the window manager answered";
        window->Destroy();
        zxtest::pumpPending();
    }
}

// The window of a long load goes at once when the load is over: it does not
// stay behind, hidden, to take the window manager's answer to its going.
TEST_F(AppTest, LoadProgressWindowLeavesTheFrameSizeKnown)
{
    LoadProgress::setDelayForTesting(std::chrono::milliseconds(0));
    unsigned long x = 0;
    {
        LoadProgress progress(m_main, "big.dg");
        EXPECT_TRUE(progress.report(GraphView::LoadStage::building, 1, 2));
        ASSERT_NE(progress.window(), nullptr);
        ASSERT_TRUE(zxtest::pumpUntil([&] { return mapped(progress.window()); }));
        x = zxtest::gtk::xWindow(progress.window());
    }
    LoadProgress::setDelayForTesting(std::chrono::milliseconds(-1));
    ASSERT_TRUE(handleEventsTillUnmanaged(x));
    EXPECT_FALSE(newWindowIsHeldBack());
}
