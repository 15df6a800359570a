// The interpreter window as the observer of its worker: what the user sees of
// a run (marked matches, the scene following the graph, the layout plug-in,
// the traced statement) and how the run is paced (snooze, step dialog).
//
// notify() runs on the worker. Scene changes happen under the render lock of
// the view's context and never during a pause or a layout; windows (the step
// dialog, the source display) are touched only on the GUI thread, which the
// worker asks through runOnGuiThread and waits for. Every such wait, and every
// snooze, ends at once when the run is aborted.

#include <time.h>

#include <chrono>
#include <memory>

#include <wx/app.h>
#include <wx/thread.h>

#include "app/CpuDialogs.h"
#include "app/InterpreterFrame.h"
#include "app/LayoutPlugin.h"
#include "app/SourceDisplayFrame.h"
#include "graph/Attribute.h"
#include "graph/DirectedGraph.h"
#include "graph/GraphMorphism.h"
#include "language/SourceLocation.h"
#include "scene/OVXobject.h"
#include "scene/OVXscene.h"
#include "views/ElementAttributes.h"
#include "views/GraphView.h"
#include "views/RenderLock.h"

namespace EA = ElementAttributes;

namespace {

// The snooze setting that single-steps with the step dialog.
constexpr int singleStep = -1;

// The clock that paces the synchronisations of fast steps, read at every
// step: the kernel's coarse monotonic clock. Its ticks (a few milliseconds)
// suit an interval of tens of them, and reading it costs a few nanoseconds,
// where the precise clock costs tens in a virtual machine (against well under
// a microsecond for a relabelling step).
std::chrono::nanoseconds paceNow()
{
#if defined(CLOCK_MONOTONIC_COARSE)
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
#else
    return std::chrono::steady_clock::now().time_since_epoch();
#endif
}

}  // namespace

// One job handed from the worker to the GUI thread. The flags are guarded by
// the window's m_bridgeLock.
struct InterpreterFrame::GuiCall {
    std::function<void()> job;
    bool done = false;       // ... and finished it
    bool abandoned = false;  // the worker stopped waiting (the run was aborted)
};

// ---- the events ----

void InterpreterFrame::notify(int event, void* data1, void* data2, void*, void*)
{
    // Every event, before anything looks at the graph: the next
    // synchronisation then visits only what the steps touched.
    m_view->trackStep(event, data1, data2);
    switch (event) {
    case MatchFound:
        if (!m_showMorphism.load())
            return;
        {
            RenderLock lock(m_view->getContext());
            markMatch(static_cast<GraphMorphism*>(data2));
        }
        pauseAfterStep();
        return;
    case IntermediateGraph:
        if (!m_showIntermediate.load())
            return;
        {
            RenderLock lock(m_view->getContext());
            m_view->syncScene();
            m_sceneBehind.store(false);
        }
        pauseAfterStep();
        return;
    case RuleApplied:
        completeRewrite();
        pauseAfterStep();
        return;
    case StatementReached:
        traceStatement(data1);
        return;
    default:
        return;
    }
}

void InterpreterFrame::markMatch(GraphMorphism* match)
{
    if (!match)
        return;
    for (List<MorphismPair>* pairs : {match->getVertexPairs(), match->getEdgePairs()})
        for (auto* n = pairs->headNode(); n; n = n->next)
            if (OVXobject* object = m_view->objectOf(n->item->to))
                object->setSelected(1);
}

void InterpreterFrame::unmarkAll()
{
    for (auto* n = m_view->getWorld()->getRoot()->getSiblings().headNode(); n; n = n->next)
        (*n->item)->setSelected(0);
}

