#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

// Thread: the base of every worker thread. Its body loops while the thread is
// running: sleep the interval (when not 0), then call step().
//
// Thread safety: start() and stop() are called by the controlling thread; the
// running thread reads its run flag at each round. No thread is ever killed:
//  - stop() from another thread clears the run flag, wakes a sleeping thread
//    and joins it after its current step. The caller must not hold a lock that
//    step() needs, or the join waits for ever.
//  - stop() from the thread itself (inside step()) ends that thread by
//    unwinding out of step() with a ThreadExit, so every lock it holds through
//    a guard is released. Code inside step() that catches everything must let
//    ThreadExit through (catch (const ThreadExit&) { throw; }).
//  - A thread that ended itself is joined by the next start(), stop() or the
//    destructor.
// A class derived from Thread calls stop() first in its own destructor, so that
// step() never runs on a half-destroyed object.
//
// Stack: a thread gets the system's default stack unless setStackSize() asked
// for another size before start(). The system reserves that much address space
// and gives it memory only as the stack grows into it; where it refuses that
// much (an address-space limit, a system that does not overcommit memory),
// the thread gets the default stack, and stackSizeRefused() says so.
class Thread {
public:
    Thread();
    explicit Thread(int intervalMs);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread and returns its handle; returns the running thread's
    // handle when one runs already, null when no thread could be created.
    void* start();
    // Ends the thread as described above and releases its handle; returns 1.
    int stop();
    bool isRunning() const;
    void* getHandle() const;
    int getInterval() const { return m_intervalMs.load(); }
    void setInterval(int ms) { m_intervalMs.store(ms); }
    // The stack of threads started from now on: bytes (rounded up to whole
    // pages by the system), or 0 for the system's default.
    void setStackSize(std::size_t bytes) { m_stackBytes.store(bytes); }
    std::size_t getStackSize() const { return m_stackBytes.load(); }
    // The stack of the thread started last, in bytes: the size asked for, or
    // the system's default where none was asked for or the system refused the
    // size asked for. 0 before the first start. Both are set before that
    // thread begins, so it may read them itself.
    std::size_t getStartedStackSize() const { return m_startedStackBytes.load(); }
    bool stackSizeRefused() const { return m_stackRefused.load(); }

    virtual void step();

    struct ThreadExit {};
    struct Record;

private:
    static void body(Thread* self, Record* rec);
    static void* entry(void* record);
    // 0 when rec's thread was created with that stack (0: the default),
    // otherwise the system's error. Notes the stack's size first.
    int createThread(Record* rec, std::size_t stackBytes);

    // The record of the last thread started, kept until it is joined; its run
    // flag tells whether the thread still runs.
    std::atomic<Record*> m_handle;
    std::atomic<int> m_intervalMs;
    std::atomic<std::size_t> m_stackBytes{0};
    std::atomic<std::size_t> m_startedStackBytes{0};
    std::atomic<bool> m_stackRefused{false};
    std::mutex m_control;  // serialises start() and stop() of the controlling threads
};

// A re-entrant lock: the holding thread may lock again and then unlocks as
// often. No fairness guarantee. Never copied.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    int lock()
    {
        m_mutex.lock();
        return 1;
    }
    int unlock()
    {
        m_mutex.unlock();
        return 1;
    }
    bool tryLock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds a CriticalSection for the lifetime of the guard.
class CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(CriticalSection& cs) : m_cs(cs) { m_cs.lock(); }
    ~CriticalSectionGuard() { m_cs.unlock(); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    CriticalSection& m_cs;
};

// A lock held for a few instructions on a path taken far more often than it
// is contended, where a system mutex would cost several times the work it
// guards. A waiter spins briefly, then gives its time slice away (the holder
// may be asking the system for memory). Not re-entrant; usable with
// std::lock_guard. Constant-initialised, so it may guard objects that live
// for the whole process.
class SpinLock {
public:
    constexpr SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    void lock() noexcept
    {
        if (m_held.exchange(true, std::memory_order_acquire))
            wait();
    }
    void unlock() noexcept { m_held.store(false, std::memory_order_release); }

private:
    void wait() noexcept;  // until this thread holds it

    std::atomic<bool> m_held{false};
};
