// The program's start under a window manager: GTK shows and lays out a new
// top-level window otherwise than under plain Xvfb when a window manager
// answers for its frames (see WindowManagerStandIn.h).

#include <gtest/gtest.h>

#include "tests/app/AppFixture.h"
#include "tests/support/gui/WindowManagerStandIn.h"

namespace {

zxtest::WindowManagerStandIn* standIn = nullptr;

// The stand-in comes before the first window of the test program is shown.
class StandInEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        standIn = new zxtest::WindowManagerStandIn;
        ASSERT_TRUE(standIn->active());
    }
    void TearDown() override
    {
        delete standIn;
        standIn = nullptr;
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new StandInEnvironment);

}  // namespace

// The console is shown while the window manager has told the program the
// size of no frame yet. Shown the way the GUI library shows such a window,
// it was laid out in 2 x 1 pixels first, and GTK complained about its menu
// bar and its text window (gtk_distribute_natural_allocation, "Negative
// content height", gtk_box_gadget_distribute), which fails the test.
TEST_F(AppTest, ConsoleStartsWithoutComplaintsUnderAWindowManager)
{
    wxTextCtrl* text = textWindow();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(zxtest::pumpUntil([&] { return m_console->IsShownOnScreen() && text->IsShownOnScreen(); }));
    // The window manager's frame reached the console...
    const zxtest::WindowManagerStandIn::Frame& frame = standIn->frame();
    EXPECT_TRUE(zxtest::pumpUntil(
        [&] { return m_console->GetSize().x - m_console->GetClientSize().x == frame.left + frame.right; }))
        << "frame " << m_console->GetSize().x << ", client area " << m_console->GetClientSize().x;
    // ...and the console's one text window still fills its client area.
    EXPECT_EQ(text->GetPosition(), wxPoint(0, 0));
    EXPECT_TRUE(zxtest::pumpUntil([&] { return text->GetSize() == m_console->GetClientSize(); }));
    EXPECT_TRUE(consoleShows("Zentabrix v2 r5\nREADY.\n")) << consoleText();
}
