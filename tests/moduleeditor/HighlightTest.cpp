// Styles by token kind: a whole scan ("&Highlight..."), typing, and the
// restyling of what an edit touched, checked against whole scans.

#include <random>

#include <X11/keysym.h>

#include "tests/moduleeditor/EditorFixture.h"
#include "tests/support/gui/Keys.h"

using namespace zxtest;

namespace {

struct StyleCase {
    const char* text;
    const char* styles;  // see styleCode(); 'u': left as it was
};

// Every character is underlined first: what the scan does not reach keeps it.
const StyleCase highlightCases[] = {
    {"", ""},
    {"module m;", "bbbbbbunb"},
    {"% a comment\nx", "iiiiiiiiiiiun"},
    {"% a\tb", "iiiun"},          // a tab ends a comment
    {"-12.5 7", "rrrrrur"},       // one number with its sign
    {"- 12", "uuuu"},             // the sign alone matches nothing: the scan stops
    {"(x > 3) y", "gggggggun"},   // a condition is one token
    {"(x > 3", "uuuuuu"},         // never closed: no token, the scan stops
    {"endpoint", "bbbnnnnn"},     // no word boundary: "end" and "point"
    {"modules", "bbbbbbn"},
    {"a + b", "nuuuu"},           // "+" matches nothing
    {"\"a \\\" b\" c", "nnnnnnnnun"},  // strings are plain, escapes included
    {"transformation unit t;", "bbbbbbbbbbbbbbbbbbbunb"},
    {"apply 2 times r | s < t, garden.seed", "bbbbburubbbbbunubunubunbunnnnnnnnnnn"},
    {"as long as possible initial terminal", "bbbbbbbbbbbbbbbbbbbubbbbbbbubbbbbbbb"},
    {"if (a) then x else y end; while (b) do z", "bbugggubbbbunubbbbunubbbbubbbbbugggubbun"},
    {"graph class : G; call lib.f", "bbbbbbbbbbbubunbubbbbunnnnn"},
    {"x \\y", "nubb"},            // a backslash pair is a token of its own
    {"# z", "uuu"},
};

}  // namespace

TEST_F(EditorTest, HighlightGivesEachTokenTheStyleOfItsKind)
{
    for (const StyleCase& c : highlightCases) {
        setText(c.text);
        m_editor->restyle();
        markAll(canvas());
        EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::highlightCommand));
        EXPECT_EQ(styleCodes(canvas()), c.styles) << "text: " << c.text;
    }
}

TEST_F(EditorTest, TokensAreRecordedByKindForExports)
{
    setText("module m; % c\n(x) \"s\" 12 + y");
    List<EditorToken> records = m_editor->collectTokens();
    struct Expected {
        int kind, start, end;
        const char* text;
    } expected[] = {
        {3, 0, 6, ""}, {2, 7, 8, "m"}, {3, 8, 9, ""}, {0, 10, 13, ""}, {4, 14, 17, ""}, {2, 18, 21, "\"s\""},
        {1, 22, 24, ""},
    };
    ASSERT_EQ(records.count(), static_cast<int>(std::size(expected)));
    int i = 0;
    for (auto* n = records.headNode(); n; n = n->next, i++) {
        EXPECT_EQ(n->item->kind, expected[i].kind) << i;
        EXPECT_EQ(n->item->start, expected[i].start) << i;
        EXPECT_EQ(n->item->end, expected[i].end) << i;
        EXPECT_STREQ(n->item->text.cstr(), expected[i].text) << i;
    }
    // Collecting styles nothing.
    EXPECT_EQ(styleCodes(canvas()), std::string(canvas()->GetLength(), 'n'));
}

