#pragma once

// A limit on the address space of the calling process (ulimit -v), for tests
// that need the system to refuse a large reservation (a thread's stack, a
// step of the heap) on any machine, however it overcommits memory. The limit
// holds for the whole process: set it in a child process of its own (fork, or
// a death test). The sanitizers' runtimes reserve their shadow memory at
// start, before the limit, so it counts in what the process uses already.

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace zxtest {

// The address space the process uses now, in bytes; 0 when the system does
// not say.
inline std::size_t addressSpaceInUse()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Limits the address space to what the process uses now and room bytes more;
// false when that is not known or the system refuses the limit.
inline bool limitAddressSpace(std::size_t room)
{
    const std::size_t used = addressSpaceInUse();
    rlimit limit{};
    if (!used || getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    limit.rlim_cur = static_cast<rlim_t>(used + room);
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace zxtest
