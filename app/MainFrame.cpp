#include "app/MainFrame.h"

#include <stdio.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/menu.h>

#include "app/ConsoleFrame.h"
#include "app/DocumentWindows.h"
#include "app/GraphEditorFrame.h"
#include "app/InterpreterFrame.h"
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
    {MainFrame::newInterpreterCommand, "&New DORVA interpreter...",
     [](MainFrame* main) { new InterpreterFrame(main); }},
};

const WindowCommand* findWindowCommand(int id)
{
    for (const WindowCommand& c : windowCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

// How often the end of the program looks whether the work it waits for has ended.
constexpr int endWatchInterval = 20;
// How long it gives the windows it destroys before a forced end.
constexpr auto teardownPatience = std::chrono::milliseconds(1000);

std::vector<wxWindow*> windowsWithWork()
{
    std::vector<wxWindow*> busy;
    for (DocumentWindow* document : openDocumentWindows())
        if (document->workGoesOn())
            if (auto* window = dynamic_cast<wxWindow*>(document))
                busy.push_back(window);
    return busy;
}

bool within(const wxWindow* window, const wxWindow* ancestor)
{
    for (const wxWindow* w = window; w; w = w->GetParent())
        if (w == ancestor)
            return true;
    return false;
}

// Ends the process with status 0 while threads may still run in code the
// program does not control (a layout plug-in that never returned). Nothing
// more is destroyed and no exit handler or static destructor runs: those
// threads may still use any of it (their window, its graph, the plug-in's
// code, the console, the program's static objects). Standard output is
// flushed unless a thread holds it; the window system takes back the
// windows and GL contexts with the connection.
[[noreturn]] void endProcess()
{
    if (ftrylockfile(stdout) == 0) {
        fflush_unlocked(stdout);
        funlockfile(stdout);
    }
    _exit(0);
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
    m_endWatch.SetOwner(this, wxWindow::NewControlId());
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { watchEnd(); }, m_endWatch.GetId());
    Show();
}

MainFrame::~MainFrame()
{
    m_endWatch.Stop();
}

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
    if (m_ending) {
        if (event.CanVeto())
            event.Veto();
        return;
    }
    if (!OnClose() && event.CanVeto()) {
        event.Veto();
        return;
    }
    endProgram();
}

// ---- the end of the program ----
//
// The GUI thread never waits for a worker here: a timer looks whether the work
// has ended, and the event loop goes on serving the windows' own ends of it
// (a stopping run, the calls a layout hands over) meanwhile.

void MainFrame::endProgram()
{
    m_ending = true;
    for (DocumentWindow* document : openDocumentWindows())
        document->stopWork();
    if (windowsWithWork().empty()) {
        Destroy();
        return;
    }
    // The program is gone for the user from now on.
    const std::vector<wxWindow*> shown(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    for (wxWindow* window : shown)
        window->Hide();
    m_endAsked = std::chrono::steady_clock::now();
    m_endWatch.Start(endWatchInterval);
}

void MainFrame::watchEnd()
{
    const auto waited = std::chrono::steady_clock::now() - m_endAsked;
    if (m_leaving) {
        bool gone = true;
        for (const wxWeakRef<wxWindow>& window : m_goingFirst)
            gone = gone && !window;
        if (gone || waited >= teardownPatience)
            endProcess();
        return;
    }
    if (windowsWithWork().empty()) {
        m_endWatch.Stop();
        Destroy();
        return;
    }
    if (waited >= workerPatience)
        leaveWorkBehind();
}

// The windows that the remaining work does not use are destroyed as usual
// (their destructors release their parts): every top-level window of this one
// (or of none) except those with work, the windows they lie inside (this one)
// and the console, which any thread writes to; a window's own top-level
// windows go with it. Once they are gone (at the next idle time) the process
// ends without touching the rest.
void MainFrame::leaveWorkBehind()
{
    const std::vector<wxWindow*> busy = windowsWithWork();
    const std::vector<wxWindow*> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    for (wxWindow* window : windows) {
        const wxWindow* parent = window->GetParent();
        bool kept = window == this || window == m_console || (parent && parent != this);
        for (wxWindow* b : busy)
            kept = kept || within(window, b) || within(b, window);
        if (!kept) {
            m_goingFirst.emplace_back(window);
            window->Destroy();
        }
    }
    m_leaving = true;
    m_endAsked = std::chrono::steady_clock::now();
}
