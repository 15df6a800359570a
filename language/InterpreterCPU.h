#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

#include "foundation/String.h"
#include "foundation/Thread.h"

class Graph;
class GraphObserver;
class dorvaModuleManager;
class dorvaTransformationUnit;

// The interpreter's processor: runs one transformation unit on one graph in a
// worker thread, with the run's console lines:
//   "== DORVA Interpreter v3 r2 ==" and an empty line   (start, unless quiet)
//   "There is currently a program running!"            (a refused start)
//   "RUNNING '<unit>'..."                              (the run begins)
//   "Program aborted by user"                          (after an abort)
//   "READY '<unit>'...<seconds> seconds."              (the run ended)
// A run that ends in an exception prints instead "caugh't: <what>", "from
// class: <where>", "of transformation unit: <unit>" (a run-time error), or
// "caugh't: Initial condition violated!" / "caugh't: Terminal condition
// violated!" and "of transformation unit: <unit>"; any other exception
// "caugh't: " and what is known of it. A run whose units nest too deeply
// (language/Statement.h) ends with the one line "caugh't: Nesting too deep!
// transformation unit: <unit> at depth <depth>".
//
// The worker's stack is reserved large enough for units nested to the full
// depth of dorvaMaxUnitDepth, also in the AddressSanitizer build (the system
// gives it memory only as it is used). Where the system refuses that much
// (an address-space limit, memory that is not overcommitted), the worker runs
// on the system's default stack and nesting is bounded by the reserve it must
// keep free (language/Statement.h); the first run of the process that finds
// so says it before its "RUNNING" line:
//   "The system refused the DORVA CPU a 1 GiB stack: units nest only while
//   <reserve> of its <size> stack stay free"
// (sizes as "8 MiB" or "256 KiB"; one line).
//
// Thread safety: start(), abort(), requestAbort(), isRunning(), getOutcome()
// and setAbortListener() are called by the controlling thread (the interpreter
// window's, the main thread); the run, the observer's calls and pause() happen
// on the worker. The abort and running flags and the outcome are read and
// written atomically (the outcome before running drops to 0);
// m_lock guards only the waits on them. The unit, graph and observer are not
// owned and must outlive the run; nothing else may touch the graph while it
// runs.
//
// Abort contract: an abort sets the flag (the run stops after the current
// statement, rule attempt or observer call), wakes an observer waiting in
// pause(), calls the abort listener (for an observer waiting on something else,
// e.g. a step dialog), and waits a bounded time for the run to end. An observer
// must never wait for the controlling thread without one of these ways out.
class dorvaCPU : public Thread {
public:
    // How long abort() waits by default for the run to end.
    static constexpr int defaultAbortWaitMs = 10000;
    // The worker thread's stack, in bytes.
    static constexpr std::size_t stackSize = std::size_t(1) << 30;

    // How a run ended.
    enum Outcome {
        notRun = 0,     // never started, or still running
        completed = 1,  // the unit returned by itself
        aborted = 2,    // the unit returned after an abort request
        failed = 3      // an exception or too deep a nesting ended it
    };

    dorvaCPU();
    // Aborts a run still going on and waits until its thread has ended.
    ~dorvaCPU() override;

    // Starts unit on graph, reporting to observer (may be null): 1 when the
    // worker started; 0 for a run going on (after its message), a null unit,
    // or a thread that could not be created (after "Could not create the
    // thread for the DORVA CPU"). Unless quiet, the banner comes first.
    int start(dorvaTransformationUnit* unit, Graph* graph, GraphObserver* observer, int quiet);
    // The same with the exported unit "module.unit" found through manager (any
    // graph class); 0 when there is none.
    int start(const String& name, Graph* graph, GraphObserver* observer, int quiet);
    int start(const String& name, Graph* graph, GraphObserver* observer, int quiet, dorvaModuleManager* manager);

    // Asks the run to stop and waits at most timeoutMs for it to end: 1 when
    // no run is going on any more, 0 when it still runs (ask again, or poll
    // isRunning()). At once 1 when idle. The flag stays set until the next start.
    int abort(int timeoutMs = defaultAbortWaitMs);
    // The request alone, without waiting.
    void requestAbort();
    // Waits at most timeoutMs for the run to end; 1 when none is going on.
    int waitUntilIdle(int timeoutMs);
    // 1 from a successful start until the run has ended.
    int isRunning() const { return m_running.load(); }
    // Whether an abort was asked for since the last start.
    int isAborted() const { return std::atomic_ref<int>(const_cast<int&>(m_abort)).load(); }
    // How the last run ended: notRun from a start until that run has ended.
    Outcome getOutcome() const { return static_cast<Outcome>(m_outcome.load()); }

    // For observers on the worker: waits ms milliseconds, or less when an
    // abort comes. 1 when the full time passed, 0 when aborted.
    int pause(int ms);
    // Called (on the aborting thread) by every abort request; replaces the
    // previous listener; an empty function removes it.
    void setAbortListener(std::function<void()> listener);

    // The run (on the worker): once per start; ends the thread.
    void step() override;

private:
    Outcome run();
    void finish();

    alignas(std::atomic_ref<int>::required_alignment) int m_abort = 0;
    dorvaTransformationUnit* m_unit = nullptr;
    Graph* m_graph = nullptr;
    GraphObserver* m_observer = nullptr;
    std::atomic<int> m_running{0};
    std::atomic<int> m_outcome{notRun};
    Outcome m_ending = notRun;  // the worker's, published by finish()

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::mutex m_listenerLock;
    std::function<void()> m_abortListener;
};
