#include "app/MainFrame.h"

#include <wx/menu.h>

#include "app/ConsoleFrame.h"
#include "app/DocumentWindows.h"
#include "app/GraphEditorFrame.h"
#include "app/LogoCanvas.h"
#include "app/ModuleEditorFrame.h"
#include "app/RuleEditorFrame.h"
#include "resources/Resources.h"

namespace {

// ---- the windows the main window opens ----
//
// One row per "New ..." command of the File menu, in menu order. A command
// whose window is not part of the program yet has no opener, and its menu
// item is shown disabled. The change that brings a window gives its row the
// opener, for example
//     {MainFrame::newGraphCommand, "&New graph...",
//      [](MainFrame* main) { new GraphEditorFrame(main, "3D Graph Editor - untitled"); }},
// Each window's constructor shows the window, which then lives as a child of
// the main window until it closes or the main window goes.
struct WindowCommand {
    int id;
    const char* text;
    void (*open)(MainFrame* parent);
};

const WindowCommand windowCommands[] = {
    {MainFrame::newGraphCommand, "&New graph...",
     [](MainFrame* main) { new GraphEditorFrame(main, "3D Graph Editor - untitled"); }},
    {MainFrame::newRuleCommand, "&New graphrule...", [](MainFrame* main) { new RuleEditorFrame(main); }},
    {MainFrame::newModuleCommand, "&New DORVA module...", [](MainFrame* main) { new ModuleEditorFrame(main); }},
    {MainFrame::newInterpreterCommand, "&New DORVA interpreter...", nullptr},  // InterpreterFrame
};

const WindowCommand* findWindowCommand(int id)
{
    for (const WindowCommand& c : windowCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

}  // namespace

MainFrame::MainFrame(wxFrame* parent, const char* title, int x, int y, int width, int height)
    : wxFrame(parent, wxID_ANY, title, wxPoint(x, y), wxSize(width, height),
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX, wxASCII_STR(wxFrameNameStr)),
      m_console(nullptr)
{
    SetIcons(loadResourceIcons("mondrian"));
    buildMenus();
    new LogoCanvas(this);
    // The logo's size; the logo canvas, the only child, fills the client area.
    SetClientSize(384, 256);
    m_console = new ConsoleFrame(this);
    Bind(wxEVT_MENU, &MainFrame::onMenu, this);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::onCloseWindow, this);
    Show();
}

MainFrame::~MainFrame() = default;

void MainFrame::buildMenus()
{
    wxMenu* file = new wxMenu;
    for (const WindowCommand& c : windowCommands) {
        file->Append(c.id, c.text);
        file->Enable(c.id, c.open != nullptr);
    }
    file->AppendSeparator();
    file->Append(exitCommand, "E&xit...");

    wxMenu* zentabrix = new wxMenu;
    zentabrix->Append(aboutCommand, "&About...");

    wxMenuBar* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(zentabrix, "&Zentabrix");
    SetMenuBar(bar);
}

void MainFrame::OnMenuCommand(int id)
{
    switch (id) {
    case exitCommand:
        // Every window with unsaved work is asked first (onCloseWindow).
        Close(false);
        break;
    case aboutCommand:
        break;
    default:
        if (const WindowCommand* c = findWindowCommand(id); c && c->open)
            c->open(this);
        break;
    }
}

bool MainFrame::OnClose()
{
    return everyDocumentWindowMayClose();
}

void MainFrame::onMenu(wxCommandEvent& event)
{
    OnMenuCommand(event.GetId());
}

void MainFrame::onCloseWindow(wxCloseEvent& event)
{
    if (!OnClose() && event.CanVeto()) {
        event.Veto();
        return;
    }
    Destroy();
}
