#pragma once

#include <wx/app.h>

// The application object. Exactly one exists: the GUI library's entry
// (wxEntry) creates it before GTK starts and deletes it after every window is
// gone. Building it starts the 3D scene library (OVXinit), destroying it ends
// the library (OVXexit).
//
// GUI thread only.
class Application : public wxApp {
public:
    Application();
    ~Application() override;

    // The start-up: puts numbers and the library's own texts back to the
    // "C" conventions that GTK changed to the user's locale, creates the main
    // window (which creates and shows the console first), points consoleStream
    // at the console and writes "Zentabrix v2 r5" and "READY." to it. The
    // command line is not read. Returns true; the main window is the top
    // window, and destroying it ends the program.
    bool OnInit() override;
};
