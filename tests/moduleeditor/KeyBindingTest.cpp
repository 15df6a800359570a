// The keymap: its key-sequence syntax, sequences of several keys, and the
// editor's bindings pressed as real keys.

#include <X11/keysym.h>

#include "app/editor/Keymap.h"
#include "tests/moduleeditor/EditorFixture.h"
#include "tests/support/gui/Keys.h"

using namespace zxtest;

// Lets googletest print a KeyStroke in failure messages as its key code and modifier mask.
void PrintTo(const KeyStroke& k, std::ostream* out)
{
    *out << "{" << k.key << ", " << k.modifiers << "}";
}

namespace {

// With the default of 0 the stroke is an unmodified key.
KeyStroke stroke(int key, int modifiers = 0)
{
    return KeyStroke{key, modifiers};
}

// The key presses of key sequences separated by blanks.
std::vector<KeyStroke> strokesOf(const wxString& keys)
{
    std::vector<KeyStroke> strokes;
    // Each blank-separated piece is parsed on its own and the strokes are appended in order. For
    // example, "c:x;u c:s:+" gives three strokes: two from the first piece and one from the
    // second. A piece that does not parse records a failure naming it and adds no strokes.
    for (const wxString& sequence : wxSplit(keys, ' ')) {
        std::optional<std::vector<KeyStroke>> parsed = Keymap::parseSequence(sequence);
        EXPECT_TRUE(parsed) << sequence;
        if (parsed)
            strokes.insert(strokes.end(), parsed->begin(), parsed->end());
    }
    return strokes;
}

// The X key that makes a key press (Meta cannot be pressed on this keyboard).
Key xKey(const KeyStroke& k)
{
    // Keys without a case pass their code through unchanged as the X symbol, since printable ASCII
    // keysyms equal their character codes. Modifiers are copied as they are, so a Meta stroke must
    // not come this way.
    unsigned long symbol = static_cast<unsigned long>(k.key);
    switch (k.key) {
    case WXK_ESCAPE: symbol = XK_Escape; break;
    case WXK_BACK: symbol = XK_BackSpace; break;
    case WXK_DELETE: symbol = XK_Delete; break;
    case WXK_HOME: symbol = XK_Home; break;
    case WXK_END: symbol = XK_End; break;
    default: break;
    }
    return Key{symbol, k.modifiers};
}

}  // namespace

// ---- the keymap on its own ----

TEST(Keymap, ReadsKeySequences)
{
    // Each sequence text and the strokes it must parse to. Shift folds into a punctuation or
    // letter key ("s:e" gives 'E'), but stays a modifier on named keys ("s:home"). "m:DEL" names
    // Backspace. In "c:;" the ';' after a modifier is the key, not a step separator.
    struct {
        const char* keys;
        std::vector<KeyStroke> strokes;
    } cases[] = {
        {"c:e", {stroke('e', wxMOD_CONTROL)}},
        {"c:x;u", {stroke('x', wxMOD_CONTROL), stroke('u')}},
        {"ESC;f", {stroke(WXK_ESCAPE), stroke('f')}},
        {"ESC;s:<", {stroke(WXK_ESCAPE), stroke('<')}},  // Shift is part of the character
        {"m:s:>", {stroke('>', wxMOD_META)}},
        {"c:s:_", {stroke('_', wxMOD_CONTROL)}},
        {"s:e", {stroke('E')}},
        {"a:v", {stroke('v', wxMOD_ALT)}},
        {"m:DEL", {stroke(WXK_BACK, wxMOD_META)}},
        {"s:home", {stroke(WXK_HOME, wxMOD_SHIFT)}},
        {"END", {stroke(WXK_END)}},
        {"c:;", {stroke(';', wxMOD_CONTROL)}},
        {"F12", {stroke(WXK_F12)}},
    };
    for (const auto& c : cases) {
        std::optional<std::vector<KeyStroke>> parsed = Keymap::parseSequence(c.keys);
        ASSERT_TRUE(parsed) << c.keys;
        EXPECT_EQ(*parsed, c.strokes) << c.keys;
    }
    // Rejected: the empty text, a modifier with no key, an unknown prefix, a trailing or empty
    // step, unknown key names, F13 beyond F12, and a name followed by extra letters.
    for (const char* bad : {"", "c:", "x:y", "a;", ";;;x", "NOSUCHKEY", "F13", "c:ESCX"})
        EXPECT_FALSE(Keymap::parseSequence(bad)) << bad;
    Keymap keymap;
    // mapFunction reports false when its sequence does not parse, and so binds nothing.
    EXPECT_FALSE(keymap.mapFunction("c:", "undo"));
}

