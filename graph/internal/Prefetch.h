#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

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

// The line holding the byte at p + Offset: one instruction, the offset
// folded into its address.
template <std::size_t Offset, bool ForWriting>
inline void fetchLineAt(const void* p)
{
#if defined(__x86_64__)
    if constexpr (ForWriting)
        asm volatile("prefetchw %c1(%0)" : : "r"(p), "i"(Offset));
    else
        asm volatile("prefetcht0 %c1(%0)" : : "r"(p), "i"(Offset));
#else
    __builtin_prefetch(static_cast<const char*>(p) + Offset, ForWriting ? 1 : 0);
#endif
}

// The offsets from an object's start that fetchObjectOf<Size> asks for:
// 64 apart from 0 on, then the last byte's. The lines they fall in are every
// line the Size bytes touch, wherever they start (the last one may be asked
// for twice, which costs an instruction, not a fetch).
template <std::size_t Size>
constexpr std::array<std::size_t, (Size - 1) / 64 + 2> fetchOffsets()
{
    std::array<std::size_t, (Size - 1) / 64 + 2> offsets{};
    for (std::size_t i = 0; i + 1 < offsets.size(); i++)
        offsets[i] = i * 64;
    offsets.back() = Size - 1;
    return offsets;
}

// Every line of the Size bytes at p, as fetchObject() for a size known when
// compiling: one instruction per line, with no loop.
template <std::size_t Size, bool ForWriting>
inline void fetchObjectOf(const void* p)
{
    static_assert(Size > 0);
    [p]<std::size_t... Line>(std::index_sequence<Line...>) {
        (fetchLineAt<fetchOffsets<Size>()[Line], ForWriting>(p), ...);
    }(std::make_index_sequence<fetchOffsets<Size>().size()>());
}

}  // namespace zx
