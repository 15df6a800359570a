#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "app/ConsoleFrame.h"
#include "app/MainFrame.h"
#include "foundation/MessageStream.h"
#include "tests/app/AppFixture.h"
#include "tests/app/OVXProbe.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/gui/GuiTest.h"

using namespace zxtest;

namespace {

// What the start-up has done at the moment the console appears.
struct StateAtConsoleShow : public wxEventFilter {
    StateAtConsoleShow() { wxEvtHandler::AddFilter(this); }
    ~StateAtConsoleShow() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        ConsoleFrame* console = dynamic_cast<ConsoleFrame*>(event.GetEventObject());
        if (event.GetEventType() != wxEVT_SHOW || !console || seen)
            return Event_Skip;
        seen = true;
        MainFrame* main = dynamic_cast<MainFrame*>(console->GetParent());
        mainBuilt = main && main->GetMenuBar() && main->GetIcons().GetIconCount() > 0 &&
                    main->GetClientSize() == wxSize(384, 256);
        mainShown = main && main->IsShown();
        threadRunning = console->isRunning();
        streamSet = consoleStream == console;
        return Event_Skip;
    }

    bool seen = false, mainBuilt = false, mainShown = true, threadRunning = true, streamSet = true;
};

class ApplicationStart : public ::testing::Test {
protected:
    void TearDown() override { destroyAllWindows(); }
};

}  // namespace

TEST(ApplicationObject, StartsTheSceneLibraryBeforeAnyWindowExists)
{
    // The application object was built before the GUI library started.
    ASSERT_FALSE(ovxCalls().empty());
    EXPECT_EQ(ovxCalls().front(), "OVXinit with 0 windows");
    EXPECT_EQ(ovxCalls().size(), 1u);
}

TEST_F(ApplicationStart, ConsoleComesFirstThenTheMainWindowThenTheTwoLines)
{
    EventRecorder shows({wxEVT_SHOW});
    StateAtConsoleShow atConsole;
    ASSERT_TRUE(wxTheApp->OnInit());

    std::vector<wxString> shown;
    for (const EventRecorder::Record& r : shows.records())
        if (r.shown && dynamic_cast<wxTopLevelWindow*>(r.window))
            shown.push_back(r.title);
    EXPECT_EQ(shown, (std::vector<wxString>{"Zentabrix - Console", "Zentabrix v2 r5"}));

    // The main window was complete but hidden, the console's thread not yet
    // running and consoleStream not yet set when the console appeared.
    EXPECT_TRUE(atConsole.seen);
    EXPECT_TRUE(atConsole.mainBuilt);
    EXPECT_FALSE(atConsole.mainShown);
    EXPECT_FALSE(atConsole.threadRunning);
    EXPECT_FALSE(atConsole.streamSet);

    MainFrame* main = dynamic_cast<MainFrame*>(wxTheApp->GetTopWindow());
    ASSERT_NE(main, nullptr);
    ConsoleFrame* console = main->getConsole();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->GetParent(), main);
    EXPECT_TRUE(console->isRunning());
    EXPECT_EQ(consoleStream, static_cast<MessageStream*>(console));
    auto text = [&] { return static_cast<wxTextCtrl*>(wxWindow::FindWindowByName("textWindow", console))->GetValue(); };
    EXPECT_TRUE(pumpUntil([&] { return text() == "Zentabrix v2 r5\nREADY.\n"; })) << text();
}

TEST_F(ApplicationStart, NumbersAndLibraryTextsGoBackToTheCConventions)
{
    // GTK has set the locale from the environment; here a decimal comma.
    ASSERT_TRUE(zxtest::useCommaLocale());
    ASSERT_TRUE(zxtest::hasCommaPoint());
    ASSERT_TRUE(wxTheApp->OnInit());
    EXPECT_FALSE(zxtest::hasCommaPoint());
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "C");
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 2.5);
    EXPECT_STREQ(text, "2.5");
}

namespace {

// The whole life of the program: start, "E&xit...", the end of the main loop
// and the library's clean-up, which deletes the application object last.
[[noreturn]] void liveAndExit()
{
    wxTheApp->OnInit();
    wxTheApp->CallAfter([] { clickMenu(static_cast<wxFrame*>(wxTheApp->GetTopWindow()), MainFrame::exitCommand); });
    std::fprintf(stderr, "main loop %s\n", runMainLoop() ? "ended" : "did not end");
    wxEntryCleanup();
    std::exit(0);
}

}  // namespace

// In a fresh process, which ends with the program's own clean-up.
TEST(ApplicationLifetime, SceneLibraryEndsAfterTheLastWindow)
{
    EXPECT_EXIT(liveAndExit(), ::testing::ExitedWithCode(0),
                "OVXinit with 0 windows.*main loop ended.*OVXexit with 0 windows");
}
