#pragma once

#include <cstddef>
#include <cstdint>

// Asking for memory ahead of its use: the cache line holding p is fetched
// while the program goes on; nothing is read or written, so p may point
// anywhere (also to memory freed meanwhile). Written as volatile instructions:
// the compiler's own prefetch built-in has no effect it must keep, and loops
// made only of it are dropped as empty.
namespace zx {

inline void fetchLine(const void* p)
{
#if defined(__x86_64__)
    asm volatile("prefetcht0 (%0)" : : "r"(p));
#else
    __builtin_prefetch(p);
#endif
}

// The same, for a line about to be written.
inline void fetchLineForWriting(const void* p)
{
#if defined(__x86_64__)
    asm volatile("prefetchw (%0)" : : "r"(p));
#else
    __builtin_prefetch(p, 1);
#endif
}

// Every line of the size bytes at p.
inline void fetchObject(const void* p, std::size_t size, bool forWriting)
{
    std::uintptr_t end = reinterpret_cast<std::uintptr_t>(p) + size;
    for (std::uintptr_t line = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(63); line < end; line += 64) {
        if (forWriting)
            fetchLineForWriting(reinterpret_cast<const void*>(line));
        else
            fetchLine(reinterpret_cast<const void*>(line));
    }
}

}  // namespace zx
