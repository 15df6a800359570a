#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>

// One key press as a keymap sees it: a character (its Latin-1 code, as the
// keyboard makes it, so that Shift is part of the character) or a named key
// (a wxKeyCode such as WXK_ESCAPE), with the modifiers held (wxMOD_CONTROL,
// wxMOD_ALT, wxMOD_META and, for named keys only, wxMOD_SHIFT).
struct KeyStroke {
    int key = 0;
    int modifiers = 0;

    auto operator<=>(const KeyStroke&) const = default;

    // The key press of a key-down event; none for a modifier key on its own.
    static std::optional<KeyStroke> fromEvent(const wxKeyEvent& event);
};

// Binds key sequences to named editing functions.
//
// A key sequence is one or more keys separated by ";" ("c:x;u" is Control+X
// followed by U). A key is its modifiers, each a letter and ":", followed by
// a character or a key name:
//   "c:" Control, "a:" Alt, "m:" Meta, "s:" Shift;
//   names: ESC, DEL (the key that deletes backwards, Backspace), DELETE,
//   HOME, END, RETURN, TAB, SPACE, LEFT, RIGHT, UP, DOWN, PAGEUP, PAGEDOWN,
//   INSERT, F1 to F12 (in any case).
// Modifiers are taken as the GUI library reports them. On X11 the Alt key is
// "a:"; "m:" needs a keyboard with a Meta modifier, and "ESC;" sequences stand
// in for it as they do in Emacs. For a character, Shift is part of the
// character: "s:<" and "<" are the same key, and "s:e" is "E".
//
// A key press that continues a bound sequence waits for the next key; a key
// that ends a sequence runs the function bound to it (a name without a
// function does nothing); a key that continues no sequence drops what was
// waiting and counts as the first key of a new sequence.
class Keymap {
public:
    enum Result {
        unbound,  // no sequence: the key is the editor's own to handle
        pending,  // the beginning of a sequence; the keymap waits for more
        handled,  // a whole sequence: its function ran
    };

    // Binds the sequence to the function name; a later binding of the same
    // sequence replaces the earlier. False, binding nothing, for a sequence
    // that cannot be read.
    bool mapFunction(const wxString& keys, const wxString& function);
    // Registers the function under its name, replacing one of the same name.
    void addFunction(const wxString& name, std::function<void()> function);
    bool hasFunction(const wxString& name) const { return m_functions.count(name) != 0; }

    // Feeds one key press.
    Result handleKey(const KeyStroke& key);
    // Forgets the keys of an unfinished sequence.
    void reset() { m_pending.clear(); }

    // The key presses of a sequence; none when it cannot be read.
    static std::optional<std::vector<KeyStroke>> parseSequence(const wxString& keys);

private:
    std::map<std::vector<KeyStroke>, wxString> m_bindings;
    std::set<std::vector<KeyStroke>> m_prefixes;
    std::map<wxString, std::function<void()>> m_functions;
    std::vector<KeyStroke> m_pending;
};
