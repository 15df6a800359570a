#include "foundation/Thread.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <thread>

struct Thread::Record {
    explicit Record(Thread* o) : owner(o) {}
    Thread* owner;
    pthread_t thread{};
    std::atomic<bool> run{true};
    std::mutex sleepLock;
    std::condition_variable wake;
};

namespace {
thread_local Thread::Record* currentRecord = nullptr;
}

Thread::Thread() : m_handle(nullptr), m_intervalMs(0) {}

Thread::Thread(int intervalMs) : m_handle(nullptr), m_intervalMs(intervalMs) {}

Thread::~Thread()
{
    stop();
}

void Thread::step() {}

void Thread::body(Thread* self, Record* rec)
{
    currentRecord = rec;
    try {
        while (rec->run.load()) {
            int ms = self->m_intervalMs.load();
            if (ms > 0) {
                std::unique_lock<std::mutex> lk(rec->sleepLock);
                rec->wake.wait_for(lk, std::chrono::milliseconds(ms), [rec] { return !rec->run.load(); });
                if (!rec->run.load())
                    break;
            }
            self->step();
        }
    } catch (const ThreadExit&) {
    } catch (...) {
        // An exception escaping step() ends the thread like a stop() from inside.
    }
    currentRecord = nullptr;
    // Last touch of shared state: after this the owner may join and go away.
    rec->run.store(false);
}

void* Thread::entry(void* record)
{
    Record* rec = static_cast<Record*>(record);
    body(rec->owner, rec);
    return nullptr;
}

// std::thread cannot be given a stack size: the thread is made with the
// system's attributes instead.
int Thread::createThread(Record* rec, std::size_t stackBytes)
{
    pthread_attr_t attributes;
    int failed = pthread_attr_init(&attributes);
    if (failed)
        return failed;
    if (stackBytes)
        failed = pthread_attr_setstacksize(&attributes, stackBytes);
    std::size_t bytes = 0;
    if (!failed)
        failed = pthread_attr_getstacksize(&attributes, &bytes);
    if (!failed) {
        m_startedStackBytes.store(bytes);
        failed = pthread_create(&rec->thread, &attributes, &Thread::entry, rec);
    }
    pthread_attr_destroy(&attributes);
    return failed;
}

void* Thread::start()
{
    std::lock_guard<std::mutex> guard(m_control);
    Record* old = m_handle.load();
    if (old && old->run.load())
        return old;
    if (old) {
        // The previous thread ended itself; it has at most to return.
        pthread_join(old->thread, nullptr);
        m_handle.store(nullptr);
        delete old;
    }
    Record* rec = new Record(this);
    m_handle.store(rec);
    // An address-space limit, or a system that does not overcommit memory,
    // may refuse a large stack: the thread then gets the default one.
    const std::size_t bytes = m_stackBytes.load();
    m_stackRefused.store(false);
    bool failed = bytes && createThread(rec, bytes) != 0;
    if (failed)
        m_stackRefused.store(true);
    if (!bytes || failed)
        failed = createThread(rec, 0) != 0;
    if (failed) {
        m_handle.store(nullptr);
        delete rec;
        return nullptr;
    }
    return rec;
}

int Thread::stop()
{
    if (currentRecord && currentRecord->owner == this) {
        // Called from inside step() on this very thread: unwind out of step().
        // The record stays for the controlling thread to join.
        currentRecord->run.store(false);
        throw ThreadExit{};
    }
    std::lock_guard<std::mutex> guard(m_control);
    Record* rec = m_handle.exchange(nullptr);
    if (rec) {
        {
            std::lock_guard<std::mutex> lk(rec->sleepLock);
            rec->run.store(false);
        }
        rec->wake.notify_all();
        pthread_join(rec->thread, nullptr);
        delete rec;
    }
    return 1;
}

bool Thread::isRunning() const
{
    Record* rec = m_handle.load();
    return rec && rec->run.load();
}

void* Thread::getHandle() const
{
    Record* rec = m_handle.load();
    return (rec && rec->run.load()) ? rec : nullptr;
}

void SpinLock::wait() noexcept
{
    int spins = 0;
    do {
        while (m_held.load(std::memory_order_relaxed)) {
            if (spins < 100) {
                spins++;
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            } else {
                std::this_thread::yield();
            }
        }
    } while (m_held.exchange(true, std::memory_order_acquire));
}
