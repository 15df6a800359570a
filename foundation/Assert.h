#pragma once

// Internal invariants. ZX_ASSERT stays active in every build: a failed one
// prints the expression text exactly as written, with the source file and line,
// and stops the program. Callers keep sizes positive and indexes in range; these
// checks catch programming errors, never bad input.

namespace zx {
[[noreturn]] void assertionFailed(const char* expression, const char* file, int line);
}

#define ZX_ASSERT(expr) \
    ((expr) ? static_cast<void>(0) : ::zx::assertionFailed(#expr, __FILE__, __LINE__))
