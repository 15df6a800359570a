// The main function of every GUI test program (see GuiTest.h).

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/Gtk.h"

#include <X11/Xlib.h>

namespace {

void failOnAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                     const wxString& message)
{
    const std::string where = file.utf8_string();
    ADD_FAILURE_AT(where.c_str(), line) << "wx assertion failed in " << function << ": " << condition << " "
                                        << message;
}

wxString describe(wxDialog* dialog)
{
    if (wxMessageDialog* box = dynamic_cast<wxMessageDialog*>(dialog))
        return "message box \"" + box->GetCaption() + "\": " + box->GetMessage();
    if (wxFileDialog* selector = dynamic_cast<wxFileDialog*>(dialog))
        return "file selector \"" + selector->GetMessage() + "\"";
    return "dialog \"" + dialog->GetTitle() + "\"";
}

// Answers every modal dialog that no wxTEST_DIALOG of the running test expects:
// the test fails and the dialog returns Cancel instead of waiting for a person.
class UnexpectedDialogs : public wxModalDialogHook {
public:
    UnexpectedDialogs() { Register(); }
    ~UnexpectedDialogs() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (zxtest::RealModal::take(dialog))
            return wxID_NONE;
        ADD_FAILURE() << "unexpected modal " << describe(dialog);
        return wxID_CANCEL;
    }
};

// Only what a test program must not change for the user: no settings
// written to the user's dconf, no accessibility bus, software GL.
void quietEnvironment()
{
    setenv("GSETTINGS_BACKEND", "memory", 0);
    setenv("NO_AT_BRIDGE", "1", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
}

}  // namespace

int main(int argc, char** argv)
{
    // As the program does: thread-safe Xlib, GTK on X11.
    XInitThreads();
    setenv("GDK_BACKEND", "x11", 0);
    quietEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests run in a fresh process: this one has an X connection and threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
        std::fprintf(stderr, "GUI tests need an X display: run them under xvfb-run -a -s \"-screen 0 1280x1024x24\"\n");
        return 1;
    }
    // GTK's warnings fail the tests, also those of its start.
    zxtest::gtk::failOnMessages();
    wxApp::SetInstance(zxtest::createTestApplication());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "the GUI library could not start on the display %s\n", std::getenv("DISPLAY"));
        return 1;
    }
    wxSetAssertHandler(failOnAssertion);
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int result;
    {
        UnexpectedDialogs unexpected;
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
        zxtest::destroyAllWindows();
    }
    wxEntryCleanup();
    if (const int outside = zxtest::gtk::messagesOutsideTests()) {
        std::fprintf(stderr, "%d warning(s) of the GUI libraries came while no test ran (see above)\n", outside);
        return result ? result : 1;
    }
    return result;
}
