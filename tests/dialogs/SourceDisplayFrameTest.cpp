/*
 * Tests SourceText, which decodes a module file's bytes into wide text and maps each byte offset
 * to a character position, together with readSourceFile and the SourceDisplayFrame window that
 * shows a file and selects a byte range of it. Decoding takes UTF-8 where the bytes form valid
 * UTF-8, reads any other byte as the Latin-1 character of the same value, and joins each CR LF
 * into one line feed. The window tests build a display under a shown parent frame and call
 * showSource with a file name and byte offsets. They then check the text, selection, title, focus
 * and scrolling, and that the global theSourceDisplay always points at the newest display still
 * alive. TearDown destroys every window, displays included.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/SourceDisplayFrame.h"
#include "app/SourceText.h"
#include "language/Compiler.h"
#include "language/Statement.h"
#include "tests/language/support/ModuleFixture.h"
#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/KeyboardFocus.h"

using namespace zxtest;

namespace {

// ---- the text and its offsets ----

struct DecodeCase {
    // Printed beside each failing expectation so the failing case can be found.
    const char* what;
    // The raw file bytes, which may hold NUL and invalid UTF-8.
    std::string bytes;
    // The decoded text the display should hold.
    std::wstring text;
    // The position of each byte offset 0..bytes.size().
    std::vector<long> positions;
};

// Each case decodes its bytes, compares the text, then reads position for every byte offset up to
// and including the one past the end. Offsets outside that range are clamped, so -3 gives 0 and
// 1000 gives the text's length.
TEST(SourceText, DecodesUtf8AndMapsByteOffsetsToCharacters)
{
    // In "a\xC3\xA4z" both bytes of the ä map to character 1, giving 0,1,1,2,3. In "a\r\nb" the CR
    // and LF both map to the single line feed at 1. Bytes that do not form valid UTF-8 (overlong,
    // surrogate, beyond U+10FFFF, cut short) each become one Latin-1 character, so their positions
    // rise by one per byte.
    const DecodeCase cases[] = {
        {"ASCII", "ab", L"ab", {0, 1, 2}},
        {"two-byte character", "a\xC3\xA4z", L"a\u00E4z", {0, 1, 1, 2, 3}},
        {"three-byte character", "\xE2\x82\xAC!", L"\u20AC!", {0, 0, 0, 1, 2}},
        {"four-byte character", "\xF0\x9F\x98\x80x", L"\U0001F600x", {0, 0, 0, 0, 1, 2}},
        {"CR LF is one line feed", "a\r\nb", L"a\nb", {0, 1, 1, 2, 3}},
        {"a lone CR stays", "a\rb\n", L"a\rb\n", {0, 1, 2, 3, 4}},
        {"CR at the end", "a\r", L"a\r", {0, 1, 2}},
        {"invalid byte is Latin-1", "\xFFx", L"\u00FFx", {0, 1, 2}},
        {"overlong form is not UTF-8", "\xC0\x80", L"\u00C0\u0080", {0, 1, 2}},
        {"surrogate is not UTF-8", "\xED\xA0\x80", L"\u00ED\u00A0\u0080", {0, 1, 2, 3}},
        {"beyond U+10FFFF is not UTF-8", "\xF4\x90\x80\x80", L"\u00F4\u0090\u0080\u0080", {0, 1, 2, 3, 4}},
        {"cut sequence at the end", "\xE2\x82", L"\u00E2\u0082", {0, 1, 2}},
        {"NUL shows as U+FFFD", std::string("a\0b", 3), L"a\uFFFDb", {0, 1, 2, 3}},
        {"empty", "", L"", {0}},
    };
    for (const DecodeCase& c : cases) {
        SourceText source(c.bytes);
        EXPECT_EQ(source.text(), c.text) << c.what;
        std::vector<long> positions;
        // The bound is inclusive so that the end offset is checked too; for the empty case only
        // position(0) is read.
        for (long b = 0; b <= static_cast<long>(c.bytes.size()); b++)
            positions.push_back(source.position(b));
        EXPECT_EQ(positions, c.positions) << c.what;
        EXPECT_EQ(source.position(-3), 0) << c.what;
        EXPECT_EQ(source.position(1000), static_cast<long>(c.text.size())) << c.what;
    }
}

TEST(SourceText, ReadsRegularFilesOnly)
{
    TempDir dir;
    std::string bytes = "left over";
    // The embedded NUL comes back, so the read goes by length and not by C string; the earlier
    // "left over" content is replaced.
    EXPECT_TRUE(readSourceFile(dir.write("m.mod", std::string("x\0y", 3)).c_str(), &bytes));
    EXPECT_EQ(bytes, std::string("x\0y", 3));
    // A failed read must leave the output empty, as the next expectation checks.
    EXPECT_FALSE(readSourceFile(dir.path("missing.mod").c_str(), &bytes));
    EXPECT_TRUE(bytes.empty());
    // A directory is refused even though it exists.
    EXPECT_FALSE(readSourceFile(dir.path().c_str(), &bytes));
    // A pipe without a writer: refused at once rather than waited on.
    ASSERT_EQ(mkfifo(dir.path("pipe").c_str(), 0600), 0);
    // Opening a FIFO that has no writer would block, so the refusal has to come from checking the
    // file type before the read.
    EXPECT_FALSE(readSourceFile(dir.path("pipe").c_str(), &bytes));
}

// ---- the window ----

// Writes module files and compiles them; every window goes after each test.
struct SourceDisplayTest : ModuleFixture {
    // r.drl holds the rule r that each compiled module applies; the parent is shown so that
    // displays built under it can reach the screen.
    SourceDisplayTest()
    {
        put("r.drl", relabelRule("r", "a", "b"));
        parent = new wxFrame(nullptr, wxID_ANY, "interpreter", wxPoint(40, 40), wxSize(560, 450));
        parent->Show();
    }
    // destroyAllWindows also takes the displays, which are children of parent.
    void TearDown() override { destroyAllWindows(); }

    static wxString selection(SourceDisplayFrame* d) { return d->getTextWindow()->GetStringSelection(); }
    // The selection in character positions of the control's text, not in file bytes.
    static std::pair<long, long> range(SourceDisplayFrame* d)
    {
        long from = 0, to = 0;
        d->getTextWindow()->GetSelection(&from, &to);
        return {from, to};
    }
    // The bytes from..to of the file as the display should select them.
    static wxString expectedText(const std::string& bytes, int from, int to)
    {
        // Decoding and then collapsing CR LF reproduces what SourceText makes of a valid UTF-8
        // slice, so the result can be compared with the control's selection.
        wxString text = wxString::FromUTF8(bytes.substr(from, to - from));
        text.Replace("\r\n", "\n");
        return text;
    }

    // Owned by wx once created; TearDown destroys it.
    wxFrame* parent;
};

// A module with CR LF line ends and UTF-8 in its comments before and between
// the statements, so that bytes and characters part ways.
const std::string utf8Module = "% Größe – ein Beispiel 😀\r\n"
                               "module m\r\n"
                               "graph class : DirectedGraph\r\n"
                               "% Übung: äöü ß €\r\n"
                               "exports\r\n"
                               "\ttransformation unit u\r\n"
                               "realized by\r\n"
                               "\ttransformation unit u\r\n"
                               "\tinitial :\r\n"
                               "\tbody :\r\n"
                               "\t\t% weiter 😀 é\r\n"
                               "\t\tapply once r\r\n"
                               "\tterminal :\r\n"
                               "\tend\r\n"
                               "end.\r\n";

// Construction alone makes the display current, while it stays hidden and empty until showSource
// is called.
TEST_F(SourceDisplayTest, IsBuiltHiddenAndBecomesTheCurrentDisplay)
{
    auto* display = new SourceDisplayFrame(parent);
    EXPECT_EQ(theSourceDisplay, display);
    EXPECT_FALSE(display->IsShown());
    EXPECT_EQ(display->GetParent(), parent);
    EXPECT_EQ(display->GetTitle(), "DEBUG Source display");
    EXPECT_TRUE(display->getFile().isEmpty());
    EXPECT_TRUE(display->getTextWindow()->IsMultiLine());
    EXPECT_TRUE(display->getTextWindow()->IsEditable());
    EXPECT_EQ(display->getTextWindow()->GetValue(), "");

    display->Show();
    // Showing is asynchronous, so events are pumped until the window is mapped.
    ASSERT_TRUE(pumpUntil([&] { return display->IsShownOnScreen(); }));
    // The text window fills the frame.
    EXPECT_EQ(display->getTextWindow()->GetSize(), display->GetClientSize());
}

// The compiler's locations are byte offsets into the file; comments with multibyte characters and
// CR LF before each token make those offsets larger than the character positions. A correct
// selection therefore proves that showSource goes through SourceText's mapping.
TEST_F(SourceDisplayTest, SelectsTheTokensTheCompilerLocatedInAUtf8FileWithCrLf)
{
    dorvaCompiler* module = compile("m", utf8Module);
    // On a compile failure, the first console line gives the reason.
    ASSERT_NE(module, nullptr) << (console.lines.empty() ? "" : console.lines.front());
    List<dorvaTransformationUnit*> units = module->getExports();
    ASSERT_EQ(units.count(), 1);
    // The module exports one unit, and its first statement is the apply.
    dorvaTransformationUnit* unit = *units.headNode()->item;
    const dorvaStatement* apply = unit->getNext();
    ASSERT_NE(apply, nullptr);

    struct Token {
        const dorvaSourceLocation* location;
        const char* text;
    };
    // Each location is looked up by its key, and text is the token the selection must hold.
    const Token tokens[] = {
        {unit->getLocation("UNIT"), "u"},
        {apply->getLocation("APPLY"), "once"},
        {apply->getLocation("r"), "r"},
    };
    auto* display = new SourceDisplayFrame(parent);
    display->Show();
    ASSERT_TRUE(pumpUntil([&] { return display->IsShownOnScreen(); }));
    const std::string file = modulePath("m");
    const wxString shown = wxString::FromUTF8(utf8Module).Clone();
    ExclusiveDisplay alone;  // no other client's selection may take ours away
    KeyboardFocusReturns focus;  // the shown display takes the focus
    for (const Token& token : tokens) {
        ASSERT_NE(token.location, nullptr) << token.text;
        ASSERT_EQ(token.location->file, String(file.c_str()));
        display->showSource(token.location->file, token.location->start, token.location->end);
        EXPECT_EQ(selection(display), token.text);
        // Checks the same selection against the decoded byte slice, independently of the literal.
        EXPECT_EQ(selection(display), expectedText(utf8Module, token.location->start, token.location->end));
        // The insertion point sits at the start of the selection.
        EXPECT_EQ(display->getTextWindow()->GetInsertionPoint(), range(display).first);
    }
    wxString lineFeeds = shown;
    lineFeeds.Replace("\r\n", "\n");
    // The whole file is shown, with each CR LF turned into a line feed.
    EXPECT_EQ(display->getTextWindow()->GetValue(), lineFeeds);
    EXPECT_EQ(display->GetTitle(), "DEBUG Source display - " + wxString::FromUTF8(file));
    EXPECT_EQ(display->getFile(), String(file.c_str()));
    // Loading text into the control does not mark it modified.
    EXPECT_FALSE(display->getTextWindow()->IsModified());
    saveScreenshot(captureWindow(display), "source_display");
}

// showSource reloads only when the file name differs from the one shown; the same name only moves
// the selection.
TEST_F(SourceDisplayTest, LoadsAFileOnlyWhenItIsNotTheOneShown)
{
    const std::string first = put("first.mod", "first version\n");
    const std::string second = put("dir ü/second.mod", "second\n");
    auto* display = new SourceDisplayFrame(parent);
    display->showSource(first.c_str(), 0, 5);
    EXPECT_EQ(display->getTextWindow()->GetValue(), "first version\n");

    // The same file again only moves the selection, even when it changed.
    put("first.mod", "changed on disk\n");
    // Bytes 6..13 of the old text select "version", even though the file on disk has changed.
    display->showSource(first.c_str(), 6, 13);
    EXPECT_EQ(display->getTextWindow()->GetValue(), "first version\n");
    EXPECT_EQ(range(display), std::make_pair(6L, 13L));

    display->showSource(second.c_str(), 0, 6);
    EXPECT_EQ(display->getTextWindow()->GetValue(), "second\n");
    EXPECT_EQ(display->GetTitle(), "DEBUG Source display - " + wxString::FromUTF8(second));

    // A different file came in between, so this name counts as new and the changed disk content is
    // read.
    display->showSource(first.c_str(), 0, 7);
    EXPECT_EQ(display->getTextWindow()->GetValue(), "changed on disk\n");
    EXPECT_EQ(display->GetTitle(), "DEBUG Source display - " + wxString::FromUTF8(first));

    // Showing is the owner's business: a hidden display stays hidden.
    pumpPending();
    // showSource neither shows nor raises the window.
    EXPECT_FALSE(display->IsShown());
    EXPECT_FALSE(display->IsShownOnScreen());
}

TEST_F(SourceDisplayTest, AFileThatCannotBeLoadedIsNamedAndTheTextKept)
{
    auto* display = new SourceDisplayFrame(parent);
    // Nothing loaded yet: the title names the file, the empty text is selected.
    display->showSource("/no/such/dir/lost.mod", 3, 9);
    EXPECT_EQ(display->GetTitle(), "DEBUG Source display - /no/such/dir/lost.mod");
    EXPECT_EQ(display->getTextWindow()->GetValue(), "");
    // With the empty text, any offsets clamp to 0, 0.
    EXPECT_EQ(range(display), std::make_pair(0L, 0L));

    // Bytes: a0 C3 1 A4 2 space3 b4 CR5 LF6 c7 d8 CR9 LF10; characters: a0 ä1 space2 b3 LF4 c5 d6
    // LF7.
    const std::string shown = put("shown.mod", "a\xC3\xA4 b\r\ncd\r\n");
    display->showSource(shown.c_str(), 0, 1);
    const wxString text = display->getTextWindow()->GetValue();
    // A missing file, a directory, and the empty name.
    const std::string unreadables[] = {dir.path("gone.mod"), dir.path(), ""};
    for (const std::string& name : unreadables) {
        // The title and getFile take the new name while the control keeps the old text. Byte 4
        // maps to character 3 (b), and byte 9, the CR of a CR LF, maps to the line feed at 7.
        display->showSource(name.c_str(), 4, 9);
        EXPECT_EQ(display->GetTitle(), "DEBUG Source display - " + wxString::FromUTF8(name)) << name;
        EXPECT_EQ(display->getTextWindow()->GetValue(), text) << name;
        EXPECT_EQ(display->getFile(), String(name.c_str()));
        // The offsets fall on the text shown as on its own file.
        EXPECT_EQ(range(display), std::make_pair(3L, 7L)) << name;
    }
    // The last name was "", so shown.mod is read again; bytes 1..3 cover the ä at character 1,
    // giving (1,2).
    display->showSource(shown.c_str(), 1, 3);
    EXPECT_EQ(range(display), std::make_pair(1L, 2L));
}

TEST_F(SourceDisplayTest, ScrollsToTheSelectionAndTakesTheFocus)
{
    std::string text;
    for (int i = 1; i <= 600; i++)
        text += "line " + std::to_string(i) + " ä\r\n";
    const std::string file = put("long.mod", text);
    auto* display = new SourceDisplayFrame(parent);
    display->Show();
    ASSERT_TRUE(pumpUntil([&] { return display->IsShownOnScreen(); }));
    ExclusiveDisplay alone;  // nothing else may take the focus meanwhile
    KeyboardFocusReturns focus;
    const int start = static_cast<int>(text.find("line 500 "));
    display->showSource(file.c_str(), start, start + 8);
    EXPECT_EQ(selection(display), "line 500");

    wxTextCtrl* window = display->getTextWindow();
    // The focus arrives through events, so it is awaited.
    EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == window; }));
    // The line holding the selection is in view.
    auto lineAt = [&](wxPoint at) {
        // HitTest writes the row at a point; -1 remains if it finds none.
        long column = 0, row = -1;
        window->HitTest(at, &column, &row);
        return row;
    };
    EXPECT_TRUE(pumpUntil([&] {
        const long top = lineAt(wxPoint(5, 5));
        const long bottom = lineAt(wxPoint(5, window->GetClientSize().y - 5));
        return top <= 499 && 499 <= bottom;
    })) << lineAt(wxPoint(5, 5));

    // Back to the top of the same file.
    display->showSource(file.c_str(), 0, 4);
    // The same file only moves the selection, and the view follows it back to row 0.
    EXPECT_TRUE(pumpUntil([&] { return lineAt(wxPoint(5, 5)) == 0; })) << lineAt(wxPoint(5, 5));
}

TEST_F(SourceDisplayTest, RefusesToClose)
{
    wxWeakRef<SourceDisplayFrame> display = new SourceDisplayFrame(parent);
    display->Show();
    ASSERT_TRUE(pumpUntil([&] { return display->IsShownOnScreen(); }));
    // Clicking the close box is refused, and the window stays shown.
    EXPECT_TRUE(clickCloseBox(display.get()));
    pumpPending();
    ASSERT_TRUE(display);
    EXPECT_TRUE(display->IsShown());
    // OnClose answers false whenever it is asked.
    EXPECT_FALSE(display->OnClose());
    display->Close(true);
    pumpPending();
    // Even a forced Close leaves the window alive, as the weak reference shows.
    EXPECT_TRUE(display);
}

// theSourceDisplay tracks the newest display still alive and falls back when that display goes.
TEST_F(SourceDisplayTest, TheCurrentDisplayNeverOutlivesItsWindow)
{
    const std::string file = put("a.mod", "abc\n");
    auto* otherParent = new wxFrame(nullptr, wxID_ANY, "second interpreter");
    auto* older = new SourceDisplayFrame(parent);
    wxWeakRef<SourceDisplayFrame> newer = new SourceDisplayFrame(otherParent);
    // The display built last is current.
    EXPECT_EQ(theSourceDisplay, newer.get());

    // The newest window goes: tracing falls back on the older one's display.
    otherParent->Destroy();
    // The weak reference turns null once the display has been destroyed along with its parent.
    ASSERT_TRUE(pumpUntil([&] { return !newer; }));
    ASSERT_EQ(theSourceDisplay, older);
    // Bytes 1..2 of "abc\n" select "b".
    theSourceDisplay->showSource(file.c_str(), 1, 2);
    EXPECT_EQ(selection(older), "b");

    // An older display going leaves the current one alone.
    auto* third = new SourceDisplayFrame(parent);
    // Deleting a display that is not current leaves the current one alone.
    delete older;
    EXPECT_EQ(theSourceDisplay, third);

    // The last one goes with its window.
    parent->Destroy();
    // When the last display goes, no current display remains, so the pointer becomes null rather
    // than dangling.
    ASSERT_TRUE(pumpUntil([&] { return theSourceDisplay == nullptr; }));
}

}  // namespace
