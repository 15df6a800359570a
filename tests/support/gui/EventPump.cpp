#include <chrono>

#include <wx/evtloop.h>
#include <wx/timer.h>

#include "tests/support/gui/GuiTest.h"

namespace zxtest {

void pumpPending()
{
    // An event source that is always ready (a repaint timer whose frames take
    // longer than its interval, as on a slow machine or in a sanitizer build)
    // would keep this loop going for ever: it gives up after a quarter of a
    // second, and the caller's own loop comes round again.
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    if (loop)
        while (loop->Pending() && std::chrono::steady_clock::now() < until)
            loop->Dispatch();
    // Calls queued with CallAfter (also from other threads) and posted events.
    wxTheApp->ProcessPendingEvents();
    // Idle handlers, and the deletion of windows closed with Destroy().
    wxTheApp->ProcessIdle();
}

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pumpPending();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Blocks until the next event arrives, at most a few milliseconds:
        // calls queued by other threads do not always wake the loop.
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->DispatchTimeout(5);
    }
}

namespace {

class Deadline : public wxTimer {
public:
    bool expired = false;
    void Notify() override
    {
        expired = true;
        wxTheApp->ExitMainLoop();
    }
};

}  // namespace

bool runMainLoop(std::chrono::milliseconds timeout)
{
    Deadline deadline;
    deadline.StartOnce(static_cast<int>(timeout.count()));
    wxTheApp->OnRun();
    deadline.Stop();
    return !deadline.expired;
}

}  // namespace zxtest
