#include <gtest/gtest.h>

#include <cstddef>
#include <set>

#include "graph/DirectedGraphVertex.h"
#include "graph/internal/Prefetch.h"

namespace {

// The lines the offsets of fetchOffsets<Size>() fall in, for an object that
// starts `start` bytes into a line, against the lines its bytes touch.
template <std::size_t Size>
void expectEveryLineOfObject()
{
    SCOPED_TRACE(testing::Message() << Size << " bytes");
    for (std::size_t start = 0; start < 64; start++) {
        std::set<std::size_t> asked, touched;
        for (std::size_t offset : zx::fetchOffsets<Size>())
            asked.insert((start + offset) / 64);
        for (std::size_t byte = start; byte < start + Size; byte++)
            touched.insert(byte / 64);
        EXPECT_EQ(touched, asked) << "starting " << start << " bytes into a line";
    }
}

}  // namespace

// Sizes at and around line multiples, and the objects the search fetches
// ahead (a vertex straddles one more line than its size fills at most starts).
TEST(Prefetch, FixedSizeFetchesCoverEveryLineOfTheObject)
{
    expectEveryLineOfObject<1>();
    expectEveryLineOfObject<8>();
    expectEveryLineOfObject<63>();
    expectEveryLineOfObject<64>();
    expectEveryLineOfObject<65>();
    expectEveryLineOfObject<128>();
    expectEveryLineOfObject<129>();
    expectEveryLineOfObject<sizeof(DirectedGraphVertex)>();
}
