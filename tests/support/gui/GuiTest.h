#pragma once

// The GUI test harness. GUI tests run the program's real windows in a real X
// server: Xvfb in CI (xvfb-run -a -s "-screen 0 1280x1024x24"), or the
// developer's own display. OpenGL is Mesa's software renderer.
//
// A GUI test program is made with zx_add_gui_test() (GuiTest.cmake). Its main
// (GuiTestMain.cpp) makes Xlib thread-safe, starts the GUI library with the
// test program's application object (createTestApplication below), turns
// every wx assertion into a test failure, answers every modal dialog that a
// test did not expect with Cancel and a test failure (so no test ever waits
// for a person), runs the tests and finally destroys what is left.
//
// Tests run on the GUI thread. Nothing here sleeps a fixed time: waiting means
// running the event loop until a condition holds (pumpUntil).
//
// Modal dialogs are answered with wxTEST_DIALOG (wx/testing.h), using the
// expectations below for file selectors and message boxes.
//
// A test of a window, in tests/<area>/CMakeLists.txt:
//   include(${CMAKE_SOURCE_DIR}/tests/support/gui/GuiTest.cmake)
//   zx_add_gui_test(editor_tests SOURCES EditorTest.cpp LIBS zxapp LABELS threads)
// and in EditorTest.cpp:
//   TEST(Editor, SavesWhereTheUserSays)
//   {
//       auto* editor = new EditorFrame(nullptr);
//       ASSERT_TRUE(zxtest::pumpUntil([&] { return editor->IsShownOnScreen(); }));
//       wxTEST_DIALOG(zxtest::clickMenu(editor, EditorFrame::saveCommand),
//                     zxtest::ExpectFileDialog("/tmp/x.dg"));
//       wxImage shown = zxtest::captureWindow(editor);
//       EXPECT_EQ(shown.GetRed(10, 10), 0) << zxtest::saveScreenshot(shown, "editor");
//       zxtest::destroyAllWindows();
//   }

#include <chrono>
#include <functional>
#include <initializer_list>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/toplevel.h>

namespace zxtest {

// ---- the application ----

// The application object of the test program, made before the GUI library
// starts (as wxEntry makes the program's own). A test program that tests the
// program's application class defines this function (returning, say,
// `new Application`); otherwise the harness uses a plain wxApp that opens no
// window. The harness never calls its OnInit: tests do, where they need it.
wxApp* createTestApplication();

// ---- waiting ----

// Generous, for the sanitizer builds; a passing test never waits this long.
constexpr std::chrono::milliseconds defaultTimeout{20000};

// Runs the event loop (X events, queued calls such as CallAfter, idle
// handlers and the destruction of windows closed with Destroy()) until
// `condition` holds; returns whether it held before `timeout` ran out.
bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = defaultTimeout);

// Handles everything that is pending now (for at most a quarter of a second),
// without waiting for more.
void pumpPending();

// ---- windows ----

// The top-level windows that exist and are not waiting to be destroyed.
std::vector<wxTopLevelWindow*> topLevelWindows();

// The first such window with that title, or null.
wxTopLevelWindow* findTopLevelWindow(const wxString& title);

// Picks the menu item `id` of the frame's menu bar as a click on it does.
// Returns false, sending nothing, when the frame has no such item or the
// item is disabled.
bool clickMenu(wxFrame* frame, int id);

// Clicks the window's close box: the window manager's close request
// (WM_DELETE_WINDOW) goes to the window through the X server. Returns true
// once the window has handled the request (it may have been destroyed by
// it), false when the request did not arrive in time.
bool clickCloseBox(wxTopLevelWindow* window);
// Sends window the window manager's close request through the X server and
// returns at once, without waiting for it to be handled; false when the
// window has no X window.
bool sendCloseRequest(wxTopLevelWindow* window);

// Keeps every other client of the X server waiting while it exists, so that
// nothing outside the test changes what the test looks at. An example: GTK
// drops the text selection of a window when another client (a test running
// in parallel on the same display) selects text. Keep it short.
class ExclusiveDisplay {
public:
    ExclusiveDisplay();
    ~ExclusiveDisplay();
    ExclusiveDisplay(const ExclusiveDisplay&) = delete;
    ExclusiveDisplay& operator=(const ExclusiveDisplay&) = delete;
};

// What the window asks a window manager to let the user do with it (the X
// properties WM_NORMAL_HINTS and _MOTIF_WM_HINTS that GTK sets).
struct WindowManagerHints {
    bool resize;    // false when its smallest and largest size are equal
    bool maximise;
    bool minimise;
    bool close;
};
WindowManagerHints windowManagerHints(wxTopLevelWindow* window);

// Destroys every top-level window and waits until all are gone. Fixtures
// call it in TearDown.
void destroyAllWindows();

// Runs the application's main loop as the program does (wxApp::OnRun).
// Returns true when the loop ended by itself (the top window went) before
// `timeout`; otherwise the harness ends it and returns false.
bool runMainLoop(std::chrono::milliseconds timeout = defaultTimeout);

// Records, while it exists, the events of the given types that windows
// receive, in the order they are processed (GUI thread).
class EventRecorder : public wxEventFilter {
public:
    struct Record {
        wxEventType type;
        wxWindow* window;  // may have been destroyed since
        wxString title;    // title of a top-level window, else the window's name
        bool shown;        // for wxEVT_SHOW: shown or hidden
    };