TEST_F(EditorTest, TypedTextIsStyledAsItIsTyped)
{
    ASSERT_TRUE(typeInto(canvas(), "module m;\n(x > 3) % done\n"));
    ASSERT_EQ(text(), "module m;\n(x > 3) % done\n");
    EXPECT_EQ(styles(), "bbbbbbnnbnggggggg" "niiiiiin");

    // Editing the keyword makes it an identifier; closing the gap again
    // makes it a keyword again.
    canvas()->GotoPos(6);
    ASSERT_TRUE(pressKeys(canvas(), {Key{XK_BackSpace}}));
    ASSERT_EQ(text(), "modul m;\n(x > 3) % done\n");
    EXPECT_EQ(styles().substr(0, 5), "nnnnn");
    ASSERT_TRUE(typeInto(canvas(), "e"));
    EXPECT_EQ(styles().substr(0, 6), "bbbbbb");

    // A string that is never closed stops the scan at its quote; the text
    // behind it keeps its styles until the string is closed.
    canvas()->GotoPos(9);
    ASSERT_TRUE(typeInto(canvas(), "\""));
    ASSERT_EQ(text(), "module m;\"\n(x > 3) % done\n");
    EXPECT_EQ(styles().substr(9), "nn" "ggggggg" "niiiiiin");
    canvas()->GotoPos(canvas()->GetLength());
    ASSERT_TRUE(typeInto(canvas(), "\""));
    EXPECT_EQ(styles().substr(9), std::string(canvas()->GetLength() - 9, 'n'));
}

TEST_F(EditorTest, ChangesAreRestyledAfterTheEventThatMadeThem)
{
    setText("apply once r");
    ASSERT_TRUE(pumpUntil([&] { return styleCodes(canvas()) == "bbbbbnbbbbnn"; }));
}

// Random edits of a module text, each restyled on its own, give the styles a
// whole scan of the new text gives, token for token.
TEST_F(EditorTest, RestylingAnEditAgreesWithAWholeScan)
{
    const std::string module = fileBytes(ZX_SOURCE_DIR "/examples/modules/garden.mod");
    ASSERT_FALSE(module.empty());
    auto* reference = new ModuleEditorFrame(nullptr);
    auto wholeScan = [&](const std::string& text) {
        reference->getCanvas()->ClearAll();
        reference->getCanvas()->AddTextRaw(text.data(), static_cast<int>(text.size()));
        reference->OnMenuCommand(ModuleEditorFrame::highlightCommand);
        return reference->collectTokens();
    };
    const char* pieces[] = {"x",   " ",    "\n",   "(",  ")",  "\"", "%",     "+",     "end",  "apply once r;",
                            "-",   "1.5",  "\t",   ".",  "\n\n", "(a\nb)", "\"s\nt\"", "transformation unit u",
                            "% c\n", "\\", "do", "u.v", "as long as"};
    std::mt19937 random(20240611);
    setText(module);
    m_editor->OnMenuCommand(ModuleEditorFrame::highlightCommand);
    for (int step = 0; step < 400; step++) {
        const int length = canvas()->GetLength();
        const int at = static_cast<int>(random() % static_cast<unsigned>(length + 1));
        if (random() % 3 == 0 && length > 0) {
            const int count = 1 + static_cast<int>(random() % 12);
            canvas()->DeleteRange(at, std::min(count, length - at));
        } else {
            const char* piece = pieces[random() % std::size(pieces)];
            canvas()->InsertText(at, piece);
        }
        m_editor->restyle();
        const std::string edited = text();
        List<EditorToken> tokens = wholeScan(edited);
        for (auto* n = tokens.headNode(); n; n = n->next)
            for (int i = n->item->start; i < n->item->end; i++)
                ASSERT_EQ(styleCode(canvas()->styleAt(i)), styleCode(reference->getCanvas()->styleAt(i)))
                    << "step " << step << ", character " << i << " of:\n" << edited;
    }
}

// An edit restyles its own line and the line before it, not the rest.
TEST_F(EditorTest, AnEditRestylesOnlyWhatItTouched)
{
    std::string module;
    for (int i = 0; i < 1000; i++)
        module += "apply once r" + std::to_string(i) + ";\n";
    setText(module);
    m_editor->OnMenuCommand(ModuleEditorFrame::highlightCommand);
    markAll(canvas());
    const int line = 500;
    canvas()->InsertText(canvas()->PositionFromLine(line) + 6, "x");  // "apply xonce ..."
    const std::string styles = this->styles();
    const int from = canvas()->PositionFromLine(line - 1);
    const int to = canvas()->PositionFromLine(line + 1);
    EXPECT_EQ(styles.find_first_not_of('u'), static_cast<size_t>(from));
    EXPECT_EQ(styles.find_last_not_of('u'), static_cast<size_t>(to - 2));  // up to the semicolon
    EXPECT_EQ(styles.substr(canvas()->PositionFromLine(line), 17), "bbbbbunnnnnunnnnb");
}
