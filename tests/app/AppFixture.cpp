/*
 * Runs the real application start-up for each test and finds the main window and its console. On
 * tear-down it checks that destroying every window hands consoleStream back to standard error. The
 * helpers read the console's text window and pump events until an expected text appears.
 */
#include "tests/app/AppFixture.h"

#include "app/Application.h"
#include "foundation/MessageStream.h"

wxApp* zxtest::createTestApplication()
{
    return new Application;
}

void AppTest::SetUp()
{
    ASSERT_TRUE(wxTheApp->OnInit());
    m_main = dynamic_cast<MainFrame*>(wxTheApp->GetTopWindow());
    ASSERT_NE(m_main, nullptr);
    m_console = m_main->getConsole();
    ASSERT_NE(m_console, nullptr);
}

void AppTest::TearDown()
{
    zxtest::destroyAllWindows();
    EXPECT_EQ(consoleStream, zx::standardErrorStream());
}

wxTextCtrl* AppTest::textWindow() const
{
    return dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("textWindow", m_console));
}

wxString AppTest::consoleText() const
{
    return textWindow()->GetValue();
}

bool AppTest::consoleShows(const wxString& text) const
{
    return zxtest::pumpUntil([&] { return consoleText() == text; });
}

void AppTest::clearConsole()
{
    // Waiting for both start-up lines first keeps them from being shown after the clear and
    // spoiling the test's expected text.
    ASSERT_TRUE(consoleShows("Zentabrix v2 r5\nREADY.\n"));
    ASSERT_TRUE(zxtest::clickMenu(m_console, ConsoleFrame::clearCommand));
    ASSERT_EQ(consoleText(), "");
}
