/*
 * Replaces every global operator new and delete so that a test can make one chosen allocation of
 * the calling thread fail. failAllocation sets a thread-local countdown, and each allocation
 * through new or a block pool counts it down in failNow. The allocation that brings it to zero
 * fails and sets the failed flag, which allocationFailedAndDisarm reads and clears. Memory comes
 * from malloc or aligned_alloc, so every delete form hands it to free.
 */
#include "tests/support/AllocationFaults.h"

#include <cstdlib>
#include <new>

#include "foundation/BlockPool.h"

namespace {

// Plain thread-local integers: reading them allocates nothing.
thread_local long countdown = 0;
thread_local bool failed = false;

bool failNow()
{
    // A countdown of 0 or less never fails. With n = 3, the first call takes it to 2 and the
    // second to 1; the third takes it to 0 and fails. The countdown then stays at 0, so only that
    // one allocation fails.
    if (countdown <= 0 || --countdown > 0)
        return false;
    failed = true;
    return true;
}

void* allocate(std::size_t size)
{
    if (failNow())
        return nullptr;
    // A request for 0 bytes asks for 1, because malloc(0) may return null and the operators would
    // take that as a failure.
    return std::malloc(size ? size : 1);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (failNow())
        return nullptr;
    std::size_t a = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment: 10 bytes at alignment 16
    // round up to 16. A size of 0 rounds to 0 and asks for one alignment's worth instead.
    std::size_t rounded = (size + a - 1) / a * a;
    return std::aligned_alloc(a, rounded ? rounded : a);
}

// The core library's block pools count and fail their allocations here too.
[[maybe_unused]] const bool poolsFail = (zx::BlockPool::setFaultInjection(&failNow), true);

}  // namespace

namespace zxtest {

void failAllocation(long n)
{
    // Clearing the flag keeps a failure from an earlier arming out of this one's result.
    countdown = n;
    failed = false;
}

bool allocationFailedAndDisarm()
{
    bool f = failed;
    countdown = 0;
    failed = false;
    return f;
}

}  // namespace zxtest

void* operator new(std::size_t size)
{
    // The throwing forms turn a null from allocate into std::bad_alloc; the nothrow forms below
    // return the null as it is.
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* p = allocateAligned(size, alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    if (void* p = allocateAligned(size, alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
