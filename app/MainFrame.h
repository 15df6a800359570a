#pragma once

#include <chrono>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

class ConsoleFrame;

// The main window: a small frame of fixed size that shows the logo and holds
// the menus from which every other window is opened. It creates the console,
// which is its child for the life of the program. Closing it ("E&xit..." or
// the close box) ends the program once every window holding unsaved work
// (DocumentWindow) has agreed; destroying it then destroys every other window.
//
// Ending: every window is hidden at once and asked to stop the work it runs on
// other threads; the event loop runs on meanwhile. The main window is
// destroyed (and the program ends the normal way) once that work has ended.
// Work that has not ended after workerPatience (a layout plug-in that never
// returns) is left behind: the windows it does not use are destroyed, and the
// process ends with status 0 without destroying anything else (endProcess).
//
// GUI thread only.
class MainFrame : public wxFrame {
public:
    // The menu commands. Menus, tools and pop-ups of a window share one id space.
    enum Command {
        exitCommand = 1,
        aboutCommand = 6,
        newGraphCommand = 7,
        newRuleCommand = 8,
        newModuleCommand = 9,
        newInterpreterCommand = 10,
    };

    // Builds the frame (caption, system menu, close and minimise boxes; no
    // resize border, no maximise box), its icon, menus and logo with a client
    // area of 384 x 256, creates the console and shows the frame.
    MainFrame(wxFrame* parent, const char* title, int x, int y, int width, int height);
    ~MainFrame() override;

    // The console created by the constructor, a child of this frame.
    ConsoleFrame* getConsole() const { return m_console; }

    // Carries out a menu command; ids without a command do nothing.
    virtual void OnMenuCommand(int id);
    // Answers a close request: true when every document window may close.
    virtual bool OnClose();

    // How long the end of the program waits for work on other threads.
    static constexpr std::chrono::milliseconds workerPatience{3000};

private:
    void buildMenus();
    void onMenu(wxCommandEvent& event);
    void onCloseWindow(wxCloseEvent& event);

    // ---- the end of the program ----
    void endProgram();
    void watchEnd();
    void leaveWorkBehind();

    ConsoleFrame* m_console;
    bool m_ending = false;
    wxTimer m_endWatch;
    std::chrono::steady_clock::time_point m_endAsked;
    // Once work is left behind: the windows being destroyed before the end.
    bool m_leaving = false;
    std::vector<wxWeakRef<wxWindow>> m_goingFirst;
};
