#pragma once

#include <wx/frame.h>

class ConsoleFrame;

// The main window: a small frame of fixed size that shows the logo and holds
// the menus from which every other window is opened. It creates the console,
// which is its child for the life of the program. Closing it ("E&xit..." or
// the close box) ends the program once every window holding unsaved work
// (DocumentWindow) has agreed; destroying it then destroys every other window.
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

private:
    void buildMenus();
    void onMenu(wxCommandEvent& event);
    void onCloseWindow(wxCloseEvent& event);

    ConsoleFrame* m_console;
};
