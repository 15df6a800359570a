#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Random.h"
#include "foundation/Thread.h"
#include "tests/support/AddressSpaceLimit.h"

using namespace std::chrono;

namespace {

// Polls a condition for up to five seconds.
template <class F>
bool eventually(F f)
{
    auto end = steady_clock::now() + seconds(5);
    while (steady_clock::now() < end) {
        if (f())
            return true;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return f();
}

class Counter : public Thread {
public:
    explicit Counter(int ms = 0) : Thread(ms) {}
    ~Counter() override { stop(); }
    void step() override
    {
        if (steps.load() == 0)
            firstStep = steady_clock::now();
        steps++;
        if (stopAfter > 0 && steps.load() >= stopAfter) {
            stop();
            afterStop = true;  // never reached
        }
    }
    std::atomic<int> steps{0};
    int stopAfter = 0;
    std::atomic<bool> afterStop{false};
    steady_clock::time_point firstStep;
};

// Notes the size of its own stack, then ends.
struct StackReader : Thread {
    ~StackReader() override { stop(); }
    void step() override
    {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void* low = nullptr;
            std::size_t size = 0;
            pthread_attr_getstack(&attributes, &low, &size);
            bytes = size;
            pthread_attr_destroy(&attributes);
        }
        Thread::stop();
    }
    // Starts the thread with a stack of asked bytes and waits until it ended:
    // what went wrong, or "".
    std::string readWith(std::size_t asked)
    {
        setStackSize(asked);
        bytes = 0;
        if (!start())
            return "not started; ";
        if (!eventually([&] { return !isRunning(); }))
            return "not ended; ";
        stop();
        return bytes.load() ? "" : "no stack seen; ";
    }
    std::atomic<std::size_t> bytes{0};
};

constexpr std::size_t gib = std::size_t(1) << 30;

}  // namespace

TEST(Thread, NeverStartedStopsCleanly)
{
    Counter c;
    EXPECT_EQ(c.stop(), 1);
    EXPECT_FALSE(c.isRunning());
    EXPECT_EQ(c.getHandle(), nullptr);
}

TEST(Thread, StepsBackToBackAndStopsFromOutside)
{
    Counter c;
    void* h = c.start();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(c.start(), h);  // one thread at a time
    EXPECT_TRUE(c.isRunning());
    EXPECT_TRUE(eventually([&] { return c.steps.load() > 1000; }));
    EXPECT_EQ(c.stop(), 1);
    EXPECT_FALSE(c.isRunning());
    int after = c.steps.load();
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(c.steps.load(), after);  // joined: no step after stop() returned
}

TEST(Thread, SleepsTheIntervalBeforeEveryStep)
{
    Counter c(20);
    EXPECT_EQ(c.getInterval(), 20);
    auto t0 = steady_clock::now();
    c.start();
    ASSERT_TRUE(eventually([&] { return c.steps.load() >= 5; }));
    auto firstAfter = duration_cast<milliseconds>(c.firstStep - t0).count();
    c.stop();
    EXPECT_GE(firstAfter, 19);
    EXPECT_GE(duration_cast<milliseconds>(steady_clock::now() - t0).count(), 5 * 19);
}

TEST(Thread, StopFromOutsideWakesASleepingThread)
{
    Counter c(60000);
    c.start();
    auto t0 = steady_clock::now();
    c.stop();
    EXPECT_LT(duration_cast<seconds>(steady_clock::now() - t0).count(), 5);
    EXPECT_EQ(c.steps.load(), 0);
}

TEST(Thread, StopFromInsideEndsTheThreadAndItCanRestart)
{
    Counter c;
    c.stopAfter = 3;
    c.start();
    ASSERT_TRUE(eventually([&] { return !c.isRunning(); }));
    EXPECT_EQ(c.steps.load(), 3);
    EXPECT_FALSE(c.afterStop.load());
    EXPECT_EQ(c.getHandle(), nullptr);

    c.stopAfter = 6;
    ASSERT_NE(c.start(), nullptr);  // joins the finished thread first
    ASSERT_TRUE(eventually([&] { return !c.isRunning(); }));
    EXPECT_EQ(c.steps.load(), 6);
}

TEST(Thread, StopFromInsideReleasesGuardedLocks)
{
    struct Locker : Thread {
        CriticalSection* cs;
        ~Locker() override { stop(); }
        void step() override
        {
            CriticalSectionGuard g(*cs);
            stop();
        }
    };
    CriticalSection cs;
    Locker l;
    l.cs = &cs;
    l.start();
    // The thread counts as stopped from the moment it calls stop(); the lock is
    // released while it unwinds.
    ASSERT_TRUE(eventually([&] { return !l.isRunning(); }));
    ASSERT_TRUE(eventually([&] {
        if (!cs.tryLock())
            return false;
        cs.unlock();
        return true;
    }));
}

