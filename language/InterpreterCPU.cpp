#include "language/InterpreterCPU.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "foundation/MessageStream.h"
#include "foundation/Random.h"
#include "language/DorvaException.h"
#include "language/ModuleManager.h"
#include "language/Statement.h"

namespace {

double secondsNow()
{
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<double>(ms / 1000) + static_cast<double>(ms % 1000) / 1000.0;
}

String unitName(dorvaTransformationUnit* unit)
{
    return unit ? unit->getName() : String();
}

// "<n> GiB", "<n> MiB" or "<n> KiB", the largest unit that divides bytes
// (a stack's size: whole pages).
String sizeText(std::size_t bytes)
{
    const std::size_t mib = std::size_t(1) << 20;
    if (bytes && bytes % (mib << 10) == 0)
        return zx::formatInt(static_cast<long>(bytes >> 30)) + " GiB";
    if (bytes && bytes % mib == 0)
        return zx::formatInt(static_cast<long>(bytes >> 20)) + " MiB";
    return zx::formatInt(static_cast<long>(bytes >> 10)) + " KiB";
}

// Once per process, not at every run: every worker asks for the same stack,
// and a refusal is a setting of the system or the session that lasts.
constinit std::atomic<bool> stackRefusalSaid{false};

void sayStackRefused(std::size_t bytes)
{
    if (stackRefusalSaid.exchange(true))
        return;
    *consoleStream << "The system refused the DORVA CPU a " << sizeText(dorvaCPU::stackSize)
                   << " stack: units nest only while " << sizeText(std::min(dorvaStackReserve, bytes / 2))
                   << " of its " << sizeText(bytes) << " stack stay free" << '\n';
}

}  // namespace

dorvaCPU::dorvaCPU() : Thread(0)
{
    setStackSize(stackSize);
}

dorvaCPU::~dorvaCPU()
{
    if (m_running.load() == 1)
        requestAbort();
    stop();
}

int dorvaCPU::start(dorvaTransformationUnit* unit, Graph* graph, GraphObserver* observer, int quiet)
{
    if (!quiet) {
        *consoleStream << "== DORVA Interpreter v3 r2 ==" << '\n';
        *consoleStream << "" << '\n';
    }
    if (m_running.load() == 1) {
        *consoleStream << "There is currently a program running!" << '\n';
        return 0;
    }
    if (!unit)
        return 0;
    m_unit = unit;
    m_graph = graph;
    m_observer = observer;
    std::atomic_ref<int>(m_abort).store(0);
    m_outcome.store(notRun);
    m_running.store(1);
    // A previous run's thread has cleared its flag as its last act: start()
    // joins it before the new one begins.
    if (!Thread::start()) {
        m_running.store(0);
        *consoleStream << "Could not create the thread for the DORVA CPU" << '\n';
        return 0;
    }
    return 1;
}

int dorvaCPU::start(const String& name, Graph* graph, GraphObserver* observer, int quiet)
{
    return start(name, graph, observer, quiet, &theModuleManager);
}

int dorvaCPU::start(const String& name, Graph* graph, GraphObserver* observer, int quiet,
                    dorvaModuleManager* manager)
{
    dorvaTransformationUnit* unit = manager ? manager->findExportedUnit(name, String()) : nullptr;
    return start(unit, graph, observer, quiet);
}

void dorvaCPU::requestAbort()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::atomic_ref<int>(m_abort).store(1);
    }
    m_changed.notify_all();
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> guard(m_listenerLock);
        listener = m_abortListener;
    }
    if (listener)
        listener();
}

int dorvaCPU::abort(int timeoutMs)
{
    if (m_running.load() != 1) {
        std::atomic_ref<int>(m_abort).store(1);
        return 1;
    }
    requestAbort();
    return waitUntilIdle(timeoutMs);
}

int dorvaCPU::waitUntilIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lk(m_lock);
    return m_changed.wait_for(lk, std::chrono::milliseconds(timeoutMs), [this] { return m_running.load() != 1; })
        ? 1
        : 0;
}

int dorvaCPU::pause(int ms)
{
    std::unique_lock<std::mutex> lk(m_lock);
    bool aborted = m_changed.wait_for(lk, std::chrono::milliseconds(ms),
                                      [this] { return std::atomic_ref<int>(m_abort).load() == 1; });
    return aborted ? 0 : 1;
}

void dorvaCPU::setAbortListener(std::function<void()> listener)
{
    std::lock_guard<std::mutex> guard(m_listenerLock);
    m_abortListener = std::move(listener);
}

// ---- the worker ----------------------------------------------------------------------

void dorvaCPU::step()
{
    m_ending = failed;
    try {
        m_ending = run();
    } catch (...) {
        // Only a stop() from inside the run gets here (run() catches the
        // rest); the thread ends below all the same.
    }
    // stop() from inside unwinds with ThreadExit after marking the thread
    // ended; clearing the running flag on the way out is the very last act,
    // so a new start() always finds a thread it may join.
    struct ClearRunning {
        dorvaCPU* cpu;
        ~ClearRunning() { cpu->finish(); }
    } clear{this};
    Thread::stop();
}

void dorvaCPU::finish()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_outcome.store(m_ending);
    m_running.store(0);
    m_changed.notify_all();
}

dorvaCPU::Outcome dorvaCPU::run()
{
    String name = unitName(m_unit);
    if (stackSizeRefused())
        sayStackRefused(getStartedStackSize());
    *consoleStream << "RUNNING '" << name << "'..." << '\n';
    // Each worker thread starts its generator from the same state.
    randomize();
    dorvaTakeNestingFailure();
    try {
        double begin = secondsNow();
        m_unit->evaluate(m_graph, m_unit, m_observer, &m_abort);
        double end = secondsNow();
        dorvaNestingFailure deep = dorvaTakeNestingFailure();
        if (deep.unit) {
            *consoleStream << "caugh't: Nesting too deep! transformation unit: " << unitName(deep.unit)
                           << " at depth " << deep.depth << '\n';
            return failed;
        }
        bool stopped = dorvaAborted(&m_abort);
        if (stopped)
            *consoleStream << "Program aborted by user" << '\n';
        *consoleStream << "READY '" << name << "'..." << (end - begin) << " seconds." << '\n';
        return stopped ? aborted : completed;
    } catch (const dorvaRuntimeException& e) {
        *consoleStream << "caugh't: " << e.getWhat() << '\n';
        *consoleStream << "from class: " << e.getWhere() << '\n';
        *consoleStream << "of transformation unit: " << unitName(e.getUnit()) << '\n';
    } catch (const dorvaInitialConditionViolated& e) {
        *consoleStream << "caugh't: Initial condition violated!" << '\n';
        *consoleStream << "of transformation unit: " << unitName(e.getUnit()) << '\n';
    } catch (const dorvaTerminalConditionViolated& e) {
        *consoleStream << "caugh't: Terminal condition violated!" << '\n';
        *consoleStream << "of transformation unit: " << unitName(e.getUnit()) << '\n';
    } catch (const dorvaException& e) {
        *consoleStream << "caugh't: " << e.getWhat() << '\n';
        *consoleStream << "from class: " << e.getWhere() << '\n';
    } catch (const Thread::ThreadExit&) {
        throw;
    } catch (const std::exception& e) {
        *consoleStream << "caugh't: " << e.what() << '\n';
    } catch (...) {
        *consoleStream << "caugh't: an unknown exception" << '\n';
    }
    return failed;
}
