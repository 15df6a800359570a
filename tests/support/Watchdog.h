#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace zxtest {

// Guards code that must not block (opening a FIFO, say): when the object
// still exists after `limit`, the test program ends at once with a message
// naming `what`, so that a hang fails the test instead of holding up the run.
// The limit is generous: the sanitizer builds are slow, and the GUI harness
// gives up its own waits after 20 s.
//
//     {
//         Watchdog watchdog("loading a FIFO");
//         EXPECT_FALSE(g.load(fifo));
//     }
class Watchdog {
public:
    explicit Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(60))
        : m_what(std::move(what)), m_thread([this, limit] { watch(limit); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void watch(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, limit, [this] { return m_done; }))
            return;
        std::fprintf(stderr, "Watchdog: %s did not finish within %lld s: the test hangs\n", m_what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        _exit(3);
    }

    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;  // last: it uses the members above
};

}  // namespace zxtest
