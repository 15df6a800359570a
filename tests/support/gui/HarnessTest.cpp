// The harness's own tests, with plain wx windows.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <thread>

#include <wx/panel.h>
#include <wx/weakref.h>

#include "tests/support/gui/GuiTest.h"

using namespace zxtest;

namespace {

// TearDown destroys every window, also after a failed ASSERT, so each test starts with none.
class Harness : public ::testing::Test {
protected:
    void TearDown() override { destroyAllWindows(); }

    // A frame whose client area is one panel of the colour.
    static wxFrame* colouredFrame(const wxString& title, wxPoint at, const wxColour& colour)
    {
        // The panel is the frame's only child, so wxFrame sizes it to the whole client area.
        // Show() is asynchronous: callers pump until IsShownOnScreen.
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, title, at, wxSize(200, 150));
        wxPanel* panel = new wxPanel(frame);
        panel->SetBackgroundColour(colour);
        frame->Show();
        return frame;
    }
};

// True only when the image is valid and every pixel has the colour's RGB. An invalid image skips
// the loops and fails on IsOk.
bool uniform(const wxImage& image, const wxColour& colour)
{
    for (int y = 0; y < image.GetHeight(); y++)
        for (int x = 0; x < image.GetWidth(); x++)
            if (image.GetRed(x, y) != colour.Red() || image.GetGreen(x, y) != colour.Green() ||
                image.GetBlue(x, y) != colour.Blue())
                return false;
    return image.IsOk();
}

}  // namespace

TEST_F(Harness, PumpUntilWaitsForCallsFromOtherThreads)
{
    bool called = false;
    // The call is queued from another thread and only runs when pumpUntil runs the loop. The
    // second check shows that a condition that never holds gives false once 50 ms have passed.
    std::thread worker([&] { wxTheApp->CallAfter([&] { called = true; }); });
    EXPECT_TRUE(pumpUntil([&] { return called; }));
    worker.join();
    EXPECT_FALSE(pumpUntil([] { return false; }, std::chrono::milliseconds(50)));
}

TEST_F(Harness, CaptureReadsCoveredWindowsAndChildren)
{
    // "above" covers part of "below" from (20, 20), yet the capture of "below" must be red all
    // over, with the frame's full size.
    wxFrame* below = colouredFrame("below", wxPoint(0, 0), *wxRED);
    colouredFrame("above", wxPoint(20, 20), *wxBLUE);
    ASSERT_TRUE(pumpUntil([&] { return below->IsShownOnScreen(); }));
    wxImage image = captureWindow(below);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), below->GetSize());
    EXPECT_TRUE(uniform(image, *wxRED)) << saveScreenshot(image, "harness-covered");

    // Placed at x 300, clear of the other frames, so the capture of the right panel gives its own
    // 100 by 100 blue pixels.
    wxFrame* split = new wxFrame(nullptr, wxID_ANY, "split", wxPoint(300, 0), wxSize(200, 100));
    wxPanel* left = new wxPanel(split, wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
    wxPanel* right = new wxPanel(split, wxID_ANY, wxPoint(100, 0), wxSize(100, 100));
    left->SetBackgroundColour(*wxGREEN);
    right->SetBackgroundColour(*wxBLUE);
    split->Show();
    ASSERT_TRUE(pumpUntil([&] { return right->IsShownOnScreen(); }));
    wxImage part = captureWindow(right);
    EXPECT_EQ(part.GetSize(), wxSize(100, 100));
    EXPECT_TRUE(uniform(part, *wxBLUE));
    EXPECT_FALSE(saveScreenshot(sideBySide({image, part}), "harness-side-by-side").empty());
}

TEST_F(Harness, FileDialogsGetTheirAnswer)
{
    wxString path;
    // wxSaveFileSelector builds the prompt as "Save <what> file" and the filter from the
    // extension; a cancelled selector gives an empty path.
    wxTEST_DIALOG(path = wxSaveFileSelector("Text file (*.txt)", "txt", wxEmptyString, nullptr),
                  ExpectFileDialog("/tmp/answer.txt").withPrompt("Save Text file (*.txt) file", "*.txt"));
    EXPECT_EQ(path, "/tmp/answer.txt");
    wxTEST_DIALOG(path = wxSaveFileSelector("Text file (*.txt)", "txt", wxEmptyString, nullptr),
                  ExpectFileDialog("/tmp/answer.txt", wxID_CANCEL));
    EXPECT_EQ(path, "");
}

