#pragma once

#include <wx/utils.h>

#include <memory>

#include "app/ProgressWindow.h"

// The small window "Layout graph..." that a layout run inside an editor shows
// while the plug-in works on the GUI thread: a bar of the steps done and a
// "Cancel" button. While it exists every other window of the program is
// disabled, so that nothing but Cancel can reach the program during the run.
// The run calls step() from each progress report of the plug-in; step shows
// the progress and handles the events that have arrived (a click on Cancel,
// the window system's repaints), and says whether to go on. Its close box
// counts as Cancel.
//
// GUI thread only.
class LayoutProgress : public ProgressWindow {
public:
    static const char* const title;  // "Layout graph..."

    // Shows the window over parent (not modal) and disables the others.
    explicit LayoutProgress(wxWindow* parent);
    ~LayoutProgress() override;
    LayoutProgress(const LayoutProgress&) = delete;
    LayoutProgress& operator=(const LayoutProgress&) = delete;

    // done of total steps (total <= 0: unknown); false once the user has
    // cancelled.
    bool step(int done, int total);
    bool cancelled() const { return m_cancelled; }

private:
    void onCancel() override;

    bool m_cancelled = false;
    std::unique_ptr<wxWindowDisabler> m_disabler;
};
