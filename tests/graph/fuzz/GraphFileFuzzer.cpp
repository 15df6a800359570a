// Fuzz target of the graph files: loads an arbitrary text as a .dg file into a
// graph that already holds something, and checks that
//   - the reader written by hand gives what the grammar walk alone gives: the
//     same answer, the same console lines and the same graph;
//   - a failed load leaves the graph exactly as it was;
//   - a loaded graph is sound, is written back (every graph the reader makes
//     can be written), and the written file reads back to the same graph.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "foundation/MessageStream.h"
#include "graph/DirectedGraph.h"
#include "graph/internal/GraphFileFormat.h"
#include "tests/graph/support/GraphTestSupport.h"

namespace {

// Keeps the console's lines of one load.
class Collect : public MessageStream {
public:
    void flush() override
    {
        lines += buffer.cstr();
        lines += '\n';
        buffer = String();
    }
    std::string lines;
};

// Scratch files in memory when the machine offers it: every written graph is
// synced before it replaces the old file. The directory goes at exit.
char scratch[4096];

void removeScratch()
{
    std::remove((std::string(scratch) + "/input.dg").c_str());
    std::remove((std::string(scratch) + "/output.dg").c_str());
    rmdir(scratch);
}

const char* scratchDir()
{
    if (!scratch[0]) {
        const char* base = std::getenv("TMPDIR");
        std::string root = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (base && *base ? base : "/tmp");
        std::string p = root + "/zxfuzzgraphXXXXXX";
        if (p.size() >= sizeof scratch || !mkdtemp(p.data()))
            std::abort();
        std::strcpy(scratch, p.c_str());
        std::atexit(removeScratch);
    }
    return scratch;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void fill(DirectedGraph& g)
{
    DirectedGraphVertex* a = g.addVertex();
    DirectedGraphVertex* b = g.addVertex();
    a->setLabel("before");
    a->addAttribute(new IntegerAttribute("n", 1));
    g.addEdge(a, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Collect console;
    consoleStream = &console;
    std::string input = std::string(scratchDir()) + "/input.dg";
    std::string output = std::string(scratchDir()) + "/output.dg";
    FILE* f = std::fopen(input.c_str(), "wb");
    check(f != nullptr);
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    DirectedGraph walked;
    fill(walked);
    zx::quickGraphReading = false;
    console.lines.clear();
    bool walkedOk = walked.load(input.c_str());
    std::string walkedLines = console.lines;
    zx::quickGraphReading = true;

    DirectedGraph g;
    fill(g);
    DirectedGraph before;
    fill(before);
    console.lines.clear();
    bool ok = g.load(input.c_str());
    check(ok == walkedOk && console.lines == walkedLines && zxtest::sameGraph(g, walked, false));
    if (!ok) {
        check(zxtest::sameGraph(g, before, false));
        return 0;
    }
    check(zxtest::graphIsSound(g));
    check(g.write(output.c_str()) == 1);
    DirectedGraph back;
    check(back.load(output.c_str()));
    check(zxtest::sameGraph(g, back));
    return 0;
}
