/*
 * Sends real key presses to a wx window through the X server's input emulation, holding Control,
 * Alt or Shift around each key as asked. pressKeys moves the wx focus and the X keyboard focus to
 * the window, grabs the server, fakes each key and then waits until GTK has seen every release it
 * caused. typeInto turns a text into plain Key records and hands them to pressKeys.
 */
#include "tests/support/gui/Keys.h"

#include <dlfcn.h>

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/Gtk.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace zxtest {

namespace {

using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);

FakeKey fakeKey()
{
    // The library is opened and the symbol looked up once; a missing library or symbol leaves a
    // null pointer, and every later call reports it again.
    static FakeKey f = [] {
        void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);
        return library ? reinterpret_cast<FakeKey>(dlsym(library, "XTestFakeKeyEvent")) : nullptr;
    }();
    EXPECT_NE(f, nullptr) << "the X server's input emulation (libXtst.so.6) is missing";
    return f;
}

// Whether the key of the symbol makes it only with Shift.
bool needsShift(Display* display, unsigned int code, KeySym symbol)
{
    int perCode = 0;
    KeySym* symbols = XGetKeyboardMapping(display, static_cast<KeyCode>(code), 1, &perCode);
    // True when the key's first symbol differs and the second is this one: for a key whose symbols
    // are a then A, asking for A needs Shift.
    const bool shifted = symbols && perCode > 1 && symbols[0] != symbol && symbols[1] == symbol;
    if (symbols)
        XFree(symbols);
    return shifted;
}

}  // namespace

bool pressKeys(wxWindow* window, const std::vector<Key>& keys)
{
    FakeKey press = fakeKey();
    // Nothing is sent when the emulation is missing or the window never shows.
    if (!press || !window || !pumpUntil([&] { return window->IsShownOnScreen(); }))
        return false;
    window->SetFocus();
    pumpPending();
    const unsigned long topLevel = gtk::xWindow(wxGetTopLevelParent(window));
    Display* display = wxGetX11Display();
    const struct {
        int modifier;
        KeySym symbol;
    } modifierKeys[] = {{wxMOD_CONTROL, XK_Control_L}, {wxMOD_ALT, XK_Alt_L}, {wxMOD_SHIFT, XK_Shift_L}};
    bool ok = true;
    // The grab keeps other clients from moving the focus or typing between here and the ungrab;
    // the sync makes the raise and focus reach the server before any key does.
    XGrabServer(display);
    XRaiseWindow(display, topLevel);
    XSetInputFocus(display, topLevel, RevertToParent, CurrentTime);
    XSync(display, False);
    // The counts seen so far are the baseline that the releases of this call are added to.
    gtk::InputSeen expected = gtk::inputSeen();
    for (const Key& key : keys) {
        const unsigned int code = XKeysymToKeycode(display, key.symbol);
        if (!code) {
            ADD_FAILURE() << "no key makes the symbol " << key.symbol;
            ok = false;
            continue;
        }
        int modifiers = key.modifiers;
        // OR-ing keeps a single Shift when the caller already asked for it.
        if (needsShift(display, code, key.symbol))
            modifiers |= wxMOD_SHIFT;
        std::vector<unsigned int> held;
        for (const auto& m : modifierKeys)
            if (modifiers & m.modifier)
                held.push_back(XKeysymToKeycode(display, m.symbol));
        for (unsigned int h : held)
            press(display, h, True, 0);
        press(display, code, True, 0);
        press(display, code, False, 0);
        // Modifiers go down in the order Control, Alt, Shift and come up in reverse, so
        // Control+Shift+a releases a, Shift, Control and adds 3 releases.
        for (auto h = held.rbegin(); h != held.rend(); ++h)
            press(display, *h, False, 0);
        expected.keyReleases += 1 + static_cast<long>(held.size());
    }
    XSync(display, False);
    gtk::awaitInput(expected);
    XUngrabServer(display);
    XFlush(display);
    pumpPending();
    return ok;
}

bool typeInto(wxWindow* window, const wxString& text)
{
    std::vector<Key> keys;
    for (wxUniChar c : text)
        keys.push_back(Key{c == '\n' ? XK_Return : static_cast<unsigned long>(c.GetValue())});
    return pressKeys(window, keys);
}

}  // namespace zxtest
