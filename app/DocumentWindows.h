#pragma once

#include <vector>

// Windows that hold something the user would lose by closing them (an edited
// graph, rule or module; a running interpreter). Each such window derives
// from DocumentWindow; ending the program first asks every one of them, so
// that the main window's "E&xit..." and close box can be refused.
//
// GUI thread only.
class DocumentWindow {
public:
    DocumentWindow(const DocumentWindow&) = delete;
    DocumentWindow& operator=(const DocumentWindow&) = delete;

    // Asks the user, when closing would lose something, whether to go on
    // ("Document was modified!..."); true when the window may go.
    virtual bool mayClose() = 0;

    // The program is ending: asks the window's work on another thread to stop,
    // without waiting for it, and drops what was to happen once it has ended.
    // The window takes no more commands. Nothing for a window without such work.
    virtual void stopWork() {}
    // Whether such work still goes on, so that the window, and what the work
    // uses of it, must not be destroyed yet.
    virtual bool workGoesOn() const { return false; }

protected:
    // Registers the window; the destructor takes it out again.
    DocumentWindow();
    virtual ~DocumentWindow();
};

// Asks every open document window, oldest first, whether it may close; false
// as soon as one refuses (the later ones are not asked).
bool everyDocumentWindowMayClose();

// The open document windows, oldest first.
std::vector<DocumentWindow*> openDocumentWindows();
