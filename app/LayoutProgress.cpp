#include "app/LayoutProgress.h"

#include <wx/gauge.h>

const char* const LayoutProgress::title = "Layout graph...";

LayoutProgress::LayoutProgress(wxWindow* parent)
    : ProgressWindow(parent, title, "Laying out the graph...", -1, 0, 100, 260)
{
    showDrawn();
    m_disabler = std::make_unique<wxWindowDisabler>(this);
}

LayoutProgress::~LayoutProgress()
{
    // The other windows come back before this one goes.
    m_disabler.reset();
}

bool LayoutProgress::step(int done, int total)
{
    if (total > 0) {
        gauge()->SetRange(total);
        gauge()->SetValue(done < 0 ? 0 : done > total ? total : done);
    } else {
        gauge()->Pulse();
    }
    // The plug-in holds the GUI thread: the step is drawn now, not at the
    // window system's next frame, which may come after the run.
    Update();
    handlePending([this] { return m_cancelled; });
    return !m_cancelled;
}

void LayoutProgress::onCancel()
{
    m_cancelled = true;
}