TEST(Keymap, RunsFunctionsOfWholeSequences)
{
    Keymap keymap;
    std::vector<std::string> ran;
    // Each function appends its own name when run, so `ran` records the order of the calls.
    for (const char* name : {"undo", "forward-word", "first", "second"})
        keymap.addFunction(name, [&ran, name] { ran.push_back(name); });
    keymap.mapFunction("c:x;u", "undo");
    keymap.mapFunction("ESC;f", "forward-word");
    keymap.mapFunction("c:a", "first");
    keymap.mapFunction("c:a", "second");  // the later binding wins
    keymap.mapFunction("c:b", "no-such-function");

    // "c:x" only starts a sequence, so it is pending. "u" then completes "c:x;u" and runs undo. A
    // second lone "u" is bound to nothing.
    EXPECT_EQ(keymap.handleKey(stroke('x', wxMOD_CONTROL)), Keymap::pending);
    EXPECT_EQ(keymap.handleKey(stroke('u')), Keymap::handled);
    EXPECT_EQ(keymap.handleKey(stroke('u')), Keymap::unbound);
    EXPECT_EQ(keymap.handleKey(stroke(WXK_ESCAPE)), Keymap::pending);
    // A key that continues no sequence starts afresh.
    EXPECT_EQ(keymap.handleKey(stroke('a', wxMOD_CONTROL)), Keymap::handled);
    EXPECT_EQ(keymap.handleKey(stroke(WXK_ESCAPE)), Keymap::pending);
    // "q" continues no sequence and starts none, so it is unbound and the pending ESC is dropped.
    // The "f" after it is therefore a lone unbound key.
    EXPECT_EQ(keymap.handleKey(stroke('q')), Keymap::unbound);
    EXPECT_EQ(keymap.handleKey(stroke('f')), Keymap::unbound);
    EXPECT_EQ(keymap.handleKey(stroke(WXK_ESCAPE)), Keymap::pending);
    EXPECT_EQ(keymap.handleKey(stroke('f')), Keymap::handled);
    // A binding without a function takes the key and does nothing.
    EXPECT_EQ(keymap.handleKey(stroke('b', wxMOD_CONTROL)), Keymap::handled);
    // "first" never runs because the later mapping of "c:a" replaced it, and the unknown function
    // adds no name.
    EXPECT_EQ(ran, (std::vector<std::string>{"undo", "second", "forward-word"}));
}

TEST(Keymap, KeyPressesOfKeyEvents)
{
    // A key-down event with the given key code, raw code and modifier states. The raw code carries
    // the symbol the key produced.
    auto event = [](int code, unsigned raw, bool control, bool alt, bool shift) {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.m_rawCode = raw;
        e.SetControlDown(control);
        e.SetAltDown(alt);
        e.SetShiftDown(shift);
        return e;
    };
    // GTK reports a character key by its unshifted key code and the symbol
    // it makes.
    EXPECT_EQ(KeyStroke::fromEvent(event('E', 'e', true, false, false)), stroke('e', wxMOD_CONTROL));
    // Shift with ',' producing '<' yields '<' with no Shift bit, because Shift is already part of
    // the character.
    EXPECT_EQ(KeyStroke::fromEvent(event(',', '<', false, false, true)), stroke('<'));
    EXPECT_EQ(KeyStroke::fromEvent(event('-', '_', true, false, true)), stroke('_', wxMOD_CONTROL));
    EXPECT_EQ(KeyStroke::fromEvent(event('V', 'v', false, true, false)), stroke('v', wxMOD_ALT));
    EXPECT_EQ(KeyStroke::fromEvent(event(WXK_ESCAPE, 0xff1b, false, false, false)), stroke(WXK_ESCAPE));
    // A named key keeps Shift as a modifier.
    EXPECT_EQ(KeyStroke::fromEvent(event(WXK_HOME, 0xff50, false, false, true)), stroke(WXK_HOME, wxMOD_SHIFT));
    // A modifier key pressed alone yields no stroke.
    EXPECT_FALSE(KeyStroke::fromEvent(event(WXK_SHIFT, 0xffe1, false, false, true)));
    EXPECT_FALSE(KeyStroke::fromEvent(event(WXK_CONTROL, 0xffe3, true, false, false)));
}

// ---- the editor's bindings ----

