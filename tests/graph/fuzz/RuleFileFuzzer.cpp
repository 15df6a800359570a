// Fuzz target of the rule files: loads an arbitrary text as a .drl file into a
// rule that already holds one, and checks that
//   - a failed load leaves the rule exactly as it was (its saved text);
//   - a loaded rule that the writer accepts reads back to the same text;
//   - applying what loaded to a small host, in every mode, at a found match
//     and at a completed one, keeps the host sound and reports a known code.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "foundation/MessageStream.h"
#include "graph/DirectedGraphRule.h"
#include "tests/graph/support/GraphTestSupport.h"

namespace {

class Silent : public MessageStream {
public:
    void flush() override { buffer = String(); }
};

// Scratch files in memory when the machine offers it. The directory goes at exit.
char scratch[4096];

const char* const scratchFiles[] = {"input.drl", "before.drl", "after.drl", "again.drl", "start.drl"};

void removeScratch()
{
    for (const char* name : scratchFiles)
        std::remove((std::string(scratch) + "/" + name).c_str());
    rmdir(scratch);
}

std::string scratchPath(const char* name)
{
    if (!scratch[0]) {
        const char* base = std::getenv("TMPDIR");
        std::string root = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (base && *base ? base : "/tmp");
        std::string p = root + "/zxfuzzruleXXXXXX";
        if (p.size() >= sizeof scratch || !mkdtemp(p.data()))
            std::abort();
        std::strcpy(scratch, p.c_str());
        std::atexit(removeScratch);
    }
    return std::string(scratch) + "/" + name;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    check(f != nullptr);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

const char* const startRule = R"(directed graphrule start
{
	left-hand side { vertex @ 1 = v { label a integer n = 1 } vertex 2 edge 3 : 1 -> 2 }
	interface { vertex 2 <-> 5 }
	right-hand side { vertex 5 { label * } vertex 6 @ 1 { integer n = [v.n + 1] } edge 7 : 6 -> 5 }
	application condition = [v.n > 0]
})";

// Labels a, b and "*", integer and string attributes, a loop and parallel edges.
void fillHost(DirectedGraph& g)
{
    const char* labels[] = {"a", "b", "*", "a", ""};
    DirectedGraphVertex* v[5];
    for (int i = 0; i < 5; i++) {
        v[i] = g.addVertex();
        v[i]->setLabel(labels[i]);
        v[i]->addAttribute(new IntegerAttribute("n", i));
        v[i]->addAttribute(new StringAttribute("s", "x"));
    }
    int ends[][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 1}, {3, 3}, {1, 4}, {4, 0}};
    for (auto& e : ends)
        g.addEdge(v[e[0]], v[e[1]])->setLabel(e[0] == 3 ? "a" : "");
}

bool knownCode(int code)
{
    return code >= 0 && code <= 7;
}

void applyEverywhere(DirectedGraphRule& rule)
{
    for (int mode : {0, 1, 2, 5}) {
        DirectedGraph host;
        fillHost(host);
        check(knownCode(host.apply(&rule, mode, nullptr)));
        check(zxtest::graphIsSound(host));
    }
    // A match found extends its own first pair, and applying at it works.
    DirectedGraph host;
    fillHost(host);
    GraphMorphism m;
    if (host.findMatch(&rule, &m, 0)) {
        GraphMorphism partial;
        if (MorphismPair* p = m.firstVertexPair())
            partial.addVertexPair(p->from, p->to);
        check(host.completeMatch(&rule, &partial) == 1);
        check(knownCode(host.apply(&rule, &partial, nullptr)));
        check(zxtest::graphIsSound(host));
    }
    DirectedGraph fresh;
    fillHost(fresh);
    if (rule.leftSide())
        check(fresh.findAllMatches(rule.leftSide()).count() >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Silent silent;
    consoleStream = &silent;
    std::string input = scratchPath("input.drl");
    writeFile(input, data, size);
    std::string start = scratchPath("start.drl");
    writeFile(start, reinterpret_cast<const std::uint8_t*>(startRule), std::strlen(startRule));

    DirectedGraphRule rule;
    check(rule.load(start.c_str()));
    std::string before = scratchPath("before.drl");
    check(rule.save(before.c_str()));
    std::string beforeText = zxtest::readFile(before);

    std::string after = scratchPath("after.drl");
    if (!rule.load(input.c_str())) {
        check(rule.save(after.c_str()));
        check(zxtest::readFile(after) == beforeText);
        return 0;
    }
    if (rule.save(after.c_str())) {
        DirectedGraphRule back;
        check(back.load(after.c_str()));
        std::string again = scratchPath("again.drl");
        check(back.save(again.c_str()));
        check(zxtest::readFile(after) == zxtest::readFile(again));
    }
    applyEverywhere(rule);
    return 0;
}