TEST_F(Harness, MessageBoxesGetTheirAnswer)
{
    int answer = 0;
    // wxMessageBox turns the dialog's answer wxID_CANCEL into wxCANCEL, and a box with only OK
    // answers wxOK.
    wxTEST_DIALOG(answer = wxMessageBox("Go on?", "Alert", wxOK | wxCANCEL),
                  ExpectMessageBox("Go on?", "Alert", wxID_CANCEL));
    EXPECT_EQ(answer, wxCANCEL);
    wxTEST_DIALOG(answer = wxMessageBox("Could not write 'x'!!!", "Warning"),
                  ExpectMessageBox::containing("'x'", "Warning"));
    EXPECT_EQ(answer, wxOK);
}

TEST_F(Harness, UnexpectedDialogsAndAssertionsFailTheTest)
{
    // With no wxTEST_DIALOG, the harness's modal hook fails the test and answers Cancel; the wx
    // assertion goes through failOnAssertion.
    EXPECT_NONFATAL_FAILURE(wxMessageBox("nobody expects me", "Warning"), "unexpected modal message box");
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("a broken promise"), "a broken promise");
}

namespace {

// A failed assertion inside GTK, as a wrong call into it makes one.
void misuseGtk()
{
    auto setSensitive = reinterpret_cast<void (*)(void*, int)>(dlsym(RTLD_DEFAULT, "gtk_widget_set_sensitive"));
    ASSERT_NE(setSensitive, nullptr);
    // A null widget trips GTK's own argument check, which logs a critical message through GLib's
    // default handler.
    setSensitive(nullptr, 1);
}

// A warning of GTK's own, as its layout code writes one.
void gtkWarns()
{
    auto log = reinterpret_cast<void (*)(const char*, int, const char*, ...)>(dlsym(RTLD_DEFAULT, "g_log"));
    ASSERT_NE(log, nullptr);
    // 1 << 4 is the warning level (levelWarning in GtkMessages.cpp); the domain "Gtk" gives the
    // "Gtk-WARNING" prefix.
    log("Gtk", 1 << 4, "Negative content height %d", -1);
}

}  // namespace

TEST_F(Harness, WarningsOfTheGuiLibrariesFailTheTest)
{
    EXPECT_NONFATAL_FAILURE(misuseGtk(), "Gtk-CRITICAL: gtk_widget_set_sensitive: assertion");
    EXPECT_NONFATAL_FAILURE(gtkWarns(), "Gtk-WARNING: Negative content height -1");
}

TEST_F(Harness, CloseBoxReachesTheWindow)
{
    wxFrame* stubborn = colouredFrame("stubborn", wxPoint(0, 0), *wxRED);
    int requests = 0;
    // The veto keeps the frame open. clickCloseBox still returns true because the request was
    // handled, and `requests` shows that it came once.
    stubborn->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& e) {
        requests++;
        e.Veto();
    });
    wxFrame* willing = colouredFrame("willing", wxPoint(50, 50), *wxBLUE);
    // Becomes null once wx destroys the frame, which the default close handling does when nobody
    // vetoes.
    wxWeakRef<wxFrame> willingAlive(willing);
    ASSERT_TRUE(pumpUntil([&] { return stubborn->IsShownOnScreen() && willing->IsShownOnScreen(); }));

    EXPECT_TRUE(clickCloseBox(stubborn));
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(stubborn->IsShown());
    EXPECT_TRUE(clickCloseBox(willing));
    EXPECT_TRUE(pumpUntil([&] { return !willingAlive; }));
}

TEST_F(Harness, MainLoopEndsWithTheTopWindow)
{
    wxFrame* top = colouredFrame("top", wxPoint(0, 0), *wxRED);
    wxTheApp->SetTopWindow(top);
    // Queued so that the close happens inside the running loop; once the top window is gone the
    // loop ends by itself.
    wxTheApp->CallAfter([top] { top->Close(); });
    EXPECT_TRUE(runMainLoop());
    EXPECT_TRUE(topLevelWindows().empty());

    // Nothing closes this frame, so the loop runs until the 100 ms timeout and the harness ends
    // it; TearDown destroys the frame.
    colouredFrame("stays", wxPoint(0, 0), *wxRED);
    EXPECT_FALSE(runMainLoop(std::chrono::milliseconds(100)));
}
