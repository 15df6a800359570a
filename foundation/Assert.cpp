/*
 * Writes a failed assertion's expression, file and line to standard error, then aborts the
 * process.
 */
#include "foundation/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace zx {

void assertionFailed(const char* expression, const char* file, int line)
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
    // Flushed first, since abort() ends the process without flushing streams.
    std::fflush(stderr);
    std::abort();
}

}
