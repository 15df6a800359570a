/*
 * Checks the observer interface: an override of notify receives every call made through a base
 * pointer, with the event code and its four untyped data pointers in order, and the base's own
 * notify returns for any code, known or not. Compile-time checks pin the interface as polymorphic
 * and not destructible through itself.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "graph/GraphObserver.h"

namespace {

// What a window or statement object does: derive, handle some events, ignore
// the others.
class Recorder : public GraphObserver {
public:
    struct Call {
        int event;
        void* data[4];
    };
    void notify(int event, void* d1, void* d2, void* d3, void* d4) override
    {
        // Keeps the pointers in call order, so data[3] holds d4.
        calls.push_back({event, {d1, d2, d3, d4}});
    }
    std::vector<Call> calls;
};

}  // namespace

// Observers are never deleted through the interface.
static_assert(!std::is_destructible_v<GraphObserver>);
static_assert(std::is_polymorphic_v<GraphObserver>);
static_assert(GraphObserver::MatchFound == 2000 && GraphObserver::RuleApplied == 2001
              && GraphObserver::IntermediateGraph == 2002 && GraphObserver::StatementReached == 4000);

TEST(GraphObserver, CallsReachTheOverride)
{
    Recorder r;
    GraphObserver* o = &r;
    int rule = 0, match = 0;
    o->notify(GraphObserver::MatchFound, &rule, &match, nullptr, nullptr);
    o->notify(GraphObserver::IntermediateGraph, nullptr, nullptr, nullptr, nullptr);
    // An unknown code is recorded like any other, since Recorder never checks it.
    o->notify(12345, nullptr, nullptr, nullptr, &rule);
    ASSERT_EQ(r.calls.size(), 3u);
    EXPECT_EQ(r.calls[0].event, 2000);
    EXPECT_EQ(r.calls[0].data[0], &rule);
    EXPECT_EQ(r.calls[0].data[1], &match);
    EXPECT_EQ(r.calls[2].event, 12345);
    EXPECT_EQ(r.calls[2].data[3], &rule);
}

TEST(GraphObserver, BaseAcceptsAnyEvent)
{
    struct Plain : GraphObserver {};
    Plain p;
    GraphObserver* o = &p;
    for (int event : {0, -1, 2000, 2001, 2002, 4000, 99999})
        o->notify(event, nullptr, &p, nullptr, nullptr);
    // Reaching here means the base notify returned for every code.
    SUCCEED();
}
