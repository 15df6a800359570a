#pragma once

// How far a piece of work makes a process's resident memory grow at its peak.
// The work runs in a child process (fork), so that nothing the test process
// holds or frees meanwhile counts: the child gives the free memory of its heap
// back, resets the kernel's high-water mark of its resident set to what it
// holds then, runs the work and reads the mark. Memory the work only reserves
// and never touches does not count.

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zxtest {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
inline long long statusKiB(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long long value = -1;
    std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            value = std::atoll(line + n + 1);
    std::fclose(f);
    return value;
}

// Runs work() (returning bool) in a child process; the growth of the child's
// peak resident set while it ran, in bytes, or -1 when work() returned false,
// the child could not measure or did not end normally. Where the kernel
// cannot reset the mark, the child's resident set at the fork counts as well
// (too much). The kernel's figures are approximate and pages of mapped files
// may be reclaimed while the work runs, so the growth may fall short by a
// little (a few hundred KiB seen on a busy machine). Call it while the test
// process runs a single thread.
template <class Work>
long long peakMemoryGrowth(Work work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::malloc_trim(0);
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);  // the high-water mark := the resident set now
            std::fclose(f);
        }
        long long before = statusKiB("VmRSS");
        bool ok = work();
        long long peak = statusKiB("VmHWM");
        long long grown = ok && before >= 0 && peak >= 0 ? (peak - before) * 1024 : -1;
        bool written = ::write(pipeFds[1], &grown, sizeof grown) == sizeof grown;
        ::_exit(written ? 0 : 1);  // no exit handlers, no leak check of the copy
    }
    ::close(pipeFds[1]);
    long long grown = -1;
    if (pid < 0 || ::read(pipeFds[0], &grown, sizeof grown) != sizeof grown)
        grown = -1;
    ::close(pipeFds[0]);
    int status = 0;
    if (pid > 0 && (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0))
        grown = -1;
    return grown;
}

}  // namespace zxtest
