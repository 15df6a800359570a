/*
 * Tests the main window through the AppTest fixture: its title, place, fixed size, icons, menus
 * and logo canvas, then the ways the program ends. entriesOf reduces a menu to entries that
 * EXPECT_EQ can compare and print. openStubbornChild adds a child frame that vetoes every close.
 * The tests that end the program queue the user's action with CallAfter before runMainLoop, so the
 * action runs inside the loop, and then check that the loop returned and no top-level window is
 * left. wxTEST_DIALOG answers the unsaved-work questions, first refusing and then agreeing.
 */
#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/weakref.h>

#include "app/GraphEditorFrame.h"
#include "app/MainFrame.h"
#include "app/ModuleEditorFrame.h"
#include "app/editor/TextEditor.h"
#include "foundation/MessageStream.h"
#include "resources/Resources.h"
#include "views/GraphView.h"
#include "tests/app/AppFixture.h"
#include "tests/support/gui/GuiTest.h"

using namespace zxtest;

namespace {

// One menu item reduced to what the menu tests compare; a separator is stored as an empty label,
// id 0 and disabled.
struct MenuEntry {
    wxString label;  // empty for a separator
    int id;
    bool enabled;
};

// Walks the items in menu order; for every item that is not a separator it also expects no help
// text and no check mark, naming the label on failure.
std::vector<MenuEntry> entriesOf(wxMenu* menu)
{
    std::vector<MenuEntry> entries;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator()) {
            // Separators are kept as entries so that their place in the list is compared too.
            entries.push_back({"", 0, false});
            continue;
        }
        EXPECT_TRUE(item->GetHelp().empty()) << item->GetItemLabel();
        EXPECT_FALSE(item->IsCheckable()) << item->GetItemLabel();
        entries.push_back({item->GetItemLabel(), item->GetId(), item->IsEnabled()});
    }
    return entries;
}

// EXPECT_EQ on vectors of entries needs this; all three fields must match.
bool operator==(const MenuEntry& a, const MenuEntry& b)
{
    return a.label == b.label && a.id == b.id && a.enabled == b.enabled;
}

// gtest uses this to print a mismatched entry as {label, id, enabled/disabled} instead of raw
// bytes.
void PrintTo(const MenuEntry& e, std::ostream* out)
{
    *out << "{" << e.label << ", " << e.id << (e.enabled ? ", enabled}" : ", disabled}");
}

// A window opened from the main window that would rather not close (unsaved
// work): the main window's end destroys it all the same.
wxFrame* openStubbornChild(MainFrame* main)
{
    // Parented to the main window so that the main window's end reaches it; placed beside the main
    // window with a graph editor's title.
    wxFrame* child = new wxFrame(main, wxID_ANY, "3D Graph Editor - untitled", wxPoint(420, 0), wxSize(200, 150));
    // Every close request is vetoed, so only destruction through its parent removes it; the tests
    // check this through a weak reference.
    child->Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& e) { e.Veto(); });
    child->Show();
    return child;
}

}  // namespace

