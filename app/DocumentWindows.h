#pragma once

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

protected:
    // Registers the window; the destructor takes it out again.
    DocumentWindow();
    virtual ~DocumentWindow();
};

// Asks every open document window, oldest first, whether it may close; false
// as soon as one refuses (the later ones are not asked).
bool everyDocumentWindowMayClose();
