#pragma once

// Test seam for running out of memory: a program linked with this library
// gets an operator new (every form, and the matching deletes) that fails the
// n-th allocation a thread makes after arming, as when memory runs out: the
// throwing forms throw std::bad_alloc, the nothrow forms return null. Every
// allocation through new goes through it, the core library's included, and so
// does every allocation from a block pool (foundation/BlockPool.h);
// allocations of other threads are not counted.
namespace zxtest {

// Arms the calling thread: its n-th allocation from now on (1: the next) fails,
// once. 0 disarms.
void failAllocation(long n);
// Whether the armed allocation failed since failAllocation(); disarms.
bool allocationFailedAndDisarm();

// For n = 1, 2, ...: prepare() (nothing fails), then attempt() with its n-th
// allocation failing, then check(n, failed) (failed: whether that allocation
// came and failed). Ends after the first attempt that makes fewer than n
// allocations, or after limit attempts. Returns the number of attempts in
// which an allocation failed.
template <class Prepare, class Attempt, class Check>
long forEachFailingAllocation(Prepare prepare, Attempt attempt, Check check, long limit = 100000)
{
    for (long n = 1; n <= limit; n++) {
        prepare();
        failAllocation(n);
        attempt();
        bool failed = allocationFailedAndDisarm();
        check(n, failed);
        if (!failed)
            return n - 1;
    }
    return limit;
}

}  // namespace zxtest
