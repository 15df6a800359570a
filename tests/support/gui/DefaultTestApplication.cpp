#include "tests/support/gui/GuiTest.h"

// Linked only into test programs that do not define their own.
wxApp* zxtest::createTestApplication()
{
    return new wxApp;
}
