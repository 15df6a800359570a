#include "app/Application.h"

#include <clocale>

#include "app/ConsoleFrame.h"
#include "app/MainFrame.h"
#include "foundation/MessageStream.h"
#include "scene/OVXlibrary.h"

Application::Application()
{
    // No window and no GL context exists yet.
    OVXinit();
}

Application::~Application()
{
    // The library deleted every window before the application object.
    OVXexit();
}

namespace {

// GTK sets every locale category from the environment when it starts. Texts
// and files of the system print and read numbers with a decimal point, and
// the library's own texts (dialog buttons, selector prompts) are English.
void useClassicConventions()
{
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_MESSAGES, "C");
}

}  // namespace

bool Application::OnInit()
{
    useClassicConventions();
    MainFrame* frame = new MainFrame(nullptr, "Zentabrix v2 r5", 5, 5, 400, 300);
    SetTopWindow(frame);
    if (ConsoleFrame* console = frame->getConsole())
        consoleStream = console;
    *consoleStream << "Zentabrix v2 r5" << '\n';
    *consoleStream << "READY." << '\n';
    return true;
}
