// Nodes made and destroyed on two threads at once keep unique serials.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "scene/OVXobject.h"

TEST(OVXobjectSerials, UniqueAcrossThreads)
{
    constexpr int kNodes = 2000;
    std::vector<std::uint32_t> serials[2];
    auto work = [](std::vector<std::uint32_t>& out) {
        std::vector<OVXobject*> nodes;
        for (int i = 0; i < kNodes; i++) {
            nodes.push_back(new OVXobject(OVX_SHAPE));
            out.push_back(nodes.back()->getSerial());
            // With i = 0, 3, 6 … 1998, 667 of the 2000 nodes die and 1333 stay per thread; popping
            // their serials from out keeps a serial handed out again from counting as a duplicate.
            if (i % 3 == 0) {  // some die early, so their serials are released
                delete nodes.back();
                nodes.pop_back();
                out.pop_back();
            }
        }
        // These lookups run while the other thread may still be making and deleting nodes, so each
        // survivor must map back to itself.
        for (OVXobject* n : nodes)
            EXPECT_EQ(OVXobject::findBySerial(n->getSerial()), n);
        for (OVXobject* n : nodes)
            delete n;
    };
    std::thread a(work, std::ref(serials[0]));
    std::thread b(work, std::ref(serials[1]));
    a.join();
    b.join();
    std::vector<std::uint32_t> all(serials[0]);
    all.insert(all.end(), serials[1].begin(), serials[1].end());
    // Sorting puts equal serials side by side, so adjacent_find reaching the end means no serial
    // repeats across both threads.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(std::count(all.begin(), all.end(), OVX_NO_SERIAL), 0);
}
