// The C library's heap kept in huge pages (zx::keepHeapInHugePages) under a
// limit on the address space: its steps must not hold back what the limit
// leaves to the blocks. (A program apart from the block pool's tests, which
// replace the global operator new.)

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "foundation/BlockPool.h"
#include "tests/support/AddressSpaceLimit.h"

namespace {

// Blocks of 64 KiB made with the global operator new until it fails, under
// a limit that leaves room MiB: what went wrong, or "". When it fails, less
// than a block and the C library's own padding (128 KiB) may be left. The
// blocks are not written, and without huge pages the process takes only the
// pages of their headers.
std::string fillUnderALimit(std::size_t room)
{
    const std::size_t block = std::size_t(64) << 10;
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    std::vector<void*> blocks;
    blocks.reserve((room << 20) / block + 16);
    const std::size_t limit = zxtest::addressSpaceInUse() + (room << 20);
    if (!zxtest::limitAddressSpace(room << 20))
        return "no limit; ";
    if (!zx::keepHeapInHugePages())
        return "not kept; ";
    try {
        while (blocks.size() < blocks.capacity())
            blocks.push_back(::operator new(block));
    } catch (const std::bad_alloc&) {
    }
    const std::size_t left = limit - zxtest::addressSpaceInUse();
    if (left >= block + (192 << 10))
        return std::to_string(blocks.size()) + " blocks, and " + std::to_string(left >> 10) + " KiB left; ";
    return "";
}

}  // namespace

// First and later steps alike: the first is asked for at once, later ones as
// the blocks reach the heap's top, the last where the limit leaves less than
// a step. (Under 128 MiB the heap has no steps of its own.) In a child
// process of its own, as the limit and the heap's settings hold for the whole
// process, started afresh: the arenas that threads of earlier tests left
// would serve blocks the heap refuses, in reservations of their own.
TEST(Heap, StepsLeaveAnAddressSpaceLimitToTheBlocks)
{
    if (!zx::BlockPool::pooling())
        GTEST_SKIP() << "the sanitizer's allocator keeps the heap in this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (std::size_t room : {64u, 1000u}) {
        EXPECT_EXIT(
            {
                const std::string problems = fillUnderALimit(room);
                std::fputs(problems.c_str(), stderr);
                std::_Exit(problems.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "^$")
            << room << " MiB";
    }
}
