#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "foundation/String.h"
#include "views/GraphView.h"

class OVXCanvas;
class wxDialog;
class wxWindow;

// The window "Loading graph..." of a long load of a graph file: the file's
// reading (by its bytes), the building of its scene (by its elements) and
// the going of the old graph, each with a bar, and "Cancel". It appears only
// once a load has taken half a second; quicker loads show nothing. While it
// is shown every other window of the program is disabled, so that nothing
// but Cancel can reach the program during the load; its close box counts as
// Cancel. The load calls report() from inside (GraphView::LoadReport): it
// shows the progress about every 50 milliseconds, handles the events that
// have arrived meanwhile (a click on Cancel, repaints, timers) and says
// whether to go on. Cancel is heard while the file is read and the scene is
// built; once the old graph is going the load cannot be stopped any more.
//
// GUI thread only.
class LoadProgress {
public:
    static const char* const title;  // "Loading graph..."
    static constexpr std::chrono::milliseconds defaultDelay{500};
    static constexpr std::chrono::milliseconds updateInterval{50};

    // Starts the clock of a load of file (as the window names it) into a
    // window of parent; nothing is shown yet.
    LoadProgress(wxWindow* parent, const wxString& file);
    // The other windows come back, and the window goes.
    ~LoadProgress();
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

    // One report of the load; false once the user has cancelled.
    bool report(GraphView::LoadStage stage, std::int64_t done, std::int64_t total);
    // report() as the load takes it; valid while this object lives.
    GraphView::LoadReport reporter();
    bool cancelled() const { return m_cancelled; }
    // The window, null until it is shown.
    wxDialog* window() const;
    GraphView::LoadStage stage() const { return m_stage; }

    // Test seams: how long a load runs before the window appears (negative:
    // half a second again); and a function called at every report while the
    // window is shown, after the window shows that report.
    static void setDelayForTesting(std::chrono::milliseconds delay);
    static void watchForTesting(std::function<void(LoadProgress&)> watcher);

private:
    class Window;
    void show();
    void cancel();

    wxWindow* m_parent;
    wxString m_file;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastUpdate;
    Window* m_window = nullptr;  // deleted with this object
    GraphView::LoadStage m_stage = GraphView::LoadStage::reading;
    bool m_cancelled = false;
};

// A window's load of the graph file `file` (shown as path) into its view
// with a LoadProgress: the canvas holds its picture meanwhile
// (OVXCanvas::Hold), and the file is loaded through the graph-class handler
// (GraphView::loadByClass) or read by the view (GraphView::load). A
// cancelled load writes "Loading '<file>' cancelled" on the console and
// leaves the view as it was.
enum class LoadOutcome { loaded, failed, cancelled };
LoadOutcome loadGraphShowingProgress(wxWindow* window, OVXCanvas* canvas, GraphView* view, const wxString& path,
                                     const String& file, bool throughHandler);
