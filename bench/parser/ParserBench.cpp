// Throughput of the scanner and parser engine on a large generated graph file
// (the graph-file tokens and grammar): scanning alone, parsing a text in
// memory, and parsing the same text from a file. Throughput is in bytes of
// input per second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "foundation/parser/Parser.h"
#include "graph/internal/GraphFileFormat.h"
#include "tests/parser/TempFile.h"

namespace {

// About 4 MB: vertices with labels and attributes of every kind, then edges.
const std::string& graphText()
{
    static const std::string text = [] {
        std::string s = "% generated\ndirected graph big {\n";
        char line[256];
        for (int i = 0; i < 20000; i++) {
            std::snprintf(line, sizeof line,
                          "\tvertex %d {\n\t\tlabel v%d\n\t\tinteger count = %d\n"
                          "\t\treal weight = %d.25\n\t\tboolean seen = true\n"
                          "\t\tstring name = \"vertex number %d\"\n"
                          "\t\tvector position = (%d.5 -2.0 3.75)\n\t}\n",
                          i, i, i * 7, i, i, i);
            s += line;
        }
        for (int i = 0; i < 40000; i++) {
            std::snprintf(line, sizeof line, "\tedge %d -> %d { label e }\n", i % 20000,
                          (i * 31) % 20000);
            s += line;
        }
        return s + "}\n";
    }();
    return text;
}

class GraphParser : public Parser {
public:
    GraphParser() : Parser(&m_scanner)
    {
        if (!init(zx::graphFileGrammar, zx::graphFileTokens))
            std::abort();
    }
    int onAction(int) override
    {
        actions++;
        return 1;
    }
    long actions = 0;

private:
    Scanner m_scanner;
};

class TokenScanner : public Scanner {
public:
    TokenScanner()
    {
        if (!init(zx::graphFileTokens))
            std::abort();
    }
};

void BM_Scan(benchmark::State& state)
{
    const std::string& text = graphText();
    TokenScanner scanner;
    Cache input(1024);
    long tokens = 0;
    for (auto _ : state) {
        input.setString(text.c_str());
        scanner.setCache(&input);
        // Braces, "=" and parentheses are grammar literals, no tokens: step
        // over them as the parser's literals would.
        while (!input.eof()) {
            if (scanner.nextToken() == -1)
                input.getChar();
            else
                tokens++;
        }
        input.clearString();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["tokens"] = static_cast<double>(tokens) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);

void BM_ParseString(benchmark::State& state)
{
    const std::string& text = graphText();
    GraphParser parser;
    for (auto _ : state) {
        if (!parser.parseString(text.c_str()))
            state.SkipWithError("the parse failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseString)->Unit(benchmark::kMillisecond);

void BM_ParseFile(benchmark::State& state)
{
    const std::string& text = graphText();
    TempFile file(text);
    GraphParser parser;
    for (auto _ : state) {
        if (!parser.parseFile(file.path()))
            state.SkipWithError("the parse failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