    explicit EventRecorder(std::initializer_list<wxEventType> types);
    ~EventRecorder() override;
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    const std::vector<Record>& records() const { return m_records; }
    int FilterEvent(wxEvent& event) override;

private:
    std::vector<wxEventType> m_types;
    std::vector<Record> m_records;
};

// ---- dialogs (inside wxTEST_DIALOG) ----

// Expects a file selector and answers it with `path` and `id`. Use it in place
// of wxExpectModal<wxFileDialog>, which cannot hand a path to GTK's selector.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
public:
    explicit ExpectFileDialog(const wxString& path, int id = wxID_OK) : m_path(path), m_id(id) {}

    // Also checks the selector's prompt and filter.
    ExpectFileDialog withPrompt(const wxString& prompt, const wxString& wildcard) const;
    // Runs `action` while the selector is open, before it answers.
    ExpectFileDialog whileOpen(std::function<void()> action) const;

protected:
    int OnInvoked(wxFileDialog* dialog) const override;

private:
    wxString m_path;
    int m_id;
    wxString m_prompt, m_wildcard;
    bool m_checkPrompt = false;
    std::function<void()> m_whileOpen;
};

// Expects a message box with this text and caption and answers it with `id`
// (wxID_OK, wxID_CANCEL, wxID_YES, wxID_NO).
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox> {
public:
    ExpectMessageBox(const wxString& message, const wxString& caption, int id = wxID_OK)
        : m_message(message), m_caption(caption), m_id(id)
    {
    }

    // The same, for a message that contains `part` somewhere.
    static ExpectMessageBox containing(const wxString& part, const wxString& caption, int id = wxID_OK);
    // Also checks the buttons: exactly those of `buttons` among wxOK,
    // wxCANCEL and wxYES_NO.
    ExpectMessageBox withButtons(long buttons) const;

protected:
    int OnInvoked(wxMessageDialog* dialog) const override;

private:
    wxString m_message, m_caption;
    int m_id;
    bool m_whole = true;
    long m_buttons = 0;
};

// ---- real modal loops ----

// Lets the next modal dialog for which `matches` holds run its own modal loop
// for real (wxTEST_DIALOG answers a dialog without running it). `whileOpen`
// runs inside that loop, from a queued call, once the dialog is on screen; it
// must end the dialog, normally by clicking its buttons (clickWindow). Several
// may be armed at once for nested dialogs; each lets one dialog run. A dialog
// that none of them (and no wxTEST_DIALOG) expects still fails the test.
// The destructor fails the test when the dialog was not shown.
class RealModal {
public:
    RealModal(std::function<bool(wxDialog*)> matches, std::function<void(wxDialog*)> whileOpen);
    ~RealModal();
    RealModal(const RealModal&) = delete;
    RealModal& operator=(const RealModal&) = delete;

    // For the next dialog of class T.
    template <class T>
    static std::function<bool(wxDialog*)> ofType()
    {
        return [](wxDialog* d) { return dynamic_cast<T*>(d) != nullptr; };
    }

    bool shown() const { return m_shown; }

    // Used by the harness's hook: takes `dialog` when this is armed and
    // matches it.
    static bool take(wxDialog* dialog);

private:
    std::function<bool(wxDialog*)> m_matches;
    std::function<void(wxDialog*)> m_whileOpen;
    bool m_shown = false;
};

// ---- real input ----

// A real click of the mouse `button` (wxMOUSE_BTN_LEFT, _MIDDLE, _RIGHT) at
// `at` in the window's client coordinates (its centre when `at` is
// wxDefaultPosition), through the X server's input emulation, as a user
// clicks: the pointer moves there, presses and releases. The window must be on
// screen and uncovered. Waits until the window system has delivered the
// release. Returns false when the window is not shown.
bool clickWindow(wxWindow* window, int button = wxMOUSE_BTN_LEFT, wxPoint at = wxDefaultPosition);

// A real drag with the mouse `button`: press at `from`, move to `to` (both in
// the window's client coordinates), run `whileHeld` with the button down (it
// may run the event loop), release at `to`. The whole drag happens while no
// other client of the X server can act, so that nothing else clicks in
// between and a mouse capture the window takes holds nobody else's input.
// Keep whileHeld short. False when the window is not shown.
bool dragInWindow(wxWindow* window, int button, wxPoint from, wxPoint to, const std::function<void()>& whileHeld);

// Types the text with the keyboard into the window that has the focus (real
// key presses through the X server's input emulation). The pointer moves onto
// that window first.
void typeText(const wxString& text);

// ---- screenshots ----

// The window's pixels as the X server shows them, after the window has been
// repainted; covered parts included. An invalid image when the window is not
// on screen.
wxImage captureWindow(wxWindow* window);

// The pixels that the screen shows where the window is, read at once:
// unlike captureWindow, nothing is drawn or handled first, so a window that
// has not painted itself yet shows what was on the screen before it. An
// invalid image when the window is not on screen.
wxImage screenAsIs(wxWindow* window);

// Writes the image as <dir>/<name>.png, where <dir> is $ZX_SCREENSHOT_DIR
// when set, else <build>/screenshots (beside <build>/bin). Returns
// the path, empty when it could not be written.
wxString saveScreenshot(const wxImage& image, const wxString& name);

// The images in one row, top-aligned, `gap` pixels apart, on a grey ground.
wxImage sideBySide(const std::vector<wxImage>& images, int gap = 16);

}  // namespace zxtest
