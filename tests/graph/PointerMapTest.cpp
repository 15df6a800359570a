#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "graph/internal/PointerMap.h"

// In both slot orders: hashed, and by address within windows.
class PointerMapOrders : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(PointerMap, PointerMapOrders, ::testing::Values(false, true));

TEST_P(PointerMapOrders, AgreesWithAStandardMap)
{
    // Keys close together, as heap addresses are, and far apart.
    std::vector<char> block(4096);
    std::mt19937 rng(17);
    PointerMap<const char*, int> map;
    if (GetParam())
        map.orderByAddress();
    std::unordered_map<const char*, int> reference;
    for (int step = 0; step < 200000; step++) {
        const char* key = &block[rng() % (step % 3 == 0 ? 64 : block.size())];
        switch (rng() % 4) {
        case 0:
        case 1:
            map.insert(key, step);
            reference[key] = step;
            break;
        case 2:
            EXPECT_EQ(map.erase(key), reference.erase(key) == 1);
            break;
        default: {
            const int* v = map.find(key);
            auto it = reference.find(key);
            ASSERT_EQ(v != nullptr, it != reference.end());
            if (v) {
                EXPECT_EQ(*v, it->second);
            }
        }
        }
        ASSERT_EQ(map.size(), reference.size());
    }
    for (auto& [k, v] : reference)
        EXPECT_EQ(*map.find(k), v);
    EXPECT_EQ(map.find(nullptr), nullptr);
    EXPECT_FALSE(map.erase(nullptr));
    map.clear();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_FALSE(map.contains(&block[0]));
}

// Resetting empties every slot, of the map's own table and of heap tables
// small enough to be kept: none of the old keys is found afterwards (also
// where erasing shifted entries), and the next entries land and are found
// as in a new map, round after round.
TEST_P(PointerMapOrders, ResetEmptiesEverySlotItKeeps)
{
    std::vector<char> block(2048);
    char other = 0;
    std::mt19937 rng(5);
    PointerMap<const char*, std::uint64_t> map;
    if (GetParam())
        map.orderByAddress();
    const std::size_t fills[] = {1, 5, 11, 12, 40, 170, 300, 3};
    for (int round = 0; round < 6; round++)
        for (std::size_t fill : fills) {
            SCOPED_TRACE(fill);
            std::unordered_map<const char*, std::uint64_t> reference;
            while (reference.size() < fill) {
                const char* key = &block[rng() % block.size()];
                std::uint64_t value = rng() | 1;
                map.insert(key, value);
                reference[key] = value;
                if (rng() % 4 == 0) {
                    const char* gone = &block[rng() % block.size()];
                    ASSERT_EQ(map.erase(gone), reference.erase(gone) == 1);
                }
            }
            ASSERT_EQ(map.size(), reference.size());
            for (auto& [k, v] : reference)
                ASSERT_EQ(*map.find(k), v);
            map.reset();
            EXPECT_EQ(map.size(), 0u);
            // An entry of another block makes the map ask its slots again.
            map.insert(&other, 7);
            for (std::size_t i = 0; i < block.size(); i++)
                ASSERT_FALSE(map.contains(&block[i])) << i;
            ASSERT_EQ(*map.find(&other), 7u);
            ASSERT_TRUE(map.erase(&other));
        }
}

// A map that never held an entry has no table: every question is answered
// without one, and the first insertion (also insertNew, also after clear or
// reserve(0)) makes it.
TEST(PointerMap, WorksBeforeItsFirstEntryAndAfterClear)
{
    int a = 0, b = 0;
    PointerMap<const int*, int> map;
    EXPECT_EQ(map.find(&a), nullptr);
    EXPECT_FALSE(map.contains(&a));
    EXPECT_FALSE(map.erase(&a));
    map.reserve(0);
    map.reset();
    EXPECT_EQ(map.size(), 0u);
    for (int round = 0; round < 2; round++) {
        map.insertNew(&a, 1);
        map.insert(&b, 2);
        map.insert(&a, 3);
        ASSERT_EQ(map.size(), 2u);
        EXPECT_EQ(*map.find(&a), 3);
        EXPECT_EQ(*map.find(&b), 2);
        EXPECT_TRUE(map.erase(&b));
        EXPECT_FALSE(map.contains(&b));
        map.clear();
        EXPECT_EQ(map.find(&a), nullptr);
        EXPECT_FALSE(map.erase(&a));
    }
    // Many new entries through insertNew agree with lookups across growth.
    std::vector<int> keys(1000);
    for (std::size_t i = 0; i < keys.size(); i++)
        map.insertNew(&keys[i], static_cast<int>(i));
    ASSERT_EQ(map.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); i++)
        ASSERT_EQ(*map.find(&keys[i]), static_cast<int>(i));
}

