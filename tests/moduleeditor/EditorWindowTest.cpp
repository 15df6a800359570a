// The module editor as a window: menus, title, layout, files and the
// question before modified text is given up.

#include <wx/menu.h>
#include <wx/weakref.h>

#include <sys/stat.h>

#include "graph/ReplacingFile.h"
#include "tests/graph/support/GraphTestSupport.h"
#include "tests/moduleeditor/EditorFixture.h"
#include "tests/support/Watchdog.h"
#include "tests/support/gui/Keys.h"

using namespace zxtest;

namespace {


// One menu entry as the tests compare it; the defaulted == lets EXPECT_EQ compare whole vectors of
// entries.
struct MenuItem {
    int id;  // 0: separator
    wxString label;
    bool enabled;
    bool operator==(const MenuItem&) const = default;
};

// Google Test finds this through argument-dependent lookup and prints it when two entries differ
// in a failed comparison.
void PrintTo(const MenuItem& m, std::ostream* out)
{
    *out << "{" << m.id << ", " << m.label << (m.enabled ? ", enabled}" : ", disabled}");
}

// Also checks that no item has help text or a check mark; such failures are recorded, but the
// items are still collected.
std::vector<MenuItem> itemsOf(wxMenu* menu)
{
    std::vector<MenuItem> items;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        EXPECT_TRUE(item->GetHelp().empty());
        EXPECT_FALSE(item->IsCheckable());
        // Separators are all recorded the same way, whatever their real id or enabled state, so
        // only their position is compared.
        if (item->IsSeparator())
            items.push_back({0, "", false});
        else
            items.push_back({item->GetId(), item->GetItemLabel(), item->IsEnabled()});
    }
    return items;
}

}  // namespace

TEST_F(EditorTest, WindowHasItsTitleSizeMenusAndLayout)
{
    EXPECT_EQ(m_editor->GetTitle(), "DORVA Editor v2");
    EXPECT_EQ(m_editor->GetSize(), wxSize(600, 400));
    EXPECT_TRUE(m_editor->HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(m_editor->HasFlag(wxMAXIMIZE_BOX));

    wxMenuBar* bar = m_editor->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "&Compiler");
    // The page export is not part of the program yet.
    EXPECT_EQ(itemsOf(bar->GetMenu(0)), (std::vector<MenuItem>{{2, "&New module...", true},
                                                                {3, "&Load module...", true},
                                                                {4, "&Save module...", true},
                                                                {56, "&Save as HTML...", true},
                                                                {0, "", false},
                                                                {26, "&Highlight...", true},
                                                                {0, "", false},
                                                                {1, "E&xit", true}}));
    EXPECT_EQ(itemsOf(bar->GetMenu(1)),
              (std::vector<MenuItem>{{12, "&Compile module...", true}, {13, "&Run unit...", true}}));

    m_editor->SetSize(500, 300);
    // Layout follows the resize through events, so the test pumps until the canvas fills the
    // client area less 2 pixels on every side (a 500 by 300 frame gives a canvas 4 pixels narrower
    // and 4 lower than its client area).
    ASSERT_TRUE(pumpUntil([&] { return canvas()->GetSize() == m_editor->GetClientSize() - wxSize(4, 4); }));
    EXPECT_EQ(canvas()->GetPosition(), wxPoint(2, 2));
}

TEST_F(EditorTest, NewOpensAnotherEditorWithTheSameParent)
{
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    auto* first = new ModuleEditorFrame(parent);
    // The window count is taken after the first editor exists, so the New command must add exactly
    // one top-level window, the last one in the list.
    const size_t before = topLevelWindows().size();
    ASSERT_TRUE(clickMenu(first, ModuleEditorFrame::newCommand));
    ASSERT_EQ(topLevelWindows().size(), before + 1);
    auto* second = dynamic_cast<ModuleEditorFrame*>(topLevelWindows().back());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetParent(), parent);
    EXPECT_EQ(second->GetTitle(), "DORVA Editor v2");
    // Only the editor that ran New shows the untitled title; the fresh one keeps the program
    // title.
    EXPECT_EQ(first->GetTitle(), "DORVA Editor - untitled");

    // The new editor outlives the one that opened it.
    wxWeakRef<ModuleEditorFrame> alive(second);
    ASSERT_TRUE(clickMenu(first, ModuleEditorFrame::exitCommand));
    // A wxWeakRef becomes null once its window is destroyed; pumping first gives any delayed
    // destruction its chance before the check.
    pumpPending();
    EXPECT_TRUE(alive);
}