// The stack asked for (1 GiB: address space only, used as it grows), or the
// system's default when none was asked for.
TEST(Thread, StartsWithTheStackSizeAskedFor)
{
    StackReader reader;
    EXPECT_EQ(reader.getStartedStackSize(), 0u);
    EXPECT_EQ(reader.readWith(gib), "");
    EXPECT_GE(reader.bytes.load(), gib);
    EXPECT_EQ(reader.getStartedStackSize(), gib);
    EXPECT_FALSE(reader.stackSizeRefused());

    EXPECT_EQ(reader.readWith(0), "");
    EXPECT_LT(reader.bytes.load(), gib);
    EXPECT_GE(reader.bytes.load(), reader.getStartedStackSize());
    EXPECT_GT(reader.getStartedStackSize(), 0u);
    EXPECT_FALSE(reader.stackSizeRefused());
}

// Where the system refuses the size asked for, the thread gets the default
// stack and says so, at every start while the refusal lasts, and the size
// asked for again once it is granted. The refusal is made certain by an
// address-space limit that leaves no room for 1 GiB, in a child process of its
// own (the limit holds for the whole process; each thread's stack counts).
TEST(Thread, FallsBackToTheDefaultStackWhereTheSizeIsRefused)
{
    EXPECT_EXIT(
        {
            StackReader reader;
            std::string problems = reader.readWith(0);
            const std::size_t standard = reader.getStartedStackSize();
            rlimit unlimited{};
            getrlimit(RLIMIT_AS, &unlimited);
            if (!zxtest::limitAddressSpace(256u << 20))
                problems += "no limit; ";
            for (int round = 0; round < 2; round++) {
                problems += reader.readWith(gib);
                if (!reader.stackSizeRefused())
                    problems += "not refused; ";
                if (reader.getStartedStackSize() != standard || reader.bytes.load() >= gib)
                    problems += "a stack of " + std::to_string(reader.bytes.load()) + " bytes; ";
            }
            setrlimit(RLIMIT_AS, &unlimited);
            problems += reader.readWith(gib);
            if (reader.stackSizeRefused() || reader.bytes.load() < gib)
                problems += "not granted without the limit; ";
            std::fputs(problems.c_str(), stderr);
            std::_Exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST(Thread, ManyStartStopCycles)
{
    for (int i = 0; i < 200; i++) {
        Counter c(i % 3);
        c.stopAfter = (i % 2) ? 2 : 0;
        c.start();
        if (i % 4 == 0)
            std::this_thread::yield();
        c.stop();
        EXPECT_FALSE(c.isRunning());
    }
}

TEST(CriticalSection, ReentrantAndExclusive)
{
    CriticalSection cs;
    EXPECT_EQ(cs.lock(), 1);
    EXPECT_EQ(cs.lock(), 1);
    std::atomic<bool> otherGot{false};
    std::thread other([&] {
        cs.lock();
        otherGot = true;
        cs.unlock();
    });
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_FALSE(otherGot.load());
    EXPECT_EQ(cs.unlock(), 1);
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_FALSE(otherGot.load());  // still held once
    EXPECT_EQ(cs.unlock(), 1);
    other.join();
    EXPECT_TRUE(otherGot.load());

    long total = 0;
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; t++)
        ts.emplace_back([&] {
            for (int i = 0; i < 10000; i++) {
                CriticalSectionGuard g(cs);
                total++;
            }
        });
    for (auto& t : ts)
        t.join();
    EXPECT_EQ(total, 40000);
}

TEST(Random, RangesAndPerThreadSequences)
{
    for (int i = 0; i < 1000; i++) {
        EXPECT_EQ(randomInt(1), 0);
        int r = randomInt(100000);
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 32767);
        double d = randomReal();
        EXPECT_GE(d, 0.0);
        EXPECT_LE(d, 1.0);
    }
    // A thread that never randomizes draws the same sequence as any other.
    auto sequence = [] {
        std::vector<int> v;
        for (int i = 0; i < 20; i++)
            v.push_back(randomInt(32768));
        return v;
    };
    std::vector<int> a, b;
    std::thread([&] { a = sequence(); }).join();
    std::thread([&] { b = sequence(); }).join();
    EXPECT_EQ(a, b);
}

TEST(Random, RandomizeTwiceInOneSecondDiffers)
{
    std::set<std::vector<int>> seen;
    for (int k = 0; k < 10; k++) {
        randomize();
        std::vector<int> v;
        for (int i = 0; i < 8; i++)
            v.push_back(randomInt(32768));
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 10u);
}

TEST(Random, TestHookFixesTheSequence)
{
    zx::setRandomizeFrozen(true);
    auto draw = [] {
        zx::randomSeed(7);
        randomize();
        return std::vector<int>{randomInt(1000), randomInt(1000), randomInt(1000)};
    };
    EXPECT_EQ(draw(), draw());
    zx::setRandomizeFrozen(false);
}
