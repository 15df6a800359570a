#include "app/LoadProgress.h"

#include <utility>

#include <wx/gauge.h>
#include <wx/stattext.h>

#include "app/ProgressWindow.h"
#include "foundation/MessageStream.h"
#include "views/OVXCanvas.h"

const char* const LoadProgress::title = "Loading graph...";

namespace {

using Stage = GraphView::LoadStage;

constexpr int gaugeRange = 1000;

std::chrono::milliseconds testDelay{-1};
std::function<void(LoadProgress&)> testWatcher;

wxString stageText(Stage stage, const wxString& file)
{
    switch (stage) {
    case Stage::reading:
        return "Reading " + file + "...";
    case Stage::building:
        return "Building the scene...";
    case Stage::replacing:
        return "Removing the old graph...";
    }
    return wxString();
}

}  // namespace

// The dialog itself: the stage, a bar, Cancel.
class LoadProgress::Window : public ProgressWindow {
public:
    Window(wxWindow* parent, LoadProgress* owner)
        : ProgressWindow(parent, title, wxEmptyString, 320, wxST_ELLIPSIZE_MIDDLE, gaugeRange, 320), m_owner(owner)
    {
    }

    void showStage(Stage stage, const wxString& file, std::int64_t done, std::int64_t total)
    {
        const wxString line = stageText(stage, file);
        if (text()->GetLabel() != line)
            text()->SetLabel(line);
        const int value = total > 0 ? static_cast<int>(gaugeRange * (done < 0 ? 0 : done > total ? total : done) / total)
                                    : 0;
        if (gauge()->GetValue() != value)
            gauge()->SetValue(value);
        // The old graph goes whatever the user does now.
        cancelButton()->Enable(stage != Stage::replacing);
    }

private:
    void onCancel() override { m_owner->cancel(); }

    LoadProgress* m_owner;
};

LoadProgress::LoadProgress(wxWindow* parent, const wxString& file)
    : m_parent(parent), m_file(file), m_start(std::chrono::steady_clock::now())
{
}

LoadProgress::~LoadProgress()
{
    if (!m_window)
        return;
    // At once, not hidden now and deleted at the next idle time: the window
    // manager answers the hiding of a window it stops managing with a frame
    // size of 0, and the GUI library, when it hears that answer while the
    // window is still there, takes it for the frame size of all windows and
    // holds every window opened next back (see FirstShow.h). The load is
    // over here: no event handler of the window is running.
    delete m_window;
}

wxDialog* LoadProgress::window() const { return m_window; }

GraphView::LoadReport LoadProgress::reporter()
{
    return [this](Stage stage, std::int64_t done, std::int64_t total) { return report(stage, done, total); };
}

bool LoadProgress::report(Stage stage, std::int64_t done, std::int64_t total)
{
    const auto now = std::chrono::steady_clock::now();
    const bool newStage = stage != m_stage;
    m_stage = stage;
    if (!m_window) {
        const auto delay = testDelay.count() >= 0 ? testDelay : defaultDelay;
        if (now - m_start < delay)
            return true;
        show();
    } else if (!newStage && now - m_lastUpdate < updateInterval) {
        return !m_cancelled;
    }
    m_lastUpdate = now;
    m_window->showStage(stage, m_file, done, total);
    // The load holds the GUI thread: the report is drawn now, not at the
    // window system's next frame, which may come after the load.
    m_window->Update();
    ProgressWindow::handlePending([this] { return m_cancelled; });
    if (testWatcher)
        testWatcher(*this);
    return !m_cancelled;
}

void LoadProgress::show()
{
    m_window = new Window(m_parent, this);
    m_window->showDrawn();
}

void LoadProgress::cancel()
{
    if (m_stage != Stage::replacing)
        m_cancelled = true;
}

void LoadProgress::setDelayForTesting(std::chrono::milliseconds delay) { testDelay = delay; }

void LoadProgress::watchForTesting(std::function<void(LoadProgress&)> watcher) { testWatcher = std::move(watcher); }

LoadOutcome loadGraphShowingProgress(wxWindow* window, OVXCanvas* canvas, GraphView* view, const wxString& path,
                                     const String& file, bool throughHandler)
{
    bool loaded;
    bool cancelled;
    {
        OVXCanvas::Hold hold(canvas);
        LoadProgress progress(window, path);
        loaded = throughHandler ? view->loadByClass(file, progress.reporter()) != 0
                                : view->load(file, progress.reporter());
        cancelled = progress.cancelled() && !loaded;
    }
    if (cancelled) {
        *consoleStream << "Loading '" << file << "' cancelled" << '\n';
        return LoadOutcome::cancelled;
    }
    return loaded ? LoadOutcome::loaded : LoadOutcome::failed;
}
