#pragma once

// How far a piece of work makes a process's resident memory grow at its peak.
// The work runs in a child process (fork), whose peak resident set size is its
// own, so nothing the test process held before counts; memory the work only
// reserves and never touches does not count either.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zxtest {

// Runs work() (returning bool) in a child process; the growth of the child's
// peak resident set size while it ran, in bytes, or -1 when work() returned
// false or the child did not end normally. Call it while the test process runs
// a single thread.
template <class Work>
long long peakMemoryGrowth(Work work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        struct rusage before, after;
        ::getrusage(RUSAGE_SELF, &before);
        bool ok = work();
        ::getrusage(RUSAGE_SELF, &after);
        long long grown = ok ? (after.ru_maxrss - before.ru_maxrss) * 1024LL : -1;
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
