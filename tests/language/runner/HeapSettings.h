#pragma once

#include <unistd.h>

#include <cstdlib>

// The heap of dorva_run (and of the benchmarks that run the engine as it
// does). A run fills fresh memory with millions of small blocks as its graph
// grows; with transparent huge pages for the heap one page fault brings in
// 2 MiB instead of 4 KiB, and on a virtual machine page faults are a large
// part of a run. glibc reads its tunables only when a program starts, so the
// program starts itself once more with them set.
namespace zxrun {

inline const char* heapTunables()
{
    return "glibc.malloc.hugetlb=1";
}

// Replaces the process by the same program (same arguments) with the heap
// tunables set, unless GLIBC_TUNABLES is set already (the user's own choice).
// Returns when nothing was replaced, and in the restarted process, which
// takes the variables it was given out of its environment again, so that
// nothing it starts inherits them.
inline void startWithHeapTunables(char** argv)
{
    static const char marker[] = "ZX_HEAP_TUNABLES";
    if (std::getenv(marker)) {
        unsetenv(marker);
        unsetenv("GLIBC_TUNABLES");
        return;
    }
    if (std::getenv("GLIBC_TUNABLES"))
        return;
    setenv("GLIBC_TUNABLES", heapTunables(), 1);
    setenv(marker, "1", 1);
    execv("/proc/self/exe", argv);
    unsetenv(marker);
    unsetenv("GLIBC_TUNABLES");
}

}  // namespace zxrun