TEST_F(EditorTest, LoadsAndSavesTheExactBytes)
{
    TempDir dir;
    // Line ends of both kinds, tabs, UTF-8, a byte that is no UTF-8 and a 0
    // byte; no line end at the end.
    const std::string bytes = std::string("module m;\r\n\tx \xc3\xa9\xff\n% z") + '\0' + "q";
    const std::string in = dir.write("in.mod", bytes);
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::loadCommand)),
                  ExpectFileDialog(in).withPrompt("Load DORVA modules (*.mod) file", "*.mod"));
    EXPECT_EQ(text(), bytes);
    EXPECT_FALSE(canvas()->isModified());
    EXPECT_EQ(m_editor->GetTitle(), "DORVA Editor - " + in);
    // Loading highlights.
    EXPECT_EQ(styleCodes(canvas()).substr(0, 9), "bbbbbbnnb");

    const std::string out = dir.path("out.mod");
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::saveCommand)),
                  ExpectFileDialog(out).withPrompt("Save DORVA modules (*.mod) file", "*.mod"));
    EXPECT_EQ(fileBytes(out), bytes);
    EXPECT_EQ(m_editor->GetTitle(), "DORVA Editor - " + out);

    // Typed text is saved as typed, the file replaced.
    canvas()->GotoPos(0);
    // The caret is at position 0, so the typed line is prepended to the loaded bytes.
    ASSERT_TRUE(typeInto(canvas(), "% new\n"));
    EXPECT_TRUE(canvas()->isModified());
    // The second save still goes through the file selector, which is given the same path.
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::saveCommand)), ExpectFileDialog(out));
    EXPECT_EQ(fileBytes(out), "% new\n" + bytes);
    EXPECT_FALSE(canvas()->isModified());
}

TEST_F(EditorTest, CancelledSelectorsChangeNothingButTheTitle)
{
    TempDir dir;
    setText("module m;");
    // The save point marks the text unmodified, so Load opens its selector without first asking
    // whether to give up the text.
    canvas()->SetSavePoint();
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::saveCommand)),
                  ExpectFileDialog(dir.path("x.mod"), wxID_CANCEL));
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::loadCommand)),
                  ExpectFileDialog(dir.path("x.mod"), wxID_CANCEL));
    EXPECT_EQ(text(), "module m;");
    // An empty directory shows that the cancelled save created no file at all.
    EXPECT_TRUE(dir.files().empty());
    EXPECT_EQ(m_editor->GetTitle(), "DORVA Editor - untitled");
}

