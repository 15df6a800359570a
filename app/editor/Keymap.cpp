/*
 * Converts key-sequence texts and key events into one KeyStroke form and matches key presses
 * against bound sequences. mapFunction stores each parsed sequence under a function name and
 * records all its proper prefixes. handleKey keeps the keys typed so far in m_pending between
 * calls. It checks bindings first, then prefixes, and runs the function that addFunction
 * registered under the bound name. Shift is folded into character keys on both sides and kept for
 * named keys.
 */
#include "app/editor/Keymap.h"

#include <cctype>

namespace {

struct KeyName {
    const char* name;
    int key;
};

// Names match ignoring case, so "esc" also reads as WXK_ESCAPE; DEL and BACKSPACE both give the
// Backspace key.
const KeyName keyNames[] = {
    {"ESC", WXK_ESCAPE},     {"DEL", WXK_BACK},        {"BACKSPACE", WXK_BACK}, {"DELETE", WXK_DELETE},
    {"HOME", WXK_HOME},      {"END", WXK_END},         {"RETURN", WXK_RETURN},  {"ENTER", WXK_RETURN},
    {"TAB", WXK_TAB},        {"SPACE", ' '},           {"LEFT", WXK_LEFT},      {"RIGHT", WXK_RIGHT},
    {"UP", WXK_UP},          {"DOWN", WXK_DOWN},       {"PAGEUP", WXK_PAGEUP},  {"PAGEDOWN", WXK_PAGEDOWN},
    {"INSERT", WXK_INSERT},
};

constexpr int modifierMask = wxMOD_CONTROL | wxMOD_ALT | wxMOD_META | wxMOD_SHIFT;

bool isCharacter(int key)
{
    return (key >= 32 && key < 127) || (key >= 160 && key <= 255);
}

std::optional<int> namedKey(const wxString& name)
{
    for (const KeyName& k : keyNames)
        if (name.IsSameAs(k.name, false))
            return k.key;
    // Only "F1" to "F12" are read: "f5" gives WXK_F1 + 4, while "F13" or a lone "F" give none. The
    // one caller never passes an empty name, which matters because name[0] is read here.
    long n = 0;
    if ((name[0] == 'F' || name[0] == 'f') && name.Mid(1).ToLong(&n) && n >= 1 && n <= 12)
        return WXK_F1 + static_cast<int>(n) - 1;
    return std::nullopt;
}

// One key of a sequence: modifiers, then a character or a name.
std::optional<KeyStroke> parseKey(const wxString& text)
{
    KeyStroke stroke;
    size_t i = 0;
    // "x:" is a modifier when a key follows it.
    while (i + 2 < text.length() && text[i + 1] == ':') {
        switch (static_cast<char>(text[i].GetValue())) {
        case 'c': stroke.modifiers |= wxMOD_CONTROL; break;
        case 'a': stroke.modifiers |= wxMOD_ALT; break;
        case 'm': stroke.modifiers |= wxMOD_META; break;
        case 's': stroke.modifiers |= wxMOD_SHIFT; break;
        // An unknown modifier letter, as in "x:a", makes the whole key unreadable.
        default: return std::nullopt;
        }
        i += 2;
    }
    // A "c:" with nothing after it is no modifier: "c::" is Control with the key ":", while "c:"
    // alone is read as a name and fails.
    const wxString name = text.Mid(i);
    if (name.length() == 1 && isCharacter(static_cast<int>(name[0].GetValue()))) {
        int c = static_cast<int>(name[0].GetValue());
        // Shift with a lowercase ASCII letter gives the capital, so "s:e" becomes 'E' with no
        // modifiers; Shift is then dropped from every character key.
        if ((stroke.modifiers & wxMOD_SHIFT) && c < 128 && std::islower(c))
            c = std::toupper(c);
        stroke.key = c;
        stroke.modifiers &= ~wxMOD_SHIFT;
        return stroke;
    }
    std::optional<int> key = name.empty() ? std::nullopt : namedKey(name);
    if (!key)
        return std::nullopt;
    stroke.key = *key;
    // SPACE is the only name whose code is a character, so it too loses Shift; "s:TAB" keeps it.
    if (isCharacter(stroke.key))
        stroke.modifiers &= ~wxMOD_SHIFT;
    return stroke;
}

}  // namespace

