#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include <wx/settings.h>
#include <wx/window.h>

#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/Gtk.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace zxtest {

// ---- real modal loops ----

namespace {

std::vector<RealModal*>& armed()
{
    static std::vector<RealModal*> list;
    return list;
}

}  // namespace

RealModal::RealModal(std::function<bool(wxDialog*)> matches, std::function<void(wxDialog*)> whileOpen)
    : m_matches(std::move(matches)), m_whileOpen(std::move(whileOpen))
{
    armed().push_back(this);
}

RealModal::~RealModal()
{
    auto& list = armed();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    EXPECT_TRUE(m_shown) << "the dialog that a real modal loop was armed for was not shown";
}

bool RealModal::take(wxDialog* dialog)
{
    auto& list = armed();
    for (auto it = list.begin(); it != list.end(); ++it) {
        RealModal* real = *it;
        if (!real->m_matches(dialog))
            continue;
        list.erase(it);
        real->m_shown = true;
        std::function<void(wxDialog*)> action = real->m_whileOpen;
        wxWeakRef<wxDialog> alive(dialog);
        dialog->CallAfter([action, alive] {
            if (!alive)
                return;
            EXPECT_TRUE(pumpUntil([&] { return !alive || alive->IsShownOnScreen(); }))
                << "the dialog did not appear on screen";
            if (alive)
                action(alive.get());
            // A dialog the action failed to end would wait for ever.
            if (!pumpUntil([&] { return !alive || !alive->IsModal(); })) {
                ADD_FAILURE() << "the dialog was still open after the test's actions: cancelled";
                alive->EndModal(wxID_CANCEL);
            }
        });
        return true;
    }
    return false;
}

// ---- real input ----

namespace {

// The X server's input emulation (XTest), reached through the library the GUI
// library loads itself: no development headers are needed for three calls.
struct XTest {
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned int, int, unsigned long);
    using Key = int (*)(Display*, unsigned int, int, unsigned long);
    Motion motion = nullptr;
    Button button = nullptr;
    Key key = nullptr;

    XTest()
    {
        void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (!library)
            return;
        motion = reinterpret_cast<Motion>(dlsym(library, "XTestFakeMotionEvent"));
        button = reinterpret_cast<Button>(dlsym(library, "XTestFakeButtonEvent"));
        key = reinterpret_cast<Key>(dlsym(library, "XTestFakeKeyEvent"));
    }
    bool ok() const { return motion && button && key; }
};

const XTest& xtest()
{
    static XTest functions;
    EXPECT_TRUE(functions.ok()) << "the X server's input emulation (libXtst.so.6) is missing";
    return functions;
}

// The emulated input of one sendInput, counted so that it can be waited for.
class Sender {
public:
    explicit Sender(const XTest& x) : m_x(x), m_expected(gtk::inputSeen()) {}
    void motion(Display* display, int screen, int x, int y, unsigned long delay) const
    {
        m_x.motion(display, screen, x, y, delay);
    }
    void button(Display* display, unsigned int button, int press, unsigned long delay)
    {
        m_x.button(display, button, press, delay);
        (press ? m_expected.presses : m_expected.releases)++;
    }
    void key(Display* display, unsigned int key, int press, unsigned long delay)
    {
        m_x.key(display, key, press, delay);
        if (!press)
            m_expected.keyReleases++;
    }
    // Sends what was sent so far and waits until it is handled; `motion`: it
    // includes a move of the pointer to a new place.
    void arrived(Display* display, bool motion = false)
    {
        if (motion)
            m_expected.motions = gtk::inputSeen().motions + 1;
        XSync(display, False);
        gtk::awaitInput(m_expected);
    }

private:
    const XTest& m_x;
    gtk::InputSeen m_expected;
};

// Sends the input on the GUI library's own display connection while no other
// client of the display can move the pointer or type, then has the window
// system deliver what it caused.
// Raises `window`'s top-level window first, so that windows of other programs
// on the display do not take the input.
template <class Send>
void sendInput(wxWindow* window, Send send)
{
    const XTest& x = xtest();
    if (!x.ok())
        return;
    Sender sender(x);
    Display* display = wxGetX11Display();
    XGrabServer(display);
    if (window)
        if (unsigned long xid = gtk::xWindow(wxGetTopLevelParent(window)))
            XRaiseWindow(display, xid);
    XSync(display, False);
    send(sender, display);
    // What the input caused is handled before anyone else can act, so that a
    // test running beside this one on the display cannot slip its own input
    // in between.
    sender.arrived(display);
    XUngrabServer(display);
    XFlush(display);
    pumpPending();
}

}  // namespace

