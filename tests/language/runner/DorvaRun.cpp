// dorva_run: runs a transformation unit of a DORVA module on a graph, without
// the windows.
//
//   dorva_run [--modules DIRS] [--rules DIRS] [--quiet] [--deterministic]
//             [--abort-after N [--second-start]] MODULE.UNIT START.dg [OUT.dg]
//   dorva_run --help
//
// The console lines go to standard output; the resulting graph is written to
// OUT.dg, or, without OUT.dg, a line sums it up (vertices, edges, rewriting
// steps, seconds). Exit status (zxrun::ExitStatus) 0 when the unit ran to its
// end and for --help; 1 when there is no result: the run failed or was
// aborted (nothing is written) or its graph could not be written (OUT.dg
// stays as it was either way); 2 for bad use or nothing to run. A wrong
// argument is named on a line of its own ("dorva_run: unknown option
// '--frob'", "dorva_run: '--rules' needs a value", "dorva_run: one argument
// too many: 'x.dg'", "dorva_run: START.dg is missing"), followed by the usage.

#include <malloc.h>

#include <cerrno>
#include <climits>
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
    "DIRS is a ';'-separated list of directories. N is a whole number from 1 to\n"
    "2147483647. Exit status 0 when the unit ran to its end; 1 when the run\n"
    "failed or was aborted, or its graph could not be written (OUT.dg is then\n"
    "left as it was); 2 for bad use or nothing to run.\n";

// A wrong argument: what is wrong with it, then the usage.
int badUse(const std::string& what)
{
    std::fprintf(stderr, "dorva_run: %s\n", what.c_str());
    std::fputs(usageText, stderr);
    return zxrun::nothingToRun;
}

bool needsValue(const std::string& option)
{
    return option == "--modules" || option == "--rules" || option == "--abort-after";
}

// N of --abort-after: digits only, from 1 to the largest int. Otherwise says
// why and gives false.
bool abortAfterValue(const char* text, int* n)
{
    bool digits = *text != 0;
    for (const char* p = text; *p; p++)
        digits = digits && *p >= '0' && *p <= '9';
    errno = 0;
    const long long value = digits ? std::strtoll(text, nullptr, 10) : 0;
    if (digits && errno == 0 && value >= 1 && value <= INT_MAX) {
        *n = static_cast<int>(value);
        return true;
    }
    std::fprintf(stderr, "dorva_run: --abort-after needs a whole number of steps from 1 to %d, not '%s'\n", INT_MAX,
                 text);
    return false;
}

int help()
{
    std::fputs(usageText, stdout);
    std::fputs(helpText, stdout);
    return zxrun::runCompleted;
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
        if (a == "--help" || a == "-h")
            return help();
        if (needsValue(a) && i + 1 == argc)
            return badUse("'" + a + "' needs a value");
        if (a == "--modules")
            o.modules = argv[++i];
        else if (a == "--rules")
            o.rules = argv[++i];
        else if (a == "--abort-after") {
            if (!abortAfterValue(argv[++i], &o.abortAfter))
                return zxrun::nothingToRun;
        } else if (a == "--quiet")
            o.quiet = true;
        else if (a == "--deterministic")
            o.deterministic = true;
        else if (a == "--second-start")
            o.secondStart = true;
        else if (a.rfind("--", 0) == 0)
            return badUse("unknown option '" + a + "'");
        else if (n == 3)
            return badUse("one argument too many: '" + a + "'");
        else
            positional[n++] = a;
    }
    if (n < 2)
        return badUse(n == 0 ? "MODULE.UNIT and START.dg are missing" : "START.dg is missing");
    o.unit = positional[0];
    o.graphFile = positional[1];
    o.outFile = positional[2];
    o.leaveGraph = true;
    int code;
    try {
        code = zxrun::runUnit(o).exitCode;
    } catch (const std::bad_alloc&) {
        std::fputs("dorva_run: out of memory\n", stderr);
        code = zxrun::noResult;
    }
    consoleStream = zx::standardErrorStream();
    return code;
}
