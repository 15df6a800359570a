#include "app/LayoutProgress.h"

#include <wx/gauge.h>
#include <wx/stattext.h>

const char* const LayoutProgress::title = "Layout graph...";
const char* const LayoutProgress::notReturnedText = "The layout plug-in has not returned";

LayoutProgress::LayoutProgress(wxWindow* parent)
    : ProgressWindow(parent, title, "Laying out the graph...", -1, 0, 100, 260)
{
    m_patience.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { releaseOthers(); });
}

LayoutProgress::~LayoutProgress()
{
    m_patience.Stop();
    // The other windows come back before this one goes.
    enableOthers();
    if (m_released && GetParent())
        GetParent()->Enable();
}

bool LayoutProgress::step(int done, int total)
{
    if (total > 0) {
        gauge()->SetRange(total);
        gauge()->SetValue(done < 0 ? 0 : done > total ? total : done);
    } else {
        gauge()->Pulse();
    }
    // A plug-in on the GUI thread holds it between its reports: the step is
    // drawn now, not at the window system's next frame, which may come after
    // the run.
    Update();
    handlePending([this] { return m_cancelled; });
    return !m_cancelled;
}

void LayoutProgress::onCancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    // A timer, not the run's own wait: it fires in whatever loop runs then.
    m_patience.StartOnce(static_cast<int>(patience.count()));
}

void LayoutProgress::releaseOthers()
{
    text()->SetLabel(notReturnedText);
    cancelButton()->Disable();
    Fit();
    enableOthers();
    if (GetParent())
        GetParent()->Disable();
    m_released = true;
}
