// Labels set on several threads at once: the shared copies of short labels
// are looked up without a lock and added under one. Attributes named on
// several threads at once: the count of temporary numbers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graph/Attribute.h"
#include "graph/Graph.h"

// More distinct labels than the shared pool holds, so that some threads meet
// a full pool and fall back to copies of their own.
TEST(LabelThreads, ElementsOnSeveralThreadsKeepTheirLabels)
{
    const int threads = 4, labels = 3000;
    std::vector<std::thread> workers;
    std::vector<int> wrong(threads, 0);
    for (int t = 0; t < threads; t++)
        workers.emplace_back([t, &wrong] {
            for (int i = 0; i < labels; i++) {
                int n = (i * 7 + t * 1000) % labels;
                std::string text = "l" + std::to_string(n);
                GraphVertex v("GraphVertex");
                v.setLabel(String(text.c_str()));
                GraphVertex w("GraphVertex");
                w.setLabel(v.label());
                if (std::string(v.label().cstr()) != text || std::string(w.label().cstr()) != text)
                    wrong[t]++;
            }
        });
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < threads; t++)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// Attributes named "__ID__" made, renamed and deleted on several threads at
// once: a thread never sees fewer than it holds, and the count ends where it
// began.
TEST(AttributeThreads, TemporaryNumbersAreCountedOnEveryThread)
{
    const std::int64_t before = Attribute::temporaryNumberCount();
    const int threads = 4, rounds = 20000;
    std::vector<std::thread> workers;
    std::vector<int> wrong(threads, 0);
    for (int t = 0; t < threads; t++)
        workers.emplace_back([t, &wrong] {
            const String id("__ID__");
            for (int i = 0; i < rounds; i++) {
                std::unique_ptr<Attribute> a(IntegerAttribute::withSharedName(id, i));
                std::unique_ptr<Attribute> b(a->clone());
                RealAttribute c("k", t);
                c.takeSharedName(id);
                if (Attribute::temporaryNumberCount() < 3)
                    wrong[t]++;
                c.takeSharedName("k");
            }
        });
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < threads; t++)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
    EXPECT_EQ(before, Attribute::temporaryNumberCount());
}