std::optional<KeyStroke> KeyStroke::fromEvent(const wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    switch (code) {
    case 0:
    case WXK_SHIFT:
    case WXK_ALT:
    case WXK_CONTROL:
    case WXK_MENU:
    case WXK_CAPITAL:
    case WXK_NUMLOCK:
    case WXK_SCROLL:
    case WXK_WINDOWS_LEFT:
    case WXK_WINDOWS_RIGHT:
    case WXK_WINDOWS_MENU:
        // Modifier keys pressed alone give no stroke, so pressing Control before the next key of a
        // sequence leaves the pending keys intact.
        return std::nullopt;
    default:
        break;
    }
    KeyStroke stroke;
    stroke.modifiers = event.GetModifiers() & modifierMask;
    if (code != ' ' && (code < 32 || code == 127 || code >= WXK_START)) {
        stroke.key = code;
        return stroke;
    }
    // The key code of a character key is the unshifted key; GTK's key symbol
    // is the character the key makes, and Latin-1 symbols are their codes.
    const unsigned raw = event.GetRawKeyCode();
    if (isCharacter(static_cast<int>(raw)))
        stroke.key = static_cast<int>(raw);
    else if (event.GetUnicodeKey() != WXK_NONE && isCharacter(static_cast<int>(event.GetUnicodeKey())))
        stroke.key = static_cast<int>(event.GetUnicodeKey());
    else
        stroke.key = code;
    stroke.modifiers &= ~wxMOD_SHIFT;
    return stroke;
}

std::optional<std::vector<KeyStroke>> Keymap::parseSequence(const wxString& keys)
{
    std::vector<KeyStroke> sequence;
    size_t start = 0;
    // An empty text or a trailing ";" leaves one last, empty key to read, which fails and makes
    // the whole sequence unreadable.
    while (start <= keys.length()) {
        // A ";" right after the modifiers (or first) is the key itself.
        size_t end = start;
        while (end + 1 < keys.length() && keys[end + 1] == ':')
            end += 2;
        // Example "c:x;u": skipping the modifier pair puts end at 2, the next ";" is at 3, so
        // "c:x" is read, then "u". In "c:;" the ";" is the key itself, so the search starts after
        // it.
        end = keys.find(';', end < keys.length() && keys[end] == ';' ? end + 1 : end);
        if (end == wxString::npos)
            end = keys.length();
        std::optional<KeyStroke> key = parseKey(keys.Mid(start, end - start));
        if (!key)
            return std::nullopt;
        sequence.push_back(*key);
        start = end + 1;
    }
    return sequence;
}

bool Keymap::mapFunction(const wxString& keys, const wxString& function)
{
    std::optional<std::vector<KeyStroke>> sequence = parseSequence(keys);
    if (!sequence)
        return false;
    for (size_t n = 1; n < sequence->size(); n++)
        m_prefixes.insert(std::vector<KeyStroke>(sequence->begin(), sequence->begin() + static_cast<long>(n)));
    m_bindings[*sequence] = function;
    return true;
}

void Keymap::addFunction(const wxString& name, std::function<void()> function)
{
    m_functions[name] = std::move(function);
}

Keymap::Result Keymap::handleKey(const KeyStroke& key)
{
    std::vector<KeyStroke> sequence = m_pending;
    sequence.push_back(key);
    // A bound sequence wins over any longer sequence that starts with it.
    if (auto bound = m_bindings.find(sequence); bound != m_bindings.end()) {
        m_pending.clear();
        if (auto f = m_functions.find(bound->second); f != m_functions.end())
            f->second();
        return handled;
    }
    if (m_prefixes.count(sequence)) {
        m_pending = std::move(sequence);
        return pending;
    }
    // Example with "c:x;u" bound: after c:x the keymap is pending; then 'a' matches nothing, so
    // c:x is dropped and 'a' is tried alone. This retry recurses at most once, because m_pending
    // is then empty.
    if (!m_pending.empty()) {
        m_pending.clear();
        return handleKey(key);
    }
    return unbound;
}
