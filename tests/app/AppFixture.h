#pragma once

#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include "app/ConsoleFrame.h"
#include "app/MainFrame.h"
#include "tests/support/gui/GuiTest.h"

// The main window's child window of that kind opened last; null for none.
template <class Frame>
Frame* newestChild(MainFrame* main)
{
    Frame* found = nullptr;
    for (wxWindow* w : main->GetChildren())
        if (auto* frame = dynamic_cast<Frame*>(w))
            found = frame;
    return found;
}

// Starts the application as the program does (Application::OnInit, the test
// program's application object being the real Application) and destroys
// every window afterwards.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The console's text window and its whole text.
    wxTextCtrl* textWindow() const;
    wxString consoleText() const;
    // Runs the event loop until the console shows exactly `text`.
    bool consoleShows(const wxString& text) const;
    // Empties the console and waits until the start-up lines are gone.
    void clearConsole();

    MainFrame* m_main = nullptr;
    ConsoleFrame* m_console = nullptr;
};
