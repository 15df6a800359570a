#include "app/DocumentWindows.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<DocumentWindow*>& openWindows()
{
    static std::vector<DocumentWindow*> windows;
    return windows;
}

}  // namespace

DocumentWindow::DocumentWindow()
{
    openWindows().push_back(this);
}

DocumentWindow::~DocumentWindow()
{
    auto& windows = openWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

bool everyDocumentWindowMayClose()
{
    // A copy: answering a question runs the event loop, and windows may come
    // and go meanwhile. Those gone before their turn are skipped.
    const std::vector<DocumentWindow*> asked = openWindows();
    for (DocumentWindow* window : asked) {
        const auto& now = openWindows();
        if (std::find(now.begin(), now.end(), window) == now.end())
            continue;
        if (!window->mayClose())
            return false;
    }
    return true;
}

std::vector<DocumentWindow*> openDocumentWindows()
{
    return openWindows();
}