// Saves are all or nothing and reads take regular files only: a failure
// names the file and the reason, an old file stays as it was, and a FIFO or
// a device is never opened (the window would wait for good).
TEST_F(EditorTest, FilesThatCannotBeReadOrWrittenAreNamedInAWarning)
{
    TempDir dir;
    setText("module m;");
    const std::string kept = dir.write("kept.mod", "module kept;");
    const std::string fifo = dir.path("fifo.mod");
    // A FIFO would block an open until another process connects, which is why every case runs
    // under a Watchdog.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct {
        std::string path;
        const char* reason;
        bool diskFull;
    } writes[] = {
        {"/dev/full", "Not a regular file", false},
        {dir.path(), "Is a directory", false},
        {fifo, "Not a regular file", false},
        {kept, "No space left on device", true},
    };
    for (const auto& w : writes) {
        Watchdog watchdog("saving to " + w.path);
        // Only the save to kept gets a forced write failure partway through; -1 is passed for the
        // other saves and is set again after each one, so the setting never carries into a later
        // save.
        ReplacingFile::failWritesAfterForTesting(w.diskFull ? 3 : -1);
        wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::saveCommand)), ExpectFileDialog(w.path),
                      ExpectMessageBox("Could not write the module to '" + w.path + "' (" + w.reason + ")!!!",
                                       "Warning"));
        ReplacingFile::failWritesAfterForTesting(-1);
    }
    // No save succeeded, so the text stays modified, the title stays untitled and kept still has
    // its old content.
    EXPECT_TRUE(canvas()->isModified());
    EXPECT_EQ(m_editor->GetTitle(), "DORVA Editor - untitled");
    EXPECT_EQ(fileBytes(kept), "module kept;");

    // Marking the text unmodified lets each load reach its selector without the quit question.
    canvas()->SetSavePoint();
    struct {
        std::string path;
        const char* reason;
    } reads[] = {{fifo, "Not a regular file"}, {"/dev/null", "Not a regular file"}, {dir.path(), "Is a directory"}};
    for (const auto& r : reads) {
        Watchdog watchdog("loading " + r.path);
        wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::loadCommand)), ExpectFileDialog(r.path),
                      ExpectMessageBox("Could not read the module '" + r.path + "' (" + r.reason + ")!!!",
                                       "Warning"));
    }
    EXPECT_EQ(text(), "module m;");
    const std::string unreadable = dir.write("locked.mod", "module locked;");
    chmod(unreadable.c_str(), 0);
    // With mode 0 the file cannot be read unless the tests run with privileges that ignore it;
    // then fileBytes returns the content and this part is skipped.
    if (fileBytes(unreadable).empty()) {  // not when the tests run as root
        wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::loadCommand)), ExpectFileDialog(unreadable),
                      ExpectMessageBox("Could not read the module '" + unreadable + "' (Permission denied)!!!",
                                       "Warning"));
        EXPECT_EQ(text(), "module m;");
    }
    // The exact list shows that the failed saves left no extra files in the directory.
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"fifo.mod", "kept.mod", "locked.mod"}));
}

// A symbolic link where the module is saved is replaced by the module; the
// file it named stays as it was.
TEST_F(EditorTest, SavingOverALinkReplacesTheLink)
{
    TempDir dir;
    const std::string secret = dir.write("secret.txt", "secret");
    const std::string link = dir.path("m.mod");
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    setText("module m;");
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::saveCommand)), ExpectFileDialog(link));
    EXPECT_EQ(fileBytes(link), "module m;");
    EXPECT_EQ(fileBytes(secret), "secret");
    struct stat st;
    // lstat looks at the link path itself rather than its target, so S_ISREG proves the link was
    // replaced by a regular file.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(EditorTest, ModifiedTextIsGivenUpOnlyWhenTheUserSaysSo)
{
    // Typed text marks the canvas modified, which every later command has to ask about.
    ASSERT_TRUE(typeInto(canvas(), "module m;"));
    ASSERT_TRUE(canvas()->isModified());
    wxWeakRef<ModuleEditorFrame> alive(m_editor);

    // Load asks first; No keeps the text and shows no selector.
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::loadCommand)), quitQuestion(wxID_NO));
    EXPECT_EQ(text(), "module m;");
    // Yes goes on to the selector.
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::loadCommand)), quitQuestion(wxID_YES),
                  ExpectFileDialog("", wxID_CANCEL));

    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::exitCommand)), quitQuestion(wxID_NO));
    wxTEST_DIALOG(EXPECT_TRUE(clickCloseBox(m_editor)), quitQuestion(wxID_NO));
    // Pumping lets any close that was wrongly accepted destroy the frame before alive is checked.
    pumpPending();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(m_editor->IsShown());

    wxTEST_DIALOG(EXPECT_TRUE(clickCloseBox(m_editor)), quitQuestion(wxID_YES));
    // Yes closes the frame; pumpUntil waits until the weak reference shows it destroyed.
    EXPECT_TRUE(pumpUntil([&] { return !alive; }));
}

TEST_F(EditorTest, UnmodifiedEditorsCloseWithoutAQuestion)
{
    // The editor's own exit command and the standard close and exit ids must all close an
    // unmodified editor.
    for (int id : {int(ModuleEditorFrame::exitCommand), int(wxID_CLOSE), int(wxID_EXIT)}) {
        auto* editor = new ModuleEditorFrame(nullptr);
        wxWeakRef<ModuleEditorFrame> alive(editor);
        editor->OnMenuCommand(id);
        // The id is printed with a failure, so it shows which command left the editor alive.
        EXPECT_TRUE(pumpUntil([&] { return !alive; })) << id;
    }
}