// Without a pause, marks or a layout after the step, nothing about the scene
// between two frames can be seen: a step that finds the GUI thread drawing a
// frame, or that comes less than `syncInterval` after the last
// synchronisation, leaves its own to a later step (the view's record keeps
// what each step changed), rather than waiting for the frame or taking the
// lock (and the GL context) for every step. A frame then shows the graph as
// some step left it, and the steps still come in order. What the last steps of
// a run left goes to the scene when the run ends (catchUpScene).
void InterpreterFrame::completeRewrite()
{
    // A fifth of the repaint interval: every frame shows a graph at most that
    // old (give or take a tick of the clock, see paceNow).
    constexpr auto syncInterval = std::chrono::milliseconds(20);
    // m_layout changes only while no run goes on.
    if (m_snooze.load() == 0 && !m_showMorphism.load() && !m_layout) {
        const auto now = paceNow();
        if (now - m_lastSceneSync >= syncInterval) {
            TryRenderLock lock(m_view->getContext());
            if (lock.held()) {
                m_view->syncScene();
                m_sceneBehind.store(false);
                m_lastSceneSync = now;
                return;
            }
        }
        leaveSyncToCatchUp();
        return;
    }
    // A run asked to stop does not wait for a frame: the GUI thread takes
    // the step with the rest once the run has ended (marks included).
    if (m_cpu.isAborted()) {
        leaveSyncToCatchUp();
        return;
    }
    {
        RenderLock lock(m_view->getContext());
        if (m_showMorphism.load())
            unmarkAll();
        m_view->syncScene();
        m_sceneBehind.store(false);
    }
    layOut();
}

void InterpreterFrame::leaveSyncToCatchUp()
{
    m_view->completeNewVertices();
    // Written only when it changes: the steps in between leave the line
    // they share with the window's other fields alone.
    if (!m_sceneBehind.load(std::memory_order_relaxed))
        m_sceneBehind.store(true);
}

// The plug-in runs without the render lock: it changes only the attributes of
// the graph, which nothing but this worker touches during a run (the scene
// holds copies, drawn meanwhile as the last step left them), so the GUI
// thread draws and answers while a long layout goes on. The lock is taken
// again only to move the scene objects to the new positions.
//
// A run that was asked to stop lays out no more, and a layout that a Stop
// overtook (before its scene update had the lock) is dropped: the vertices
// get back the positions they had before it, which the scene still shows,
// instead of the scene objects being moved under the render lock, perhaps
// after a frame. Putting back a copy of the positions costs a fraction of
// moving the scene objects, and taking the copy a fraction of the layout. So
// Stop waits at most for the rest of a layout under way, or for a scene
// update that already holds the lock, and the idle scene shows the graph as
// it is.
void InterpreterFrame::layOut()
{
    if (!m_layout || !m_layout->hasCompleteLayout() || m_cpu.isAborted())
        return;
    m_placesBefore.take(m_view->getGraph());
    // The call may never return (see noticeLayoutNotReturned).
    m_inLayout.store(true);
    m_layout->completeLayout(m_view->getGraph(), nullptr);
    m_inLayout.store(false);
    if (!m_cpu.isAborted()) {
        RenderLock lock(m_view->getContext());
        if (!m_cpu.isAborted()) {
            m_view->update(nullptr);
            return;
        }
    }
    m_placesBefore.restore();
}

// ---- the places a layout may change ----

// One vertex's "position" before a layout: its three numbers when it is a
// vector of three (as nearly every vertex has it), else a copy of whatever
// attribute it was; neither when the vertex had none.
struct InterpreterFrame::Places::Vertex {
    DirectedGraphVertex* vertex = nullptr;
    double point[3] = {0, 0, 0};
    bool isPoint = false;
    std::unique_ptr<Attribute> other;
};

InterpreterFrame::Places::Places() = default;
InterpreterFrame::Places::~Places() = default;

namespace {

VectorAttribute* pointAttribute(Attribute* a)
{
    if (!a || a->getType() != Attribute::VectorType)
        return nullptr;
    auto* vector = static_cast<VectorAttribute*>(a);
    return vector->value().size() == 3 ? vector : nullptr;
}

}  // namespace

void InterpreterFrame::Places::take(DirectedGraph* graph)
{
    std::size_t count = 0;
    for (auto* n = graph->getVertices()->headNode(); n; n = n->next, count++) {
        if (count == m_vertices.size())
            m_vertices.emplace_back();
        Vertex& copy = m_vertices[count];
        copy.vertex = *n->item;
        Attribute* now = copy.vertex->findAttribute(EA::position);
        copy.isPoint = false;
        if (const VectorAttribute* point = pointAttribute(now)) {
            for (int i = 0; i < 3; i++)
                copy.point[i] = point->value()[i];
            copy.isPoint = true;
            copy.other.reset();
        } else {
            copy.other.reset(now ? now->clone() : nullptr);
        }
    }
    m_count = count;
}