// A few entries live in the map's own table, more in one on the heap:
// swapping and moving maps of every pair of those kinds carries the entries
// over, and each map stays usable (growing, resetting) afterwards.
TEST(PointerMap, SwapsAndMovesBetweenItsOwnTableAndTheHeap)
{
    std::vector<int> keys(200);
    auto fill = [&](PointerMap<const int*, int>& map, std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; i++)
            map.insert(&keys[i], static_cast<int>(i));
    };
    auto holds = [&](PointerMap<const int*, int>& map, std::size_t from, std::size_t count) {
        if (map.size() != count)
            return false;
        for (std::size_t i = from; i < from + count; i++)
            if (!map.find(&keys[i]) || *map.find(&keys[i]) != static_cast<int>(i))
                return false;
        return true;
    };
    const std::size_t sizes[] = {0, 3, 11, 12, 90};  // none, own table, own table full, heap, heap
    for (std::size_t x : sizes)
        for (std::size_t y : sizes) {
            PointerMap<const int*, int> a, b;
            fill(a, 0, x);
            fill(b, 100, y);
            a.swap(b);
            ASSERT_TRUE(holds(a, 100, y)) << x << " " << y;
            ASSERT_TRUE(holds(b, 0, x)) << x << " " << y;
            PointerMap<const int*, int> c(std::move(a));
            EXPECT_EQ(a.size(), 0u);
            EXPECT_FALSE(a.contains(&keys[100]));
            ASSERT_TRUE(holds(c, 100, y));
            a = std::move(b);
            ASSERT_TRUE(holds(a, 0, x));
            std::swap(a, c);
            ASSERT_TRUE(holds(a, 100, y));
            ASSERT_TRUE(holds(c, 0, x));
            // Both go on growing and emptying as maps of their own.
            fill(a, 100 + y, 100 - y);
            ASSERT_TRUE(holds(a, 100, 100));
            c.reset();
            fill(c, 0, 5);
            ASSERT_TRUE(holds(c, 0, 5));
            ASSERT_TRUE(holds(a, 100, 100));
        }
}

// A map big enough for a table of its own from the system (see
// zx::allocateZeroedTable) starts with every slot empty, whether it grows
// there or is reserved at once, and keeps working through erasing, moving,
// resetting and growing again.
TEST(PointerMap, LargeTablesStartEmpty)
{
    // Keys as far apart as small graph elements.
    struct Element {
        char bytes[32];
    };
    std::vector<Element> keys(300000);
    for (bool reserveFirst : {false, true}) {
        PointerMap<const Element*, std::uint32_t> map;
        map.orderByAddress();
        if (reserveFirst)
            map.reserve(keys.size());
        for (std::size_t i = 0; i < keys.size(); i += 2)
            map.insertNew(&keys[i], static_cast<std::uint32_t>(i));
        ASSERT_EQ(map.size(), keys.size() / 2);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < keys.size(); i++) {
            const std::uint32_t* v = map.find(&keys[i]);
            wrong += i % 2 ? v != nullptr : !v || *v != i;
        }
        EXPECT_EQ(wrong, 0u) << reserveFirst;
        for (std::size_t i = 0; i < keys.size(); i += 4)
            ASSERT_TRUE(map.erase(&keys[i]));
        PointerMap<const Element*, std::uint32_t> moved(std::move(map));
        EXPECT_EQ(moved.size(), keys.size() / 4);
        EXPECT_TRUE(moved.contains(&keys[2]));
        EXPECT_FALSE(moved.contains(&keys[4]));
        moved.reset();
        EXPECT_EQ(moved.size(), 0u);
        EXPECT_FALSE(moved.contains(&keys[2]));
        for (std::size_t i = 1; i < keys.size(); i += 2)
            moved.insert(&keys[i], 7);
        EXPECT_EQ(moved.size(), keys.size() / 2);
        EXPECT_EQ(*moved.find(&keys[keys.size() - 1]), 7u);
        EXPECT_FALSE(moved.contains(&keys[0]));
    }
}