TEST_F(AppTest, MainWindowHasItsTitlePlaceAndFixedSize)
{
    EXPECT_EQ(m_main->GetTitle(), "Zentabrix v2 r5");
    EXPECT_EQ(m_main->GetName(), "frame");
    EXPECT_EQ(m_main->GetParent(), nullptr);
    EXPECT_EQ(wxTheApp->GetTopWindow(), m_main);
    // Place and client size are checked only after events are pumped until the window is on
    // screen.
    ASSERT_TRUE(pumpUntil([&] { return m_main->IsShownOnScreen(); }));
    EXPECT_EQ(m_main->GetPosition(), wxPoint(5, 5));
    EXPECT_EQ(m_main->GetClientSize(), wxSize(384, 256));

    for (long flag : {wxCAPTION, wxSYSTEM_MENU, wxMINIMIZE_BOX, wxCLOSE_BOX})
        EXPECT_TRUE(m_main->HasFlag(flag)) << flag;
    EXPECT_FALSE(m_main->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(m_main->HasFlag(wxMAXIMIZE_BOX));
    // The window manager hints must withhold resize and maximise as the wx style flags do.
    WindowManagerHints hints = windowManagerHints(m_main);
    EXPECT_FALSE(hints.resize);
    EXPECT_FALSE(hints.maximise);
    EXPECT_TRUE(hints.minimise);
    EXPECT_TRUE(hints.close);

    // The icon bundle holds four icons, and the 32-pixel one must be valid.
    EXPECT_EQ(m_main->GetIcons().GetIconCount(), 4u);
    EXPECT_TRUE(m_main->GetIcons().GetIcon(32).IsOk());
}

TEST_F(AppTest, MainWindowMenusCarryTheirTextsAndIds)
{
    wxMenuBar* bar = m_main->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "&Zentabrix");
    // The windows of the other "New" commands are not part of the program yet.
    EXPECT_EQ(entriesOf(bar->GetMenu(0)), (std::vector<MenuEntry>{{"&New graph...", 7, true},
                                                                   {"&New graphrule...", 8, true},
                                                                   {"&New DORVA module...", 9, true},
                                                                   {"&New DORVA interpreter...", 10, true},
                                                                   {"", 0, false},
                                                                   {"E&xit...", 1, true}}));
    EXPECT_EQ(entriesOf(bar->GetMenu(1)), (std::vector<MenuEntry>{{"&About...", 6, true}}));
}

TEST_F(AppTest, AboutDisabledAndUnknownCommandsDoNothing)
{
    // The About click, then ids that no menu item carries (2 to 5 and 11 lie around the used ids 1
    // and 6 to 10; 0, 42 and -1 are outside), must leave the count of top-level windows unchanged.
    const size_t windows = topLevelWindows().size();
    EXPECT_TRUE(clickMenu(m_main, MainFrame::aboutCommand));
    for (int id : {0, 2, 3, 4, 5, 11, 42, -1})
        m_main->OnMenuCommand(id);
    pumpPending();
    EXPECT_EQ(topLevelWindows().size(), windows);
    EXPECT_TRUE(m_main->IsShown());
}

TEST_F(AppTest, LogoFillsTheClientAreaUnscaled)
{
    wxWindow* canvas = wxWindow::FindWindowByName("canvas", m_main);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetParent(), m_main);
    // Waits until the canvas is on screen and has taken the whole 384x256 client area.
    ASSERT_TRUE(pumpUntil([&] { return canvas->IsShownOnScreen() && canvas->GetSize() == wxSize(384, 256); }));
    EXPECT_EQ(canvas->GetPosition(), wxPoint(0, 0));

    wxImage logo = loadResourceImage("IDB_LOGO");
    ASSERT_TRUE(logo.IsOk());
    ASSERT_EQ(logo.GetSize(), wxSize(384, 256));
    wxImage shown = captureWindow(canvas);
    ASSERT_EQ(shown.GetSize(), logo.GetSize());
    // Counts the pixels whose red, green or blue differs; a single one fails the test.
    int differing = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 384; x++)
            if (shown.GetRed(x, y) != logo.GetRed(x, y) || shown.GetGreen(x, y) != logo.GetGreen(x, y) ||
                shown.GetBlue(x, y) != logo.GetBlue(x, y))
                differing++;
    EXPECT_EQ(differing, 0) << saveScreenshot(shown, "logo-as-shown");

    // The screenshot of both windows only has to be saved; its contents are not compared.
    ASSERT_TRUE(consoleShows("Zentabrix v2 r5\nREADY.\n"));
    wxImage both = sideBySide({captureWindow(m_main), captureWindow(m_console)});
    EXPECT_FALSE(saveScreenshot(both, "main-window-and-console").empty());
}

TEST_F(AppTest, ExitEndsTheProgramWithAllItsWindows)
{
    wxWeakRef<wxFrame> child(openStubbornChild(m_main));
    bool hiddenAtOnce = false;
    // hiddenAtOnce records whether the main window is already hidden when the Exit click returns,
    // before the loop ends.
    wxTheApp->CallAfter([&] {
        EXPECT_TRUE(clickMenu(m_main, MainFrame::exitCommand));
        hiddenAtOnce = !m_main->IsShown();
    });
    // runMainLoop returns once the loop ends; the stubborn child must then be destroyed despite
    // its veto.
    EXPECT_TRUE(runMainLoop());
    EXPECT_TRUE(hiddenAtOnce);
    EXPECT_FALSE(child);
    EXPECT_TRUE(wxTopLevelWindows.empty());
    // Once the console is gone, console output goes back to standard error.
    EXPECT_EQ(consoleStream, zx::standardErrorStream());
}

