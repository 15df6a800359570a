// dorva_run: runs a transformation unit of a DORVA module on a graph, without
// the windows.
//
//   dorva_run [--modules DIRS] [--rules DIRS] [--quiet] [--deterministic]
//             [--abort-after N [--second-start]] MODULE.UNIT START.dg [OUT.dg]
//   dorva_run --help
//
// The console lines go to standard output; the resulting graph is written to
// OUT.dg, or, without OUT.dg, a line sums it up (vertices, edges, rewriting
// steps, seconds). Exit status 0 when the unit ran (whatever its outcome) and
// for --help, 1 when its resulting graph could not be written, 2 for bad use
// or nothing to run.

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/BlockPool.h"
#include "foundation/MessageStream.h"
#include "tests/language/runner/RunUnit.h"

namespace {

class StandardOutput : public MessageStream {
public:
    void flush() override
    {
        std::fwrite(buffer.cstr(), 1, static_cast<std::size_t>(buffer.length()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        buffer = String();
    }
};

const char* const usageText =
    "usage: dorva_run [--modules DIRS] [--rules DIRS] [--quiet] [--deterministic]\n"
    "                 [--abort-after N [--second-start]] MODULE.UNIT START.dg [OUT.dg]\n";

const char* const helpText =
    "Runs the exported unit MODULE.UNIT on the graph START.dg and writes the\n"
    "resulting graph to OUT.dg (without OUT.dg, one line sums it up).\n"
    "\n"
    "  --modules DIRS     where modules (MODULE.mod) are found (dorvaModules)\n"
    "  --rules DIRS       where external rules are found (dorvaGraphRules)\n"
    "  --quiet            no banner and no summary line\n"
    "  --deterministic    the same random choices at every run\n"
    "  --abort-after N    abort the run after N rewriting steps\n"
    "  --second-start     with --abort-after: try to start a second run first\n"
    "  --help             this text\n"
    "\n"
    "DIRS is a ';'-separated list of directories. Exit status 0 when the unit\n"
    "ran, whatever its outcome; 1 when the resulting graph could not be written\n"
    "(OUT.dg is then left as it was); 2 for bad use or nothing to run.\n";

int usage()
{
    std::fputs(usageText, stderr);
    return 2;
}

int help()
{
    std::fputs(usageText, stdout);
    std::fputs(helpText, stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The graph is loaded here and rewritten on the interpreter's worker: one
    // malloc arena for both spares each free a visit to another thread's arena,
    // and that arena's heap can be kept in huge pages.
    mallopt(M_ARENA_MAX, 1);
    zx::keepHeapInHugePages();
    static StandardOutput out;
    consoleStream = &out;
    zxrun::Options o;
    std::string positional[3];
    int n = 0;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h")
            return help();
        if (a == "--modules" && hasValue)
            o.modules = argv[++i];
        else if (a == "--rules" && hasValue)
            o.rules = argv[++i];
        else if (a == "--abort-after" && hasValue)
            o.abortAfter = std::atoi(argv[++i]);
        else if (a == "--quiet")
            o.quiet = true;
        else if (a == "--deterministic")
            o.deterministic = true;
        else if (a == "--second-start")
            o.secondStart = true;
        else if (a.rfind("--", 0) == 0 || n == 3)
            return usage();
        else
            positional[n++] = a;
    }
    if (n < 2)
        return usage();
    o.unit = positional[0];
    o.graphFile = positional[1];
    o.outFile = positional[2];
    o.leaveGraph = true;
    int code;
    try {
        code = zxrun::runUnit(o).exitCode;
    } catch (const std::bad_alloc&) {
        std::fputs("dorva_run: out of memory\n", stderr);
        code = 1;
    }
    consoleStream = zx::standardErrorStream();
    return code;
}