namespace {

// Two presses at the same place within the double-click time are one double
// (or triple) click to GTK, and a push button then misses clicks. A test's
// clicks are separate clicks: a press that would join the previous one waits
// until the double-click time has passed.
struct LastPress {
    wxPoint at{-1000, -1000};
    std::chrono::steady_clock::time_point when{};
};

LastPress& lastPress()
{
    static LastPress last;
    return last;
}

void waitOutDoubleClick(wxPoint at)
{
    const LastPress& last = lastPress();
    const int distance = std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_X), 1) + 1;
    if (std::abs(at.x - last.at.x) > distance || std::abs(at.y - last.at.y) > distance)
        return;
    const int ms = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    const auto until = last.when + std::chrono::milliseconds(ms > 0 ? ms + 50 : 550);
    while (std::chrono::steady_clock::now() < until)
        pumpUntil([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            until - std::chrono::steady_clock::now()));
}

void notePress(wxPoint at)
{
    lastPress() = LastPress{at, std::chrono::steady_clock::now()};
}

unsigned int xButtonOf(int button)
{
    return button == wxMOUSE_BTN_MIDDLE ? 2 : button == wxMOUSE_BTN_RIGHT ? 3 : 1;
}

// The window's point `at` on the screen (its centre for wxDefaultPosition),
// once everything the window has to draw and place has happened; false when
// the window is not shown.
bool screenPoint(wxWindow* window, wxPoint& at)
{
    if (!window || !pumpUntil([&] { return window->IsShownOnScreen(); }))
        return false;
    pumpPending();
    if (at == wxDefaultPosition) {
        const wxSize size = window->GetClientSize();
        at = wxPoint(size.x / 2, size.y / 2);
    }
    at = window->ClientToScreen(at);
    return true;
}

}  // namespace

bool clickWindow(wxWindow* window, int button, wxPoint at)
{
    if (!screenPoint(window, at))
        return false;
    const unsigned int xButton = xButtonOf(button);
    waitOutDoubleClick(at);
    sendInput(window, [&](Sender& x, Display* display) {
        x.motion(display, -1, at.x, at.y, 0);
        x.button(display, xButton, True, 0);
        x.button(display, xButton, False, 0);
    });
    notePress(at);
    return true;
}

bool dragInWindow(wxWindow* window, int button, wxPoint from, wxPoint to, const std::function<void()>& whileHeld)
{
    if (!screenPoint(window, from) || !screenPoint(window, to))
        return false;
    const unsigned int xButton = xButtonOf(button);
    waitOutDoubleClick(from);
    notePress(from);
    sendInput(window, [&](Sender& x, Display* display) {
        // Each step reaches the window before the next one is sent.
        x.motion(display, -1, from.x, from.y, 0);
        x.button(display, xButton, True, 0);
        x.arrived(display);
        x.motion(display, -1, to.x, to.y, 0);
        x.arrived(display, to != from);
        if (whileHeld)
            whileHeld();
        x.button(display, xButton, False, 0);
    });
    return true;
}

void typeText(const wxString& text)
{
    // The display's keyboard focus follows the pointer, which a test program
    // running beside this one may have moved anywhere.
    wxWindow* focus = wxWindow::FindFocus();
    wxPoint onFocus;
    if (focus)
        onFocus = focus->ClientToScreen(wxPoint(focus->GetClientSize().x / 2, focus->GetClientSize().y / 2));
    sendInput(focus, [&](Sender& x, Display* display) {
        if (focus)
            x.motion(display, -1, onFocus.x, onFocus.y, 0);
        const unsigned int shift = XKeysymToKeycode(display, XK_Shift_L);
        for (wxUniChar c : text) {
            // Latin-1 characters are their own key symbols.
            const KeySym symbol = c == '\n' ? XK_Return : static_cast<KeySym>(c.GetValue());
            const unsigned int code = XKeysymToKeycode(display, symbol);
            if (!code) {
                ADD_FAILURE() << "no key types " << wxString(c);
                continue;
            }
            int perCode = 0;
            KeySym* symbols = XGetKeyboardMapping(display, static_cast<KeyCode>(code), 1, &perCode);
            const bool shifted = symbols && perCode > 1 && symbols[0] != symbol && symbols[1] == symbol;
            if (symbols)
                XFree(symbols);
            if (shifted)
                x.key(display, shift, True, 0);
            x.key(display, code, True, 0);
            x.key(display, code, False, 0);
            if (shifted)
                x.key(display, shift, False, 0);
        }
    });
}

}  // namespace zxtest
