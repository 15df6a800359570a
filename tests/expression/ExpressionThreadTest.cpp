// Expressions compiled and evaluated on several threads at once: the readers
// of the shared pool, the libraries loaded and released by call nodes.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/expression/Expression.h"

namespace {

// Compiles and evaluates texts of its own; counts wrong results.
void work(int id, int rounds, std::atomic<int>* wrong)
{
    for (int i = 0; i < rounds; i++) {
        Expression e;
        e.define(String("v.n"), new ExprInteger(id));
        e.define(String("v.label"), new ExprString(String(id % 2 ? "A" : "B")));
        try {
            e.setText(String("v.n < 3 && v.label == \"A\" ? v.n + 100 : v.n * 2"));
            std::unique_ptr<ExprValue> a(e.evaluate());
            int expected = id < 3 && id % 2 ? id + 100 : id * 2;
            if (!a || static_cast<ExprInteger*>(a.get())->getValue() != expected)
                ++*wrong;
            std::string call = "$(zxexprtest.sum)(v.n, " + std::to_string(i) + ")";
            std::unique_ptr<ExprValue> b(e.evaluate(String(call.c_str())));
            if (!b || static_cast<ExprInteger*>(b.get())->getValue() != id + i)
                ++*wrong;
            e.setText(String("v.n +"));
            ++*wrong;
        } catch (const exprException& x) {
            if (x.getCode() != 0)
                ++*wrong;
        }
    }
}

}  // namespace

TEST(ExpressionThreads, CompileAndEvaluateConcurrently)
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int id = 0; id < 6; id++)
        threads.emplace_back(work, id, 200, &wrong);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}