namespace {

// One editing case: the starting text and selection, the keys in strokesOf syntax, and the text
// and caret position that must result.
struct BindingCase {
    const char* text;
    int from, to;  // the selection before; the caret is at `to`
    const char* keys;
    const char* after;
    int caret;
};

// Worked cases: with "abc" and 0..1 selected, "c:w c:e c:y" cuts "a", moves to the end and yanks
// it back, giving "bca" with the caret at 3. "ESC;w" copies "ab" without cutting, so the paste
// gives "abcab". "c:k" kills "bc" up to the line feed; when the caret is already at the end of the
// line, "c:k" joins the next line. In "x c:x;u c:s:+" the typed x is undone and then brought back,
// giving "abcx".
const BindingCase bindingCases[] = {
    {"abc\ndef", 1, 1, "c:e", "abc\ndef", 3},
    {"abc\ndef", 1, 1, "END", "abc\ndef", 3},
    {"abc\ndef", 2, 2, "c:a", "abc\ndef", 0},
    {"abc\ndef", 6, 6, "HOME", "abc\ndef", 4},
    {"abc\ndef", 5, 5, "c:p", "abc\ndef", 1},
    {"abc\ndef", 1, 1, "c:n", "abc\ndef", 5},
    {"abc", 2, 2, "c:h", "ac", 1},
    {"abc", 1, 1, "c:d", "ac", 1},
    {"abc", 1, 1, "c:f", "abc", 2},
    {"abc", 2, 2, "c:b", "abc", 1},
    {"one two", 0, 0, "ESC;f", "one two", 3},
    {"one two", 7, 7, "ESC;b", "one two", 4},
    {"one two", 0, 0, "ESC;d", " two", 0},
    {"one two", 7, 7, "ESC;DEL", "one ", 4},
    {"abc\ndef", 5, 5, "ESC;s:<", "abc\ndef", 0},
    {"abc\ndef", 1, 1, "ESC;s:>", "abc\ndef", 7},
    {"abc\ndef", 1, 1, "c:k", "a\ndef", 1},
    {"a\ndef", 1, 1, "c:k", "adef", 1},
    {"abc", 3, 3, "x y z c:x;u", "abc", 3},
    {"abc", 3, 3, "x c:s:_", "abc", 3},
    {"abc", 3, 3, "x a:z", "abc", 3},
    {"abc", 3, 3, "x c:x;u c:s:+", "abcx", 4},
    {"abc", 0, 1, "c:w c:e c:y", "bca", 3},
    {"abc", 0, 2, "ESC;w c:e a:v", "abcab", 5},
    {"abc", 0, 1, "a:c c:e c:y", "abca", 4},
    {"abc", 0, 1, "a:x c:e a:v", "bca", 3},
    {"", 0, 0, "ESC x", "x", 1},  // a key that continues no sequence is typed
    {"ab", 1, 1, "c:x c:e", "ab", 2},
    // Meta: fed to the keymap, since this keyboard has no Meta key.
    {"one two", 0, 0, "m:f", "one two", 3},
    {"one two", 7, 7, "m:b", "one two", 4},
    {"one two", 0, 0, "m:d", " two", 0},
    {"one two", 7, 7, "m:DEL", "one ", 4},
    {"abc\ndef", 5, 5, "m:s:<", "abc\ndef", 0},
    {"abc\ndef", 1, 1, "m:s:>", "abc\ndef", 7},
    {"abc", 0, 2, "m:w c:e c:y", "abcab", 5},
};

}  // namespace

TEST_F(EditorTest, KeysRunTheirEditingFunctions)
{
    for (const BindingCase& c : bindingCases) {
        setText(c.text);
        // Clearing the undo history keeps setText out of it, so an undo can never go back past
        // this case's starting text.
        canvas()->EmptyUndoBuffer();
        canvas()->SetSelection(c.from, c.to);
        // Sets the remembered column from the new caret, so "c:p" and "c:n" move up and down from
        // this case's position and not from the previous case's.
        canvas()->ChooseCaretX();
        const std::vector<KeyStroke> strokes = strokesOf(c.keys);
        // Cases that use Meta are fed straight to the keymap, since xKey cannot press Meta. All
        // other cases go through real X key presses.
        if (wxString(c.keys).Contains("m:")) {
            for (const KeyStroke& k : strokes)
                canvas()->getKeymap().handleKey(k);
        } else {
            std::vector<Key> keys;
            for (const KeyStroke& k : strokes)
                keys.push_back(xKey(k));
            ASSERT_TRUE(pressKeys(canvas(), keys)) << c.keys;
        }
        EXPECT_EQ(text(), c.after) << c.keys << " in \"" << c.text << "\"";
        EXPECT_EQ(canvas()->GetCurrentPos(), c.caret) << c.keys << " in \"" << c.text << "\"";
    }
}

TEST_F(EditorTest, PageKeysMoveByAPage)
{
    // 300 lines give room for two full pages of movement before the end of the text.
    std::string lines;
    for (int i = 0; i < 300; i++)
        lines += "line\n";
    setText(lines);
    canvas()->GotoPos(0);
    ASSERT_TRUE(pressKeys(canvas(), {Key{'v', wxMOD_CONTROL}}));
    // The page height depends on the window, so it is measured from the first "c:v". It must
    // exceed 5 lines to show a real page move.
    const int page = canvas()->LineFromPosition(canvas()->GetCurrentPos());
    EXPECT_GT(page, 5);
    ASSERT_TRUE(pressKeys(canvas(), {Key{'v', wxMOD_CONTROL}}));
    EXPECT_EQ(canvas()->LineFromPosition(canvas()->GetCurrentPos()), 2 * page);
    ASSERT_TRUE(pressKeys(canvas(), {Key{XK_Escape}, Key{'v'}}));
    EXPECT_EQ(canvas()->LineFromPosition(canvas()->GetCurrentPos()), page);
    canvas()->getKeymap().handleKey(stroke('v', wxMOD_META));
    EXPECT_EQ(canvas()->LineFromPosition(canvas()->GetCurrentPos()), 0);
}
