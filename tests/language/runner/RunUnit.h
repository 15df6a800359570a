#pragma once

#include <string>

class DirectedGraph;
class Graph;

// Runs a transformation unit through the interpreter's worker without the
// windows: the development tool behind dorva_run, the end-to-end tests and the
// interpreter benchmark.
namespace zxrun {

struct Options {
    std::string unit;        // "module.unit", exported
    std::string graphFile;   // the start graph, a ".dg" file
    std::string outFile;     // where the resulting graph goes ("" for nowhere)
    std::string modules;     // dorvaModules, when not empty
    std::string rules;       // dorvaGraphRules, when not empty
    bool quiet = false;      // no banner, and no summary line without outFile
    bool deterministic = false;  // the worker's random draws repeat from run to run
    int abortAfter = 0;      // > 0: abort from this thread after that many rewrites
    bool secondStart = false;    // with abortAfter: try a second start first
    bool leaveGraph = false;     // the graph is not freed: the process ends right after
};

// Exit statuses of dorva_run (README.md has the table).
enum ExitStatus : int {
    runCompleted = 0,  // the unit ran to its end; its graph was written (or summed up)
    noResult = 1,      // the run failed or was aborted, or its graph could not be written
    nothingToRun = 2   // bad use, or no start graph, module or unit to run
};

struct Result {
    int exitCode = runCompleted;  // an ExitStatus
    long rewrites = 0;       // rewriting steps seen by the observer (event 2001)
    long statements = 0;     // statements reached (event 4000)
    double seconds = 0;      // wall time of the run
};

// Writes graph to file: 0 when written; 1 after the line "dorva_run: the
// resulting graph could not be written to '<file>': <the system's reason>"
// (the reason left out when the writer refused the graph and said why).
int writeResult(Graph& graph, const std::string& file);

// Compiles and runs as Options say; the console lines go wherever
// consoleStream writes. The graph is written to outFile after a run that
// completed; without outFile (and not quiet) one line sums the run up. A run
// that failed or was aborted writes nothing (outFile stays as it was) and
// ends with the line "dorva_run: the run failed" or "dorva_run: the run was
// aborted", followed by "; '<outFile>' is not written" when there is one.
Result runUnit(const Options& options);

// The graph a run with leaveGraph left behind, or null.
extern Graph* leftGraph;

}  // namespace zxrun
