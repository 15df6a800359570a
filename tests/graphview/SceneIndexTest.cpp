// The views' per-step bookkeeping: the scene index's table of objects by
// serial (with its memory of the pages met last).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graph/DirectedGraphVertex.h"
#include "scene/OVXobject.h"
#include "scene/OVXserials.h"
#include "views/SceneIndex.h"

namespace {

// Pages of 1,024 serials; the index remembers 16 pages by the low bits of
// their numbers, so pages 3 and 19 share a place.
constexpr std::uint32_t pageSize = 1024;

struct Nodes {
    std::vector<std::unique_ptr<OVXobject>> nodes;
    DirectedGraphVertex vertex;

    // A node with the given serial.
    OVXobject* at(std::uint32_t serial)
    {
        OVXserials::setNext(serial);
        nodes.push_back(std::make_unique<OVXobject>(OVX_SHAPE));
        EXPECT_EQ(nodes.back()->getSerial(), serial);
        return nodes.back().get();
    }
};

TEST(SceneIndex, APageThatWentIsNotFoundThroughTheMemoryOfPagesMet)
{
    Nodes n;
    SceneIndex index;
    OVXobject* a = n.at(3 * pageSize + 5);
    OVXobject* b = n.at(19 * pageSize + 5);  // the same remembered place as a's page
    index.add(a, &n.vertex);
    index.add(b, &n.vertex);
    ASSERT_NE(index.find(a->getSerial()), nullptr);
    ASSERT_NE(index.find(b->getSerial()), nullptr);
    EXPECT_EQ(index.find(b->getSerial())->node, b);

    // a's page goes with its last entry (under ASan a stale page would be
    // read after being freed).
    index.remove(a->getSerial());
    EXPECT_EQ(index.find(a->getSerial()), nullptr);
    EXPECT_EQ(index.find(a->getSerial() + 1), nullptr);
    EXPECT_EQ(index.find(b->getSerial())->node, b);
    index.remove(b->getSerial());
    EXPECT_EQ(index.find(b->getSerial()), nullptr);

    // A new page of the same number is found again.
    OVXobject* c = n.at(3 * pageSize + 7);
    index.add(c, &n.vertex);
    EXPECT_EQ(index.find(c->getSerial())->node, c);
    EXPECT_EQ(index.find(3 * pageSize + 5), nullptr);

    // Keeping only some serials, and clearing, forget the pages met.
    OVXobject* d = n.at(19 * pageSize + 9);
    index.add(d, &n.vertex);
    ASSERT_NE(index.find(d->getSerial()), nullptr);
    index.keepOnly(std::vector<std::uint32_t>{c->getSerial()});
    EXPECT_EQ(index.find(d->getSerial()), nullptr);
    EXPECT_EQ(index.find(c->getSerial())->node, c);
    index.clear();
    EXPECT_EQ(index.find(c->getSerial()), nullptr);
}

}  // namespace
