#pragma once

#include <wx/frame.h>

#include "foundation/MessageStream.h"
#include "foundation/Thread.h"
#include "foundation/String.h"
#include "foundation/include/List.h"

class wxTextCtrl;

// The console "Zentabrix - Console": the one window in which the whole system
// reports to the user in text. It is a frame, the message stream that
// consoleStream points to, and the thread that moves finished lines into the
// window. The user can clear it and save its text, but not close it: it is
// destroyed with the main window, its parent.
//
// Threads:
//  - Any thread writes lines through the stream side; flush() queues each
//    finished line in m_pending. A writer never waits for the window.
//  - The console's own thread (step(), every 20 ms) takes the whole queue and
//    hands it to the GUI thread as one batch; it never touches the window.
//  - The GUI thread builds and destroys the console, runs its commands and
//    writes the batches into the text window, in the order they were taken.
// Locks: m_lock guards m_pending only. It is the innermost lock of the system
// (after the render lock and the stream's own lock): whoever holds it takes no
// other lock, waits for no thread and runs no dialog or event loop.
class ConsoleFrame : public wxFrame, public MessageStream, public Thread {
public:
    enum Command {
        clearCommand = 2,
        saveCommand = 4,
    };

    // Builds and shows the console and starts its thread. The main window is
    // the only caller.
    explicit ConsoleFrame(wxFrame* parent);
    // Stops the thread and points consoleStream back at standard error when
    // it points here. Lines still queued are lost. Threads other than the GUI
    // thread must have stopped writing to consoleStream by then (the program
    // ends its workers before their windows go).
    ~ConsoleFrame() override;

    // "&Clear console..." (2) and "&Save content..." (4); other ids do nothing.
    virtual void OnMenuCommand(int id);
    // Answers a close request: always false, the console stays open.
    virtual bool OnClose();

    // Queues the finished line in `buffer` (any thread; see MessageStream).
    void flush() override;
    // Hands the queued lines to the GUI thread (the console's thread).
    void step() override;

private:
    void buildMenus();
    void onMenu(wxCommandEvent& event);
    void onCloseWindow(wxCloseEvent& event);
    void showLines(List<String>& lines);
    void saveContent();

    wxTextCtrl* m_textWindow;   // child window; GUI thread only
    CriticalSection m_lock;     // guards m_pending
    List<String> m_pending;     // finished lines, oldest first, each ending in "\n"
};