// A pool hands out elements of one kind in chunks: a run of keys with one
// stride, then a jump. In address order such runs from several windows of the
// table can land on the same slots and merge into long runs that every later
// key walks; reserving before each addition (as the graph does) spreads the
// entries by hashing once that happens, and every entry stays found.
TEST(PointerMap, AddressOrderDoesNotLetChunkedKeysCrowd)
{
    struct Chunks {
        std::uintptr_t gap;
        int keysPerChunk;
        std::uintptr_t stride;
    };
    const Chunks cases[] = {{65536, 256, 64}, {131072, 512, 64}, {262144, 1024, 64}, {1048576, 512, 128}, {2097152, 1024, 64}};
    for (const Chunks& c : cases) {
        SCOPED_TRACE(c.gap);
        std::vector<const char*> keys;
        for (std::uintptr_t chunk = 0; keys.size() < 40000; chunk++)
            for (int i = 0; i < c.keysPerChunk; i++)
                keys.push_back(reinterpret_cast<const char*>(0x7f0000000000ull + chunk * c.gap + i * c.stride));
        PointerMap<const char*, std::size_t> map;
        map.orderByAddress();
        std::size_t longest = 0;
        for (std::size_t i = 0; i < keys.size(); i++) {
            map.reserve(map.size() + 1);
            if (i % 256 == 0)
                longest = std::max(longest, map.longestProbe());
            map.insertNew(keys[i], i);
        }
        EXPECT_LT(longest, 64u);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < keys.size(); i++) {
            const std::size_t* v = map.find(keys[i]);
            wrong += !v || *v != i;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// A graph that was read fills its indexes in one go: room for every element
// first, then each element in list order (the order they were made), with no
// reserve() in between that could spread a crowded map. Runs of one stride
// from several windows (a pool's 64 KiB runs of one kind of element, other
// kinds' runs between them) must not merge into long runs even then, and
// every entry stays found.
TEST(PointerMap, FillingInOneGoStaysUncrowdedWhateverTheStride)
{
    struct Runs {
        std::size_t keys;
        std::uintptr_t stride;  // between the keys of a run
        std::uintptr_t gap;     // between the starts of runs
        std::uintptr_t base = 0x7f0000000000ull;
    };
    // The last one with keys in the top half of the address space, which a
    // process's objects never have (any pointer may be a key all the same).
    const Runs cases[] = {{10000, 32, 131072},  {10000, 48, 393216},  {10000, 64, 1048576},
                          {10000, 64, 2097152}, {100000, 32, 262144}, {100000, 32, 524288},
                          {100000, 32, 524288, 0xffff7f0000000000ull}};
    for (const Runs& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys << " keys, stride " << c.stride << ", gap " << c.gap);
        std::vector<const char*> keys;
        for (std::uintptr_t run = 0; keys.size() < c.keys; run++)
            for (std::uintptr_t at = 0; at < 65536 && keys.size() < c.keys; at += c.stride)
                keys.push_back(reinterpret_cast<const char*>(c.base + run * c.gap + at));
        PointerMap<const char*, std::size_t> map;
        map.orderByAddress();
        map.reserve(keys.size());
        for (std::size_t i = 0; i < keys.size(); i++)
            map.insertNew(keys[i], i);
        EXPECT_LT(map.longestProbe(), 64u);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < keys.size(); i++) {
            const std::size_t* v = map.find(keys[i]);
            wrong += !v || *v != i;
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(map.size(), keys.size());
    }
}

// Keys of one window (a table of 131072 slots spans 2 MiB of addresses) keep
// the address order however they are spaced (a pool's blocks, some of them
// given back): each lies in the slot its key points to, where hashing would
// have put some of them farther on.
TEST(PointerMap, KeysOfOneWindowKeepTheirSlots)
{
    std::vector<std::uintptr_t> blocks(131072);
    for (std::size_t i = 0; i < blocks.size(); i++)
        blocks[i] = 0x7f0000200000ull + i * 16;
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(3));
    blocks.resize(50000);
    std::sort(blocks.begin(), blocks.end());
    PointerMap<const char*, std::size_t> map;
    map.orderByAddress();
    map.reserve(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); i++)
        map.insertNew(reinterpret_cast<const char*>(blocks[i]), i);
    EXPECT_EQ(map.longestProbe(), 0u);
}
