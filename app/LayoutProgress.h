#pragma once

#include <wx/timer.h>

#include <chrono>

#include "app/ProgressWindow.h"

// The small window "Layout graph..." that a layout run inside an editor shows
// while the plug-in works: a bar of the steps done and a "Cancel" button.
// The editor records the run, then shows the window with showDrawn(); from
// then on every other window of the program is disabled, so that nothing
// but Cancel can reach the program during the run. The run calls
// step() from each progress report of the plug-in; step shows the progress
// and handles the events that have arrived (a click on Cancel, the window
// system's repaints), and says whether to go on. Its close box counts as
// Cancel.
//
// A run that has not ended `patience` after Cancel (a plug-in that does not
// return): the window says "The layout plug-in has not returned", Cancel is
// disabled, and every other window but the parent (whose graph the plug-in
// still holds) comes back, so that the user can go on with them or end the
// program. The parent is enabled again when the window goes.
//
// GUI thread only.
class LayoutProgress : public ProgressWindow {
public:
    static const char* const title;            // "Layout graph..."
    static const char* const notReturnedText;  // "The layout plug-in has not returned"
    static constexpr std::chrono::milliseconds patience{1000};

    // The window over parent (not modal), not shown yet.
    explicit LayoutProgress(wxWindow* parent);
    ~LayoutProgress() override;
    LayoutProgress(const LayoutProgress&) = delete;
    LayoutProgress& operator=(const LayoutProgress&) = delete;

    // done of total steps (total <= 0: unknown); false once the user has
    // cancelled.
    bool step(int done, int total);
    bool cancelled() const { return m_cancelled; }
    // Cancels as the button does.
    void cancel() { onCancel(); }
    // Whether the other windows are back after a Cancel the run did not answer.
    bool othersReleased() const { return m_released; }

private:
    void onCancel() override;
    void releaseOthers();

    bool m_cancelled = false;
    bool m_released = false;
    wxTimer m_patience;
};