TEST_F(AppTest, CloseBoxEndsTheProgramWithAllItsWindows)
{
    wxWeakRef<wxFrame> child(openStubbornChild(m_main));
    ASSERT_TRUE(pumpUntil([&] { return m_main->IsShownOnScreen(); }));
    wxTheApp->CallAfter([&] { EXPECT_TRUE(clickCloseBox(m_main)); });
    EXPECT_TRUE(runMainLoop());
    EXPECT_FALSE(child);
    EXPECT_TRUE(wxTopLevelWindows.empty());
}

TEST_F(AppTest, ExitAsksEveryWindowWithUnsavedWork)
{
    // Builds the expected Yes/No warning with the given answer.
    const auto question = [](int answer) {
        return ExpectMessageBox("This file has been modified.\n\nAre you sure you want to quit?", "Warning", answer)
            .withButtons(wxYES_NO);
    };
    ModuleEditorFrame* saved = nullptr;
    ModuleEditorFrame* edited = nullptr;
    ASSERT_TRUE(clickMenu(m_main, MainFrame::newModuleCommand));
    ASSERT_TRUE(clickMenu(m_main, MainFrame::newModuleCommand));
    // The first module editor found becomes saved, the second becomes edited.
    for (wxWindow* w : m_main->GetChildren())
        if (auto* editor = dynamic_cast<ModuleEditorFrame*>(w))
            (saved ? edited : saved) = editor;
    ASSERT_TRUE(saved && edited);
    // Only edited gets text, so each Exit or close box asks a single question.
    edited->getCanvas()->SetText("module m;");

    // No: nothing closes, the program goes on.
    wxTheApp->CallAfter([&] {
        wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_main, MainFrame::exitCommand)), question(wxID_NO));
        EXPECT_TRUE(m_main->IsShown());
        wxTEST_DIALOG(EXPECT_TRUE(clickCloseBox(m_main)), question(wxID_NO));
        EXPECT_TRUE(m_main->IsShown());
        // Yes: the program ends with every window; the unmodified editor is not asked.
        wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_main, MainFrame::exitCommand)), question(wxID_YES));
    });
    EXPECT_TRUE(runMainLoop());
    EXPECT_TRUE(wxTopLevelWindows.empty());
}

TEST_F(AppTest, NewGraphOpensAGraphEditorThatExitAsks)
{
    // The graph editor asks its own question, titled "Alert", answered by OK or Cancel.
    const char* const question = "Document was modified!\nAll changes will be lost.\nContinue?";
    ASSERT_TRUE(clickMenu(m_main, MainFrame::newGraphCommand));
    GraphEditorFrame* editor = nullptr;
    for (wxWindow* w : m_main->GetChildren())
        if (auto* e = dynamic_cast<GraphEditorFrame*>(w))
            editor = e;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetTitle(), "3D Graph Editor - untitled");
    EXPECT_TRUE(editor->IsShown());
    editor->OnMenuCommand(GraphEditorFrame::NewSphere);
    // NewSphere must leave the view modified, so that Exit has something to ask about.
    ASSERT_EQ(editor->getView()->isModified(), 1);

    wxTheApp->CallAfter([&] {
        // Cancel keeps both windows shown; the later OK lets the program end.
        wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_main, MainFrame::exitCommand)),
                      ExpectMessageBox(question, "Alert", wxID_CANCEL));
        EXPECT_TRUE(m_main->IsShown());
        EXPECT_TRUE(editor->IsShown());
        wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_main, MainFrame::exitCommand)),
                      ExpectMessageBox(question, "Alert", wxID_OK));
    });
    EXPECT_TRUE(runMainLoop());
    EXPECT_TRUE(wxTopLevelWindows.empty());
}
