// Compiling and evaluating typical attribute expressions: the work a rule's
// condition test and its right-hand-side attributes do in every rewriting step.
//
//   Construct            an empty Expression (shares the compiled tables)
//   CompileReader        what constructing would cost if every Expression
//                        compiled the token and grammar texts itself
//   Compile/<n>          setText of text n
//   Evaluate/<n>         evaluate() of the compiled text n against a table of
//                        bindings like those of one rule variable
//   CompileEvaluate/<n>  evaluate(text, table) with a temporary tree, as the
//                        right-hand-side attributes are computed
//   Call                 a call into the test function library, if it is built

#include <benchmark/benchmark.h>

#include <memory>

#include "foundation/expression/Expression.h"
#include "foundation/expression/internal/ExprParser.h"

namespace {

const char* const texts[] = {
    "v.n + 1",
    "v.n < 3 && v.label == \"A\"",
    "v.n > v.n.org && (v.w * 2.0 >= 1.5 || v.label != v.label.org) ? v.n - 1 : v.n.org",
};

// The bindings of one variable v at a match, as a rule makes them.
void bind(SymbolTable& t)
{
    t.define(String("v.label.org"), new ExprString(String("A")));
    t.define(String("v.n.org"), new ExprInteger(1));
    t.define(String("v.w.org"), new ExprReal(0.5));
    t.define(String("v.__var__.org"), new ExprString(String("v")));
    t.define(String("v.label"), new ExprString(String("A")));
    t.define(String("v.n"), new ExprInteger(2));
    t.define(String("v.w"), new ExprReal(2.5));
}

void Construct(benchmark::State& state)
{
    for (auto _ : state) {
        Expression e;
        benchmark::DoNotOptimize(&e);
    }
}
BENCHMARK(Construct);

void CompileReader(benchmark::State& state)
{
    for (auto _ : state) {
        ExprParser p;
        benchmark::DoNotOptimize(&p);
    }
}
BENCHMARK(CompileReader);

void Compile(benchmark::State& state)
{
    Expression e;
    String text(texts[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(e.setText(text));
}
BENCHMARK(Compile)->DenseRange(0, 2);

void Evaluate(benchmark::State& state)
{
    Expression e;
    bind(e);
    e.setText(String(texts[state.range(0)]));
    for (auto _ : state)
        delete e.evaluate();
}
BENCHMARK(Evaluate)->DenseRange(0, 2);

void CompileEvaluate(benchmark::State& state)
{
    SymbolTable table;
    bind(table);
    String text(texts[state.range(0)]);
    for (auto _ : state) {
        Expression e;
        delete e.evaluate(text, &table);
    }
}
BENCHMARK(CompileEvaluate)->DenseRange(0, 2);

void Call(benchmark::State& state)
{
    Expression e;
    bind(e);
    try {
        e.setText(String("$(zxexprtest.sum)(v.n, 1)"));
    } catch (const exprException&) {
        state.SkipWithError("the test library zxexprtest.so is not built");
        return;
    }
    for (auto _ : state)
        delete e.evaluate();
}
BENCHMARK(Call);

}  // namespace

BENCHMARK_MAIN();