void InterpreterFrame::Places::restore()
{
    for (std::size_t k = 0; k < m_count; k++) {
        Vertex& copy = m_vertices[k];
        Attribute* now = copy.vertex->findAttribute(EA::position);
        if (copy.isPoint) {
            if (VectorAttribute* point = pointAttribute(now)) {
                for (int i = 0; i < 3; i++)
                    point->getValue()[i] = copy.point[i];
                continue;
            }
        } else if (copy.other && now && assignAttributeValue(now, copy.other.get())) {
            continue;
        }
        if (now)
            copy.vertex->removeAttribute(EA::position);
        if (copy.isPoint)
            copy.vertex->addAttribute(EA::newPoint(EA::position, OVXp3(copy.point[0], copy.point[1], copy.point[2])));
        else if (copy.other)
            copy.vertex->addAttribute(copy.other->clone());
    }
}

// The first synchronisation of a run is paced like the others, from the
// start: a run shorter than the interval leaves its whole scene change to the
// GUI thread's catch-up, instead of taking the render lock and the GL context
// on the worker for its first step while the GUI thread is still showing the
// start. A frame drawn meanwhile shows the graph as the run found it, which is
// no older than the interval.
void InterpreterFrame::startPacing() { m_lastSceneSync = paceNow(); }

void InterpreterFrame::catchUpScene()
{
    if (m_cpu.isRunning() || !m_sceneBehind.load())
        return;
    RenderLock lock(m_view->getContext());
    m_view->syncScene();
    m_sceneBehind.store(false);
}

void InterpreterFrame::traceStatement(void* data)
{
    const auto* location = static_cast<const dorvaSourceLocation*>(data);
    if (!m_trace.load()) {
        if (m_sourceShown.load())
            CallAfter([this] { showSourceDisplay(false); });
        return;
    }
    if (!location)
        return;
    const String file = location->file;
    const int start = location->start;
    const int end = location->end;
    // The statement is shown before the pause that follows it.
    if (!runOnGuiThread([this, file, start, end] {
            showSourceDisplay(true);
            m_sourceDisplay->showSource(file, start, end);
        }))
        return;
    pauseAfterStep();
}

void InterpreterFrame::showSourceDisplay(bool show)
{
    if (m_sourceDisplay->IsShown() != show)
        m_sourceDisplay->Show(show);
    m_sourceShown.store(show);
}

// ---- pauses ----

void InterpreterFrame::pauseAfterStep()
{
    const int snooze = m_snooze.load();
    if (snooze > 0)
        m_cpu.pause(snooze);
    else if (snooze == singleStep)
        showStepDialog();
}

void InterpreterFrame::showStepDialog()
{
    runOnGuiThread([this] {
        CpuDebugDialog dialog(this, &m_snooze);
        // The dialog cannot wait for the worker, which waits for it: the
        // request alone, and the run unwinds once the dialog has gone.
        if (dialog.getChoice() == CpuDebugDialog::stop)
            m_cpu.requestAbort();
    });
}

// ---- the bridge to the GUI thread ----

bool InterpreterFrame::runOnGuiThread(std::function<void()> job)
{
    auto call = std::make_shared<GuiCall>();
    call->job = std::move(job);
    if (m_cpu.isAborted())
        return false;
    CallAfter([this, call] { serveGuiCall(call); });
    std::unique_lock<std::mutex> lock(m_bridgeLock);
    m_bridgeWake.wait(lock, [&] { return call->done || m_cpu.isAborted(); });
    if (!call->done)
        call->abandoned = true;
    return call->done;
}

void InterpreterFrame::serveGuiCall(const std::shared_ptr<GuiCall>& call)
{
    {
        std::lock_guard<std::mutex> lock(m_bridgeLock);
        if (call->abandoned)
            return;
    }
    call->job();
    {
        std::lock_guard<std::mutex> lock(m_bridgeLock);
        call->done = true;
    }
    m_bridgeWake.notify_all();
}

void InterpreterFrame::abortRequested()
{
    {
        // Under the lock, so that a worker between its test of the abort
        // flag and its wait cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(m_bridgeLock);
    }
    m_bridgeWake.notify_all();
    if (wxThread::IsMain())
        closeStepDialog();
    else
        CallAfter([this] { closeStepDialog(); });
}

void InterpreterFrame::closeStepDialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<CpuDebugDialog*>(window);
        if (dialog && dialog->GetParent() == this && dialog->IsModal())
            dialog->Show(false);
    }
}
